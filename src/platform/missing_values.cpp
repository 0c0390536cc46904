#include "platform/missing_values.h"

#include <QFileInfo>

#include "platform/message_box.h"
#include "platform/profile.h"

void MissingValues::Expect(const IniProfile &ini, const QString &section, const QString &key) {
  ++expected;
  if (ini.HasKey(section, key)) return;
  if (missing++ == 0) {
    firstSection = section;
    firstKey = key;
  }
}

QString MissingValuesPrompt(const QString &path, const MissingValues &m) {
  return QStringLiteral(
             "파일에 없는 값이 있습니다. 없는 값은 기본값으로 읽습니다. 그래도 불러오시겠습니까?\r\n"
             "%1: %2 of the %3 values a saved file holds are missing (the first: \"%4\" in section %5).\r\n"
             "Missing values are read as their defaults. Do you want to load the file anyway?")
      // One pass, so that a "%" in the file name or key stays as it is.
      .arg(QFileInfo(path).fileName(), QString::number(m.missing), QString::number(m.expected), m.firstKey,
           m.firstSection);
}

bool ConfirmMissingValues(QWidget *parent, const QString &path, const MissingValues &missing) {
  if (!missing.Any()) return true;
  return PlatformMessageBox(parent, MissingValuesPrompt(path, missing), kMissingValuesCaption, MbButtons::YesNo,
                            MbIcon::Warning) == IDYES;
}
