// What every printed page owes the operator, whatever the window: typed texts and texts read
// from files appear whole, inside their boxes, and the charts' curves and labels are sized
// by the page's mapping as the screen's are, not as hairlines and small print.
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "page_recorder.h"
#include "reports/compare_data.h"
#include "reports/page_fit.h"
#include "reports/print_job.h"
#include "reports/questionnaire_page.h"
#include "reports/report_page.h"
#include "results/band_tables.h"
#include "results/report_handover.h"
#include "shared/globals.h"
#include "support/pdf_helpers.h"
#include "support/process_state.h"
#include "support/window_shot.h"

namespace {

QString Squeezed(const QString &s) {
  return QString(s).remove(QRegularExpression(QStringLiteral("[\\s\\x{0}-\\x{1f}\\x{2028}]")));
}

const QString kLongNote = QStringLiteral(
    "Tinnitus in both ears since 2019 after a middle ear infection, worse at night and in quiet rooms");

// ---- Fitting a text into its box ----

TEST(FitPageText, AllOfTheTextInsideItsBoxAndAsLaidOutWhereItFits) {
  struct Case {
    const char *what;
    int tenths;
    QRect box;
    unsigned flags;
    QString text;
    bool asLaidOut;     // drawn where and as the layout puts it
    bool ownSize;       // in the font's own size
    int minLines;
  } cases[] = {
      {"a short note", 700, QRect(2100, 0, 2600, 200), kDtVCenter, QStringLiteral("결석 & 수술"), true, true, 1},
      {"a long note", 700, QRect(2600, 0, 2100, 200), kDtVCenter, kLongNote, false, false, 2},
      {"the same note in the narrowest column", 700, QRect(4000, 0, 700, 200), kDtVCenter, kLongNote, false,
       false, 3},
      {"a name that wraps in its own size", 550, QRect(3400, 75, 1300, 200), kDtVCenter | kDtSingleLine,
       QStringLiteral("NAME: Maximilian Alexander von Hohenberg-Lindqvist"), false, true, 2},
      {"one word wider than its box, never broken", 700, QRect(0, 0, 300, 300), kDtCenter,
       QStringLiteral("123456789012345678901234567890"), false, false, 1},
      {"a comment of more lines than the box holds", 900, QRect(210, 5650, 780, 950), kDtLeft,
       QStringList(QList<QString>(20, QStringLiteral("line of a comment"))).join(QStringLiteral("\r\n")), false,
       false, 20},
      {"a Korean birth text", 700, QRect(3100, 550, 1600, 150), kDtCenter | kDtVCenter,
       QStringLiteral("1961년 3월 5일 (음력 1월 19일), 서울특별시 종로구 출생"), false, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QFont font = PrintPointFont(c.tenths, QStringLiteral("Arial"));
    const FittedPageText fit = FitPageText(font, nullptr, c.box, c.flags, c.text);
    EXPECT_EQ(fit.asLaidOut, c.asLaidOut);
    EXPECT_EQ(fit.pixelSize == PrintFontPixelHeight(c.tenths), c.ownSize) << fit.pixelSize;
    EXPECT_GE(fit.lines.size(), c.minLines);
    // Lines break only between words.
    const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = c.text.split(blanks, Qt::SkipEmptyParts);
    for (const QString &line : fit.lines)
      for (const QString &word : line.split(blanks, Qt::SkipEmptyParts))
        EXPECT_TRUE(words.contains(word)) << word.toStdString();
    EXPECT_GT(fit.pixelSize, 0);
    // Nothing lost, nothing added, and every line within the box.
    EXPECT_EQ(Squeezed(fit.lines.join(QString())), Squeezed(c.text));
    QFont used = font;
    used.setPixelSize(fit.pixelSize);
    const QFontMetricsF fm(used);
    for (const QString &line : fit.lines) EXPECT_LE(fm.horizontalAdvance(line), c.box.width() + 1) << line.toStdString();
    if (!fit.asLaidOut) {
      EXPECT_LE(fit.lines.size() * fm.height(), c.box.height() + 1);
    }
  }
}

// ---- Printed pages read back ----

class PrintedPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ASSERT_TRUE(dir.isValid());
    printers.Add(QStringLiteral("Archive"), QStringLiteral("PDF"));
  }
  // Prints one page through the print job and reads its words back.
  std::vector<PdfWord> Print(const char *keepAs, const std::function<void(QPainter &)> &draw) {
    EXPECT_EQ(RunPrintJobOn(nullptr, QStringLiteral("Archive"), draw), PrintOutcome::Printed);
    if (printers.Jobs().empty()) return {};
    KeepPdfForLook(printers.Jobs().back().pdfPath, QString::fromLatin1(keepAs));
    return ReadPdfWords(printers.Jobs().back().pdfPath);
  }
  // The text of the words inside `box` (a little slack for the font's side bearings), line by
  // line from the top, without blanks.
  static QString TextIn(const std::vector<PdfWord> &words, const QRectF &box) {
    std::vector<PdfWord> in;
    const QRectF slack = box.adjusted(-12, -12, 12, 12);
    for (const PdfWord &w : words)
      if (slack.contains(w.box)) in.push_back(w);
    std::sort(in.begin(), in.end(), [](const PdfWord &a, const PdfWord &b) {
      const int la = static_cast<int>(a.box.center().y() / 30), lb = static_cast<int>(b.box.center().y() / 30);
      return la != lb ? la < lb : a.box.left() < b.box.left();
    });
    QString s;
    for (const PdfWord &w : in) s += w.text;
    return Squeezed(s);
  }

