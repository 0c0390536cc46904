// The comparison form: loading both file kinds (and refusing bad ones), the Compare check,
// the octave choice, the value cells, the picture and the printed page.
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

#include "page_recorder.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/platform_clock.h"
#include "reports/compare_data.h"
#include "reports/print_form.h"
#include "reports/print_job.h"
#include "results/analysis_file.h"
#include "results/band_tables.h"
#include "results/measurement_file.h"
#include "shared/globals.h"
#include "support/file_helpers.h"
#include "support/pdf_helpers.h"
#include "support/process_state.h"
#include "support/window_shot.h"

namespace {

using namespace PrintFormIds;

// A measurement file as the 6-band tests write it; `rows` are the value rows of each ear.
QByteArray MeasurementText(const QString &name, const QString &type, const QStringList &leftRows,
                           const QStringList &rightRows) {
  QStringList lines;
  if (!name.isNull()) lines << QStringLiteral("Name : %1\t").arg(name);
  lines << QStringLiteral("Date : 14:07 05/03/2021\t");
  if (!type.isNull()) lines << QStringLiteral("Type : %1\t").arg(type);
  lines << QString() << QStringLiteral("Left Ear") << leftRows << QString() << QStringLiteral("Right Ear") << rightRows;
  return lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

QStringList Rows(std::initializer_list<int> codes) {
  static const int hz[] = {250, 500, 1000, 2000, 4000, 8000};
  QStringList out;
  int i = 0;
  for (int c : codes) out << QStringLiteral("%1\t%2.000000").arg(hz[i++]).arg(c, 2, 10, QLatin1Char('0'));
  return out;
}

// An analysis file with the given USER INFO keys and level/class values by BandIndex;
// every other band is left out (the loader's defaults apply).
QByteArray AnalysisText(const std::map<QString, QString> &info, const std::map<int, QString> &levels,
                        const std::map<int, int> &marks = {}, const QString &tag = QStringLiteral("ANALYSIS")) {
  QString s = QStringLiteral("[Roduziza]\r\nZOLK=%1\r\n[USER INFO]\r\n").arg(tag);
  for (const auto &[k, v] : info) s += k + QLatin1Char('=') + v + QStringLiteral("\r\n");
  for (int ear = 0; ear < 2; ++ear) {
    s += ear == 0 ? QStringLiteral("[LEFT]\r\n") : QStringLiteral("[RIGHT]\r\n");
    for (int row = ear * 7; row < ear * 7 + 7; ++row) {
      const int n = row - ear * 7 + 1;
      for (int k = 0; k < 12; ++k) {
        const int i = row * 12 + k;
        if (auto it = levels.find(i); it != levels.end())
          s += AnalysisKeyName(n, k, AnalysisKeyGroup::Level) + QLatin1Char('=') + it->second + QStringLiteral("\r\n");
        if (auto it = marks.find(i); it != marks.end())
          s += AnalysisKeyName(n, k, AnalysisKeyGroup::Class) + QLatin1Char('=') + QString::number(it->second) +
               QStringLiteral("\r\n");
      }
    }
  }
  return s.toUtf8();
}

class PrintFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ASSERT_TRUE(dir.isValid());
    g_bGraphViewCreated = 1;
    g_nDeviceEdition = 0xA3;
    printers.Add(QStringLiteral("Archive"), QStringLiteral("PDF"));
    printers.SetDefault(QStringLiteral("Archive"));
    ASSERT_TRUE(form.Create());
  }
  void TearDown() override {
    if (form.IsOpen()) form.DestroyWindow();
  }

  QString File(const char *name, const QByteArray &bytes) {
    const QString path = dir.filePath(QString::fromUtf8(name));
    WriteRaw(path, bytes);
    return path;
  }
  void Load(const QString &path) {
    dialogs.Push(path);
    form.Button(kLoadFile)->click();
  }
  void SetCompare(bool on) {
    if (form.IsDlgButtonChecked(kCompare) != on) form.Button(kCompare)->click();
  }

  QTemporaryDir dir;
  PdfPrinters printers{dir.path()};
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs dialogs;
  CPRINT_FORM form;
};

const QString kSixBandPath = QStringLiteral("six.txt");

TEST_F(PrintFormTest, OpensEmptyAndShowsDashesEverywhere) {
  const CompareFormData &d = form.Data();
  EXPECT_FALSE(d.loaded);
  EXPECT_FALSE(form.IsItemVisible(kOctave));
  EXPECT_FALSE(form.IsItemVisible(kCompare));
  EXPECT_EQ(form.GetWindowText(), g_strTitlePrefix + g_strTitleSuffix);
  EXPECT_EQ(form.ComboGetCurSel(kPrinterCombo), 0);
  const FormValueTable t = ComputeValueTable(d);
  for (const auto *row : {&t.head, &t.leftValue, &t.leftMark, &t.rightValue, &t.rightMark})
    for (const QString &cell : *row) EXPECT_EQ(cell, QStringLiteral("-"));
  for (const QString *s : {&d.result.name, &d.result.date, &d.result.transducerText, &d.result.contactText,
                           &d.compare.name, &d.compare.date})
    EXPECT_EQ(*s, QStringLiteral("-"));
}

