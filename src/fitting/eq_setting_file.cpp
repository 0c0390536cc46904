#include "fitting/eq_setting_file.h"

#include "fitting/eq_bands.h"
#include "platform/profile.h"

#include <QFileInfo>

#include <cmath>

namespace {
QString BandSection(int k) { return QStringLiteral("BAND%1").arg(k + 1); }
const QString kFc = QStringLiteral("FC");
const QString kQ = QStringLiteral("Q");
const QString kGain = QStringLiteral("GAIN");
const QString kType = QStringLiteral("TYPE");

QString NotEnvironmentMessage(const QString &path) {
  return QFileInfo(path).fileName() + QStringLiteral(" The file is not an environment file.");
}

// "The value "5abc" of "GAIN" in section BAND1 is not a number."
QString SettingValueProblem(const QString &section, const QString &key, const QString &value, const QString &wanted) {
  return QStringLiteral("The value \"%1\" of \"%2\" in section %3 is not %4.").arg(value, key, section, wanted);
}
}  // namespace

FileStatus WriteEqSettingFile(const QString &path, const EqSettings &settings) {
  IniProfile ini;
  if (FileStatus st = ini.Load(path); !st) return st;
  ini.SetString(kEqSettingMarkerSection, kEqSettingMarkerKey, QStringLiteral("YES"));
  ini.SetString(kEqSettingRateSection, kEqSettingRateKey, settings.sampleRate);
  for (int k = 0; k < kEqBands; ++k) {
    const EqBandTexts &b = settings.bands[static_cast<size_t>(k)];
    ini.SetString(BandSection(k), kFc, b.fc);
    ini.SetString(BandSection(k), kQ, b.q);
    ini.SetString(BandSection(k), kGain, b.gain);
    ini.SetString(BandSection(k), kType, b.type);
  }
  return ini.Save();
}

FileStatus ReadEqSettingFile(const QString &path, EqSettings *out, MissingValues *missing) {
  // The refusal keeps its usual words; the reason, where there is one, follows on a line of
  // its own.
  const auto refuse = [&](const QString &why = QString()) {
    return FileStatus::Failure(RefusalWithReason(NotEnvironmentMessage(path), why));
  };
  if (FileStatus st = RequireCp949(path, false); !st) return refuse(st.error);
  QByteArray bytes;
  if (FileStatus st = ReadFileBytes(path, &bytes); !st) return refuse(st.error);
  if (FileStatus st = CheckTextFile(path, bytes); !st) return refuse(st.error);
  IniProfile ini;
  ini.Parse(bytes);
  if (ini.GetString(kEqSettingMarkerSection, kEqSettingMarkerKey, QStringLiteral("NO")) != QLatin1String("YES"))
    return refuse();
  EqSettings s;
  s.sampleRate = ini.GetString(kEqSettingRateSection, kEqSettingRateKey, kEqDefaultSampleRate);
  // A rate of 0 would turn every coefficient into NaN.
  const std::optional<double> fs = ParseEqNumber(s.sampleRate);
  if (!(fs && std::isfinite(*fs) && *fs > 0.0))
    return refuse(SettingValueProblem(kEqSettingRateSection, kEqSettingRateKey, s.sampleRate,
                                      QStringLiteral("a number above 0")));
  for (int k = 0; k < kEqBands; ++k) {
    const EqBandTexts def = EqDefaultBand(k);
    EqBandTexts &b = s.bands[static_cast<size_t>(k)];
    b.fc = ini.GetString(BandSection(k), kFc, def.fc);
    b.q = ini.GetString(BandSection(k), kQ, def.q);
    b.gain = ini.GetString(BandSection(k), kGain, def.gain);
    b.type = ini.GetString(BandSection(k), kType, def.type);
    // "GAIN=5abc" would show 5abc and compute 5 dB. Ranges and stability are left to Apply
    // and Coeff. Trans, which refuse to send such a band; the window names it on load.
    const EqBandCheck check = CheckEqBandNumbers(b);
    if (check == EqBandCheck::Ok) continue;
    const bool fc = check == EqBandCheck::FrequencyNotNumber;
    const bool gain = check == EqBandCheck::GainNotNumber;
    return refuse(SettingValueProblem(BandSection(k), fc ? kFc : gain ? kGain : kQ, fc ? b.fc : gain ? b.gain : b.q,
                                      QStringLiteral("a number")));
  }
  *out = s;
  if (missing) {
    // In the order the writer writes them.
    *missing = MissingValues{};
    missing->Expect(ini, kEqSettingRateSection, kEqSettingRateKey);
    for (int k = 0; k < kEqBands; ++k)
      for (const QString &key : {kFc, kQ, kGain, kType}) missing->Expect(ini, BandSection(k), key);
  }
  return FileStatus::Success();
}