  QTemporaryDir dir;
  PdfPrinters printers{dir.path()};
};

TEST_F(PrintedPages, QuestionnaireKeepsEveryTypedWordInsideItsBox) {
  if (!HavePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) not installed";
  QuestionnaireAnswers answers;
  const QString korean = QStringLiteral("바람 소리와 매미 소리가 번갈아 들리고, 밤에 조용한 방에서 특히 심해집니다");
  struct Note {
    int slot, line, noteX;
    QString text;
  } notes[] = {
      {4, 5, 2600, kLongNote},                        // 1-3, the note from the mark to the edge
      {19, 14, 4000, kLongNote},                      // 3-2, the narrowest note column
      {27, 19, 1700, korean + QStringLiteral(" ") + korean},  // a word answer, always printed
      {0, 1, 2100, QStringLiteral("결석")},            // short: stays where the layout puts it
  };
  for (const Note &n : notes) {
    answers.answer[static_cast<size_t>(n.slot)] = kQtYes;
    answers.note[static_cast<size_t>(n.slot)] = n.text;
  }
  QuestionnaireHeader header{QStringLiteral("Maximilian Alexander von Hohenberg-Lindqvist"),
                             QStringLiteral("1961년 3월 5일 (음력 1월 19일), 서울 출생"), QStringLiteral("FEMALE"),
                             QDate(2026, 3, 1)};
  const auto words =
      Print("questionnaire_long_texts.pdf", [&](QPainter &p) { DrawQuestionnairePage(p, answers, header); });
  for (const Note &n : notes) {
    SCOPED_TRACE(n.line);
    const int top = 1215 + 200 * n.line;
    EXPECT_EQ(TextIn(words, QRectF(QPointF(n.noteX, top), QPointF(4700, top + 200))), Squeezed(n.text));
  }
  const auto shortNote = FindPdfPhrase(words, QStringLiteral("결석"));
  ASSERT_TRUE(shortNote);
  EXPECT_NEAR(shortNote->left(), 2100, 30);
  EXPECT_EQ(TextIn(words, QRectF(QPointF(850, 550), QPointF(2300, 700))), Squeezed(header.name));
  EXPECT_EQ(TextIn(words, QRectF(QPointF(3100, 550), QPointF(4700, 700))), Squeezed(header.birth));
  EXPECT_EQ(TextIn(words, QRectF(QPointF(850, 750), QPointF(2300, 900))), QStringLiteral("FEMALE"));
}