TEST_F(PrintFormTest, MeasurementFileLoadsWithTheMeanAt6kHz) {
  Load(File("kim.txt", MeasurementText(QStringLiteral("Kim"), QStringLiteral("H"), Rows({5, 15, 30, 45, 10, 25}),
                                       Rows({0, 10, 20, 30, 40, 103}))));
  ASSERT_EQ(boxes.Count(), 0);
  EXPECT_EQ(dialogs.Last().title, QStringLiteral("file Open"));
  EXPECT_EQ(dialogs.Last().filter, QStringLiteral("Diagnosis file(*.dgs)|*.dgs|Measure files(*.txt)|*.txt||"));
  const CompareFormData &d = form.Data();
  EXPECT_TRUE(d.loaded);
  EXPECT_EQ(d.result.kind, LoadedResultSet::kMeasurement);
  EXPECT_EQ(d.result.txtText[5], QStringLiteral("17.50"));  // (10 + 25) / 2
  EXPECT_EQ(d.result.txtText[12], QStringLiteral("71.50"));  // (40 + 103) / 2
  EXPECT_EQ(d.result.txtText[6], QStringLiteral("25.00"));
  EXPECT_EQ(d.result.txtText[13], QStringLiteral("103.0"));
  EXPECT_EQ(d.result.name, QStringLiteral("Kim"));
  EXPECT_EQ(d.result.transducerText, QStringLiteral("HEAD PHONES"));
  EXPECT_EQ(d.result.contactText, QStringLiteral("AIR"));
  EXPECT_FALSE(form.IsItemVisible(kOctave));
  EXPECT_TRUE(form.IsItemVisible(kCompare));
  const FormValueTable t = ComputeValueTable(d);
  const QStringList heads = {"250Hz", "500Hz", "1KHz", "2KHz", "4KHz", "6KHz", "8KHz", "-", "-", "-", "-", "-"};
  const QStringList left = {"0 ", "10 ", "25 ", "40 ", "5 ", "12 ", "20 ", "-", "-", "-", "-", "-"};
  const QStringList right = {"-5 ", "5 ", "15 ", "25 ", "35 ", "66 ", "98 ", "-", "-", "-", "-", "-"};
  for (int k = 0; k < 12; ++k) {
    EXPECT_EQ(t.head[k], heads[k]) << k;
    EXPECT_EQ(t.leftValue[k], left[k]) << k;
    EXPECT_EQ(t.rightValue[k], right[k]) << k;
    EXPECT_EQ(t.leftMark[k], QStringLiteral("-"));
  }
}

// ---- What a measurement file does not hold ----

// The texts drawn with their baseline point inside `cell`.
QStringList TextsIn(const PageRecorder &page, const QRectF &cell) {
  QStringList out;
  for (const PageRecorder::Call &c : page.Calls())
    if (c.kind == PageRecorder::Kind::Text && cell.contains(c.rect.topLeft())) out << c.text;
  return out;
}

// A frequency's x on a chart: the screen's and the page's mappings of the drawing.
double ChartX(int hz, bool right, bool page) {
  const double logical = std::trunc(10000 * std::log10(hz)) + (right ? 13000 : -8000);
  return page ? -1480 + logical * 4750 / 42290 : -200 + logical * 700 / 42290;
}

