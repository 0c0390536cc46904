// The measurement text reader. A file it accepts writes back and reads again to the same
// values; every accepted level is a level the device can be sent.
#include <QByteArray>
#include <QStringList>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/textfile.h"
#include "results/measurement_file.h"
#include "shared/level_code.h"

namespace {
bool SameData(const MeasurementData &a, const MeasurementData &b) {
  return a.id == b.id && a.name == b.name && a.birth == b.birth && a.gender == b.gender && a.date == b.date &&
         a.type == b.type && a.levels == b.levels;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  MeasurementData first;
  if (!ParseMeasurementLines(DecodeTextLines(bytes), &first)) return 0;
  for (LevelCode level : first.levels) FUZZ_CHECK(level >= kLevelCodeMin && level <= kLevelCodeMax);

  const QByteArray written = EncodeTextLines(MeasurementFileLines(first));
  MeasurementData second;
  FUZZ_CHECK(ParseMeasurementLines(DecodeTextLines(written), &second));
  // Bytes outside the code page were decoded to U+FFFD and are written as '?', and a CR
  // inside a value is written as a blank: compare the second reading with a third instead.
  const QString header = first.id + first.name + first.birth + first.gender + first.date + first.type;
  if (header.contains(QChar(0xFFFD)) || header.contains(QLatin1Char('\r'))) {
    MeasurementData third;
    FUZZ_CHECK(ParseMeasurementLines(DecodeTextLines(EncodeTextLines(MeasurementFileLines(second))), &third));
    FUZZ_CHECK(SameData(second, third));
  } else {
    FUZZ_CHECK(SameData(first, second));
  }
  return 0;
}
