// The nine equaliser bands of the fitting window: their internal order, screen labels and
// reset values, and the checks a band must pass before it is sent. Window-free.
#pragma once

#include "fitting/eq_math.h"

#include <QString>
#include <array>

// One band by internal index (the band frame's command, the LED bit and the setting file's
// "BAND<index+1>"); the screen shows them in label order Band1..Band9.
struct EqBandDefault {
  const char *label;  // "Band1" .. "Band9"
  const char *fc;
  const char *q;
  const char *type;
};
extern const std::array<EqBandDefault, kEqBands> kEqBandDefaults;
inline const QString kEqDefaultGain = QStringLiteral("0");
// Internal band index of each screen column, left to right (Band1 .. Band9): the order in
// which the operator reads the bands, and so the order in which they are named.
inline constexpr std::array<int, kEqBands> kEqScreenOrder = {0, 6, 2, 4, 5, 1, 7, 8, 3};

// The reset texts of band k, and its screen label.
EqBandTexts EqDefaultBand(int bandIndex);
QString EqBandLabel(int bandIndex);

// Why a band may not be sent, in the order the checks run.
// FC, gain and Q must each be wholly a number (ParseEqNumber); a text that only starts with
// one ("5abc") or holds none ("", "abc", "nan") fails as not a number.
enum class EqBandCheck {
  Ok,
  FrequencyNotNumber,
  Frequency,   // FC outside 100..9000
  GainNotNumber,
  Gain,        // gain above +10 dB (no fixed lower limit: Unstable bounds the cuts)
  QNotNumber,
  Q,           // Q outside 0.5..20
  Nyquist,     // FC at or above half the sample rate
  Unsendable,  // coefficients not finite or too large for the aid's words
  Unstable,    // the words as sent leave a pole too near the unit circle (EqWordsStable)
};
EqBandCheck CheckEqBand(const EqBandTexts &texts, const QString &sampleRate, int bandIndex);
// Only whether FC, gain and Q are numbers, in that order, whatever their ranges: what a
// setting file must hold (it keeps out-of-range values for the operator to correct).
// Ok or one of the three NotNumber results.
EqBandCheck CheckEqBandNumbers(const EqBandTexts &texts);
// Whether FC is a number below half the sample rate. A band at or above it is never sent,
// and its response means nothing.
bool EqBandBelowHalfRate(const EqBandTexts &texts, const QString &sampleRate);
// Whether the response graph can draw the band: FC below half the sample rate and finite
// coefficients (a Q of 0, say, gives none, and the summed curve goes blank).
bool EqBandDrawable(const EqBandTexts &texts, const QString &sampleRate, int bandIndex);
// The message of a failed check ("Please again." is its caption).
QString EqBandCheckMessage(EqBandCheck check, const QString &sampleRate);
inline const QString kEqCheckCaption = QStringLiteral("Please again.");
