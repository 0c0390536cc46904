// The result files as every reader of them takes them: the 6-band window's Load, Graph View,
// the prescription and, for the analysis files, the 72-band window's LOAD. A file cut inside
// its last value is refused by every .txt reader; a client's identity, whatever it holds,
// never breaks a file, and the same levels come back from every reader.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "audiometry/result_save.h"
#include "fitting/prescription.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "reports/compare_data.h"
#include "results/analysis_file.h"
#include "results/band_tables.h"
#include "results/measurement_file.h"
#include "shared/globals.h"
#include "support/file_helpers.h"

namespace {

// The levels of sixband_hong.txt; its last value is the right ear's 8000 Hz, code 85.
const SixBandLevels kHongLevels = {5, 15, 30, 45, 60, 103, 0, 10, 25, 40, 55, 85};

// The twelve levels as each .txt reader took them, or its refusal.
struct TxtReads {
  MeasurementReadResult sixBand;
  MeasurementData sixBandData;
  CompareLoadResult graphView;
  LoadedResultSet graphViewSet;
  FileStatus prescription;
  EqAudiogram audiogram;
};

TxtReads ReadTxtEveryWay(const QString &path) {
  TxtReads r;
  r.sixBand = ReadMeasurementFile(path, &r.sixBandData);
  r.graphView = LoadResultFile(path, &r.graphViewSet);
  r.prescription = ReadEqAudiogram(path, &r.audiogram);
  return r;
}

// Graph View's and the prescription's columns are 250 .. 8000 Hz with 6000 Hz at 5.
constexpr size_t kColumnOf[kSemiBands] = {0, 1, 2, 3, 4, 6};

void ExpectLevels(const TxtReads &r, const SixBandLevels &levels) {
  ASSERT_TRUE(r.sixBand) << r.sixBand.error.toStdString();
  ASSERT_EQ(r.graphView.status, CompareLoadStatus::Loaded) << r.graphView.detail.toStdString();
  ASSERT_TRUE(r.prescription) << r.prescription.error.toStdString();
  EXPECT_EQ(r.sixBandData.levels, levels);
  for (int ear = 0; ear < 2; ++ear) {
    for (int f = 0; f < kSemiBands; ++f) {
      SCOPED_TRACE(testing::Message() << "ear " << ear << ", " << kSemiFreqHz[static_cast<size_t>(f)] << " Hz");
      const double level = levels[static_cast<size_t>(SemiLevelIndex(ear, f))];
      EXPECT_EQ(r.graphViewSet.txtLevel[static_cast<size_t>(ear * kFormTxtColumns) + kColumnOf[f]], level);
      EXPECT_EQ((ear == kEarLeft ? r.audiogram.left : r.audiogram.right)[kColumnOf[f]], level);
    }
  }
}

// A file ends inside a line only when it was cut: every line we write ends with CR LF. Each
// reader refuses it with the reason, wherever the cut fell, rather than read a level that
// lost digits; a file that ends with a whole line is taken, even without the empty lines.
TEST(ResultFileReaders, ATxtFileCutInsideALineIsRefusedByEveryReader) {
  const QByteArray whole = ReadAll(DataPath("sixband_hong.txt"));
  const qsizetype last = whole.indexOf("8000\t85.000000\r\n");
  ASSERT_GT(last, 0);
  const QByteArray lastRowDone = whole.left(last + 16);
  const QByteArray leftDone = whole.left(whole.indexOf("8000\t") + 6);
  struct Case {
    const char *what;
    QByteArray bytes;
    int cutLine;  // 0: taken with the golden levels
  } const cases[] = {
      {"whole", whole, 0},
      {"whole, LF alone", QByteArray(whole).replace("\r\n", "\n"), 0},
      {"ends after the last level's line end, without the empty lines", lastRowDone, 0},
      {"85 cut to 8", whole.left(last + 6), 23},
      {"85 cut to 85.", whole.left(last + 8), 23},
      {"cut after the tab", whole.left(last + 5), 23},
      {"cut between CR and LF of the last level", lastRowDone.chopped(1), 23},
      {"cut inside the left ear's 8000 Hz", leftDone, 15},
      {"cut in the name", whole.left(whole.indexOf("Name : ") + 9), 2},
  };
  QTemporaryDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath(QStringLiteral("cut.txt"));
    WriteRaw(path, c.bytes);
    const TxtReads r = ReadTxtEveryWay(path);
    if (c.cutLine == 0) {
      ExpectLevels(r, kHongLevels);
      continue;
    }
    const QString reason = QStringLiteral("it was cut short: its last line (line %1) has no line end").arg(c.cutLine);
    EXPECT_EQ(r.sixBand.status, MeasurementReadStatus::NotSupported);
    EXPECT_TRUE(r.sixBand.error.startsWith(QStringLiteral("Not a supported file.\r\nCannot read \"")))
        << r.sixBand.error.toStdString();
    EXPECT_TRUE(r.sixBand.error.contains(reason)) << r.sixBand.error.toStdString();
    // Graph View puts its own refusal above the reason.
    EXPECT_EQ(r.graphView.status, CompareLoadStatus::NotSupported);
    EXPECT_TRUE(r.graphView.detail.contains(reason)) << r.graphView.detail.toStdString();
    EXPECT_FALSE(r.prescription);
    EXPECT_TRUE(r.prescription.error.startsWith(QStringLiteral("Not a supported file.\r\n")))
        << r.prescription.error.toStdString();
    EXPECT_TRUE(r.prescription.error.contains(reason)) << r.prescription.error.toStdString();
  }
}