// Rows missing, given twice with different levels or at a frequency outside the layout:
// the table shows "-" there on screen and on paper (so does 6 kHz where it lacks 4 or 8 kHz),
// no symbol is drawn there, and no line runs across it as if it were measured.
TEST_F(PrintFormTest, WhatAFileDoesNotHoldIsNeitherShownNorDrawn) {
  const QStringList full = Rows({10, 20, 30, 40, 50, 60});
  struct Case {
    const char *what;
    QStringList left, right;
    QList<int> leftMissing, rightMissing;  // of 250 .. 8000 Hz
  } const cases[] = {
      {"left without 2000 and 8000 Hz",
       {"250\t10.000000", "500\t20.000000", "1000\t30.000000", "4000\t50.000000"}, full, {2000, 8000}, {}},
      {"right with 6000 Hz in place of 8000 Hz", full,
       {"250\t15.000000", "500\t25.000000", "1000\t35.000000", "2000\t45.000000", "4000\t55.000000", "6000\t65.000000"},
       {}, {8000}},
      {"left 500 Hz twice with different levels, right without 250 Hz",
       QStringList(full) << QStringLiteral("500\t90.000000"),
       {"500\t25.000000", "1000\t35.000000", "2000\t45.000000", "2000\t45.00", "4000\t55.000000", "8000\t65.000000"},
       {500}, {250}},
  };
  const std::array<int, 7> columnHz = {250, 500, 1000, 2000, 4000, 6000, 8000};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    LoadedResultSet set;
    ASSERT_EQ(LoadResultFile(File("gaps.txt", MeasurementText("Kim", "E", c.left, c.right)), &set).status,
              CompareLoadStatus::Loaded);
    CompareFormData d;
    d.loaded = true;
    d.result = d.compare = set;  // the page prints measurement compare rows beside measurement results
    for (int page = 0; page < 2; ++page) {
      SCOPED_TRACE(page ? "page" : "screen");
      PageRecorder rec;
      {
        QPainter p(&rec);
        if (page)
          DrawComparePage(p, d);
        else
          DrawComparePicture(p, d);
      }
      for (int ear = 0; ear < 2; ++ear) {
        const QList<int> &missing = ear ? c.rightMissing : c.leftMissing;
        const auto unmeasured = [&](int hz) {
          return missing.contains(hz) || (hz == 6000 && (missing.contains(4000) || missing.contains(8000)));
        };
        // The cells: seven columns on screen, six (no 6 kHz) and the compare rows on paper.
        for (int col = 0; col < 7; ++col) {
          const int hz = columnHz[static_cast<size_t>(col)];
          std::vector<QRectF> cells;
          if (!page) {
            static constexpr int kCellX[] = {73, 127, 181, 235, 289, 342, 396, 450};
            cells.push_back(QRectF(QPointF(kCellX[col], ear ? 590 : 530), QPointF(kCellX[col + 1], ear ? 620 : 560)));
          } else if (hz != 6000) {
            const int i = col < 5 ? col : 5;
            const double l = 1322 + 513 * i, r = l + 513;
            cells.push_back(QRectF(QPointF(l, ear ? 4400 : 3500), QPointF(r, ear ? 4700 : 3800)));
            cells.push_back(QRectF(QPointF(l, ear ? 4700 : 3800), QPointF(r, ear ? 5000 : 4100)));
          }
          for (const QRectF &cell : cells) {
            const QStringList texts = TextsIn(rec, cell);
            ASSERT_EQ(texts.size(), 1) << hz << " Hz: " << texts.join('|').toStdString();
            if (unmeasured(hz)) {
              EXPECT_EQ(texts[0], QStringLiteral("-")) << hz << " Hz, ear " << ear;
            } else {
              bool number = false;
              texts[0].trimmed().toInt(&number);
              EXPECT_TRUE(number) << hz << " Hz, ear " << ear << ": " << texts[0].toStdString();
            }
          }
        }
        // Symbols and lines of both sets (the page places the compare set's right ear a
        // little apart; its own x is what is checked there).
        const QColor symbolColours[2][2] = {{QColor(0, 0, 240), QColor(102, 102, 102)},
                                            {QColor(240, 0, 0), QColor(102, 102, 102)}};
        const QColor lineColours[2] = {ear ? QColor(255, 0, 0) : QColor(0, 0, 255), QColor(219, 65, 10)};
        for (int set2 = 0; set2 < 2; ++set2) {
          SCOPED_TRACE(set2 ? "compare set" : "result set");
          std::vector<double> symbolX;
          std::vector<QPolygonF> lines;
          const double mid = page ? 2450 : 380;  // between the two charts
          for (const PageRecorder::Call &call : rec.Calls()) {
            const bool onEar = [&] {
              const QRectF b = call.kind == PageRecorder::Kind::Lines || call.kind == PageRecorder::Kind::Polyline
                                   ? call.points.boundingRect()
                                   : call.rect;
              return (b.center().x() > mid) == (ear == 1);
            }();
            if (!onEar) continue;
            // Crosses have square caps; the page's grid, in the compare set's grey, flat ones.
            if (ear == 0 && call.kind == PageRecorder::Kind::Lines && call.pen.color() == symbolColours[0][set2] &&
                call.pen.capStyle() == Qt::SquareCap)
              for (qsizetype i = 0; i + 1 < call.points.size(); i += 2)
                symbolX.push_back((call.points[i].x() + call.points[i + 1].x()) / 2);
            if (ear == 1 && call.kind == PageRecorder::Kind::Ellipse && call.brush.color() == symbolColours[1][set2])
              symbolX.push_back(call.rect.center().x());
            if (call.kind == PageRecorder::Kind::Polyline && call.pen.color() == lineColours[set2])
              lines.push_back(call.points);
          }
          const int measured = 6 - static_cast<int>(missing.size());
          EXPECT_EQ(static_cast<int>(symbolX.size()), ear ? measured : 2 * measured);
          const bool shifted = page && set2 == 1 && ear == 1;
          for (int hz : missing) {
            const double x = ChartX(hz, ear == 1, page != 0) + (shifted ? 200 * 4750.0 / 42290 : 0);
            const double slack = page ? 40 : 4;  // well below the distance between two frequencies
            for (double sx : symbolX) EXPECT_GT(std::abs(sx - x), slack) << "a symbol at " << hz << " Hz";
            for (const QPolygonF &line : lines)
              EXPECT_FALSE(line.boundingRect().left() < x - slack && line.boundingRect().right() > x + slack)
                  << "a line across " << hz << " Hz";
          }
        }
      }
    }
  }
}

// The two files of the fault report, as result and compare set: the form names the rows it
// does not use, once per load, and shows and prints "-" where nothing was measured.
TEST_F(PrintFormTest, TheFormNamesTheRowsItDoesNotUse) {
  Load(File("left-gaps.txt",
            MeasurementText("Kim", "E", {"250\t10.000000", "500\t20.000000", "1000\t30.000000", "4000\t50.000000"},
                            Rows({15, 25, 35, 45, 55, 65}))));
  EXPECT_EQ(boxes.Count(), 0);  // nothing left out: only rows the file lacks
  SetCompare(true);
  Load(File("right-6k.txt",
            MeasurementText("Lee", "H", Rows({12, 22, 32, 42, 52, 62}),
                            {"250\t17.000000", "500\t27.000000", "1000\t37.000000", "2000\t47.000000",
                             "4000\t57.000000", "6000\t67.000000"})));
  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_EQ(boxes.Last().caption, kRowsNotUsedCaption);
  EXPECT_EQ(boxes.Last().text, QStringLiteral("The row at 6000 Hz of the right ear is not used: the file's frequencies "
                                              "are 250, 500, 1000, 2000, 4000 and 8000 Hz."));
  const FormValueTable t = ComputeValueTable(form.Data());
  EXPECT_EQ(t.leftValue[3], QStringLiteral("-"));
  EXPECT_EQ(t.leftValue[5], QStringLiteral("-"));
  EXPECT_EQ(t.leftValue[6], QStringLiteral("-"));
  EXPECT_EQ(t.compareRight[5], QStringLiteral("-"));
  EXPECT_EQ(t.compareRight[6], QStringLiteral("-"));
  SaveWindowShot(form, QStringLiteral("print_form_unmeasured.png"));
  if (!HavePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) not installed";
  form.Button(kPrint)->click();
  ASSERT_EQ(printers.Jobs().size(), 1u);
  KeepPdfForLook(printers.Jobs()[0].pdfPath, QStringLiteral("compare_page_unmeasured.pdf"));
  const auto words = ReadPdfWords(printers.Jobs()[0].pdfPath);
  // Left 2000 Hz and 8000 Hz, compare right 8000 Hz: "-" in their cells, never "-5".
  for (const auto &[l, top] : {std::pair{2861, 3500}, std::pair{3887, 3500}, std::pair{3887, 4700}}) {
    const auto dash = FindPdfPhraseIn(words, QStringLiteral("-"), top, top + 300);
    ASSERT_TRUE(dash.has_value()) << l << "," << top;
  }
  EXPECT_FALSE(FindPdfPhrase(words, QStringLiteral("-5")).has_value());
}

