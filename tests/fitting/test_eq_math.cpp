// Equaliser maths and the hearing aid's frames: the coefficient words of worked bands, the
// truncation and its limits, the reading of band texts, the response, and the frames byte
// for byte as the aid receives them.
#include "fitting/aid_frames.h"
#include "fitting/eq_bands.h"
#include "fitting/eq_math.h"
#include "link/frame.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <random>

namespace {

using Frame = std::vector<uint8_t>;

EqBandTexts Band(const char *fc, const char *q, const char *gain, const char *type) {
  return {QString::fromLatin1(fc), QString::fromLatin1(q), QString::fromLatin1(gain), QString::fromLatin1(type)};
}

Frame Hex(const char *text) {
  Frame out;
  for (const QString &b : QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts))
    out.push_back(static_cast<uint8_t>(b.toUInt(nullptr, 16)));
  return out;
}

TEST(EqMath, WorkedBandsGiveTheirWordsBitForBit) {
  struct Case {
    int index;
    EqBandTexts band;
    EqCoeffWords words;
  } const cases[] = {
      {0, Band("400", "0.71", "0", "High Pass"), {7792046, -15584092, 7792046, 15541289, -7238287}},
      {1, Band("6000", "1.0", "0", "Peaking"), {8388608, 0, 2796202, 0, -2796202}},
      {2, Band("1000", "1.0", "6", "Peaking"), {9089295, -14845478, 6279875, 14845478, -6980562}},
      {3, Band("8000", "0.71", "0", "Low Pass"), {3908035, 7816070, 3908035, -5210713, -2032818}},
  };
  for (const Case &c : cases) {
    const auto w = EqBandWords(c.band, kEqDefaultSampleRate, c.index);
    ASSERT_TRUE(w.has_value()) << c.index;
    EXPECT_EQ(*w, c.words) << "band index " << c.index;
  }
}

TEST(EqMath, PeakingWithoutGainFeedsBackExactlyWhatItFeedsForward) {
  for (const char *fc : {"250", "1000", "3333", "8000"}) {
    const auto w = EqBandWords(Band(fc, "2.5", "0", "Peaking"), kEqDefaultSampleRate, 2);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->b0, 8388608) << fc;
    EXPECT_EQ(w->b1, -w->a1) << fc;
    EXPECT_EQ(w->b2, -w->a2) << fc;
  }
}

TEST(EqMath, TypesWithoutGainIgnoreTheGainText) {
  for (const char *type : {"Low Pass", "High Pass", "Band Pass", "Notch", "All Pass"}) {
    const auto flat = EqBandWords(Band("1200", "1.3", "0", type), kEqDefaultSampleRate, 2);
    const auto boosted = EqBandWords(Band("1200", "1.3", "9.5", type), kEqDefaultSampleRate, 2);
    ASSERT_TRUE(flat && boosted) << type;
    EXPECT_EQ(*flat, *boosted) << type;
  }
  // The shelves do use it.
  EXPECT_NE(*EqBandWords(Band("1200", "1.3", "0", "Shelving Low"), kEqDefaultSampleRate, 2),
            *EqBandWords(Band("1200", "1.3", "6", "Shelving Low"), kEqDefaultSampleRate, 2));
}

TEST(EqMath, ShelvesAtZeroGainArePassThrough) {
  for (const char *type : {"Shelving Low", "Shelving High"}) {
    const auto bq = CalcBiquadCoeffs(EqParamsFromTexts(Band("900", "0.8", "0", type), kEqDefaultSampleRate, 2));
    ASSERT_TRUE(bq);
    const auto resp = CalcMagnitudeResponse(*bq, 24000, 12001);
    for (int n : {0, 100, 900, 5000, 12000}) EXPECT_NEAR(resp[static_cast<size_t>(n)], 0.0, 1e-9) << type << n;
  }
  // Shelving High with +6 dB lifts the top and leaves the bottom alone.
  const auto hi = CalcBiquadCoeffs(EqParamsFromTexts(Band("900", "0.71", "6", "Shelving High"), "24000", 2));
  const auto r = CalcMagnitudeResponse(*hi, 24000, 12001);
  EXPECT_NEAR(r[20], 0.0, 0.1);
  EXPECT_NEAR(r[11000], 6.0, 0.1);
}

