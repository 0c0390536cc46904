// Values missing from a result or setting file. Our writers always write every key of their
// layout, so a key that is not there means a file cut short or damaged; the readers still
// take the defaults for such keys (a file holding only its marker loads the reset values),
// but before the values are used the operator is told how many are missing, which is the
// first, and may leave everything as it was. A file whose last line lacks its end was cut
// there: a value on that line may have lost its tail, so it counts as missing too, and the
// question says so.
#pragma once

#include <QString>

class IniProfile;
class QWidget;

struct MissingValues {
  int missing = 0;      // keys of the layout that the file does not hold
  int expected = 0;     // keys of the layout looked for
  QString firstSection; // the first missing key in the writer's order
  QString firstKey;
  bool fileCut = false; // the file's last line lacks its end
  QString cutSection;   // the key of the layout on that line, if it holds one
  QString cutKey;

  bool Any() const { return missing > 0; }
  // Looks for one key of the layout; call in the order the writer writes them.
  void Expect(const IniProfile &ini, const QString &section, const QString &key);
};

inline const QString kMissingValuesCaption = QStringLiteral("Missing values");

// The question's text, Korean then English as the program's prompts are, naming the file,
// the count and the first missing key, and for a cut file the value that was cut.
QString MissingValuesPrompt(const QString &path, const MissingValues &missing);

// Asks whether to load a file with missing values. True to go on: nothing missing, or Yes.
bool ConfirmMissingValues(QWidget *parent, const QString &path, const MissingValues &missing);
