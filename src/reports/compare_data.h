// What the comparison form shows and prints, without the window: the two loaded result
// sets, loading a stored result (.dgs analysis file or .txt measurement file, told apart
// by content), the value table and the chart points computed from the loaded sets, and the
// drawing of the 750 x 700 screen picture and of the printed page.
//
// Usage:
//   CompareFormData d;                         // empty: "-" everywhere, nothing loaded
//   LoadedResultSet set;
//   if (LoadResultFile(path, &set).status == CompareLoadStatus::Loaded) d.result = set;
//   FormValueTable t = ComputeValueTable(d);   // screen and page use the same tables
//   DrawComparePicture(painter, d);            // 750 x 700 picture pixels
//   DrawComparePage(painter, d);               // 600-dpi printer pixels
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <utility>

#include "platform/missing_values.h"
#include "shared/globals.h"

class QPainter;

constexpr int kFormTxtColumns = 7;  // 250, 500, 1000, 2000, 4000, 6000, 8000 Hz
constexpr int kFormOctaves = 6;

// One loaded result.
struct LoadedResultSet {
  enum Kind : uint8_t { kNone = 0, kAnalysis = 1, kMeasurement = 2 };
  uint8_t kind = kNone;
  std::array<double, kBandTableSize> level{};   // LevelCode by BandIndex (analysis file)
  std::array<uint8_t, kBandTableSize> mark{};   // CommentClass code by BandIndex (analysis file)
  std::array<double, 2 * kFormTxtColumns> txtLevel{};  // LevelCode, ear * 7 + column (measurement)
  std::array<QString, 2 * kFormTxtColumns> txtText;    // the value texts as shown, "17.50" at 6 kHz
  // The columns the file measured (6 kHz: both 4 and 8 kHz); the others show "-", draw no
  // symbol, and their txtLevel means nothing.
  std::array<bool, 2 * kFormTxtColumns> txtHeld{};
  QString name = QStringLiteral("-");
  QString date = QStringLiteral("-");
  QString transducerText = QStringLiteral("-");
  QString contactText = QStringLiteral("-");
};

// Everything the form's drawing and print read.
struct CompareFormData {
  LoadedResultSet result;   // the result set
  LoadedResultSet compare;  // the compare set
  bool compareMode = false; // Compare ticked: the next load fills the compare set
  bool loaded = false;      // a file was loaded since the last reset
  int octave = 0;           // 0..5, the form's own octave choice
  uint8_t deviceEdition = 0;  // the form's edition (CPRINT_FORM): 0xA3 shows the answer classes
};

enum class CompareLoadStatus {
  Loaded,
  CannotOpen,    // the form only repaints
  NotSupported,  // "Not a supported file." / "Please choose again."
};
struct CompareLoadResult {
  CompareLoadResult(CompareLoadStatus s = CompareLoadStatus::NotSupported, QString why = QString(),
                    MissingValues lacking = MissingValues{})
      : status(s), detail(std::move(why)), missing(std::move(lacking)) {}

  CompareLoadStatus status = CompareLoadStatus::NotSupported;
  // Why, for the operator: the reason a file could not be opened, or the value that had a
  // file refused (empty where the refusal's own words say it all).
  QString detail;
  // Of a loaded analysis file: the keys it lacks, read as their defaults
  // (MissingAnalysisValues).
  MissingValues missing;
  // Of a loaded measurement file: one sentence per row that is not used (HeldLevels::Notes).
  QStringList unusedRows;
};

// Loads one stored result into a fresh set. The kind comes from the content: "ZOLK" of
// section "Roduziza" equal to "ANALYSIS" makes an analysis file, anything else is read as a
// measurement file.
// A measurement file is read by the form's own rules: header lines until a "Left Ear"
// line, then value rows "Hz<tab>value" of 250, 500, 1000, 2000, 4000, 6000 or 8000 Hz, each
// keeping the first five characters of its value; "Right Ear" starts the right ear's rows
// and "Left Ear" goes back to the left. A row of any other frequency ends the reading. The
// file is taken when exactly six right-ear rows were read (a refusal for a row that ended
// the reading names it). Only what the file holds is shown (HeldLevels): a frequency without
// a row, or whose rows disagree, is not measured ("-"); a 6000 Hz row is counted but not
// used, and 6000 Hz shows the mean of 4000 and 8000 Hz ("%.2f") where both are measured.
// The rows not used are named in `unusedRows`.
// Refused with the reason: content that is not CP949 text, is empty or has lines that end in
// CR alone (CheckTextFile), a measurement
// file whose last line has no line end (CheckLastLineEnded), a level given in
// the file that is not a number from 0 to 103, an analysis level outside 0..103 or an answer
// class outside 0..5. CannotOpen with the reason: a file that cannot be read (ReadFileBytes).
// A missing name or date reads "-"; the transducer letter E or H gives "EAR PHONES" or
// "HEAD PHONES", anything else "-"; the contact is "AIR" for every file (the form shows no
// other, whatever an analysis file's CONTACT says). `out` changes only on Loaded.
CompareLoadResult LoadResultFile(const QString &path, LoadedResultSet *out);

// The cell texts of the table, by column k = 0..11.
struct FormValueTable {
  std::array<QString, 12> head, leftValue, leftMark, rightValue, rightMark;
  std::array<QString, 12> compareLeft, compareRight;  // printed only
};
FormValueTable ComputeValueTable(const CompareFormData &d);

// "%.0f " of LevelCode - 5: 5 gives "0 ", 103 gives "98 ".
QString FormValueText(double levelCode);

// Chart point values Y = -(LevelCode + 15) of both sets (logical y = trunc(10 * Y)); NaN at
// a frequency a measurement file does not hold, where nothing is drawn.
struct FormCurveTables {
  std::array<double, 84> resultLeft{}, resultRight{};
  std::array<double, 84> resultMidLeft{}, resultMidRight{};
  std::array<double, 84> compareLeft{}, compareRight{};
};
FormCurveTables ComputeCurveTables(const CompareFormData &d);

// Text colour of table column k of an ear (0 left, 1 right): the answer-class colour of the
// result set's mark with edition 0xA3 and an analysis result set, else black.
uint32_t CompareColorRgb(const CompareFormData &d, int ear, int k);  // 0xRRGGBB
// Pen colour of a band of the result curves: by the mark at `row` * 12 + `note` with
// edition 0xA3, else black.
uint32_t ComparePenRgb(const CompareFormData &d, int row, int note);

constexpr int kComparePictureWidth = 750;
constexpr int kComparePictureHeight = 700;
// The picture is shown 10 rows lower than drawn.
constexpr int kComparePictureShownAtY = 10;

// The screen picture, in picture pixels (the painter's origin at the picture's top left).
void DrawComparePicture(QPainter &p, const CompareFormData &d);
// The printed page, in printer pixels of a 600-dpi page.
void DrawComparePage(QPainter &p, const CompareFormData &d);
