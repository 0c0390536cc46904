// The fitting setting file (.ini): the marker "WV Wizard"="YES" in section "Ruvidoz", the
// sample rate "FS" in section "WV Wizard" and the four texts of each band in "BAND1" ..
// "BAND9" (internal band index + 1). Written and read through the INI layer, so an
// existing file keeps its other lines and its keys are updated in place. Window-free.
#pragma once

#include "fitting/eq_math.h"
#include "platform/missing_values.h"
#include "platform/textfile.h"

#include <QString>
#include <array>

inline const QString kEqSettingMarkerSection = QStringLiteral("Ruvidoz");
inline const QString kEqSettingMarkerKey = QStringLiteral("WV Wizard");
inline const QString kEqSettingRateSection = QStringLiteral("WV Wizard");
inline const QString kEqSettingRateKey = QStringLiteral("FS");

struct EqSettings {
  QString sampleRate = kEqDefaultSampleRate;
  std::array<EqBandTexts, kEqBands> bands;
};

// Writes the marker, FS and every band's FC, Q, GAIN, TYPE in that order, keeping the other
// lines of a file it replaces. A failure comes back in words (IniProfile::Load, Save).
FileStatus WriteEqSettingFile(const QString &path, const EqSettings &settings);

// Reads a setting file; missing keys take the reset values. TYPE is read as it stands.
// Refused with "<file name> The file is not an environment file.", `out` left alone: a
// file whose marker is not exactly "YES"; and, with the reason on a second line, a file that
// cannot be read (no such file, a folder, no permission, an I/O error, no CP949 converter,
// far too large, not a regular file), one that is not CP949 text, is empty or has lines
// that end in CR alone (CheckTextFile), an FS
// that is not a number above 0, or a band's FC, Q or GAIN that is not wholly a number
// (ParseEqNumber), in range or not (the line names the key and section). Values outside
// the Apply limits, and bands the aid could not run stably, load as they stand: what was
// saved loads again, and Apply and Coeff. Trans refuse to send such a band.
// `missing`, when given, names the keys the file lacks of the 37 every saved file holds (FS,
// then FC, Q, GAIN and TYPE of BAND1 .. BAND9): a file holding only the marker lacks all.
FileStatus ReadEqSettingFile(const QString &path, EqSettings *out, MissingValues *missing = nullptr);