TEST_F(PrintedPages, ReportKeepsTheHeaderAndEveryCommentInsideTheirBoxes) {
  if (!HavePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) not installed";
  g_strClientSex = QStringLiteral("FEMALE");
  g_strClientName = QStringLiteral("Maximilian Alexander von Hohenberg-Lindqvist");
  g_strContact = QStringLiteral("AIR");
  g_strBirthDate = QStringLiteral("5 March 1961, Seoul (lunar 19 January)");
  g_strTransducer = QStringLiteral("E");
  g_strTestDate = QStringLiteral("01/03/2026");
  FillReportFromSixBand(std::array<uint8_t, 12>{5, 15, 25, 25, 16, 30, 45, 45, 45, 45, 45, 45});
  QStringList general;
  for (int i = 1; i <= 14; ++i) general << QStringLiteral("Remark %1: %2").arg(i).arg(kLongNote);
  const ReportComments comments{kLongNote + QStringLiteral(" (left)"), QStringLiteral("Right ear: ") + kLongNote,
                                general.join(QStringLiteral("\r\n"))};
  const ReportPaintCache cache = ComputeReportPaintCache();
  const auto words = Print("report_long_texts.pdf", [&](QPainter &p) { PaintReportPage(p, cache, comments); });
  struct Box {
    const char *what;
    QRectF box;
    QString text;
  } boxes[] = {
      {"name", QRectF(QPointF(3400, 75), QPointF(4700, 275)), QStringLiteral("NAME: ") + g_strClientName},
      {"birth", QRectF(QPointF(2400, 475), QPointF(3400, 675)), QStringLiteral("DATE OF BIRTH: ") + g_strBirthDate},
      {"evaluation", QRectF(QPointF(3400, 475), QPointF(4800, 675)),
       QStringLiteral("DATE OF EVALUATION: 01/03/2026")},
      {"left comment", QRectF(QPointF(210, 5650), QPointF(990, 6600)), comments.left},
      {"right comment", QRectF(QPointF(1010, 5650), QPointF(1790, 6600)), comments.right},
      {"general comment", QRectF(QPointF(2140, 5250), QPointF(4550, 6600)), comments.general},
  };
  for (const Box &b : boxes) {
    SCOPED_TRACE(b.what);
    EXPECT_EQ(TextIn(words, b.box), Squeezed(b.text));
  }
}

TEST_F(PrintedPages, ComparisonKeepsNamesAndValuesInsideTheirBoxes) {
  if (!HavePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) not installed";
  CompareFormData d;
  d.loaded = true;
  d.result.kind = LoadedResultSet::kAnalysis;
  d.result.level.fill(5);
  d.result.level[0] = 123456789;  // a value from a hand-edited file
  d.result.name = QStringLiteral("Maximilian Alexander von Hohenberg-Lindqvist");
  d.result.date = QStringLiteral("09:30 17/11/2022");
  d.result.transducerText = QStringLiteral("EAR PHONES");
  d.result.contactText = QStringLiteral("AIR");
  const auto words = Print("compare_long_texts.pdf", [&](QPainter &p) { DrawComparePage(p, d); });
  EXPECT_EQ(TextIn(words, QRectF(QPointF(1600, 150), QPointF(3200, 250))), Squeezed(QStringLiteral("NAME: ") + d.result.name));
  EXPECT_EQ(TextIn(words, QRectF(QPointF(1322, 3500), QPointF(1578, 3800))), QStringLiteral("123456784"));
  EXPECT_EQ(TextIn(words, QRectF(QPointF(1578, 3500), QPointF(1835, 3800))), QStringLiteral("0"));
}

