/*
 * Counts the layout keys a loaded profile lacks and, before the values are used, turns that count
 * into a yes/no warning. Expect is called once per key in the writer's order and records the first
 * missing key and the key standing on a cut last line. MissingValuesPrompt builds the text from
 * those fields. ConfirmMissingValues shows a box only when some key is missing, and goes on only
 * on Yes.
 */
#include "platform/missing_values.h"

#include <QFileInfo>

#include "platform/message_box.h"
#include "platform/profile.h"

void MissingValues::Expect(const IniProfile &ini, const QString &section, const QString &key) {
  ++expected;
  fileCut = ini.LastLineCut();
  if (ini.HasKey(section, key)) return;
  // A key on the cut last line already failed HasKey above, so it is counted as missing as well as
  // named here.
  if (ini.KeyCut(section, key)) {
    cutSection = section;
    cutKey = key;
  }
  // The post-increment compares the count from before this key, so only the first missing key sets
  // the first section and key; three absent keys give missing 3 with the first one's names.
  if (missing++ == 0) {
    firstSection = section;
    firstKey = key;
  }
}

// All seven args go into one arg call, so a "%1" inside the file name or a key is never
// substituted again.
QString MissingValuesPrompt(const QString &path, const MissingValues &m) {
  // Args in one pass, so that a "%" in the file name or key stays as it is.
  QString cut;
  if (!m.cutKey.isEmpty())
    cut = QStringLiteral("The file ends inside the value of \"%1\" in section %2: it was cut short there, and that "
                         "value counts as missing.\r\n")
              .arg(m.cutKey, m.cutSection);
  else if (m.fileCut)
    cut = QStringLiteral("The file ends inside its last line: it was cut short.\r\n");
  return QStringLiteral("%1파일에 없는 값이 있습니다. 없는 값은 기본값으로 읽습니다. 그래도 불러오시겠습니까?\r\n"
                        "%2: %3 of the %4 values a saved file holds are missing (the first: \"%5\" in section %6).\r\n"
                        "%7Missing values are read as their defaults. Do you want to load the file anyway?")
      .arg(m.fileCut ? QStringLiteral("파일의 마지막 줄이 잘렸습니다. ") : QString(), QFileInfo(path).fileName(),
           QString::number(m.missing), QString::number(m.expected), m.firstKey, m.firstSection, cut);
}

bool ConfirmMissingValues(QWidget *parent, const QString &path, const MissingValues &missing) {
  if (!missing.Any()) return true;
  return PlatformMessageBox(parent, MissingValuesPrompt(path, missing), kMissingValuesCaption, MbButtons::YesNo,
                            MbIcon::Warning) == IDYES;
}
