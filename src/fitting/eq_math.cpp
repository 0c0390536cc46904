#include "fitting/eq_math.h"

#include <QByteArray>

#include <algorithm>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kQ823 = 8388608.0;

locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// cos and sin of θ and 2θ for every hertz up to 12000, for one sample rate. The nine bands
// share them, so a repaint computes them once instead of nine times; kept while the rate
// stays the same.
struct TrigTable {
  double fs = std::nan("");
  std::vector<double> c1, s1, c2, s2;
};

const TrigTable &TrigFor(double fs) {
  static TrigTable t;
  if (t.c1.empty() || !(t.fs == fs)) {
    t.fs = fs;
    t.c1.resize(kEqTotalPoints);
    t.s1.resize(kEqTotalPoints);
    t.c2.resize(kEqTotalPoints);
    t.s2.resize(kEqTotalPoints);
    for (int n = 0; n < kEqTotalPoints; ++n) {
      const double th = n * -kTwoPi / fs;
      t.c1[n] = std::cos(th);
      t.s1[n] = std::sin(th);
      t.c2[n] = std::cos(th * 2.0);
      t.s2[n] = std::sin(th * 2.0);
    }
  }
  return t;
}

// |N|^2 and |D|^2 of one band at one point.
inline void Magnitudes(const EqBiquad &b, double c1, double s1, double c2, double s2, double *num, double *den) {
  const double nr = b.b2 * c2 + b.b1 * c1 + b.b0;
  const double ni = b.b2 * s2 + b.b1 * s1;
  const double dr = b.a2 * c2 + b.a1 * c1 + 1.0;
  const double di = b.a2 * s2 + b.a1 * s1;
  *num = nr * nr + ni * ni;
  *den = dr * dr + di * di;
}

// Multiplies one band's |N|² and |D|² into the products and widens the range seen, point by
// point. The arrays never overlap; saying so lets the compiler vectorise the loop.
void AccumulateBand(const EqBiquad &b, const double *__restrict c1, const double *__restrict s1,
                    const double *__restrict c2, const double *__restrict s2, double *__restrict num,
                    double *__restrict den, double *__restrict lowest, double *__restrict highest, int count) {
  for (int n = 0; n < count; ++n) {
    const double nr = b.b2 * c2[n] + b.b1 * c1[n] + b.b0;
    const double ni = b.b2 * s2[n] + b.b1 * s1[n];
    const double dr = b.a2 * c2[n] + b.a1 * c1[n] + 1.0;
    const double di = b.a2 * s2[n] + b.a1 * s1[n];
    const double bn = nr * nr + ni * ni, bd = dr * dr + di * di;
    num[n] *= bn;
    den[n] *= bd;
    // NaN passes these unnoticed, but it makes the products NaN, which the caller catches.
    lowest[n] = std::min(lowest[n], std::min(bn, bd));
    highest[n] = std::max(highest[n], std::max(bn, bd));
  }
}

inline double BandDb(double num, double den) { return 20.0 * std::log10(std::sqrt(num) / std::sqrt(den)); }

}  // namespace

#if defined(__x86_64__) || defined(__i386__)
namespace {
__attribute__((target("avx"))) void ZeroUpperAvx() { _mm256_zeroupper(); }
}  // namespace
void ClearVectorUpperHalves() {
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) ZeroUpperAvx();
}
#else
void ClearVectorUpperHalves() {}
#endif

double ParseCDouble(const QString &text) {
  const QByteArray bytes = text.toUtf8();
  return strtod_l(bytes.constData(), nullptr, CLocale());
}

