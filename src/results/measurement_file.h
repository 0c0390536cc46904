// The measurement text file (.txt) of the six-frequency tests: the client header, then
// "Left Ear" and "Right Ear" with one line per frequency, CP949 with CR LF line ends; and the
// analysis file that is written beside it. Writer and reader take and return data and paths;
// the windows show the dialogs and messages.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "results/analysis_file.h"
#include "results/band_tables.h"
#include "platform/textfile.h"

// The twelve levels of a file, by SemiLevelIndex (ear 0 left, 1 right; kSemiFreqHz order).
using SixBandLevels = std::array<LevelCode, kSemiLevels>;

// One measurement file. The writer writes id, name, birth, gender, date, type and the
// elapsed seconds; the reader also accepts an "Age" line and reads date and elapsed time
// for completeness.
struct MeasurementData {
  QString id;
  QString name;
  QString age;
  QString birth;
  QString gender;
  QString date;
  QString type;            // transducer letter "E" or "H"
  int elapsedSeconds = 0;  // 0 from the manual test
  SixBandLevels levels;    // LevelCode by SemiLevelIndex

  MeasurementData() { levels.fill(kLevelCodeUntested); }
};

// The header of the current client and test (type = g_strTransducerTag) with `levels`.
MeasurementData CurrentMeasurementData(const SixBandLevels &levels, int elapsedSeconds = 0);

// Dialogs and messages.
inline const QString kMeasureExtension = QStringLiteral("txt");
inline const QString kMeasureNameSuffix = QStringLiteral("_M");      // the manual test
inline const QString kAutoMeasureNameSuffix = QStringLiteral("_AUTO");  // the automatic test
inline const QString kMeasureSaveTitle = QStringLiteral("6 BAND");
inline const QString kMeasureOpenTitle = QStringLiteral("file Open");
inline const QString kMeasureFilter = QStringLiteral("Measure files(*.txt)");
inline const QString kNotSupportedMessage = QStringLiteral("Not a supported file.");
inline const QString kNotSupportedCaption = QStringLiteral("Please choose again.");

// The 27 lines of a measurement file, without line ends. An identity value is written on its
// header line whole: a line break or a tab in it (the tab ends the value) becomes a blank.
QStringList MeasurementFileLines(const MeasurementData &data);
FileStatus WriteMeasurementFile(const QString &path, const MeasurementData &data);

enum class MeasurementReadStatus {
  Ok,
  CannotOpen,    // the window only redraws
  NotSupported,  // the window shows kNotSupportedMessage / kNotSupportedCaption
};
struct MeasurementReadResult {
  MeasurementReadStatus status = MeasurementReadStatus::NotSupported;
  // Why the file could not be opened; or kNotSupportedMessage, followed on a second line by
  // the level that was refused where that was the reason.
  QString error;
  explicit operator bool() const { return status == MeasurementReadStatus::Ok; }
};

// Reads a measurement file; `data` starts empty and is filled only when the file is
// accepted. Accepted: both ears' blocks with each of the six frequencies (a frequency listed
// twice in the left block keeps the later value; the right block holds exactly six rows),
// every level a number within 0..103. A row of any other frequency ends the reading.
// A file that cannot be read (no permission, an I/O error, no CP949 converter, far too large,
// not a regular file) is CannotOpen with the reason; one that is not CP949 text (a UTF-8
// byte-order mark, or bytes CP949 cannot decode), is empty or has lines that end in CR alone
// (CheckTextFile), or was cut short inside its last line (CheckLastLineEnded) is
// NotSupported with it.
MeasurementReadResult ReadMeasurementFile(const QString &path, MeasurementData *data);
MeasurementReadResult ParseMeasurementLines(const QStringList &lines, MeasurementData *data);
// "The level "104.000000" at 8000 Hz of the right ear is not a number from 0 to 103."
QString MeasurementLevelProblem(int ear, int hz, const QString &value);

// Whether `line` is one of the header lines our writers put before "Left Ear" ("ID : ...",
// "Name : ..." and the others, "Age : ..." of older files too). Such a line is never an ear's
// heading or a row of levels, whatever the client's identity holds.
bool IsMeasurementHeaderLine(const QString &line);

