// Equaliser maths of the hearing aid's nine biquad sections: the band texts read as numbers,
// the cookbook coefficients of the eight filter types, the Q8.23 words the aid receives and
// the magnitude responses the graph draws. Window-free: the fitting window, its frames and
// its graph all call these with the band texts as they stand.
// This folder may use src/results, src/controls, src/platform, src/link and src/shared.
#pragma once

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

constexpr int kEqBands = 9;
// The sample rate after every reset; a setting file may carry another.
inline const QString kEqDefaultSampleRate = QStringLiteral("24000");

// A number read from a text as C's strtod reads it in the C locale: the value of the leading
// numeric part (blanks, sign, digits, fraction, exponent, "inf", "nan", hex), 0.0 when there
// is none. Never depends on the process locale.
double ParseCDouble(const QString &text);

// The value of a band or sample-rate text that is one plain decimal number and nothing else,
// spaces and tabs around it aside: an optional sign, then digits with at most one decimal
// point ("7", " -2.5 ", ".5", "3."). nullopt for anything else: "", "abc", "5abc", "1,5",
// and also "1e2", "0x10", "inf" and "nan", which ParseCDouble would take but which do not
// read to the operator as the number they stand for. Where it gives a value, ParseCDouble
// gives the same one, so what was checked is what the coefficients are computed from.
std::optional<double> ParseEqNumber(const QString &text);

// Qt's text and drawing code (built for AVX where the processor has it) can leave the upper
// halves of the vector registers in use. While they are, every plain SSE instruction, as this
// program and the C library's log10, sin, cos and atan2 are built, waits on them: the
// coefficient pass ran about ten times slower inside the program than alone. Call this right
// before floating-point-heavy work that follows Qt calls; it costs one instruction and
// changes no value (no vector register is live across a call).
void ClearVectorUpperHalves();

enum class EqFilterType {
  Peaking = 0,
  LowPass = 1,
  HighPass = 2,
  BandPass = 3,
  Notch = 4,
  ShelvingLow = 5,
  ShelvingHigh = 6,
  AllPass = 7,
};
// The eight type texts in code order, as the TYPE combos list them.
extern const QStringList kEqFilterTypeTexts;
// Exact text match; nullopt for any other text.
std::optional<EqFilterType> EqFilterTypeFromText(const QString &text);

// One band as the window holds it: its four texts.
struct EqBandTexts {
  QString fc;
  QString q;
  QString gain;
  QString type;
};

// The numbers of one band for the maths.
struct EqBandParams {
  double f0 = 0;
  double q = 0;
  double gainDb = 0;
  QString type;
  double fs = 0;
};

// Coefficients after normalisation: b0, b1, b2, a1, a2 divided by a0; a0 kept undivided.
struct EqBiquad {
  double b0 = 0, b1 = 0, b2 = 0, a0 = 0, a1 = 0, a2 = 0;
};

// The five Q8.23 words of a band frame: b0, b1, b2, then -a1 and -a2.
struct EqCoeffWords {
  int32_t b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  bool operator==(const EqCoeffWords &) const = default;
};

// The band's numbers from its texts and the sample-rate text. Band index 0 at exactly 210 Hz
// is computed at 211 Hz (the aid's first section misbehaves at 210); its text keeps 210.
EqBandParams EqParamsFromTexts(const EqBandTexts &texts, const QString &sampleRate, int bandIndex);

// Cookbook coefficients of the band, normalised. nullopt for an unknown type text.
std::optional<EqBiquad> CalcBiquadCoeffs(const EqBandParams &p);

// trunc(v * 2^23) toward zero, or nullopt when v is not finite or |v| >= 256, where the
// 32-bit word cannot hold it.
std::optional<int32_t> ToQ823(double v);
// The five words of a band frame; nullopt when any of them cannot be formed.
std::optional<EqCoeffWords> ToFixedPoint(const EqBiquad &bq);

// Whether the aid can run a section with these words: both poles of its feedback part,
// 1 - (a1 word) z^-1 - (a2 word) z^-2 with the words read as Q8.23, lie within the radius
// 1 - 2^-kEqPoleMarginShift. Judged on the truncated words themselves, since those are what
// the aid runs: a very deep cut is stable in exact arithmetic, yet its -a2 rounds to exactly
// 1.0 and puts a pole on the unit circle.
//
// Why 2^-13. A pole near the circle moves by about half of a change in the words, so the
// margin is about 2000 word steps: far more than the one step the truncation costs each word
// plus the aid's own rounding of its products, which therefore cannot carry a pole out. A
// pole on the margin still rings with a time constant of 8192 samples (a third of a second
// at 24 kHz); nearer the circle the section is a resonator rather than an equaliser band.
// And the margin is no wider than the Apply ranges allow at the aid's own rate: the sharpest
// band they admit at 24 kHz (100 Hz, Q 20, +10 dB) has its poles at 0.99963, three margins
// in; a margin four times as wide would refuse it.
// The margin is fixed on the circle, and a band of a given FC and Q sits nearer z = 1 the
// higher the sample rate, so each doubling of the rate costs about 12 dB of cut: peaking cuts
// pass at any FC and Q of the ranges down to about -80 dB at 24 kHz, -69 dB at 48 kHz,
// -57 dB at 96 kHz and -45 dB at 192 kHz (the first to fail is 100 Hz, Q 0.5). At 96 kHz
// +10 dB boosts with a high Q at the lowest FCs are refused too (from Q 15 at 100 Hz, below
// about 130 Hz), and at 192 kHz even flat bands (Q 13.5 and up, below about 150 Hz).
inline constexpr int kEqPoleMarginShift = 13;
bool EqWordsStable(const EqCoeffWords &w);

// The words of band `bandIndex` from its texts: nullopt when the band cannot be sent (unknown
// type, a coefficient that is not finite or too large). A pure function of the texts.
std::optional<EqCoeffWords> EqBandWords(const EqBandTexts &texts, const QString &sampleRate, int bandIndex);

// Magnitude response in dB at n = 0 .. count-1 Hz, the cookbook formula point by point.
// Points where the response is zero or infinite come out as -inf, +inf or NaN.
std::vector<double> CalcMagnitudeResponse(const EqBiquad &bq, double fs, int count);

// The summed response of the nine bands at 0 .. 12000 Hz.
constexpr int kEqTotalPoints = 12001;
using EqTotalResponse = std::array<double, kEqTotalPoints>;

// What the response graph makes of a level: its logical y, trunc(10 dB) (held inside a range
// that any picture clips anyway so that huge values cannot overflow the integer), and whether
// the curve draws into it (-29.8 <= dB < 14.8). EqLevelY never decreases as the level
// rises; EqCurveDrawsTo holds on one interval.
inline double EqLevelY(double db) { return std::trunc(std::clamp(db, -100000.0, 100000.0) * 10.0); }
inline bool EqCurveDrawsTo(double db) { return db >= -29.8 && db < 14.8; }

// The coefficient pass: every band's words (nullopt where a band cannot be sent) and the
// summed response. A band without coefficients (unknown type) adds nothing to the sum.
// The sum is formed faster than band level after band level, and may differ from that in
// the last bits; but wherever that could change what the graph draws (finiteness, EqLevelY,
// EqCurveDrawsTo), the point is the plain band-by-band sum bit for bit.
struct EqPassResult {
  std::array<std::optional<EqCoeffWords>, kEqBands> words;
  EqTotalResponse total{};
};
void RunEqPass(const std::array<EqBandTexts, kEqBands> &bands, const QString &sampleRate, EqPassResult *out);
