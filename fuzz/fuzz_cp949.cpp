// The CP949 line decoding: any bytes decode without a crash; text that encodes without loss
// decodes back to itself, and decoded lines carry no line ends. The check that refuses
// undecodable bytes finds one exactly when decoding substitutes one, and the line it names
// is the decoded line that shows it.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/codepage.h"
#include "platform/textfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
  const QString text = FromCp949(bytes);
  bool lossy = false;
  const QByteArray again = ToCp949(text, &lossy);
  if (!lossy) FUZZ_CHECK(FromCp949(again) == text);
  if (!text.contains(QChar(0xFFFD))) FUZZ_CHECK(!lossy);

  const QStringList lines = DecodeTextLines(bytes);
  for (const QString &line : lines) FUZZ_CHECK(!line.contains(QLatin1Char('\n')));

  const qsizetype bad = FirstUndecodableCp949Byte(bytes);
  FUZZ_CHECK((bad >= 0) == text.contains(QChar(0xFFFD)));
  if (bad >= 0) {
    FUZZ_CHECK(bad < bytes.size());
    const qsizetype line = bytes.left(bad).count('\n');  // 0-based
    FUZZ_CHECK(line < lines.size() && lines[line].contains(QChar(0xFFFD)));
    for (qsizetype i = 0; i < line; ++i) FUZZ_CHECK(!lines[i].contains(QChar(0xFFFD)));
  }
  if (!lossy && !text.contains(QLatin1Char('\r'))) FUZZ_CHECK(DecodeTextLines(EncodeTextLines(lines)) == lines);
  return 0;
}