TEST_F(PrintFormTest, KindComesFromTheContentAndBadFilesAreRefused) {
  const QByteArray good = MeasurementText(QStringLiteral("Lee"), QStringLiteral("E"), Rows({5, 5, 5, 5, 5, 5}),
                                          Rows({5, 5, 5, 5, 5, 5}));
  QStringList missing8k = Rows({5, 5, 5, 5, 5, 5});
  missing8k.removeLast();
  QStringList extraRow = Rows({5, 5, 5, 5, 5, 5});
  extraRow.insert(2, QStringLiteral("3000\t05.000000"));
  struct Case {
    const char *file;
    QByteArray bytes;
    int kind;  // 0: refused with "Not a supported file."
  } cases[] = {
      {"measure-named.dgs", good, LoadedResultSet::kMeasurement},
      {"analysis-named.txt", AnalysisText({{"NAME", "Park"}}, {}), LoadedResultSet::kAnalysis},
      {"lower-tag.dgs", AnalysisText({{"NAME", "Park"}}, {}, {}, QStringLiteral("analysis")), 0},
      {"left-without-8k.txt", MeasurementText("Lee", "E", missing8k, Rows({5, 5, 5, 5, 5, 5})),
       LoadedResultSet::kMeasurement},  // only the right-ear rows are counted
      {"right-without-8k.txt", MeasurementText("Lee", "E", Rows({5, 5, 5, 5, 5, 5}), missing8k), 0},
      {"3k-before-the-sixth.txt", MeasurementText("Lee", "E", Rows({5, 5, 5, 5, 5, 5}), extraRow), 0},
      {"empty.txt", QByteArray(), 0},
      {"infinite-level.dgs", AnalysisText({}, {{3, "inf"}}), 0},
      {"nan-level.dgs", AnalysisText({}, {{90, "nan"}}), 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    form.DestroyWindow();
    ASSERT_TRUE(form.Create());
    boxes.Clear();
    Load(File(c.file, c.bytes));
    if (c.kind == 0) {
      ASSERT_EQ(boxes.Count(), 1);
      EXPECT_TRUE(boxes.Last().text.startsWith(QStringLiteral("Not a supported file."))) << boxes.Last().text.toStdString();
      EXPECT_EQ(boxes.Last().caption, QStringLiteral("Please choose again."));
      EXPECT_FALSE(form.Data().loaded);
      EXPECT_EQ(form.Data().result.kind, LoadedResultSet::kNone);
    } else {
      // The sparse analysis file is asked about (and taken with Yes); nothing is refused.
      EXPECT_EQ(boxes.Count(), c.kind == LoadedResultSet::kAnalysis ? 1 : 0);
      if (boxes.Count() == 1) {
        EXPECT_EQ(boxes.Last().caption, kMissingValuesCaption);
      }
      EXPECT_EQ(form.Data().result.kind, c.kind);
      EXPECT_EQ(form.IsItemVisible(kOctave), c.kind == LoadedResultSet::kAnalysis);
    }
  }
}

TEST_F(PrintFormTest, EveryLoadStartsEmptyAndAFailedLoadLeavesTheSetAlone) {
  Load(File("a.dgs", AnalysisText({{"NAME", "Kim"}, {"DATE", "09:30 17/11/2022"}, {"TRANSDUCER", "H"},
                                   {"CONTACT", "BONE"}},
                                  {{0, "40"}, {84, "60"}}, {{0, 2}})));
  const LoadedResultSet &r = form.Data().result;
  EXPECT_EQ(r.name, QStringLiteral("Kim"));
  EXPECT_EQ(r.transducerText, QStringLiteral("HEAD PHONES"));
  EXPECT_EQ(r.contactText, QStringLiteral("AIR"));  // whatever the file's CONTACT says
  EXPECT_EQ(r.level[0], 40);
  EXPECT_EQ(r.mark[0], 2);

  // A refused file changes nothing.
  Load(File("bad.txt", QByteArray("no result here\r\n")));
  EXPECT_EQ(form.Data().result.name, QStringLiteral("Kim"));
  EXPECT_EQ(form.Data().result.level[0], 40);

  // A file without identity, levels or classes does not inherit the previous client's.
  Load(File("b.dgs", AnalysisText({}, {})));
  EXPECT_EQ(r.name, QStringLiteral("-"));
  EXPECT_EQ(r.date, QStringLiteral("-"));
  EXPECT_EQ(r.transducerText, QStringLiteral("-"));
  EXPECT_EQ(r.contactText, QStringLiteral("AIR"));
  EXPECT_EQ(r.level[0], 5);
  EXPECT_EQ(r.level[84], 5);
  EXPECT_EQ(r.mark[0], 0);

  Load(File("c.txt", MeasurementText(QString(), QString(), Rows({5, 5, 5, 5, 5, 5}), Rows({5, 5, 5, 5, 5, 5}))));
  EXPECT_EQ(r.name, QStringLiteral("-"));
  EXPECT_EQ(r.transducerText, QStringLiteral("-"));
}

// An analysis file cut short is loaded only after the operator is told how many values it
// lacks; No leaves both sets, the octave choice and the controls as they were.
TEST_F(PrintFormTest, ACutAnalysisFileLoadsOnlyAfterTheQuestion) {
  AnalysisTables t;
  t.info.name = QStringLiteral("PARK");
  for (int i = 0; i < kBandTableSize; ++i) t.level[static_cast<size_t>(i)] = 20 + i % 50;
  ASSERT_TRUE(WriteAnalysisFile(dir.filePath("park.dgs"), t));
  const QByteArray whole = ReadAll(dir.filePath("park.dgs"));
  // `levels`: the bands whose level the cut file still holds, in the file's order (per row
  // of each ear 12 options, 12 classes, 12 levels): 50 % ends after band 80 of the left ear,
  // 5 % before the first level. The others read 5.
  const struct {
    const char *name;
    int percent;
    int answer;
    bool compare;
    bool loaded;
    int levels;
  } cases[] = {
      {"whole: no question", 100, IDNO, false, true, kBandTableSize},
      {"50 %, yes", 50, IDYES, false, true, 81},
      {"50 %, no", 50, IDNO, false, false, 81},
      {"5 %, no", 5, IDNO, false, false, 0},
      {"5 % as the compare set, no", 5, IDNO, true, false, 0},
      {"5 % as the compare set, yes", 5, IDYES, true, true, 0},
  };
  const auto same = [](const LoadedResultSet &a, const LoadedResultSet &b) {
    return a.kind == b.kind && a.level == b.level && a.mark == b.mark && a.name == b.name && a.date == b.date;
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    form.DestroyWindow();
    ASSERT_TRUE(form.Create());
    Load(File("kim.dgs", AnalysisText({{"NAME", "Kim"}}, {{0, "40"}})));
    form.Combo(kOctave)->setCurrentIndex(3);
    QMetaObject::invokeMethod(form.Combo(kOctave), "activated", Q_ARG(int, 3));
    SetCompare(c.compare);
    const CompareFormData before = form.Data();
    boxes.Clear();
    boxes.Push(c.answer);
    LoadedResultSet expected;  // what the file should load as
    expected.kind = LoadedResultSet::kAnalysis;
    expected.name = QStringLiteral("PARK");
    for (int i = 0; i < kBandTableSize; ++i)
      expected.level[static_cast<size_t>(i)] = i < c.levels ? 20 + i % 50 : kLevelCodeUntested;
    const QString cut = File("cut.dgs", CutToPercent(whole, c.percent));
    Load(cut);

    ASSERT_EQ(boxes.Count(), c.percent < 100 ? 1 : 0);
    if (c.percent < 100) {
      EXPECT_EQ(boxes.Last().caption, kMissingValuesCaption);
      EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("cut.dgs: "))) << boxes.Last().text.toStdString();
    }
    const CompareFormData &now = form.Data();
    EXPECT_EQ(now.compareMode, c.compare);
    if (!c.loaded) {
      EXPECT_TRUE(same(now.result, before.result));
      EXPECT_TRUE(same(now.compare, before.compare));
      EXPECT_EQ(now.octave, 3);
      EXPECT_EQ(form.ComboGetCurSel(kOctave), 3);
    } else if (c.compare) {
      EXPECT_TRUE(same(now.compare, expected));
      EXPECT_TRUE(same(now.result, before.result));
      EXPECT_EQ(now.octave, 3);
    } else {
      EXPECT_TRUE(same(now.result, expected));
      EXPECT_EQ(now.result.name, QStringLiteral("PARK"));
      EXPECT_EQ(now.octave, 0);
    }
  }
}