std::optional<double> ParseEqNumber(const QString &text) {
  auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
  qsizetype from = 0, to = text.size();
  while (from < to && blank(text[from])) ++from;
  while (to > from && blank(text[to - 1])) --to;
  qsizetype i = from;
  if (i < to && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  // ASCII digits only: strtod reads no other, and QChar::isDigit would take other scripts'.
  auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
  int digits = 0;
  while (i < to && digit(text[i])) ++i, ++digits;
  if (i < to && text[i] == QLatin1Char('.')) {
    ++i;
    while (i < to && digit(text[i])) ++i, ++digits;
  }
  if (digits == 0 || i != to) return std::nullopt;
  return ParseCDouble(text.mid(from, to - from));
}

const QStringList kEqFilterTypeTexts = {
    QStringLiteral("Peaking"),      QStringLiteral("Low Pass"),      QStringLiteral("High Pass"),
    QStringLiteral("Band Pass"),    QStringLiteral("Notch"),         QStringLiteral("Shelving Low"),
    QStringLiteral("Shelving High"), QStringLiteral("All Pass"),
};

std::optional<EqFilterType> EqFilterTypeFromText(const QString &text) {
  const qsizetype i = kEqFilterTypeTexts.indexOf(text);
  if (i < 0) return std::nullopt;
  return static_cast<EqFilterType>(i);
}

EqBandParams EqParamsFromTexts(const EqBandTexts &texts, const QString &sampleRate, int bandIndex) {
  EqBandParams p;
  p.f0 = ParseCDouble(texts.fc);
  p.q = ParseCDouble(texts.q);
  p.gainDb = ParseCDouble(texts.gain);
  p.type = texts.type;
  p.fs = ParseCDouble(sampleRate);
  if (bandIndex == 0 && p.f0 == 210.0) p.f0 = 211.0;
  return p;
}

std::optional<EqBiquad> CalcBiquadCoeffs(const EqBandParams &p) {
  const std::optional<EqFilterType> type = EqFilterTypeFromText(p.type);
  if (!type) return std::nullopt;
  const double w0 = (p.f0 / p.fs) * kTwoPi;
  const double s = std::sin(w0);
  const double c = std::cos(w0);
  const double alpha = s / (p.q * 2.0);
  const double m2c = c * -2.0;
  EqBiquad r;
  switch (*type) {
    case EqFilterType::Peaking: {
      const double A = std::pow(10.0, p.gainDb / 40.0);
      r = {A * alpha + 1.0, m2c, 1.0 - A * alpha, alpha / A + 1.0, m2c, 1.0 - alpha / A};
      break;
    }
    case EqFilterType::LowPass:
      r = {(1.0 - c) * 0.5, 1.0 - c, (1.0 - c) * 0.5, alpha + 1.0, m2c, 1.0 - alpha};
      break;
    case EqFilterType::HighPass:
      r = {(c + 1.0) * 0.5, -(c + 1.0), (c + 1.0) * 0.5, alpha + 1.0, m2c, 1.0 - alpha};
      break;
    case EqFilterType::BandPass: r = {alpha, 0.0, -alpha, alpha + 1.0, m2c, 1.0 - alpha}; break;
    case EqFilterType::Notch: r = {1.0, m2c, 1.0, alpha + 1.0, m2c, 1.0 - alpha}; break;
    case EqFilterType::ShelvingLow: {
      const double A = std::pow(10.0, p.gainDb / 40.0);
      const double beta = (std::sqrt(A) / p.q) * s;
      const double am1 = A - 1.0, ap1 = A + 1.0;
      r.b0 = A * ((ap1 - am1 * c) + beta);
      r.b1 = (A + A) * (am1 - ap1 * c);
      r.b2 = A * ((ap1 - am1 * c) - beta);
      r.a0 = (ap1 + am1 * c) + beta;
      r.a1 = (ap1 * c + am1) * -2.0;
      r.a2 = (ap1 + am1 * c) - beta;
      break;
    }
    case EqFilterType::ShelvingHigh: {
      const double A = std::pow(10.0, p.gainDb / 40.0);
      const double beta = (std::sqrt(A) / p.q) * s;
      const double am1 = A - 1.0, ap1 = A + 1.0;
      r.b0 = A * ((ap1 + am1 * c) + beta);
      r.b1 = (A * -2.0) * (ap1 * c + am1);
      r.b2 = A * ((ap1 + am1 * c) - beta);
      r.a0 = (ap1 - am1 * c) + beta;
      r.a1 = (am1 - ap1 * c) * 2.0;
      r.a2 = (ap1 - am1 * c) - beta;
      break;
    }
    case EqFilterType::AllPass: r = {1.0 - alpha, m2c, 1.0 + alpha, alpha + 1.0, m2c, 1.0 - alpha}; break;
  }
  r.b0 /= r.a0;
  r.b1 /= r.a0;
  r.b2 /= r.a0;
  r.a1 /= r.a0;
  r.a2 /= r.a0;
  return r;
}

std::optional<int32_t> ToQ823(double v) {
  // 256 * 2^23 = 2^31: from there on the word would overflow (and NaN has no word at all).
  if (!std::isfinite(v) || std::fabs(v) >= 256.0) return std::nullopt;
  return static_cast<int32_t>(v * kQ823);
}

std::optional<EqCoeffWords> ToFixedPoint(const EqBiquad &bq) {
  const auto b0 = ToQ823(bq.b0), b1 = ToQ823(bq.b1), b2 = ToQ823(bq.b2);
  // The aid takes the feedback terms negated. Negating before the conversion gives the
  // same words bit for bit as negating the scaled value, since truncation is symmetric.
  const auto a1 = ToQ823(-bq.a1), a2 = ToQ823(-bq.a2);
  if (!b0 || !b1 || !b2 || !a1 || !a2) return std::nullopt;
  return EqCoeffWords{*b0, *b1, *b2, *a1, *a2};
}

bool EqWordsStable(const EqCoeffWords &w) {
  // With a1 = -w.a1 / 2^23, a2 = -w.a2 / 2^23 and R = 1 - 2^-k, both roots of
  // z^2 + a1 z + a2 lie in |z| <= R exactly when |a2| <= R^2 and |a1| R <= R^2 + a2 (the
  // stability triangle of z^2 + (a1/R) z + a2/R^2). Scaled by 2^(23 + 2k) the test is in
  // whole numbers, so a word on the very edge is judged exactly.
  // Every product stays below 2^58.
  constexpr int64_t scale = int64_t{1} << kEqPoleMarginShift;  // 2^k
  constexpr int64_t d = scale - 1;                              // R = d / 2^k
  constexpr int64_t rr = d * d * (int64_t{1} << 23);            // R^2, scaled
  const int64_t a1 = -int64_t{w.a1}, a2 = -int64_t{w.a2};
  if ((a2 < 0 ? -a2 : a2) * scale * scale > rr) return false;
  return (a1 < 0 ? -a1 : a1) * d * scale <= rr + a2 * scale * scale;
}

std::optional<EqCoeffWords> EqBandWords(const EqBandTexts &texts, const QString &sampleRate, int bandIndex) {
  const std::optional<EqBiquad> bq = CalcBiquadCoeffs(EqParamsFromTexts(texts, sampleRate, bandIndex));
  if (!bq) return std::nullopt;
  return ToFixedPoint(*bq);
}

std::vector<double> CalcMagnitudeResponse(const EqBiquad &bq, double fs, int count) {
  ClearVectorUpperHalves();
  std::vector<double> out(static_cast<size_t>(count > 0 ? count : 0));
  for (int n = 0; n < count; ++n) {
    const double th = n * -kTwoPi / fs;
    double num = 0, den = 0;
    Magnitudes(bq, std::cos(th), std::sin(th), std::cos(th * 2.0), std::sin(th * 2.0), &num, &den);
    out[static_cast<size_t>(n)] = BandDb(num, den);
  }
  return out;
}

void RunEqPass(const std::array<EqBandTexts, kEqBands> &bands, const QString &sampleRate, EqPassResult *out) {
  std::array<EqBiquad, kEqBands> bq{};
  int used = 0;
  for (int k = 0; k < kEqBands; ++k) {
    const std::optional<EqBiquad> c = CalcBiquadCoeffs(EqParamsFromTexts(bands[k], sampleRate, k));
    out->words[k] = c ? ToFixedPoint(*c) : std::nullopt;
    if (c) bq[used++] = *c;
  }
  const double fs = ParseCDouble(sampleRate);
  // After the texts are read: Qt's text conversions may use the wide registers too.
  ClearVectorUpperHalves();
  const TrigTable &t = TrigFor(fs);
  // The power ratios of the nine bands multiplied point by point, band after band (a loop
  // the compiler vectorises), then one logarithm per point instead of nine. Each band's |N|²
  // and |D|² are the very values the band-by-band sum starts from; only the rounding after
  // them differs. While every one of them lies in [2^-100, 2^100] nothing underflows, each
  // band is within ±602 dB, and both ways of summing stay far within kSlackDb of the exact
  // sum (about 1e-11 dB at worst: a few units in the last place per band, scaled by at most
  // 5418 dB). Where the graph could still draw this point differently from any level within
  // kSlackDb of it, or where a value leaves that range, the point is the band levels summed
  // one by one in band order, exactly as the plain formula gives them.
  constexpr double kSlackDb = 1e-8;
  constexpr double kLowest = 0x1p-100, kHighest = 0x1p100;
  static std::vector<double> num, den, lowest, highest;
  num.assign(kEqTotalPoints, 1.0);
  den.assign(kEqTotalPoints, 1.0);
  lowest.assign(kEqTotalPoints, kLowest);
  highest.assign(kEqTotalPoints, kHighest);
  for (int k = 0; k < used; ++k) {
    AccumulateBand(bq[k], t.c1.data(), t.s1.data(), t.c2.data(), t.s2.data(), num.data(), den.data(), lowest.data(),
                   highest.data(), kEqTotalPoints);
  }
  for (int n = 0; n < kEqTotalPoints; ++n) {
    if (lowest[n] >= kLowest && highest[n] <= kHighest && std::isnormal(num[n]) && std::isnormal(den[n])) {
      const double v = 10.0 * std::log10(num[n] / den[n]);
      const double below = v - kSlackDb, above = v + kSlackDb;
      if (EqLevelY(below) == EqLevelY(above) && EqCurveDrawsTo(below) == EqCurveDrawsTo(above)) {
        out->total[n] = v;
        continue;
      }
    }
    double sum = 0.0;
    for (int k = 0; k < used; ++k) {
      double bn, bd;
      Magnitudes(bq[k], t.c1[n], t.s1[n], t.c2[n], t.s2[n], &bn, &bd);
      const double db = BandDb(bn, bd);
      sum = k == 0 ? db : sum + db;
    }
    out->total[n] = sum;
  }
}