// Identity values as an operator may type or paste them. Each is saved by the six-band save
// (the 6-band window's and the automatic test's) and by the 72-band save, and read back by
// every reader: the same 12 levels come back, and the identity as each file keeps it (the
// .txt has each value on its one line, ended by a tab: line breaks and tabs become blanks;
// the .dgs turns line breaks into blanks and keeps a tab).
TEST(ResultFileReaders, AnIdentityNeverBreaksAFileAndEveryReaderGetsTheSameLevels) {
  struct Case {
    const char *what;
    QString name, inTxt, inDgs;
    QString id = QStringLiteral("A-017");
  } const cases[] = {
      {"CR LF", QStringLiteral("LEE\r\nLeft Ear"), QStringLiteral("LEE  Left Ear"), QStringLiteral("LEE  Left Ear")},
      {"LF alone", QStringLiteral("LEE\nRight Ear"), QStringLiteral("LEE Right Ear"), QStringLiteral("LEE Right Ear")},
      {"CR alone", QStringLiteral("LEE\rKIM"), QStringLiteral("LEE KIM"), QStringLiteral("LEE KIM")},
      {"a tab", QStringLiteral("LEE\tKIM"), QStringLiteral("LEE KIM"), QStringLiteral("LEE\tKIM")},
      {"both ear names", QStringLiteral("Left Ear Right Ear"), QStringLiteral("Left Ear Right Ear"),
       QStringLiteral("Left Ear Right Ear")},
      {"a section and a key", QStringLiteral("[USER INFO] NAME=KIM"), QStringLiteral("[USER INFO] NAME=KIM"),
       QStringLiteral("[USER INFO] NAME=KIM")},
      {"a section on a line of its own", QStringLiteral("KIM\r\n[LEFT]\r\n1 C  OCTAVE=99"),
       QStringLiteral("KIM  [LEFT]  1 C  OCTAVE=99"), QStringLiteral("KIM  [LEFT]  1 C  OCTAVE=99")},
      {"one ear's name in the ID, the other's in the name", QStringLiteral("Right Ear"), QStringLiteral("Right Ear"),
       QStringLiteral("Right Ear"), QStringLiteral("Left Ear")},
  };
  const SixBandLevels levels = {5, 15, 30, 45, 60, 103, 0, 10, 25, 40, 55, 85};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    g_strClientId = c.id;
    g_strClientName = c.name;
    g_strClientAge.clear();
    g_strBirthDate = QStringLiteral("05/03/1961");
    g_strClientSex = QStringLiteral("FEMALE");
    g_strTestDateTime = QStringLiteral("14:07 05/03/2021");
    g_strTransducer = g_strTransducerTag = QStringLiteral("E");
    g_strContact = QStringLiteral("AIR");

    // The six-band save, as both six-band windows make it.
    ScriptedFileDialogs dialogs;
    ScriptedMessageBoxes boxes;
    dialogs.Push(dir.filePath(QStringLiteral("six")));
    SixBandSaveRequest request;
    request.nameSuffix = kMeasureNameSuffix;
    request.levels = levels;
    ASSERT_EQ(SaveSixBandResult(request), ResultSaveOutcome::Saved);
    EXPECT_EQ(boxes.Count(), 0);
    // The 72-band save, with the same levels at the bands the six-band files use.
    g_bandLevel = SixBandAnalysisTables(CurrentClientInfo(), levels).level;
    const QString band72 = dir.filePath(QStringLiteral("band72.dgs"));
    ASSERT_TRUE(WriteAnalysisFile(band72, CurrentBandAnalysis()));

    const QString txt = dir.filePath(QStringLiteral("six.txt"));
    const TxtReads r = ReadTxtEveryWay(txt);
    ExpectLevels(r, levels);
    EXPECT_EQ(r.sixBandData.name, c.inTxt);
    EXPECT_EQ(r.sixBandData.id, c.id);
    // No header line is taken for a row of levels.
    EXPECT_TRUE(r.graphView.unusedRows.isEmpty()) << r.graphView.unusedRows.join(u'|').toStdString();
    EXPECT_TRUE(r.audiogram.unusedRows.isEmpty()) << r.audiogram.unusedRows.join(u'|').toStdString();
    EXPECT_EQ(r.sixBandData.birth, QStringLiteral("05/03/1961"));
    EXPECT_EQ(r.graphViewSet.name, c.inTxt);

    for (const QString &dgs : {dir.filePath(QStringLiteral("six.dgs")), band72}) {
      SCOPED_TRACE(dgs.toStdString());
      AnalysisTables tables;
      const FileStatus st = ReadAnalysisFile(dgs, &tables);
      ASSERT_TRUE(st) << st.error.toStdString();
      EXPECT_EQ(tables.info.name, c.inDgs);
      EXPECT_EQ(tables.info.id, c.id);
      EXPECT_EQ(tables.info.gender, QStringLiteral("FEMALE"));
      LoadedResultSet set;
      ASSERT_EQ(LoadResultFile(dgs, &set).status, CompareLoadStatus::Loaded);
      EXPECT_EQ(set.name, c.inDgs);
      EqAudiogram a;
      ASSERT_TRUE(ReadEqAudiogram(dgs, &a));
      for (int ear = 0; ear < 2; ++ear) {
        for (int f = 0; f < kSemiBands; ++f) {
          const int level = levels[static_cast<size_t>(SemiLevelIndex(ear, f))];
          const size_t band = static_cast<size_t>(SixBandBandIndex(ear, f));
          EXPECT_EQ(tables.level[band], level);
          EXPECT_EQ(set.level[band], level);
          EXPECT_EQ((ear == kEarLeft ? a.left : a.right)[kColumnOf[f]], level);
        }
      }
    }
  }
}

}  // namespace