TEST_F(PrintFormTest, AnalysisCellsFollowTheFormsOwnOctave) {
  std::map<int, QString> levels = {{0, "5"}, {1, "103"}, {84, "25"}, {24, "45"}, {84 + 24 + 11, "7"}};
  Load(File("a.dgs", AnalysisText({}, levels, {{0, 1}, {1, 2}, {84, 3}, {85, 4}, {86, 5}})));
  g_bandRow = 13;  // the 72-band window's row; the form must not read past its tables with it
  CompareFormData shown = form.Data();
  shown.deviceEdition = 0xA3;  // the letters are shown for this edition only
  FormValueTable t = ComputeValueTable(shown);
  EXPECT_EQ(t.head[0], g_strFreqLabels[0]);
  EXPECT_EQ(t.leftValue[0], QStringLiteral("0 "));
  EXPECT_EQ(t.leftValue[1], QStringLiteral("98 "));
  EXPECT_EQ(t.leftValue[2], QStringLiteral("0 "));  // missing key: 5
  EXPECT_EQ(t.rightValue[0], QStringLiteral("20 "));
  EXPECT_EQ(t.leftMark[0], QStringLiteral("G"));
  EXPECT_EQ(t.leftMark[1], QStringLiteral("S"));
  EXPECT_EQ(t.leftMark[2], QStringLiteral("-"));
  EXPECT_EQ(t.rightMark[0], QStringLiteral("N"));
  EXPECT_EQ(t.rightMark[1], QStringLiteral("T"));
  EXPECT_EQ(t.rightMark[2], QStringLiteral("T"));
  EXPECT_EQ(t.rightMark[3], QStringLiteral("-"));
  // Colours by class with edition 0xA3 only.
  CompareFormData d = form.Data();
  d.deviceEdition = 0xA3;
  EXPECT_EQ(CompareColorRgb(d, 0, 1), 0x1890FFu);
  EXPECT_EQ(ComparePenRgb(d, 7, 0), 0x660066u);
  d.deviceEdition = 0xA2;
  EXPECT_EQ(CompareColorRgb(d, 0, 1), 0u);
  EXPECT_EQ(ComparePenRgb(d, 0, 1), 0u);

  // "3 OCTAVE": heads 1,050 Hz .. 1,980 Hz and that octave's values.
  form.Combo(kOctave)->setCurrentIndex(2);
  QMetaObject::invokeMethod(form.Combo(kOctave), "activated", Q_ARG(int, 2));
  EXPECT_EQ(form.Data().octave, 2);
  t = ComputeValueTable(form.Data());
  EXPECT_EQ(t.head[0], g_strFreqLabels[24]);
  EXPECT_EQ(t.head[11], g_strFreqLabels[35]);
  EXPECT_EQ(t.leftValue[0], QStringLiteral("40 "));
  EXPECT_EQ(t.rightValue[11], QStringLiteral("2 "));
  EXPECT_EQ(g_bandRow, 13);  // the 72-band window's row is not the form's to change
}