// The comparison page's table: every text inside its cell, clear of the table's rules, as
// the charts' labels are clear of each other ("COMPARE" in its large face once crossed the
// rule left of it).
TEST(ComparisonTable, EveryTextStaysInsideItsCell) {
  CompareFormData analysis;
  analysis.loaded = true;
  analysis.result.kind = LoadedResultSet::kAnalysis;
  analysis.result.level.fill(108);  // "103 " in every value cell
  analysis.result.mark.fill(4);
  analysis.deviceEdition = 0xA3;
  CompareFormData analysisCompare = analysis;
  analysisCompare.compareMode = true;
  analysisCompare.compare = analysis.result;
  analysisCompare.compare.level.fill(7);
  CompareFormData measurement;
  measurement.loaded = true;
  measurement.result.kind = LoadedResultSet::kMeasurement;
  measurement.result.txtLevel.fill(108);
  measurement.result.txtHeld.fill(true);
  measurement.compare = measurement.result;
  struct Case {
    const char *what;
    const CompareFormData &d;
  } const cases[] = {{"analysis with its letters and RESULT", analysis},
                     {"analysis with an analysis compare set", analysisCompare},
                     {"measurement with a measurement compare set", measurement}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PageRecorder page;
    {
      QPainter p(&page);
      DrawComparePage(p, c.d);
    }
    const QRectF table(QPointF(300, 3300), QPointF(4400, 5000));
    QList<layout_check::NamedBox> texts, rules;
    for (const PageRecorder::Call &call : page.Calls()) {
      if (call.kind == PageRecorder::Kind::Lines && call.pen.color() == QColor(Qt::black) && call.pen.widthF() <= 1)
        for (qsizetype i = 0; i + 1 < call.points.size(); i += 2) {
          const QRectF line = QRectF(call.points[i], call.points[i + 1]).normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
          if (table.intersects(line)) rules << layout_check::NamedBox{QStringLiteral("rule"), line};
        }
      if (call.kind != PageRecorder::Kind::Text) continue;
      const QFontMetricsF fm(call.font);
      const QPointF base = call.rect.topLeft();
      const QRectF cell(base.x(), base.y() - fm.ascent(), fm.horizontalAdvance(call.text), fm.height());
      if (table.contains(base)) texts << layout_check::NamedBox{call.text, cell};
    }
    ASSERT_GT(texts.size(), 20);
    EXPECT_EQ(layout_check::OverlappingBoxes(texts, rules).join(QLatin1Char('\n')).toStdString(), "");
  }
  // For a person to look at: the table with both analysis rows.
  if (!qEnvironmentVariableIsEmpty("RIDIRI_GRAB_DIR")) {
    QImage img(4960 / 4, 7016 / 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(0.25, 0.25);
    DrawComparePage(p, analysisCompare);
    p.end();
    SaveImageShot(img, QStringLiteral("compare_page_analysis_compare.png"));
  }
}

// A class letter is shown only while the audiometer's edition is 0xA3: on any other edition
// every table of the comparison form and of the 72-band report, on screen and on paper,
// shows "-" where the letter would be.
TEST(ClassLetters, OnlyForEditionA3OnEveryScreenAndPage) {
  std::array<int32_t, kBandTableSize> level{}, compare{};
  std::array<uint8_t, kBandTableSize> mark{}, opt{};
  level.fill(30);
  for (size_t i = 0; i < mark.size(); ++i) mark[i] = static_cast<uint8_t>(1 + i % 5);
  std::array<QString, kLoadedUserInfoCount> info;
  CompareFormData d;
  d.loaded = true;
  d.result.kind = LoadedResultSet::kAnalysis;
  d.result.level.fill(30);
  std::copy(mark.begin(), mark.end(), d.result.mark.begin());
  const QStringList letters = {"G", "S", "N", "T"};
  struct Case {
    const char *what;
    std::function<void(QPainter &)> draw;
  } const cases[] = {
      {"comparison screen", [&](QPainter &p) { DrawComparePicture(p, d); }},
      {"comparison page", [&](QPainter &p) { DrawComparePage(p, d); }},
      {"72-band report screen", [](QPainter &p) { PaintReportScreen(p, ComputeReportPaintCache()); }},
      {"72-band report page", [](QPainter &p) { PaintReportPage(p, ComputeReportPaintCache(), {}); }},
  };
  for (const uint8_t edition : {kEditionRudovu, kEditionVador}) {
    g_nDeviceEdition = edition;
    d.deviceEdition = edition;
    FillReportFrom72Band({level, compare, mark, opt, false, false, info, edition});
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.what) + (edition == kEditionRudovu ? ", edition 0xA3" : ", edition 0xA2"));
      PageRecorder page;
      {
        QPainter p(&page);
        c.draw(p);
      }
      int shown = 0, dashes = 0;
      for (const PageRecorder::Call &call : page.Calls()) {
        if (call.kind != PageRecorder::Kind::Text) continue;
        shown += letters.contains(call.text);
        dashes += call.text == QStringLiteral("-");
      }
      if (edition == kEditionRudovu) {
        EXPECT_GE(shown, 24);  // both ears of an octave at least
      } else {
        EXPECT_EQ(shown, 0);
        EXPECT_GE(dashes, 24);
      }
    }
  }
  g_nDeviceEdition = kEditionVador;
}