// Puts a loaded file's identity into the process-wide strings as the 6-band window's Load
// does: ID, name, age, sex, birth; the transducer "EAR PHONES" for "E", "HEAD PHONES" for
// "H", else the type as read; the contact "AIR". (The levels are the window's to store.)
void ApplyMeasurementToClient(const MeasurementData &data);

// The analysis file written beside a measurement file: all levels 5 but the twelve, placed
// at the bands the audiometer plays for the six frequencies (SixBandBandIndex), options and
// classes 0.
AnalysisTables SixBandAnalysisTables(const ClientInfo &info, const SixBandLevels &levels);

// The two files of one save.
struct MeasurementTargets {
  QString textPath;      // base + ".txt"
  QString analysisPath;  // base + ".dgs"
};
// The targets for the path the save dialog returned. A ".txt" or ".dgs" that the operator
// (or the dialog's default suffix) put at the end is dropped first, so "abc.txt" gives
// abc.txt and abc.dgs rather than abc.txt.txt and abc.txt.dgs.
MeasurementTargets MeasurementSaveTargets(const QString &chosen);
// Those of the two targets that exist already as files, for the window to ask before
// replacing them (a folder under a target's name is an error, not a file to replace).
QStringList ExistingTargets(const MeasurementTargets &targets);

// Writes the text file and the analysis file as one result: both or neither. A failure
// (a folder under either name, an unreadable analysis file, a full disk) leaves both
// targets as they were and returns which file could not be written.
FileStatus WriteMeasurementResult(const MeasurementTargets &targets, const MeasurementData &data,
                                  const AnalysisTables &analysis);

// ---- Which levels a measurement file holds ----
// The comparison form and the prescription take a file whose ear blocks lack rows, give a
// frequency twice or hold rows at other frequencies. What they show or use of it is only
// what the file holds: a frequency of the layout (kSemiFreqHz) given once, or given more
// than once with one level. A frequency without a row, or whose rows disagree, is not
// measured and must never show as a level; the rows that are not used are named for the
// operator.
//
//   HeldLevels held;
//   held.Hold(kEarLeft, column, text, value);     // a row at a frequency of the layout
//   held.Foreign(kEarRight, 6000, "6000", false); // any other row
//   if (held.Held(kEarLeft, 3)) Show(*held.Value(kEarLeft, 3));
//   for (const QString &note : held.Notes()) ...
class HeldLevels {
 public:
  // The column (kSemiFreqHz) of a frequency, -1 when it is not one of the layout's.
  static int LayoutColumn(double hz);

  // A row of `ear` at layout column `column`, its level text as the reader keeps it and the
  // level it gives (nullopt: the text is no level; rows agree when their levels, or else their
  // texts, are equal).
  void Hold(int ear, int column, const QString &text, std::optional<double> value);
  // A row of `ear` at a frequency outside the layout: `hz` as read (truncated; nullopt when
  // the text before the tab is no number, then `hzText` names it). `stopped`: the reader
  // read no further.
  void Foreign(int ear, std::optional<double> hz, const QString &hzText, bool stopped);

  // The frequency has one level in the file.
  bool Held(int ear, int column) const;
  const QString &Text(int ear, int column) const;
  std::optional<double> Value(int ear, int column) const;
  bool Complete(int ear) const;
  // The layout frequencies (Hz) of the ear that are not measured.
  QList<int> MissingHz(int ear) const;

  // One sentence per row, or frequency given twice, that is not used, in the file's order.
  QStringList Notes() const;
  // The sentence of the row at which the reading stopped; empty when it did not.
  QString StoppedAt() const { return m_stoppedAt; }

 private:
  struct Slot {
    int rows = 0;
    bool disagree = false;
    QString text;
    std::optional<double> value;
    QStringList texts;  // every text given, for the note
  };
  std::array<Slot, kSemiLevels> m_slots;
  QStringList m_notes;  // foreign rows; the disagreeing frequencies follow in Notes()
  QString m_stoppedAt;
};

// The caption of the message that names the rows not used.
inline const QString kRowsNotUsedCaption = QStringLiteral("Rows not used");

// "the left ear" / "the right ear".
QString EarName(int ear);
// "250, 500 and 8000 Hz".
QString HzList(const QList<int> &hz);