TEST_F(PrintFormTest, CompareFillsTheSecondSetAndUntickingClearsAndRepaints) {
  Load(File("a.dgs", AnalysisText({{"NAME", "Kim"}}, {{0, "40"}})));
  form.Combo(kOctave)->setCurrentIndex(1);
  QMetaObject::invokeMethod(form.Combo(kOctave), "activated", Q_ARG(int, 1));
  SetCompare(true);
  Load(File("b.txt", MeasurementText(QStringLiteral("Lee"), QStringLiteral("E"), Rows({20, 20, 20, 20, 20, 20}),
                                     Rows({30, 30, 30, 30, 30, 30}))));
  const CompareFormData &d = form.Data();
  EXPECT_EQ(d.result.name, QStringLiteral("Kim"));
  EXPECT_EQ(d.result.kind, LoadedResultSet::kAnalysis);
  EXPECT_EQ(d.octave, 1);  // a compare load leaves the octave alone
  EXPECT_EQ(d.compare.kind, LoadedResultSet::kMeasurement);
  EXPECT_EQ(d.compare.name, QStringLiteral("Lee"));
  EXPECT_EQ(d.compare.transducerText, QStringLiteral("EAR PHONES"));

  int paints = 0;
  struct Counter : QObject {
    int *n;
    explicit Counter(int *c) : n(c) {}
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Paint) ++*n;
      return false;
    }
  } counter(&paints);
  form.installEventFilter(&counter);
  QCoreApplication::processEvents();
  paints = 0;
  SetCompare(false);
  QCoreApplication::processEvents();
  EXPECT_GE(paints, 1);
  EXPECT_EQ(d.compare.kind, LoadedResultSet::kNone);
  EXPECT_EQ(d.compare.name, QStringLiteral("-"));
  EXPECT_EQ(d.compare.date, QStringLiteral("-"));
  EXPECT_EQ(d.compare.transducerText, QStringLiteral("-"));
  EXPECT_EQ(d.compare.contactText, QStringLiteral("AIR"));
  form.removeEventFilter(&counter);
}

TEST_F(PrintFormTest, HugeLevelsDrawWithoutOverflow) {
  // The reader refuses such levels; the drawing must still survive them.
  CompareFormData d;
  d.loaded = true;
  d.result.kind = d.compare.kind = LoadedResultSet::kAnalysis;
  d.result.level[0] = d.compare.level[0] = 1e300;
  d.result.level[1] = -1e300;
  d.result.level[84] = 99999999999;
  QImage img(kComparePictureWidth, kComparePictureHeight, QImage::Format_RGB32);
  QPainter pic(&img);
  DrawComparePicture(pic, d);
  QImage page(4800, 7000, QImage::Format_RGB32);
  QPainter p(&page);
  DrawComparePage(p, d);
}

TEST_F(PrintFormTest, EscapeAndEnterDoNotCloseTheForm) {
  QTest::keyClick(&form, Qt::Key_Escape);
  QTest::keyClick(&form, Qt::Key_Return);
  EXPECT_TRUE(form.IsOpen());
  form.SendClose();
  EXPECT_FALSE(form.IsOpen());
  EXPECT_EQ(g_bGraphViewCreated, 0);
}