// ---- Chart pens and fonts, by each page's mapping ----

struct ChartSizes {
  double curveWidth = 0;  // the widest pen of the result curve
  double gridWidth = 0;   // the grid pen
  int labelPixels = 0;    // the "1K" frequency label
};

ChartSizes Measure(const std::function<void(QPainter &)> &draw, const QColor &curve, const QColor &grid) {
  PageRecorder page;
  {
    QPainter p(&page);
    draw(p);
  }
  ChartSizes s;
  for (const PageRecorder::Call &c : page.Calls()) {
    if (c.kind == PageRecorder::Kind::Text && c.text == QStringLiteral("1K")) s.labelPixels = c.font.pixelSize();
    // The curves are polylines; the table's symbols in the same colour are single lines.
    if (c.kind == PageRecorder::Kind::Polyline && c.pen.color() == curve)
      s.curveWidth = std::max(s.curveWidth, c.pen.widthF());
    if (c.kind == PageRecorder::Kind::Lines && c.pen.color() == grid) s.gridWidth = c.pen.widthF();
  }
  return s;
}

TEST(PrintedCharts, CurvesAndLabelsScaleWithThePagesMapping) {
  // A left ear measured at 250 .. 8000 Hz: a blue polyline on both report and comparison.
  FillReportFromSixBand(std::array<uint8_t, 12>{15, 25, 35, 45, 55, 65, 20, 30, 40, 50, 60, 70});
  const ReportPaintCache cache = ComputeReportPaintCache();
  CompareFormData d;
  d.loaded = true;
  d.result.kind = LoadedResultSet::kMeasurement;
  for (size_t i = 0; i < d.result.txtLevel.size(); ++i) d.result.txtLevel[i] = 20 + 5 * static_cast<double>(i);
  d.result.txtHeld.fill(true);
  const QColor blue(0, 0, 255), printGrid(102, 102, 102), screenGrid(192, 192, 192);

  // One logical unit is 4750/690 (report) and 4750/700 (comparison) times larger on paper
  // than on screen; the logical label height of 53 is 1200/700 device pixels a unit there.
  struct Case {
    const char *what;
    std::function<void(QPainter &)> draw;
    QColor grid;
    double curve, gridWidth;
    int label;  // 0: not checked
  } cases[] = {
      {"report page", [&](QPainter &p) { PaintReportPage(p, cache, {}); }, printGrid, 7, 3, 91},
      {"report screen", [&](QPainter &p) { PaintReportScreen(p, cache); }, screenGrid, 1, 1, 0},
      {"comparison page", [&](QPainter &p) { DrawComparePage(p, d); }, printGrid, 7, 3, 91},
      {"comparison screen", [&](QPainter &p) { DrawComparePicture(p, d); }, screenGrid, 1, 1, 15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const ChartSizes s = Measure(c.draw, blue, c.grid);
    EXPECT_EQ(s.curveWidth, c.curve);
    EXPECT_EQ(s.gridWidth, c.gridWidth);
    EXPECT_GE(s.curveWidth, s.gridWidth);  // the curves never fainter than the grid
    if (c.label) {
      EXPECT_EQ(s.labelPixels, c.label);
    }
  }
}

// ---- Chart labels, on screen and on paper ----

// Checks the chart labels of a recorded drawing, the texts in the font of "1K": the level
// labels (-10 .. 110) and frequency labels (300 .. 16K) of both charts, and any chart titles.
// Each label stands beside its chart: a level label just left of it, level with its grid
// line, and the frequencies just below it. No label comes within a tenth of a line of
// another or of a chart, and none of the charts' level and frequency labels runs into
// anything else drawn (texts, table rules); a frequency label that shares rows with a level
// label stands at least a blank from it. The charts' frames are the extent of their grid
// (lines of `grid`'s colour), pen included.
void ExpectChartLabelsClear(const PageRecorder &page, const QColor &grid, int expectedLabels) {
  QRectF gridBox;
  std::vector<QRectF> gridLines;
  QList<layout_check::NamedBox> others;
  for (const PageRecorder::Call &call : page.Calls())
    if (call.kind == PageRecorder::Kind::Lines)
      for (qsizetype i = 0; i + 1 < call.points.size(); i += 2) {
        // The stroke's extent: half the pen across the line, and along it unless the cap is flat.
        const QPointF a = call.points[i], b = call.points[i + 1];
        const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
        const double half = call.pen.widthF() / 2;
        const QPointF along = length > 0 ? (b - a) / length * half : QPointF(half, 0);
        const QPointF across(-along.y(), along.x());
        const QPointF ends = call.pen.capStyle() == Qt::FlatCap ? QPointF() : along;
        const QRectF box = QPolygonF({a - ends + across, a - ends - across, b + ends + across, b + ends - across})
                               .boundingRect();
        if (call.pen.color() == grid) {
          gridLines.push_back(box);
          gridBox |= box;
        } else {
          others << layout_check::NamedBox{QStringLiteral("line"), box};
        }
      }
  ASSERT_FALSE(gridLines.empty());
  const double split = gridBox.center().x();
  QRectF frame[2];
  for (const QRectF &l : gridLines) frame[l.center().x() < split ? 0 : 1] |= l;
  ASSERT_LT(frame[0].right(), frame[1].left());

  QFont chartFont;
  for (const PageRecorder::Call &call : page.Calls())
    if (call.kind == PageRecorder::Kind::Text && call.text == QStringLiteral("1K")) chartFont = call.font;
  const QFontMetricsF chartMetrics(chartFont);
  QList<layout_check::NamedBox> labels, levels, frequencies;
  for (const PageRecorder::Call &call : page.Calls()) {
    if (call.kind != PageRecorder::Kind::Text) continue;
    const QFontMetricsF fm(call.font);
    const QPointF base = call.rect.topLeft();
    const QRectF cell(base.x(), base.y() - fm.ascent(), fm.horizontalAdvance(call.text), fm.height());
    if (call.font != chartFont) {
      others << layout_check::NamedBox{call.text, cell};
      continue;
    }
    labels << layout_check::NamedBox{call.text, cell};
    if (call.text.startsWith(QStringLiteral("Analysis"))) continue;

    const int chart = cell.center().x() < split ? 0 : 1;
    bool number = false;
    const int v = call.text.toInt(&number);
    if (number && v <= 110) {
      // Level label v: its grid line is at -10 .. 110 dB HL, 13 lines over the frame.
      levels << labels.back();
      const double lineY = frame[chart].top() + (v + 10) / 120.0 * frame[chart].height();
      EXPECT_LE(cell.right(), frame[chart].left()) << call.text.toStdString();
      EXPECT_GE(cell.right(), frame[chart].left() - fm.height()) << call.text.toStdString();
      EXPECT_LE(std::abs(cell.center().y() - lineY), fm.height() / 2) << call.text.toStdString();
    } else {
      frequencies << labels.back();
      EXPECT_GE(cell.top(), frame[chart].bottom()) << call.text.toStdString();
      EXPECT_LE(cell.top(), frame[chart].bottom() + 2 * fm.height()) << call.text.toStdString();
      EXPECT_GE(cell.left(), frame[chart].left()) << call.text.toStdString();
    }
  }
  EXPECT_EQ(labels.size(), expectedLabels);
  // Texts that touch read as one ("16K110"): a tenth of a line apart at least.
  const double gap = chartMetrics.height() / 10;
  EXPECT_EQ(layout_check::OverlappingBoxes(labels, {{QStringLiteral("left chart"), frame[0]},
                                                    {QStringLiteral("right chart"), frame[1]}}, gap)
                .join(QLatin1Char('\n'))
                .toStdString(),
            "");
  EXPECT_EQ(layout_check::OverlappingBoxes(levels + frequencies, others).join(QLatin1Char('\n')).toStdString(), "");
  const double blank = chartMetrics.horizontalAdvance(QLatin1Char(' '));
  for (const layout_check::NamedBox &f : frequencies)
    for (const layout_check::NamedBox &l : levels)
      if (f.box.top() < l.box.bottom() && l.box.top() < f.box.bottom()) {
        const double apart = std::max(l.box.left() - f.box.right(), f.box.left() - l.box.right());
        EXPECT_GE(apart, blank) << f.name.toStdString() << " beside " << l.name.toStdString();
      }
}

// On screen the right chart starts 33 pixels after the left one ends, where the left
// chart's last frequency and the right chart's widest level labels meet.
TEST(ComparisonCharts, LabelsKeepClearOfTheChartsAndOfEachOther) {
  struct Case {
    const char *what;
    std::function<void(QPainter &, const CompareFormData &)> draw;
    QColor grid;
    int labels;  // chart texts expected
  } cases[] = {
      {"screen", [](QPainter &p, const CompareFormData &d) { DrawComparePicture(p, d); }, QColor(192, 192, 192),
       2 * 13 + 2 * 8 + 2},
      {"page", [](QPainter &p, const CompareFormData &d) { DrawComparePage(p, d); }, QColor(102, 102, 102),
       2 * 13 + 2 * 8},
  };
  CompareFormData d;  // an empty form draws every label
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PageRecorder page;
    {
      QPainter p(&page);
      c.draw(p, d);
    }
    ExpectChartLabelsClear(page, c.grid, c.labels);
  }
}

