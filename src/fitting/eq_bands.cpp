/*
 * Holds the nine bands' reset texts in internal index order and judges a band's texts. CheckEqBand
 * runs number, range, half-rate and coefficient checks in a fixed order and stops at the first
 * failure, which EqBandCheckMessage turns into text. EqBandDrawable shares the half-rate test but
 * skips the range checks, so the graph can draw bands that could not be sent.
 */
#include "fitting/eq_bands.h"

#include <cmath>

// Row k is internal band k, so the labels run out of screen order; kEqScreenOrder maps the second
// screen column (Band2) to index 6.
const std::array<EqBandDefault, kEqBands> kEqBandDefaults = {{
    {"Band1", "400", "0.71", "High Pass"},
    {"Band6", "6000", "1.0", "Peaking"},
    {"Band3", "1000", "1.0", "Peaking"},
    {"Band9", "8000", "0.71", "Low Pass"},
    {"Band4", "2000", "1.0", "Peaking"},
    {"Band5", "4000", "1.0", "Peaking"},
    {"Band2", "500", "1.0", "Peaking"},
    {"Band7", "750", "1.0", "Peaking"},
    {"Band8", "1500", "1.0", "Peaking"},
}};

EqBandTexts EqDefaultBand(int k) {
  const EqBandDefault &d = kEqBandDefaults[static_cast<size_t>(k)];
  // No gain is stored per band: every band resets to the same kEqDefaultGain.
  return {QString::fromLatin1(d.fc), QString::fromLatin1(d.q), kEqDefaultGain, QString::fromLatin1(d.type)};
}

QString EqBandLabel(int k) { return QString::fromLatin1(kEqBandDefaults[static_cast<size_t>(k)].label); }

EqBandCheck CheckEqBand(const EqBandTexts &texts, const QString &sampleRate, int bandIndex) {
  const std::optional<double> f0 = ParseEqNumber(texts.fc);
  if (!f0) return EqBandCheck::FrequencyNotNumber;
  // Both bounds are inclusive: 100 and 9000 pass, while 99.9 is refused as Frequency.
  if (!(*f0 >= 100.0 && *f0 <= 9000.0)) return EqBandCheck::Frequency;
  const std::optional<double> gain = ParseEqNumber(texts.gain);
  if (!gain) return EqBandCheck::GainNotNumber;
  // A cut too deep to read as a double (-inf) goes on to the coefficients, which refuse it.
  if (!(*gain <= 10.0)) return EqBandCheck::Gain;
  const std::optional<double> q = ParseEqNumber(texts.q);
  if (!q) return EqBandCheck::QNotNumber;
  if (!(*q >= 0.5 && *q <= 20.0)) return EqBandCheck::Q;
  // The range checks run first, so a band failing several checks reports the earliest. For
  // example, FC 9000 with Q 30 is refused as Q, while FC 9000 with a valid gain and Q at a rate of
  // 16000 (half is 8000) is refused as Nyquist.
  if (!EqBandBelowHalfRate(texts, sampleRate)) return EqBandCheck::Nyquist;
  const std::optional<EqCoeffWords> words = EqBandWords(texts, sampleRate, bandIndex);
  // Gives nothing when the type text names no filter, or when a normalised coefficient is not
  // finite or reaches 256 in magnitude.
  if (!words) return EqBandCheck::Unsendable;
  // Stability is judged on the truncated fixed-point words, so the verdict matches what would be
  // sent rather than the doubles.
  if (!EqWordsStable(*words)) return EqBandCheck::Unstable;
  return EqBandCheck::Ok;
}

EqBandCheck CheckEqBandNumbers(const EqBandTexts &texts) {
  // The order matches CheckEqBand's (FC, gain, Q), so a band with several bad numbers names the
  // same field on the screen and from a file.
  if (!ParseEqNumber(texts.fc)) return EqBandCheck::FrequencyNotNumber;
  if (!ParseEqNumber(texts.gain)) return EqBandCheck::GainNotNumber;
  if (!ParseEqNumber(texts.q)) return EqBandCheck::QNotNumber;
  return EqBandCheck::Ok;
}

bool EqBandBelowHalfRate(const EqBandTexts &texts, const QString &sampleRate) {
  // Written as "below" so that a NaN rate fails too.
  const std::optional<double> f0 = ParseEqNumber(texts.fc);
  return f0 && *f0 < ParseCDouble(sampleRate) * 0.5;
}

bool EqBandDrawable(const EqBandTexts &texts, const QString &sampleRate, int bandIndex) {
  // No range checks are run here, so a band with out-of-range gain or Q is still drawn as long as
  // its coefficients come out finite.
  if (!EqBandBelowHalfRate(texts, sampleRate)) return false;
  const std::optional<EqBiquad> bq = CalcBiquadCoeffs(EqParamsFromTexts(texts, sampleRate, bandIndex));
  return bq && std::isfinite(bq->b0) && std::isfinite(bq->b1) && std::isfinite(bq->b2) && std::isfinite(bq->a1) &&
         std::isfinite(bq->a2);
}

QString EqBandCheckMessage(EqBandCheck check, const QString &sampleRate) {
  switch (check) {
    case EqBandCheck::Ok: break;
    case EqBandCheck::FrequencyNotNumber: return QStringLiteral("The Frequency value is not a number.");
    case EqBandCheck::Frequency: return QStringLiteral("The Frequency value between(100Hz ~ 9kHz)");
    case EqBandCheck::GainNotNumber: return QStringLiteral("The Gain value is not a number.");
    case EqBandCheck::Gain: return QStringLiteral("Gain range is less than +10 dB.");
    case EqBandCheck::QNotNumber: return QStringLiteral("The Q value is not a number.");
    case EqBandCheck::Q: return QStringLiteral("Q ranges from 0.5 to 20.");
    case EqBandCheck::Nyquist:
      return QStringLiteral("The Frequency value must be below half the sample rate (%1 Hz).")
          .arg(QString::number(ParseCDouble(sampleRate) * 0.5, 'g', 10));
    case EqBandCheck::Unsendable:
      return QStringLiteral("These values give coefficients the hearing aid cannot take.");
    case EqBandCheck::Unstable:
      return QStringLiteral("These values give a filter that would not be stable in the hearing aid.");
  }
  // Only Ok reaches here, and it has no message.
  return QString();
}