TEST_F(PrintFormTest, PrintedPageShowsBothSetsAndTheOctaveChosenSinceTheLastPaint) {
  if (!HavePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) not installed";
  std::map<int, QString> levels;
  for (int k = 0; k < 12; ++k) {
    levels[24 + k] = QString::number(30 + k);
    levels[84 + 24 + k] = QString::number(60 + k);
  }
  Load(File("a.dgs", AnalysisText({{"NAME", "Kim & Co"}, {"DATE", "09:30 17/11/2022"}, {"TRANSDUCER", "H"}},
                                  levels, {{24, 2}, {84 + 24, 1}})));
  boxes.Clear();  // the question about the sparse file's missing values, answered Yes
  SaveWindowShot(form, QStringLiteral("print_form_analysis.png"));
  EXPECT_EQ(ClippedCaptions(form).join(QLatin1Char('\n')).toStdString(), "");
  // The octave changes without a repaint in between: the page computes its own tables.
  form.Combo(kOctave)->setCurrentIndex(2);
  QMetaObject::invokeMethod(form.Combo(kOctave), "activated", Q_ARG(int, 2));
  form.Button(kPrint)->click();
  ASSERT_EQ(boxes.Count(), 0);
  ASSERT_EQ(printers.Jobs().size(), 1u);
  const QString pdf = printers.Jobs()[0].pdfPath;
  KeepPdfForLook(pdf, QStringLiteral("compare_page_analysis.pdf"));
  const PdfInfo info = ReadPdfInfo(pdf);
  EXPECT_EQ(info.pages, 1);
  EXPECT_EQ(info.title, QStringLiteral("Untitle"));
  const auto words = ReadPdfWords(pdf);
  const QString text = ReadPdfText(pdf);
  struct Expect {
    const char *phrase;
    int x, yTop, yBottom;  // the text's rectangle on the page
  } expects[] = {
      {"NAME: Kim & Co", 1600, 150, 250},
      {"TRANSDUCER TYPE: HEAD PHONES", 3200, 150, 250},
      {"DATE OF EVALUATION: 09:30 17/11/2022", 1600, 275, 375},
      {"3 OCTAVE", 3900, 3100, 3300},
      {"- HEARING LEVEL IN DECIBELS -", 300, 3100, 3300},
      {"RoduZiza", -1, 250, 450},
  };
  for (const Expect &e : expects) {
    SCOPED_TRACE(e.phrase);
    const auto box = FindPdfPhraseIn(words, QString::fromUtf8(e.phrase), e.yTop - 60, e.yBottom);
    ASSERT_TRUE(box.has_value()) << text.toStdString();
    if (e.x >= 0) {
      EXPECT_NEAR(box->left(), e.x, 30);
    }
  }
  // Values of the chosen octave in the left value row and "RESULT" beside the letters.
  const auto v30 = FindPdfPhraseIn(words, QStringLiteral("25"), 3500, 3800);
  ASSERT_TRUE(v30.has_value()) << text.toStdString();
  EXPECT_NEAR(v30->center().x(), (1322 + 1578) / 2.0, 40);
  EXPECT_TRUE(FindPdfPhraseIn(words, QStringLiteral("66"), 4400, 4700).has_value());
  EXPECT_TRUE(FindPdfPhraseIn(words, QStringLiteral("RESULT"), 3800, 4100).has_value());
  EXPECT_TRUE(FindPdfPhraseIn(words, QStringLiteral("S"), 3800, 4100).has_value());
  EXPECT_TRUE(FindPdfPhrase(words, QString(g_strFreqLabels[24]).trimmed()).has_value()) << text.toStdString();
  EXPECT_FALSE(FindPdfPhrase(words, QStringLiteral("COMPARE")).has_value());

  // Compare ticked, no compare set yet: the second row of each ear stays empty.
  SetCompare(true);
  form.Button(kPrint)->click();
  ASSERT_EQ(printers.Jobs().size(), 2u);
  const auto second = ReadPdfWords(printers.Jobs()[1].pdfPath);
  EXPECT_TRUE(FindPdfPhraseIn(second, QStringLiteral("25"), 3500, 3800).has_value());
  for (const char *absent : {"RESULT", "COMPARE", "S"})
    EXPECT_FALSE(FindPdfPhraseIn(second, QString::fromLatin1(absent), 3800, 4100).has_value()) << absent;
}

// Pixels of a printed page close to `colour`, from its picture at 100 dpi (pdftoppm); -1 when
// the page could not be rendered.
int PrintedPixelsNear(const QString &pdf, const QColor &colour) {
  QTemporaryDir out;
  const QString prefix = out.filePath(QStringLiteral("page"));
  if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("100"),
                                                     QStringLiteral("-singlefile"), pdf, prefix}) != 0)
    return -1;
  const QImage page(prefix + QStringLiteral(".png"));
  if (page.isNull()) return -1;
  return CountPixels(page, page.rect(), [&](const QColor &c) {
    return std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
           std::abs(c.blue() - colour.blue()) < 40;
  });
}

// The form keeps the audiometer's edition it opened with: when the device is lost (the
// watchdog resets the process's edition to 0xA2), the classes of an analysis file stay on
// screen and on paper, letters and colours. A form opened after the loss follows 0xA2.
// An analysis file whose first octave holds the class S (blue) on the left ear and G (green)
// on the right.
QByteArray ClassesText() {
  std::map<int, QString> levels;
  std::map<int, int> marks;
  for (int k = 0; k < 12; ++k) {
    levels[k] = QStringLiteral("30");
    levels[84 + k] = QStringLiteral("60");
    marks[k] = 2;       // blue "S"
    marks[84 + k] = 1;  // green "G"
  }
  return AnalysisText({{"NAME", "Kim"}}, levels, marks);
}