// The report's charts and their labels on screen and on paper, over both layouts: under the
// charts the 6-band report has its headings, the 72-band report its table, which on paper
// starts 122 pixels below the charts, too close for the frequencies to go below the level
// labels as they do elsewhere.
TEST(ReportCharts, LabelsKeepClearOfTheChartsOfEachOtherAndOfTheTables) {
  std::array<int32_t, kBandTableSize> level{}, compare{};
  std::array<uint8_t, kBandTableSize> mark{}, opt{};
  level.fill(60);
  compare.fill(30);
  for (size_t i = 0; i < mark.size(); ++i) mark[i] = static_cast<uint8_t>(i % 6);
  std::array<QString, kLoadedUserInfoCount> info;
  const QColor screenGrid(192, 192, 192), pageGrid(102, 102, 102);
  struct Case {
    const char *what;
    bool band72;
    bool page;
  } cases[] = {{"6-band screen", false, false}, {"6-band page", false, true},
               {"72-band screen", true, false}, {"72-band page", true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.band72)
      FillReportFrom72Band({level, compare, mark, opt, true, false, info, kEditionRudovu});
    else
      FillReportFromSixBand(std::array<uint8_t, 12>{5, 15, 25, 25, 16, 30, 45, 45, 45, 45, 45, 103});
    const ReportPaintCache cache = ComputeReportPaintCache();
    PageRecorder page;
    {
      QPainter p(&page);
      if (c.page)
        PaintReportPage(p, cache, {QStringLiteral("mild"), QStringLiteral("loss"), kLongNote});
      else
        PaintReportScreen(p, cache);
    }
    ExpectChartLabelsClear(page, c.page ? pageGrid : screenGrid, 2 * 13 + 2 * 8);
  }
}

}  // namespace