TEST(EqMath, UnknownTypeTextHasNoCoefficients) {
  EXPECT_FALSE(EqBandWords(Band("1000", "1", "0", "peaking"), kEqDefaultSampleRate, 2));
  EXPECT_FALSE(EqBandWords(Band("1000", "1", "0", "Peaking "), kEqDefaultSampleRate, 2));
}

TEST(EqMath, TruncationGoesTowardZeroAndRefusesWhatAWordCannotHold) {
  EXPECT_EQ(ToQ823(-0.9999999), -8388607);
  EXPECT_EQ(ToQ823(0.9999999), 8388607);
  EXPECT_EQ(ToQ823(255.9999999), 2147483647 - 0);  // the largest that fits
  EXPECT_FALSE(ToQ823(256.0));
  EXPECT_FALSE(ToQ823(-256.0));
  EXPECT_FALSE(ToQ823(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(ToQ823(std::numeric_limits<double>::infinity()));
}

TEST(EqMath, BandsThatWouldGiveUndefinedWordsAreNeverConverted) {
  struct Case {
    EqBandTexts band;
    const char *fs;
  } const cases[] = {
      {Band("1000", "0", "0", "Peaking"), "24000"},     // Q 0: alpha infinite
      {Band("1000", "nan", "0", "Peaking"), "24000"},
      {Band("1000", "1", "inf", "Peaking"), "24000"},
      {Band("inf", "1", "0", "Peaking"), "24000"},
      {Band("1000", "1", "0", "Peaking"), "0"},         // sample rate 0
      {Band("1000", "1", "0", "Peaking"), "nan"},
      {Band("100", "1", "60", "Shelving High"), "24000"},  // b0 about 500
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(EqBandWords(c.band, QString::fromLatin1(c.fs), 2))
        << c.band.fc.toStdString() << " " << c.band.q.toStdString() << " " << c.band.gain.toStdString() << " "
        << c.fs;
    EXPECT_NE(CheckEqBand(c.band, QString::fromLatin1(c.fs), 2), EqBandCheck::Ok);
  }
}

// The largest pole radius of 1 - (a1 word) z^-1 - (a2 word) z^-2, worked out from the roots.
long double PoleRadius(const EqCoeffWords &w) {
  const long double a1 = -static_cast<long double>(w.a1) / 8388608.0L;
  const long double a2 = -static_cast<long double>(w.a2) / 8388608.0L;
  const long double disc = a1 * a1 - 4 * a2;
  if (disc < 0) return std::sqrt(a2);  // a complex pair: |z|^2 = a2
  const long double root = std::sqrt(disc);
  return std::max(std::fabs((-a1 + root) / 2), std::fabs((-a1 - root) / 2));
}

TEST(EqMath, StableWordsKeepBothPolesWithinTheMargin) {
  // R = 1 - 2^-13: a pole at z = R is a1 word 8191 * 2^10; |a2| <= R^2 is a2 word 8386560.
  struct Case {
    EqCoeffWords w;
    bool stable;
  } const cases[] = {
      {{0, 0, 0, 0, 8388608}, false},        // -a2 = 1.0: poles at +1 and -1
      {{0, 0, 0, 0, -8388608}, false},       // a2 = 1.0: poles at +j and -j
      {{0, 0, 0, 0, 8386560}, true},         // real poles at +-R (just inside R)
      {{0, 0, 0, 0, 8386561}, false},
      {{0, 0, 0, 0, -8386560}, true},        // complex pair just inside R
      {{0, 0, 0, 0, -8386561}, false},
      {{0, 0, 0, 8387584, 0}, true},         // one pole exactly at R, one at 0
      {{0, 0, 0, 8387585, 0}, false},
      {{0, 0, 0, -8387584, 0}, true},        // exactly at -R
      {{0, 0, 0, -8387585, 0}, false},
      {{0, 0, 0, 0, 0}, true},
      {{0, 0, 0, INT32_MIN, INT32_MIN}, false},
      {{0, 0, 0, INT32_MAX, INT32_MAX}, false},
  };
  for (const Case &c : cases) EXPECT_EQ(EqWordsStable(c.w), c.stable) << c.w.a1 << " " << c.w.a2;
  // The worked examples are all stable.
  for (int k = 0; k < 4; ++k) EXPECT_TRUE(EqWordsStable(*EqBandWords(EqDefaultBand(k), kEqDefaultSampleRate, k))) << k;

  // Against the roots themselves, over the whole triangle and its edges.
  const long double R = 1.0L - 1.0L / 8192;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> a1(-2 * 8388608 - 4096, 2 * 8388608 + 4096);
  std::uniform_int_distribution<int32_t> a2(-8388608 - 4096, 8388608 + 4096);
  int near = 0;
  for (int i = 0; i < 200000; ++i) {
    const EqCoeffWords w{0, 0, 0, a1(rng), a2(rng)};
    const long double r = PoleRadius(w);
    if (std::fabs(r - R) < 1e-12L) continue;  // too close to call with the roots' own rounding
    if (std::fabs(r - R) < 1e-4L) ++near;
    ASSERT_EQ(EqWordsStable(w), r < R) << w.a1 << " " << w.a2 << " radius " << static_cast<double>(r);
  }
  EXPECT_GT(near, 50);
}

TEST(EqBands, TheGainHasNoFixedLowerLimitButTheFilterMustStayStable) {
  struct Case {
    int band;
    const char *fc, *q, *gain, *fs;
    EqBandCheck expected;
  } const cases[] = {
      // Cuts an operator makes, on every band at its reset values.
      {0, "400", "0.71", "-40", "24000", EqBandCheck::Ok},  // High Pass ignores the gain
      {1, "6000", "1.0", "-40", "24000", EqBandCheck::Ok},
      {2, "1000", "1.0", "-40", "24000", EqBandCheck::Ok},
      {6, "500", "1.0", "-40", "24000", EqBandCheck::Ok},
      {8, "1500", "1.0", "-60", "24000", EqBandCheck::Ok},
      {6, "500", "1.0", "-120", "24000", EqBandCheck::Ok},
      // The widest cut at the lowest frequency moves a pole nearest to +1.
      {2, "100", "0.5", "-80", "24000", EqBandCheck::Ok},
      {2, "100", "0.5", "-84", "24000", EqBandCheck::Unstable},
      {6, "500", "1.0", "-125", "24000", EqBandCheck::Unstable},
      // Band2 at -1000 dB: -a2 rounds to exactly 1.0.
      {6, "500", "1.0", "-1000", "24000", EqBandCheck::Unstable},
      {2, "1000", "1.0", "-5000", "24000", EqBandCheck::Unstable},
      // The sharpest band the ranges admit is sent.
      {2, "100", "20", "10", "24000", EqBandCheck::Ok},
      {0, "100", "20", "0", "24000", EqBandCheck::Ok},
      // A sample rate far above the aid's brings even that band too near the circle.
      {2, "100", "20", "10", "48000", EqBandCheck::Ok},
      {2, "100", "20", "10", "192000", EqBandCheck::Unstable},
  };
  for (const Case &c : cases) {
    const EqBandTexts t = Band(c.fc, c.q, c.gain, kEqBandDefaults[static_cast<size_t>(c.band)].type);
    const QString fs = QString::fromLatin1(c.fs);
    EXPECT_EQ(CheckEqBand(t, fs, c.band), c.expected)
        << c.band << " " << c.fc << " " << c.q << " " << c.gain << " " << c.fs;
  }
}

TEST(EqMath, Band0At210HzIsComputedAt211AndNoOtherBandIs) {
  const auto at210 = EqBandWords(Band("210", "1.0", "3", "Peaking"), kEqDefaultSampleRate, 0);
  const auto at211 = EqBandWords(Band("211", "1.0", "3", "Peaking"), kEqDefaultSampleRate, 0);
  EXPECT_EQ(*at210, *at211);
  const auto b4at210 = EqBandWords(Band("210", "1.0", "3", "Peaking"), kEqDefaultSampleRate, 4);
  const auto b4at211 = EqBandWords(Band("211", "1.0", "3", "Peaking"), kEqDefaultSampleRate, 4);
  EXPECT_NE(*b4at210, *b4at211);
  EXPECT_EQ(*at211, *b4at211);
  // "210.0" is 210 exactly; "210.5" is not substituted.
  EXPECT_EQ(*EqBandWords(Band("210.0", "1.0", "3", "Peaking"), kEqDefaultSampleRate, 0), *at211);
  EXPECT_NE(*EqBandWords(Band("210.5", "1.0", "3", "Peaking"), kEqDefaultSampleRate, 0), *at211);
}

TEST(EqMath, TextsAreReadLikeStrtodInTheCLocaleWhateverTheProcessLocale) {
  struct Case {
    const char *text;
    double value;
  } const cases[] = {
      {"1000", 1000}, {" 12.5dB", 12.5}, {"+3", 3}, {"-0.5", -0.5}, {"1e3", 1000}, {"abc", 0},
      {"", 0},        {"1,5", 1},        {"0x10", 16}, {".5", 0.5}, {"-", 0},
  };
  const char *old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  // A decimal comma locale, if the system has one; the reading must not change.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  for (const Case &c : cases) EXPECT_EQ(ParseCDouble(QString::fromLatin1(c.text)), c.value) << c.text;
  EXPECT_TRUE(std::isnan(ParseCDouble(QStringLiteral("nan"))));
  EXPECT_TRUE(std::isinf(ParseCDouble(QStringLiteral("-inf"))));
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(EqMath, OnlyTextsThatAreWhollyANumberGiveOne) {
  struct Case {
    const char *text;  // UTF-8
    std::optional<double> value;
  } const cases[] = {
      {"7", 7},         {" 7 ", 7},      {"\t-2.5\t", -2.5}, {"+3", 3},          {".5", 0.5},
      {"3.", 3},        {"-0.0", 0},     {"0010", 10},        {"99999", 99999},
      // What ParseCDouble reads a number from, or a number in a form nobody types here.
      {"", {}},         {"  ", {}},      {"abc", {}},         {"5abc", {}},       {"1,5", {}},
      {"1e2", {}},      {"0x10", {}},    {"inf", {}},         {"-nan", {}},       {"-", {}},
      {".", {}},        {"+-1", {}},     {"1.2.3", {}},       {"1 2", {}},        {"12dB", {}},
      {"\xC2\xA0" "7", {}},           // a no-break space, which strtod does not skip
      {"\xEF\xBC\x97", {}},           // a full-width 7
      {"\xD9\xA3", {}},                // an Arabic-Indic 3
  };
  for (const Case &c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const std::optional<double> got = ParseEqNumber(text);
    EXPECT_EQ(got, c.value) << c.text;
    // The coefficients read the same number that was checked.
    if (got) {
      EXPECT_EQ(ParseCDouble(text), *got) << c.text;
    }
  }
}

TEST(EqMath, SummedResponseIsTheSumOfTheBandResponses) {
  std::array<EqBandTexts, kEqBands> bands;
  for (int k = 0; k < kEqBands; ++k) bands[static_cast<size_t>(k)] = EqDefaultBand(k);
  bands[2].gain = QStringLiteral("6");
  bands[6].gain = QStringLiteral("-4.5");
  bands[5].gain = QStringLiteral("3");
  EqPassResult pass;
  RunEqPass(bands, kEqDefaultSampleRate, &pass);
  std::vector<double> sum(kEqTotalPoints, 0.0);
  for (int k = 0; k < kEqBands; ++k) {
    const auto bq = CalcBiquadCoeffs(EqParamsFromTexts(bands[static_cast<size_t>(k)], kEqDefaultSampleRate, k));
    const auto r = CalcMagnitudeResponse(*bq, 24000, 25001);
    ASSERT_EQ(r.size(), 25001u);
    for (int n = 0; n < kEqTotalPoints; ++n) sum[static_cast<size_t>(n)] += r[static_cast<size_t>(n)];
    EXPECT_EQ(*pass.words[static_cast<size_t>(k)], *EqBandWords(bands[static_cast<size_t>(k)], "24000", k));
  }
  for (int n = 1; n < 12000; n += 7) EXPECT_NEAR(pass.total[static_cast<size_t>(n)], sum[static_cast<size_t>(n)], 1e-9) << n;
  // The default high pass and low pass close the ends: no finite level at 0 Hz or 12 kHz.
  EXPECT_FALSE(std::isfinite(pass.total[0]));
  EXPECT_FALSE(std::isfinite(pass.total[12000]) && pass.total[12000] > -200);
}

// The pass multiplies the bands' power ratios and takes one logarithm a point instead of
// summing nine band levels in dB. The curve must still be the one the plain formula gives:
// at every hertz the same finiteness, the same in-range decision and the same trunc(10 dB),
// and the same words for every band. Settings are drawn at random (fixed seed) over all
// types, odd texts, extreme gains and Q, and many sample rates, plus bands that drive the
// product out of the normal range (deep notches, stacked low passes and high passes).
TEST(EqMath, SummedResponseDrawsTheSamePixelsAsTheBandByBandSum) {
  std::mt19937 rng(20240611);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(rng); };
  const char *const rates[] = {"24000", "16000", "8000", "22050", "32000", "44100", "48000", "96000", "12345.6", "11025"};
  const QStringList types = kEqFilterTypeTexts + QStringList{QStringLiteral("peaking")};
  auto num = [](double v, int decimals) { return QString::number(v, 'f', decimals); };

  struct Setting {
    std::array<EqBandTexts, kEqBands> bands;
    QString rate;
  };
  std::vector<Setting> settings;
  for (int i = 0; i < 240; ++i) {
    Setting s;
    s.rate = QString::fromLatin1(rates[i % std::size(rates)]);
    const double fs = s.rate.toDouble();
    for (int k = 0; k < kEqBands; ++k) {
      EqBandTexts &b = s.bands[static_cast<size_t>(k)];
      // Mostly inside the aid's ranges, sometimes well outside them.
      const bool wild = pick(6) == 0;
      b.fc = pick(8) == 0 ? QString::number(static_cast<int>(fs / 4)) : num(wild ? uniform(1, fs * 0.7) : uniform(100, std::min(9000.0, fs * 0.49)), pick(3));
      b.q = num(wild ? uniform(0.05, 60) : uniform(0.5, 20), 2);
      b.gain = num(wild ? uniform(-60, 30) : uniform(-30, 10), 1);
      b.type = types[pick(static_cast<int>(types.size()))];
    }
    if (i % 7 == 0) s.bands[0].fc = QStringLiteral("210");
    settings.push_back(s);
  }
  // Products that leave the normal range: each band alone is fine, together they are not.
  Setting deep;
  deep.rate = QStringLiteral("24000");
  for (int k = 0; k < kEqBands; ++k) deep.bands[static_cast<size_t>(k)] = Band("300", "0.7", "0", k % 2 ? "Low Pass" : "Notch");
  settings.push_back(deep);
  Setting steep = deep;
  for (int k = 0; k < kEqBands; ++k) steep.bands[static_cast<size_t>(k)] = Band("9000", "0.6", "0", "High Pass");
  settings.push_back(steep);
  Setting loud = deep;
  for (int k = 0; k < kEqBands; ++k) loud.bands[static_cast<size_t>(k)] = Band("1000", "20", "60", "Peaking");
  settings.push_back(loud);

  int finitePoints = 0, drawnPoints = 0;
  for (size_t i = 0; i < settings.size(); ++i) {
    const Setting &s = settings[i];
    EqPassResult pass;
    RunEqPass(s.bands, s.rate, &pass);
    const double fs = ParseCDouble(s.rate);
    std::vector<double> sum(kEqTotalPoints, 0.0);
    bool first = true;
    for (int k = 0; k < kEqBands; ++k) {
      const EqBandTexts &b = s.bands[static_cast<size_t>(k)];
      ASSERT_EQ(pass.words[static_cast<size_t>(k)], EqBandWords(b, s.rate, k)) << "setting " << i << " band " << k;
      const auto bq = CalcBiquadCoeffs(EqParamsFromTexts(b, s.rate, k));
      if (!bq) continue;
      const std::vector<double> r = CalcMagnitudeResponse(*bq, fs, kEqTotalPoints);
      for (size_t n = 0; n < sum.size(); ++n) sum[n] = first ? r[n] : sum[n] + r[n];
      first = false;
    }
    for (size_t n = 20; n < sum.size(); ++n) {
      const double got = pass.total[n], want = sum[n];
      ASSERT_EQ(std::isfinite(got), std::isfinite(want)) << "setting " << i << " at " << n << " Hz: " << got << " " << want;
      ASSERT_EQ(EqCurveDrawsTo(got), EqCurveDrawsTo(want)) << "setting " << i << " at " << n << " Hz: " << got << " " << want;
      if (!std::isfinite(want)) continue;
      ++finitePoints;
      drawnPoints += EqCurveDrawsTo(want);
      ASSERT_EQ(EqLevelY(got), EqLevelY(want)) << "setting " << i << " at " << n << " Hz: " << got << " " << want;
    }
  }
  // The settings do reach the plot: most points are finite and many fall inside it.
  EXPECT_GT(finitePoints, 240 * 11000);
  EXPECT_GT(drawnPoints, 240 * 3000);
}

TEST(EqMath, AnotherSampleRateChangesEveryBandButNotTheTexts) {
  std::array<EqBandTexts, kEqBands> bands;
  for (int k = 0; k < kEqBands; ++k) bands[static_cast<size_t>(k)] = EqDefaultBand(k);
  EqPassResult a, b;
  RunEqPass(bands, QStringLiteral("24000"), &a);
  RunEqPass(bands, QStringLiteral("16000"), &b);
  for (int k = 0; k < kEqBands; ++k) {
    if (k == 3) {
      // 8 kHz low pass at 16 kHz sits on half the rate: its words exist but Apply refuses it.
      EXPECT_EQ(CheckEqBand(bands[3], QStringLiteral("16000"), 3), EqBandCheck::Nyquist);
      continue;
    }
    ASSERT_TRUE(b.words[static_cast<size_t>(k)]) << k;
    EXPECT_NE(*a.words[static_cast<size_t>(k)], *b.words[static_cast<size_t>(k)]) << k;
  }
}

TEST(EqBands, ApplyAcceptsOnlyFiniteValuesInsideTheRanges) {
  struct Case {
    EqBandTexts band;
    EqBandCheck expected;
  } const cases[] = {
      {Band("100", "1.0", "0", "Peaking"), EqBandCheck::Ok},
      {Band("9000", "1.0", "0", "Peaking"), EqBandCheck::Ok},
      {Band("99", "1.0", "0", "Peaking"), EqBandCheck::Frequency},
      {Band("9001", "1.0", "0", "Peaking"), EqBandCheck::Frequency},
      {Band("nan", "1.0", "0", "Peaking"), EqBandCheck::FrequencyNotNumber},
      {Band("99", "50", "40", "Peaking"), EqBandCheck::Frequency},  // FC first
      {Band("1000", "1.0", "10", "Peaking"), EqBandCheck::Ok},
      {Band("1000", "1.0", "10.5", "Peaking"), EqBandCheck::Gain},
      {Band("1000", "1.0", "-40", "Peaking"), EqBandCheck::Ok},
      {Band("1000", "1.0", "-inf", "Peaking"), EqBandCheck::GainNotNumber},
      {Band("1000", "1.0", "nan", "Peaking"), EqBandCheck::GainNotNumber},
      {Band("1000", "0.5", "0", "Peaking"), EqBandCheck::Ok},
      {Band("1000", "20", "0", "Peaking"), EqBandCheck::Ok},
      {Band("1000", "0.49", "0", "Peaking"), EqBandCheck::Q},
      {Band("1000", "20.1", "0", "Peaking"), EqBandCheck::Q},
      {Band("1000", "nan", "0", "Peaking"), EqBandCheck::QNotNumber},
      {Band("6000", "1.0", "0", "Peaking"), EqBandCheck::Ok},
      // Each value must be wholly a number; blanks around it are no matter.
      {Band("1000", "1.0", "abc", "Peaking"), EqBandCheck::GainNotNumber},
      {Band("1000", "1.0", "5abc", "Peaking"), EqBandCheck::GainNotNumber},
      {Band("1000", "1.0", "", "Peaking"), EqBandCheck::GainNotNumber},
      {Band("1000", "1.0", "1e-1", "Peaking"), EqBandCheck::GainNotNumber},
      {Band("1000", "1.0", " 7 ", "Peaking"), EqBandCheck::Ok},
      {Band("1000Hz", "1.0", "0", "Peaking"), EqBandCheck::FrequencyNotNumber},
      {Band("", "1.0", "0", "Peaking"), EqBandCheck::FrequencyNotNumber},
      {Band("1000", "1.0x", "0", "Peaking"), EqBandCheck::QNotNumber},
      {Band("1000", "", "0", "Peaking"), EqBandCheck::QNotNumber},
      {Band("1000", "1,5", "0", "Peaking"), EqBandCheck::QNotNumber},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CheckEqBand(c.band, kEqDefaultSampleRate, 2), c.expected)
        << c.band.fc.toStdString() << " / " << c.band.q.toStdString() << " / " << c.band.gain.toStdString();
  // What a setting file must hold: numbers, in range or not, checked in the order FC, gain, Q.
  EXPECT_EQ(CheckEqBandNumbers(Band("50", "40", "-90", "Peaking")), EqBandCheck::Ok);
  EXPECT_EQ(CheckEqBandNumbers(Band("x", "x", "x", "Peaking")), EqBandCheck::FrequencyNotNumber);
  EXPECT_EQ(CheckEqBandNumbers(Band("50", "x", "x", "Peaking")), EqBandCheck::GainNotNumber);
  EXPECT_EQ(CheckEqBandNumbers(Band("50", "x", "0", "Peaking")), EqBandCheck::QNotNumber);
}

class AidFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  void TearDown() override { g_bTxError = 0; }
  RecordingFrameWriter recorder_;
};

TEST_F(AidFrameTest, FramesGoOutByteForByte) {
  ASSERT_TRUE(SendEqBegin());
  AidSettings neural;
  ASSERT_TRUE(SendModeSettings(neural));
  ASSERT_TRUE(SendBandCoeffs(0, *EqBandWords(EqDefaultBand(0), kEqDefaultSampleRate, 0)));
  ASSERT_EQ(recorder_.frames.size(), 3u);
  EXPECT_EQ(recorder_.frames[0], Hex("A5 5A 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 28"));
  EXPECT_EQ(recorder_.frames[1], Hex("A5 25 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 1C"));
  EXPECT_EQ(recorder_.frames[2], Hex("A5 00 00 76 E5 AE FF 12 34 A4 00 76 E5 AE 00 ED 24 29 FF 91 8D 71 8A"));
}

TEST_F(AidFrameTest, SettingsAndBandCommandsCarryTheirFields) {
  AidSettings s;
  s.programMode = 2;
  s.btAudio = 1;
  s.voicePrompt = 1;
  s.preAtt = 7;
  ASSERT_TRUE(SendModeSettings(s));
  ASSERT_TRUE(SendBandCoeffs(8, {1, -1, 0x01020304, -2, 0x7FFFFFFF}));
  const Frame &f = recorder_.frames[0];
  EXPECT_EQ(Frame(f.begin(), f.begin() + 6), Hex("A5 25 02 01 01 07"));
  EXPECT_EQ(f.back(), CheckByte(f.data(), 22, kSeedDefault));
  EXPECT_EQ(Frame(recorder_.frames[1].begin(), recorder_.frames[1].end() - 1),
            Hex("A5 08 00 00 00 01 FF FF FF FF 01 02 03 04 FF FF FF FE 7F FF FF FF"));
}

TEST_F(AidFrameTest, LatchedWriteFailureBuildsButSendsNothing) {
  g_bTxError = 1;
  EXPECT_FALSE(SendEqBegin());
  EXPECT_TRUE(recorder_.frames.empty());
  EXPECT_EQ(g_TxFrame[2], kCmdAidBegin);
  g_bTxError = 0;
  recorder_.fail = true;
  EXPECT_FALSE(SendEqBegin());
  EXPECT_EQ(g_bTxError, 1);
}

TEST(AidFrames, BandLedsFollowTheMaskBits) {
  // Low byte: bands 0..7; bit 0 of the high byte: band 8; other high bits mean nothing.
  struct Case {
    uint32_t value;
    std::array<bool, 9> lit;
  } const cases[] = {
      {0x0000, {}},
      {0x0001, {true}},
      {0x0080, {false, false, false, false, false, false, false, true, false}},
      {0x0100, {false, false, false, false, false, false, false, false, true}},
      {0xFE00, {}},
      {0x01FF, {true, true, true, true, true, true, true, true, true}},
      {0x0025, {true, false, true, false, false, true, false, false, false}},
  };
  for (const Case &c : cases)
    for (int k = 0; k < 9; ++k) EXPECT_EQ(AidBandApplied(c.value, k), c.lit[static_cast<size_t>(k)]) << c.value << " " << k;
}

}  // namespace
