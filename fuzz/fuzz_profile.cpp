// The INI profile reader. Whatever it parses, writing it back and parsing again keeps every
// section and key with the same value, and a second write gives the same bytes.
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "fuzz_check.h"
#include "platform/codepage.h"
#include "platform/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  IniProfile first;
  first.Parse(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
  const QByteArray written = first.Serialize();
  IniProfile second;
  second.Parse(written);
  FUZZ_CHECK(second.Serialize() == written);
  // A value typed by the operator comes back exactly as it was set, blanks and quotes
  // included, as long as the code page can hold it.
  const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data),
                                          static_cast<qsizetype>(std::min<size_t>(size, 40)))
                            .remove(QLatin1Char('\r'))
                            .remove(QLatin1Char('\n'));
  bool lossy = false;
  (void)ToCp949(value, &lossy);
  second.SetString(QStringLiteral("USER INFO"), QStringLiteral("NAME"), value);
  IniProfile third;
  third.Parse(second.Serialize());
  if (!lossy) FUZZ_CHECK(third.GetString(QStringLiteral("USER INFO"), QStringLiteral("NAME")) == value);
  return 0;
}
