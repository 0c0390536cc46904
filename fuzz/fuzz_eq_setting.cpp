// The fitting setting-file reader. A file it accepts has a finite sample rate above 0, only
// whole numbers in every band's FC, Q and GAIN (in range or not, stable or not: Apply and
// Coeff. Trans judge those), and writing it back and reading it again gives the same texts.
#include <QString>
#include <cmath>
#include <cstdint>

#include "fitting/eq_bands.h"
#include "fitting/eq_setting_file.h"
#include "fuzz_check.h"
#include "fuzz_input_file.h"

namespace {
bool Same(const EqSettings &a, const EqSettings &b) {
  if (a.sampleRate != b.sampleRate) return false;
  for (size_t i = 0; i < a.bands.size(); ++i) {
    const EqBandTexts &x = a.bands[i], &y = b.bands[i];
    if (x.fc != y.fc || x.q != y.q || x.gain != y.gain || x.type != y.type) return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QString path = WriteFuzzInput(data, size, QStringLiteral("in.ini"));
  EqSettings first;
  if (!ReadEqSettingFile(path, &first)) return 0;
  const std::optional<double> fs = ParseEqNumber(first.sampleRate);
  FUZZ_CHECK(fs && std::isfinite(*fs) && *fs > 0);
  for (const EqBandTexts &b : first.bands) FUZZ_CHECK(CheckEqBandNumbers(b) == EqBandCheck::Ok);

  const QString out = WriteFuzzInput(nullptr, 0, QStringLiteral("out.ini"));
  FUZZ_CHECK(WriteEqSettingFile(out, first));
  EqSettings second;
  MissingValues missing;
  FUZZ_CHECK(ReadEqSettingFile(out, &second, &missing));
  FUZZ_CHECK(!missing.Any());  // what we write lacks no value
  // A file with bytes outside the code page is refused, so nothing reads as U+FFFD. A lone
  // CR inside a line is written as a blank so that it cannot split the line; it comes from
  // no edit.
  QString all = first.sampleRate;
  for (const auto &b : first.bands) all += b.fc + b.q + b.gain + b.type;
  FUZZ_CHECK(!all.contains(QChar(0xFFFD)));
  if (!all.contains(QLatin1Char('\r'))) FUZZ_CHECK(Same(first, second));
  return 0;
}
