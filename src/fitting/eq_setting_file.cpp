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

FileStatus NotEnvironment(const QString &path) {
  return FileStatus::Failure(QFileInfo(path).fileName() + QStringLiteral(" The file is not an environment file."));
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

FileStatus ReadEqSettingFile(const QString &path, EqSettings *out) {
  IniProfile ini;
  if (!ini.Load(path)) return NotEnvironment(path);
  if (ini.GetString(kEqSettingMarkerSection, kEqSettingMarkerKey, QStringLiteral("NO")) != QLatin1String("YES"))
    return NotEnvironment(path);
  EqSettings s;
  s.sampleRate = ini.GetString(kEqSettingRateSection, kEqSettingRateKey, kEqDefaultSampleRate);
  // A rate of 0 would turn every coefficient into NaN.
  const std::optional<double> fs = ParseEqNumber(s.sampleRate);
  if (!(fs && std::isfinite(*fs) && *fs > 0.0)) return NotEnvironment(path);
  for (int k = 0; k < kEqBands; ++k) {
    const EqBandTexts def = EqDefaultBand(k);
    EqBandTexts &b = s.bands[static_cast<size_t>(k)];
    b.fc = ini.GetString(BandSection(k), kFc, def.fc);
    b.q = ini.GetString(BandSection(k), kQ, def.q);
    b.gain = ini.GetString(BandSection(k), kGain, def.gain);
    b.type = ini.GetString(BandSection(k), kType, def.type);
    // "GAIN=5abc" would show 5abc and compute 5 dB. Ranges are left to Apply.
    if (CheckEqBandNumbers(b) != EqBandCheck::Ok) return NotEnvironment(path);
  }
  *out = s;
  return FileStatus::Success();
}