TEST_F(PrintFormTest, TheClassesStayWhenTheDeviceIsLostAndAFormOpenedLaterFollowsItsTime) {
  const QString file = File("classes.dgs", ClassesText());
  const QColor blue(24, 144, 255);
  const auto bluish = [&](const QColor &c) {
    return std::abs(c.red() - blue.red()) < 40 && std::abs(c.green() - blue.green()) < 40 &&
           std::abs(c.blue() - blue.blue()) < 40;
  };
  g_bDeviceSeen = 1;
  Load(file);
  g_nDeviceEdition = kEditionVador;  // the device lost while the form is open, as the watchdog resets it
  g_bDeviceSeen = 0;
  EXPECT_EQ(form.Data().deviceEdition, kEditionRudovu);
  const FormValueTable kept = ComputeValueTable(form.Data());
  EXPECT_EQ(kept.leftMark[0], QStringLiteral("S"));
  EXPECT_EQ(kept.rightMark[11], QStringLiteral("G"));
  const QImage shown = GrabShot(form, QStringLiteral("print_form_after_loss.png"));
  EXPECT_GT(CountPixels(shown, shown.rect(), bluish), 200);
  if (HavePdfTools()) {
    form.Button(kPrint)->click();
    ASSERT_EQ(printers.Jobs().size(), 1u);
    const QString pdf = printers.Jobs()[0].pdfPath;
    KeepPdfForLook(pdf, QStringLiteral("compare_page_after_loss.pdf"));
    EXPECT_TRUE(FindPdfPhraseIn(ReadPdfWords(pdf), QStringLiteral("S"), 3800, 4100).has_value());
    EXPECT_GT(PrintedPixelsNear(pdf, blue), 100);
  }

  // Opened after the loss: no classes, on screen or on paper.
  form.DestroyWindow();
  ASSERT_TRUE(form.Create());
  Load(file);
  EXPECT_EQ(form.Data().deviceEdition, kEditionVador);
  EXPECT_EQ(ComputeValueTable(form.Data()).leftMark[0], QStringLiteral("-"));
  const QImage plain = GrabShot(form, QStringLiteral("print_form_opened_after_loss.png"));
  EXPECT_EQ(CountPixels(plain, plain.rect(), bluish), 0);
  if (HavePdfTools()) {
    form.Button(kPrint)->click();
    ASSERT_EQ(printers.Jobs().size(), 2u);
    const QString pdf = printers.Jobs()[1].pdfPath;
    EXPECT_FALSE(FindPdfPhraseIn(ReadPdfWords(pdf), QStringLiteral("S"), 3800, 4100).has_value());
    EXPECT_EQ(PrintedPixelsNear(pdf, blue), 0);
  }
}

// The form is modeless: an 0xA3 audiometer that connects while it is open gives it its classes
// within the second, and losing that device again takes nothing away.
TEST_F(PrintFormTest, AFormOpenedBeforeADeviceConnectsTakesItsEdition) {
  ScopedVirtualClock clock;
  form.DestroyWindow();
  g_nDeviceEdition = kEditionVador;  // no device yet: the edition of start-up
  g_bDeviceSeen = 0;
  ASSERT_TRUE(form.Create());
  Load(File("classes.dgs", ClassesText()));
  EXPECT_EQ(ComputeValueTable(form.Data()).leftMark[0], QStringLiteral("-"));
  g_nDeviceEdition = kEditionRudovu;  // the audiometer answers Connect
  g_bDeviceSeen = 1;
  clock->Advance(1000);
  EXPECT_EQ(form.Data().deviceEdition, kEditionRudovu);
  EXPECT_EQ(ComputeValueTable(form.Data()).leftMark[0], QStringLiteral("S"));
  g_nDeviceEdition = kEditionVador;  // and is lost
  g_bDeviceSeen = 0;
  clock->Advance(5000);
  EXPECT_EQ(form.Data().deviceEdition, kEditionRudovu);
  EXPECT_EQ(ComputeValueTable(form.Data()).rightMark[11], QStringLiteral("G"));
  form.DestroyWindow();  // its timer goes with the clock
}

TEST_F(PrintFormTest, MeasurementPagePrintsSixColumnsAndCompareRows) {
  if (!HavePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) not installed";
  Load(File("r.txt", MeasurementText(QStringLiteral("Kim"), QStringLiteral("E"), Rows({10, 20, 30, 40, 50, 60}),
                                     Rows({15, 25, 35, 45, 55, 65}))));
  SetCompare(true);
  Load(File("c.txt", MeasurementText(QStringLiteral("Lee"), QStringLiteral("H"), Rows({12, 22, 32, 42, 52, 62}),
                                     Rows({17, 27, 37, 47, 57, 67}))));
  SaveWindowShot(form, QStringLiteral("print_form_measurement.png"));
  form.Button(kPrint)->click();
  ASSERT_EQ(printers.Jobs().size(), 1u);
  const QString pdf = printers.Jobs()[0].pdfPath;
  KeepPdfForLook(pdf, QStringLiteral("compare_page_measurement.pdf"));
  const auto words = ReadPdfWords(pdf);
  const QString text = ReadPdfText(pdf);
  EXPECT_TRUE(FindPdfPhraseIn(words, QStringLiteral("NAME: Lee"), 400, 550).has_value()) << text.toStdString();
  EXPECT_TRUE(FindPdfPhraseIn(words, QStringLiteral("TRANSDUCER TYPE: HEAD PHONES"), 400, 550).has_value());
  EXPECT_TRUE(FindPdfPhraseIn(words, QStringLiteral("TRANSDUCER TYPE: EAR PHONES"), 100, 250).has_value());
  EXPECT_FALSE(FindPdfPhrase(words, QStringLiteral("6KHz")).has_value());  // not printed
  const auto head8k = FindPdfPhraseIn(words, QStringLiteral("8KHz"), 3250, 3500);
  ASSERT_TRUE(head8k.has_value()) << text.toStdString();
  EXPECT_NEAR(head8k->center().x(), (3887 + 4400) / 2.0, 40);
  EXPECT_EQ(std::count_if(words.begin(), words.end(), [](const PdfWord &w) { return w.text == "COMPARE"; }), 2);
  // Compare values: left 12 - 5 at 250 Hz, right 67 - 5 at 8 kHz.
  const auto c250 = FindPdfPhraseIn(words, QStringLiteral("7"), 3800, 4100);
  ASSERT_TRUE(c250.has_value());
  EXPECT_NEAR(c250->center().x(), (1322 + 1835) / 2.0, 40);
  EXPECT_TRUE(FindPdfPhraseIn(words, QStringLiteral("62"), 4700, 5000).has_value());
}

}  // namespace
