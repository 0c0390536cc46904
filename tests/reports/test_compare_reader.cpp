// The comparison form's reader: which measurement files it takes by its own rules (not the
// 6-band window's), what it makes of their rows, and why it refuses a file.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/textfile.h"
#include "reports/compare_data.h"
#include "reports/print_form.h"
#include "reports/print_job.h"
#include "results/analysis_file.h"
#include "results/measurement_file.h"
#include "shared/globals.h"
#include "support/file_helpers.h"
#include "support/window_shot.h"

namespace {

// Drives LoadResultFile, the comparison form's reader, on files written into a per-test temporary
// folder. It checks the status the reader returns (Loaded, NotSupported or CannotOpen), its detail
// text, the rows it names as unused, its missing-value report, and what it left in the
// LoadedResultSet. Measurement files are built from this header, then a "Left Ear" block and a
// "Right Ear" block of "Hz<tab>level" rows, each block closed by an empty line; the header's last,
// empty entry separates it from the first block. Analysis files come from WriteAnalysisFile or
// from literal sections. A refused file must leave the set as it was.
const QStringList kHeader = {QStringLiteral("ID : 7\t"), QStringLiteral("Name : KIM\t"),
                             QStringLiteral("Birth : 05/03/1961\t"), QStringLiteral("Gender : MALE\t"),
                             QStringLiteral("Date : 14:07 05/03/2021\t"), QStringLiteral("Type : E\t"),
                             QStringLiteral("ElapsedTime : 000\t"), QString()};

// Value rows "Hz<tab>NN.000000".
QStringList Rows(const QList<int> &hz, const QList<int> &codes) {
  QStringList rows;
  // Pairs hz[i] with codes[i], so codes needs at least as many entries as hz. %02d pads a single
  // digit, so 5 becomes "05.000000", while -1 is already two characters and stays "-1.000000".
  for (qsizetype i = 0; i < hz.size(); ++i) rows << QString::asprintf("%d\t%02d.000000", hz[i], codes[i]);
  return rows;
}
// The six frequencies of every block Six writes, in file order; the form's column 5, 6000 Hz, has
// no row here and is derived by the reader.
const QList<int> kSixHz = {250, 500, 1000, 2000, 4000, 8000};
QStringList Six(const QList<int> &codes) { return Rows(kSixHz, codes); }

QStringList File(const QStringList &left, const QStringList &right) {
  // Copies kHeader before appending, so the shared header stays unchanged; the case with "Left
  // Ear" directly before "Right Ear" builds its lines by hand to leave out the left rows and their
  // empty line.
  return QStringList(kHeader) << QStringLiteral("Left Ear") << left << QString() << QStringLiteral("Right Ear")
                              << right << QString();
}

// Each test gets its own dir_, removed with the fixture, so files written under the same name in
// different tests never meet.
class CompareReaderTest : public ::testing::Test {
 protected:
  QString Write(const QByteArray &bytes, const QString &name = QStringLiteral("r.txt")) {
    // Every Write with the default name overwrites the same r.txt, which is why the empty-file
    // case expects that path in its reason.
    const QString path = dir_.filePath(name);
    WriteRaw(path, bytes);
    return path;
  }
  CompareLoadResult Load(const QStringList &lines, LoadedResultSet *set) {
    // The lines go through EncodeTextLines, whose CR LF line ends the form test turns into CR
    // alone, and then to LoadResultFile under the name r.txt.
    return LoadResultFile(Write(EncodeTextLines(lines)), set);
  }
  QTemporaryDir dir_;
};

// Column index of a measurement set: ear * 7 + column, columns 250 .. 8000 Hz with 6000 Hz
// at 5.
constexpr size_t L(int col) { return static_cast<size_t>(col); }
// Right-ear columns follow the left ear's seven: R(0) is 7 and R(6), 8000 Hz, is 13. Column 5
// never comes from a 6000 Hz row; the cases show it as the mean of columns 4 and 6 (50 and 60 give
// 55.00), and as "-" when either of them is missing.
constexpr size_t R(int col) { return static_cast<size_t>(7 + col); }

// What the form takes, and what it shows of it: only levels the file holds; rows missing,
// given twice with different levels or at other frequencies show "-" and are named.
TEST_F(CompareReaderTest, MeasurementFilesAreTakenByTheFormsOwnRules) {
  // Levels 10 to 60, so a full block reads 10.00 to 60.00, with 55.00 in column 5.
  const QStringList six = Six({10, 20, 30, 40, 50, 60});
  QStringList leftWithout8k = six;
  // Drops the 8000 Hz row; used as the right block in the five-row case, which is refused
  // outright.
  leftWithout8k.removeLast();
  // The note expected when a right-ear 6000 Hz row takes the place of 8000 Hz: the row is named,
  // not read as a level.
  const QString unused6k = QStringLiteral("The row at 6000 Hz of the right ear is not used: the file's frequencies "
                                          "are 250, 500, 1000, 2000, 4000 and 8000 Hz.");
  // An empty left list marks a refusal, and notes then joins into the expected detail; in a loaded
  // case, notes lists unusedRows in order.
  struct Case {
    const char *what;
    QStringList lines;
    // Loaded: the texts of the columns 250 .. 8000 Hz of each ear; empty: refused.
    QStringList left, right;
    // The sentences naming what is not used (loaded), or the refusal's reason.
    QStringList notes;
  } const cases[] = {
      {"six rows a side, as the 6-band tests write them", File(six, six),
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {}},
      {"a seventh right-ear row at 6000 Hz", File(six, six + Rows({6000}, {45})), {}, {}, {}},
      {"6000 Hz in place of 8000 Hz on the right: no 8 kHz, no 6 kHz mean, the row named",
       File(six, Rows({250, 500, 1000, 2000, 4000, 6000}, {11, 21, 31, 41, 51, 61})),
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {"11.00", "21.00", "31.00", "41.00", "51.00", "-", "-"},
       {unused6k}},
      {"the left block without 2000 and 8000 Hz",
       File(Rows({250, 500, 1000, 4000}, {10, 20, 30, 50}), six),
       {"10.00", "20.00", "30.00", "-", "50.00", "-", "-"},
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {}},
      {"\"Left Ear\" followed at once by \"Right Ear\"",
       QStringList(kHeader) << QStringLiteral("Left Ear") << QStringLiteral("Right Ear") << six,
       {"-", "-", "-", "-", "-", "-", "-"},
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {}},
      {"3000 Hz before the sixth right-ear row: refused, the row named",
       File(six, Rows({250, 500, 3000, 1000, 2000, 4000, 8000}, {1, 2, 3, 4, 5, 6, 7})), {}, {},
       {"The row at 3000 Hz of the right ear is not used, nor any row after it: the file's frequencies are 250, 500, "
        "1000, 2000, 4000 and 8000 Hz."}},
      {"3000 Hz after the sixth right-ear row ends the reading", File(six, six + Rows({3000, 500}, {90, 99})),
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {"The row at 3000 Hz of the right ear is not used, nor any row after it: the file's frequencies are 250, 500, "
        "1000, 2000, 4000 and 8000 Hz."}},
      {"five right-ear rows", File(six, leftWithout8k), {}, {}, {}},
      {"\"Right Ear\" without \"Left Ear\": its rows are never read",
       QStringList(kHeader) << QStringLiteral("Right Ear") << six, {}, {}, {}},
      {"\"Left Ear\" again gives 250 Hz a second, different level: neither is shown",
       File(six, six) << QStringLiteral("Left Ear") << Rows({250}, {77}),
       {"-", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {"250 Hz of the left ear is given twice with different levels (10.00, 77.00); none of them is used."}},
      {"a frequency given twice with one level is measured",
       File(Rows({250, 500, 500, 1000, 2000, 4000, 8000}, {10, 20, 20, 30, 40, 50, 60}), six),
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {}},
      {"doubled in the right block, counted twice: 8000 Hz missing",
       File(six, Rows({250, 500, 500, 1000, 2000, 4000}, {11, 21, 21, 31, 41, 51})),
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {"11.00", "21.00", "31.00", "41.00", "51.00", "-", "-"},
       {}},
      {"a row whose frequency is no number ends the reading",
       File(QStringList(six) << QStringLiteral("Hz\t05.000000"), six), {}, {},
       {"The row \"Hz\" of the left ear is not used, nor any row after it: the file's frequencies are 250, 500, 1000, "
        "2000, 4000 and 8000 Hz."}},
      {"frequencies are truncated, value texts keep five characters",
       File(six, {"250.9\t103.000000", "500\t5", "1000\t12.75", "2000\t40.00", "4000\t7.5", "8000\t+80"}),
       {"10.00", "20.00", "30.00", "40.00", "50.00", "55.00", "60.00"},
       {"103.0", "5", "12.75", "40.00", "7.5", "43.75", "+80"},
       {}},
      {"empty file", {}, {}, {},
       {QStringLiteral("Cannot read \"%1\": it is empty (0 bytes)").arg(dir_.filePath(QStringLiteral("r.txt")))}},
  };
  // In the truncation case, "250.9" counts as 250 and each value text keeps its first five
  // characters: "103.000000" shows as "103.0", while "5", "7.5" and "+80" stay as written. Column
  // 5 is (7.5 + 80) / 2 = 43.75.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LoadedResultSet set;
    // Preset, so that a refusal which wrote anything into the set would show up as a changed name.
    set.name = QStringLiteral("untouched");
    const CompareLoadResult r = Load(c.lines, &set);
    if (c.left.isEmpty()) {
      // NotSupported is the status for every refusal here, the empty file included; with no notes
      // the detail must be empty, as in the seven-right-row case the form test shows with its
      // usual words alone.
      EXPECT_EQ(r.status, CompareLoadStatus::NotSupported);
      EXPECT_EQ(r.detail, c.notes.join(QString()));  // the usual words alone, or the row that stopped it
      EXPECT_EQ(set.name, QStringLiteral("untouched"));
      continue;
    }
    // ASSERT stops this case before the set is indexed if the file did not load, and prints the
    // reader's reason.
    ASSERT_EQ(r.status, CompareLoadStatus::Loaded) << r.detail.toStdString();
    // The unused-row sentences must match in number and order; a loaded case without notes expects
    // an empty list.
    EXPECT_EQ(r.unusedRows, c.notes);
    EXPECT_EQ(set.kind, LoadedResultSet::kMeasurement);
    // kFormTxtColumns is the seven columns per ear that each case lists; L and R map them into the
    // set's arrays.
    for (int col = 0; col < kFormTxtColumns; ++col) {
      EXPECT_EQ(set.txtText[L(col)], c.left[col]) << "left column " << col;
      EXPECT_EQ(set.txtText[R(col)], c.right[col]) << "right column " << col;
      // Measured where the text is a level, and then the level is the text as a number.
      const QString *texts[] = {&c.left[col], &c.right[col]};
      const size_t index[] = {L(col), R(col)};
      for (int ear = 0; ear < 2; ++ear) {
        // Held follows the text: "-" means the column has no level, and any other text means the
        // level was taken.
        const bool measured = *texts[ear] != QLatin1String("-");
        EXPECT_EQ(set.txtHeld[index[ear]], measured) << "ear " << ear << " column " << col;
        if (measured) {
          // The level must equal the displayed text read as a number, for example "103.0" gives
          // 103 and "+80" gives 80.
          EXPECT_DOUBLE_EQ(set.txtLevel[index[ear]], texts[ear]->toDouble()) << "ear " << ear << " column " << col;
        }
      }
    }
  }
}

// Type E gives EAR PHONES, H gives HEAD PHONES and EAR gives "-". A 50-character name keeps its
// first 40 characters and a 23-character date its first 20, and a missing field shows "-". In the
// last case, a key without spaces around the colon or written in upper case leaves the name "-",
// while "Type :E" still gives EAR PHONES.
TEST_F(CompareReaderTest, HeaderGivesNameDateAndTransducer) {
  struct Case {
    QStringList header;
    const char *name, *date, *transducer;
  } const cases[] = {
      {kHeader, "KIM", "14:07 05/03/2021", "EAR PHONES"},
      {{"Name : 홍길동\t", "Type : H\t"}, "홍길동", "-", "HEAD PHONES"},
      {{"Name : " + QString(50, QLatin1Char('N')) + "\t", "Date : 2021-03-05 14:07:59.123\t", "Type : EAR\t"},
       "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN", "2021-03-05 14:07:59.", "-"},
      // A client's name holding the block's name is a name, not the start of the levels.
      {{"ID : Left Ear 3\t", "Name : Left Ear Clinic\t", "Type : E\t"}, "Left Ear Clinic", "-", "EAR PHONES"},
      {{"Name:KIM", "NAME : KIM\t", "Type :E\t"}, "-", "-", "EAR PHONES"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QStringList lines = c.header;
    // The blocks follow the header with no empty line after it or between them, unlike the files
    // File builds, and they still load.
    lines << QStringLiteral("Left Ear") << Six({5, 5, 5, 5, 5, 5}) << QStringLiteral("Right Ear")
          << Six({5, 5, 5, 5, 5, 5});
    LoadedResultSet set;
    const CompareLoadResult r = Load(lines, &set);
    ASSERT_EQ(r.status, CompareLoadStatus::Loaded);
    EXPECT_EQ(set.name, QString::fromUtf8(c.name));
    EXPECT_EQ(set.date, QString::fromUtf8(c.date));
    EXPECT_EQ(set.transducerText, QString::fromUtf8(c.transducer));
    // None of these headers names a contact, and each case expects AIR.
    EXPECT_EQ(set.contactText, QStringLiteral("AIR"));
  }
}

TEST_F(CompareReaderTest, AFileThe6BandTestsWroteReadsBackAsWritten) {
  // Written through MeasurementFileLines, the writer the 6-band tests use, so the form must read
  // the same levels back; a name containing "Left Ear" must stay a name.
  MeasurementData d;
  d.name = QStringLiteral("Left Ear Clinic");
  d.type = QStringLiteral("H");
  // Twelve levels, six per ear in kSixHz order: left 5, 15, 30, 45, 10, 25 and right 0, 10, 20,
  // 30, 40, 103.
  d.levels = {5, 15, 30, 45, 10, 25, 0, 10, 20, 30, 40, 103};
  LoadedResultSet set;
  ASSERT_EQ(Load(MeasurementFileLines(d), &set).status, CompareLoadStatus::Loaded);
  // Column 5 is the mean of 4000 and 8000 Hz: (10 + 25) / 2 = 17.5 on the left, and (40 + 103) / 2
  // = 71.5 on the right.
  const double left[] = {5, 15, 30, 45, 10, 17.5, 25};
  const double right[] = {0, 10, 20, 30, 40, 71.5, 103};
  for (int col = 0; col < kFormTxtColumns; ++col) {
    EXPECT_DOUBLE_EQ(set.txtLevel[L(col)], left[col]) << col;
    EXPECT_DOUBLE_EQ(set.txtLevel[R(col)], right[col]) << col;
  }
  // Texts are five characters wide: 5 as "05.00", the mean as "17.50" and 103 as "103.0".
  EXPECT_EQ(set.txtText[L(0)], QStringLiteral("05.00"));
  EXPECT_EQ(set.txtText[L(5)], QStringLiteral("17.50"));
  EXPECT_EQ(set.txtText[R(6)], QStringLiteral("103.0"));
  EXPECT_EQ(set.name, d.name);
}

// An analysis file that ends inside a line was cut there: the level on the cut line is never
// read as what is left of it ("OCTAVE=45" as 4, shown as -1 dB HL). It counts as missing, the
// question names it as cut, and after Yes it shows its default, 0 dB HL.
TEST_F(CompareReaderTest, AnAnalysisLevelOnACutLastLineIsMissingAndNamedAsCut) {
  AnalysisTables t;
  // last and middle are the bands whose keys the cases cut into; their levels 43 and 45 would read
  // as 4 if the remains of the cut line were taken.
  const size_t last = static_cast<size_t>(BandIndexOfRow(13, 11)), middle = static_cast<size_t>(BandIndexOfRow(3, 0));
  t.level[last] = 43;
  t.level[middle] = 45;
  t.level[static_cast<size_t>(BandIndexOfRow(2, 11))] = 60;
  // The full file is written once and its bytes reused; each case writes its cut copy as cut.dgs.
  ASSERT_TRUE(WriteAnalysisFile(dir_.filePath(QStringLiteral("full.dgs")), t));
  const QByteArray bytes = ReadAll(dir_.filePath(QStringLiteral("full.dgs")));
  const struct {
    const char *name;
    QByteArray file;
    int missing;
    const char *section, *key;
    size_t band;
  } cases[] = {
      {"inside the last value", CutAfter(bytes, "[RIGHT]", "7 B# OCTAVE=4"), 1, "RIGHT", "7 B# OCTAVE", last},
      {"between its CR and LF", CutAfter(bytes, "[RIGHT]", "7 B# OCTAVE=43\r"), 1, "RIGHT", "7 B# OCTAVE", last},
      {"in the middle, inside a value", CutAfter(bytes, "[LEFT]", "4 C  OCTAVE=4"), 372, "LEFT", "4 C  OCTAVE",
       middle},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    LoadedResultSet set;
    const CompareLoadResult r = LoadResultFile(Write(c.file, QStringLiteral("cut.dgs")), &set);
    ASSERT_EQ(r.status, CompareLoadStatus::Loaded);
    // The file still loads. The missing count is 1 for a cut in the last value and 372 for the cut
    // in the middle; in both, firstKey and cutKey name the cut key, and cutSection names its
    // section.
    EXPECT_EQ(r.missing.missing, c.missing);
    EXPECT_EQ(r.missing.firstKey, QLatin1String(c.key));
    EXPECT_EQ(r.missing.cutKey, QLatin1String(c.key));
    EXPECT_EQ(r.missing.cutSection, QLatin1String(c.section));
    // The prompt shown before loading must say that the file ends inside that key's value, not
    // merely that values are missing.
    EXPECT_TRUE(MissingValuesPrompt(QStringLiteral("cut.dgs"), r.missing)
                    .contains(QStringLiteral("The file ends inside the value of \"%1\" in section %2")
                                  .arg(QLatin1String(c.key), QLatin1String(c.section))));
    // The cut band holds 5, which FormValueText shows as "0 ".
    EXPECT_DOUBLE_EQ(set.level[c.band], 5);
    EXPECT_EQ(FormValueText(set.level[c.band]), QStringLiteral("0 "));
    // A value the cut never reaches still loads at 60, so the cut does not discard the rest of the
    // file.
    EXPECT_DOUBLE_EQ(set.level[static_cast<size_t>(BandIndexOfRow(2, 11))], 60);
  }
}

// A value that is no level is refused by its ear and frequency or its key, never shown as
// another value.
TEST_F(CompareReaderTest, ValuesThatAreNoLevelAreRefusedWithTheirPlace) {
  struct Case {
    const char *what;
    QStringList lines;
    QByteArray analysis;  // used when lines are empty
    const char *reason;   // empty: loaded
  } const cases[] = {
      {"right 8000 Hz above 103", File(Six({5, 5, 5, 5, 5, 5}), Six({5, 5, 5, 5, 5, 104})), {},
       "The level \"104.0\" at 8000 Hz of the right ear is not a number from 0 to 103."},
      {"left 250 Hz negative", File(Six({-1, 5, 5, 5, 5, 5}), Six({5, 5, 5, 5, 5, 5})), {},
       "The level \"-1.00\" at 250 Hz of the left ear is not a number from 0 to 103."},
      {"left 1000 Hz no number", File(Rows({250, 500, 1000}, {5, 5, 5}).replaceInStrings("1000\t05.000000", "1000\tabc"),
                                      Six({5, 5, 5, 5, 5, 5})),
       {}, "The level \"abc\" at 1000 Hz of the left ear is not a number from 0 to 103."},
      {"a number followed by other text", File(Six({5, 5, 5, 5, 5, 5}), Six({5, 5, 5, 5, 5, 5}).replaceInStrings("8000\t05.000000", "8000\t7 dB")),
       {}, "The level \"7 dB\" at 8000 Hz of the right ear"},
      {"a 6000 Hz row is replaced by the mean anyway",
       File(Six({5, 5, 5, 5, 5, 5}), Rows({250, 500, 1000, 2000, 6000, 8000}, {5, 5, 5, 5, 999, 5})), {}, ""},
      // Rows that disagree are not used, so neither needs to be a level.
      {"a left value given twice, once no level", File(Six({5, 5, 5, 5, 5, 5}) << QStringLiteral("500\tabc")
                                                                                  << QStringLiteral("500\t30.0"),
                                                        Six({5, 5, 5, 5, 5, 5})),
       {}, ""},
      {"analysis class 6", {}, "[Roduziza]\r\nZOLK=ANALYSIS\r\n[RIGHT]\r\n2 C  ANALYSIS=6\r\n",
       "The value \"6\" of \"2 C  ANALYSIS\" in section RIGHT is not a whole number from 0 to 5."},
      {"analysis class 257 (1 as a byte)", {}, "[Roduziza]\r\nZOLK=ANALYSIS\r\n[LEFT]\r\n1 C# ANALYSIS=257\r\n",
       "\"257\" of \"1 C# ANALYSIS\" in section LEFT"},
      {"analysis level 104", {}, "[Roduziza]\r\nZOLK=ANALYSIS\r\n[LEFT]\r\n7 B# OCTAVE=104\r\n",
       "The value \"104\" of \"7 B# OCTAVE\" in section LEFT is not a number from 0 to 103."},
      {"analysis level 1e300", {}, "[Roduziza]\r\nZOLK=ANALYSIS\r\n[LEFT]\r\n1 C  OCTAVE=1e300\r\n",
       "\"1e300\" of \"1 C  OCTAVE\""},
      {"analysis level inf", {}, "[Roduziza]\r\nZOLK=ANALYSIS\r\n[LEFT]\r\n1 C  OCTAVE=inf\r\n", "\"inf\" of \"1 C  OCTAVE\""},
      {"analysis level nan", {}, "[Roduziza]\r\nZOLK=ANALYSIS\r\n[RIGHT]\r\n3 C  OCTAVE=nan\r\n", "\"nan\" of \"3 C  OCTAVE\""},
      {"analysis level empty", {}, "[Roduziza]\r\nZOLK=ANALYSIS\r\n[RIGHT]\r\n3 C  OCTAVE=\r\n", "\"\" of \"3 C  OCTAVE\""},
      {"analysis level with a fraction", {}, "[Roduziza]\r\nZOLK=ANALYSIS\r\n[RIGHT]\r\n1 C  OCTAVE=12.5\r\n", ""},
  };
  // Reasons are matched as parts of the detail, so the short ones check only the quoted value and
  // its place. Measured levels run from 0 to 103 and are quoted as their five-character text
  // ("104.000000" as "104.0", "-1.000000" as "-1.00"). Analysis classes must be whole numbers from
  // 0 to 5, and 257 is refused rather than taken as 1.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The 999 at 6000 Hz loads because that row is never read as a level; the mean takes its
    // column.
    LoadedResultSet set;
    set.name = QStringLiteral("untouched");
    // Empty lines select the analysis bytes, written as a.dgs; measurement lines go to r.txt.
    const QString path = c.lines.isEmpty() ? Write(c.analysis, QStringLiteral("a.dgs")) : Write(EncodeTextLines(c.lines));
    const CompareLoadResult r = LoadResultFile(path, &set);
    const QString reason = QString::fromUtf8(c.reason);
    // An empty reason means the file must load, and nothing more about it is checked here.
    if (reason.isEmpty()) {
      EXPECT_EQ(r.status, CompareLoadStatus::Loaded) << r.detail.toStdString();
      continue;
    }
    EXPECT_EQ(r.status, CompareLoadStatus::NotSupported);
    EXPECT_TRUE(r.detail.contains(reason)) << r.detail.toStdString();
    // A refused file leaves the set's name as it was.
    EXPECT_EQ(set.name, QStringLiteral("untouched"));
  }
  // What loaded holds what the file said.
  LoadedResultSet set;
  // These are the same keys that loaded alone in the fraction case, now with a class as well; both
  // land at index 84 of the set.
  ASSERT_EQ(LoadResultFile(Write("[Roduziza]\r\nZOLK=ANALYSIS\r\n[RIGHT]\r\n1 C  OCTAVE=12.5\r\n1 C  ANALYSIS=3\r\n",
                                 QStringLiteral("b.dgs")),
                           &set)
                .status,
            CompareLoadStatus::Loaded);
  // The fraction is kept as 12.5, not rounded.
  EXPECT_DOUBLE_EQ(set.level[84], 12.5);
  EXPECT_EQ(set.mark[84], 3);
  EXPECT_DOUBLE_EQ(set.level[0], 5);  // missing: 5
  // A band with no class given has mark 0.
  EXPECT_EQ(set.mark[0], 0);
  // Left 500 Hz is given as 05, abc and 30.0; because the values disagree, none is used, and abc
  // is not refused.
  ASSERT_EQ(Load(File(Six({5, 5, 5, 5, 5, 5}) << QStringLiteral("500\tabc") << QStringLiteral("500\t30.0"),
                      Six({5, 5, 5, 5, 5, 5})),
                 &set)
                .status,
            CompareLoadStatus::Loaded);
  // L(1) is 500 Hz: not held, and shown as "-".
  EXPECT_FALSE(set.txtHeld[L(1)]);
  EXPECT_EQ(set.txtText[L(1)], QStringLiteral("-"));
}

TEST_F(CompareReaderTest, FilesThatCannotBeReadSayWhy) {
  // One byte over kMaxResultFileBytes of line ends, refused by size alone.
  const QString huge = Write(QByteArray(kMaxResultFileBytes + 1, '\n'));
  const QString good = Write(EncodeTextLines(File(Six({5, 5, 5, 5, 5, 5}), Six({5, 5, 5, 5, 5, 5}))),
                             QStringLiteral("good.txt"));
  struct Case {
    QString path;
    const char *reason;
    bool noConverter = false;
  } const cases[] = {
      {dir_.filePath(QStringLiteral("missing.txt")), "No such file or directory"},
      {dir_.path(), "it is a folder"},
      {huge, "far larger than any result file"},
      {good, "CP949", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    // Only the last case points the CP949 converter at a name that does not exist, so the reader
    // has no way to decode the file.
    if (c.noConverter) SetCp949NameForTests("NO-SUCH-CODEPAGE");
    LoadedResultSet set;
    const CompareLoadResult r = LoadResultFile(c.path, &set);
    // Reset right after every load, so no later case or test runs with the missing converter.
    SetCp949NameForTests({});
    EXPECT_EQ(r.status, CompareLoadStatus::CannotOpen);
    EXPECT_TRUE(r.detail.contains(QString::fromLatin1(c.reason))) << r.detail.toStdString();
    // Each of these fails with CannotOpen and a reason, and the set keeps kind kNone.
    EXPECT_EQ(set.kind, LoadedResultSet::kNone);
  }

  // Both kinds of file, not in the files' code page: refused, the reason given, nothing of
  // their garbled text shown; a named pipe is not waited on.
  std::vector<ForeignFile> foreign = MakeForeignFiles(dir_.path(), ReadAll(DataPath("sixband_hong.txt")), 2, "txt");
  QDir(dir_.path()).mkdir(QStringLiteral("dgs"));
  for (const ForeignFile &f :
       MakeForeignFiles(dir_.filePath(QStringLiteral("dgs")), ReadAll(DataPath("band72_hong.dgs")), 4, "dgs"))
    foreign.push_back(f);
  for (const ForeignFile &f : foreign) {
    SCOPED_TRACE((f.path + QLatin1Char(' ') + f.what).toStdString());
    LoadedResultSet set;
    const CompareLoadResult r = LoadResultFile(f.path, &set);
    // A named pipe counts as unopenable (CannotOpen); every other variant opens and is refused as
    // NotSupported, with its reason checked as a part of the detail.
    const bool pipe = f.what == QLatin1String("named pipe");
    EXPECT_EQ(r.status, pipe ? CompareLoadStatus::CannotOpen : CompareLoadStatus::NotSupported);
    EXPECT_TRUE(r.detail.contains(f.reason)) << r.detail.toStdString();
    EXPECT_EQ(set.kind, LoadedResultSet::kNone);
  }
}

// Both kinds of file with CR line ends or CR CR LF, and an empty file, are refused with the
// reason every reader gives in the same words, and nothing is taken; with CR LF, with empty
// lines after the last or with LF alone they load.
TEST_F(CompareReaderTest, OtherLineEndsAndEmptyFilesAreRefusedInOneWording) {
  QDir(dir_.path()).mkdir(QStringLiteral("dgs"));
  const struct {
    const char *sample;
    QString dir;
    const char *ext;
    LoadedResultSet::Kind kind;
  } kinds[] = {{"sixband_hong.txt", dir_.path(), "txt", LoadedResultSet::kMeasurement},
               {"band72_hong.dgs", dir_.filePath(QStringLiteral("dgs")), "dgs", LoadedResultSet::kAnalysis}};
  for (const auto &k : kinds) {
    // Each variant from MakeLineEndFiles carries an expected refusal, which is empty when the
    // variant must load. A loaded variant must give the sample's name, the sample's kind and no
    // missing values.
    for (const LineEndFile &f : MakeLineEndFiles(k.dir, ReadAll(DataPath(k.sample)), k.ext)) {
      SCOPED_TRACE((f.path + QLatin1Char(' ') + f.what).toStdString());
      LoadedResultSet set;
      const CompareLoadResult r = LoadResultFile(f.path, &set);
      if (f.refusal.isEmpty()) {
        EXPECT_EQ(r.status, CompareLoadStatus::Loaded) << r.detail.toStdString();
        EXPECT_EQ(set.kind, k.kind);
        EXPECT_EQ(set.name, QStringLiteral("홍길동"));
        EXPECT_FALSE(r.missing.Any());
        continue;
      }
      EXPECT_EQ(r.status, CompareLoadStatus::NotSupported);
      // Compared whole, not as a part, because the wording is shared.
      EXPECT_EQ(r.detail, f.refusal);
      EXPECT_EQ(set.kind, LoadedResultSet::kNone);
    }
  }
}

// The form shows the refusal in its own words, with the reason on a second line where there
// is one.
TEST(CompareReaderForm, RefusalsShowTheirReasonBelowTheUsualWords) {
  QTemporaryDir dir;
  PdfPrinters printers{dir.path()};  // no installed printer is asked for
  // boxes records each message box the form shows, and dialogs answers the form's file dialog with
  // the next pushed path.
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs dialogs;
  g_bGraphViewCreated = 1;
  CPRINT_FORM form;
  ASSERT_TRUE(form.Create());
  // Each load rewrites f.txt, queues its path for the file dialog and clicks Load File; each click
  // is expected to add exactly one box.
  const auto load = [&](const QStringList &lines) {
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    WriteRaw(path, EncodeTextLines(lines));
    dialogs.Push(path);
    form.Button(PrintFormIds::kLoadFile)->click();
  };
  // Seven right-ear rows are refused with no reason, so the box holds the usual words alone.
  load(File(Six({5, 5, 5, 5, 5, 5}), Six({5, 5, 5, 5, 5, 5}) + Rows({6000}, {5})));
  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_EQ(boxes.Last().text, QStringLiteral("Not a supported file."));
  EXPECT_EQ(boxes.Last().caption, QStringLiteral("Please choose again."));
  // For a level out of range, the reason follows the usual words after CR LF, and the form stays
  // unloaded.
  load(File(Six({5, 5, 5, 5, 5, 5}), Six({5, 5, 5, 5, 5, 104})));
  ASSERT_EQ(boxes.Count(), 2);
  EXPECT_EQ(boxes.Last().text, QStringLiteral("Not a supported file.\r\nThe level \"104.0\" at 8000 Hz of the right "
                                              "ear is not a number from 0 to 103."));
  EXPECT_EQ(boxes.Last().caption, QStringLiteral("Please choose again."));
  EXPECT_FALSE(form.Data().loaded);
  // A file whose lines end in CR alone says so, in the words every reader uses.
  const QString cr = dir.filePath(QStringLiteral("cr.txt"));
  // The CR LF pairs from EncodeTextLines become CR alone, which brings the line-end refusal up
  // through the form.
  WriteRaw(cr, EncodeTextLines(File(Six({5, 5, 5, 5, 5, 5}), Six({5, 5, 5, 5, 5, 5}))).replace("\r\n", "\r"));
  dialogs.Push(cr);
  form.Button(PrintFormIds::kLoadFile)->click();
  ASSERT_EQ(boxes.Count(), 3);
  EXPECT_EQ(boxes.Last().text, QStringLiteral("Not a supported file.\r\nCannot read \"%1\": its lines end in CR alone "
                                              "(or in CR CR LF), not in CR LF as every line of the program's files does")
                                   .arg(cr));
  EXPECT_EQ(boxes.Last().caption, QStringLiteral("Please choose again."));
  EXPECT_FALSE(form.Data().loaded);
  // Loaded, and the row it does not use is named.
  load(File(Six({5, 5, 5, 5, 5, 5}), Rows({250, 500, 1000, 2000, 6000, 8000}, {5, 5, 5, 5, 5, 25})));
  ASSERT_EQ(boxes.Count(), 4);
  EXPECT_EQ(boxes.Last().text, QStringLiteral("The row at 6000 Hz of the right ear is not used: the file's "
                                              "frequencies are 250, 500, 1000, 2000, 4000 and 8000 Hz."));
  EXPECT_EQ(boxes.Last().caption, kRowsNotUsedCaption);
  EXPECT_TRUE(form.Data().loaded);
  EXPECT_EQ(form.Data().result.txtText[R(4)], QStringLiteral("-"));
  EXPECT_EQ(form.Data().result.txtText[R(5)], QStringLiteral("-"));
  SaveWindowShot(form, QStringLiteral("print_form_right_6k_without_4k.png"));
  form.DestroyWindow();
}

}  // namespace
