// The audiometric report: what it computes from the hand-over, the report window's keys and
// layouts, and the printed page read back from a PDF printer.
#include "reports/preview2_print.h"
#include "reports/report_page.h"
#include "results/report_handover.h"
#include "shared/globals.h"
#include "support/pdf_helpers.h"
#include "support/process_state.h"
#include "support/window_shot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <limits>

namespace {

using C = CPREVIEW2_PRINT;

// Sets the shared header globals that the report reads. The page tests later look for the name and
// birth date set here.
void FillHeader() {
  g_strClientSex = "MALE";
  g_strClientName = "HONG GILDONG";
  g_strContact = "AIR";
  g_strBirthDate = "01/02/1960";
  g_strTransducer = "E";
  g_strTestDate = "12/12/2026";
}

// Left 500..4000 Hz at 10, 20, 20, 11 dB HL (average 101 / 6 = 16); right all 40 dB HL.
void FillSixBand() {
  FillHeader();
  // The first six codes are the left ear and the last six the right. As the cache test checks,
  // code 5 shows as 0 dB and code 45 as 40 dB, and each code is plotted at -15 minus the code.
  const std::array<uint8_t, 12> levels = {5, 15, 25, 25, 16, 30, 45, 45, 45, 45, 45, 45};
  FillReportFromSixBand(levels);
}

void Fill72Band(double leftLevel, double rightLevel, uint8_t edition = kEditionRudovu) {
  FillHeader();
  std::array<int32_t, kBandTableSize> level{}, compare{};
  std::array<uint8_t, kBandTableSize> mark{}, opt{};
  for (int i = 0; i < kBandTableSize; ++i) {
    // Indexes below 84 carry the left level and the rest carry the right one, so each ear can be
    // told apart by its value.
    level[static_cast<size_t>(i)] = static_cast<int32_t>(i < 84 ? leftLevel : rightLevel);
    compare[static_cast<size_t>(i)] = 50;
    // Marks cycle through 0..5, so every class appears in each run of six bands; the colour and
    // letter checks depend on this.
    mark[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 6);
  }
  std::array<QString, kLoadedUserInfoCount> info;
  Band72ReportSource src{level, compare, mark, opt, true, false, info, edition};
  FillReportFrom72Band(src);
}

// The cases fit a weighted sum a + 2b + 2c + d over six: 10 + 40 + 40 + 11 = 101 and 101 / 6 gives
// 16. The case -5, 0, 0, 0 gives -5 / 6, which must be 0 and not -1, so it tells truncation from
// flooring.
TEST(ReportCache, SixDivisionAverageTruncatesTowardZero) {
  struct Case {
    int a, b, c, d, expected;
  };
  const Case cases[] = {{10, 20, 20, 11, 16}, {-5, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {98, 98, 98, 98, 98}, {-5, -5, -5, -5, -5}};
  for (const Case &c : cases) EXPECT_EQ(SixDivisionAverage(c.a, c.b, c.c, c.d), c.expected) << c.a;
}

TEST(ReportCache, SixBandTextsAndCurvesFromTheHandOver) {
  FillSixBand();
  const ReportPaintCache c = ComputeReportPaintCache();
  EXPECT_FALSE(c.band72);
  EXPECT_EQ(c.dbText[0], "0 dB");
  EXPECT_EQ(c.dbText[1], "10 dB");
  EXPECT_EQ(c.dbText[4], "11 dB");
  EXPECT_EQ(c.dbText[6], "40 dB");
  EXPECT_EQ(c.avgLeft, "16");
  EXPECT_EQ(c.avgRight, "40");
  EXPECT_EQ(c.curveLeft[0], -20.0);   // -15 - level code
  EXPECT_EQ(c.curveRight[5], -60.0);

  // Code 5 in every slot puts each band at 0 dB, so all the texts and both averages fall to zero.
  const std::array<uint8_t, 12> untested = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  FillReportFromSixBand(untested);
  const ReportPaintCache u = ComputeReportPaintCache();
  for (const QString &t : u.dbText) EXPECT_EQ(t, "0 dB");
  EXPECT_EQ(u.avgLeft, "0");
  EXPECT_EQ(u.avgRight, "0");
}

TEST(ReportCache, Band72TextsLettersColoursAndHalfWayPoints) {
  Fill72Band(30, 60);
  const ReportPaintCache c = ComputeReportPaintCache();
  EXPECT_TRUE(c.band72);
  // Level text is the level minus 5 with a trailing space: 30 gives "25 " and 60 gives "55 ".
  // Curves and half-way points sit at -15 minus the level, so 30 gives -45 and 60 gives -75.
  EXPECT_EQ(c.levelTextLeft[0], "25 ");
  EXPECT_EQ(c.levelTextRight[71], "55 ");
  EXPECT_EQ(c.curveLeft[3], -45.0);
  EXPECT_EQ(c.midRight[70], -75.0);
  // The colours follow the edition handed over, not the process's.
  g_nDeviceEdition = kEditionVador;
  EXPECT_EQ(PickCommentColor(0, 1), QColor(127, 220, 40));  // mark 1
  EXPECT_EQ(PickCommentColor(0, 0), QColor(Qt::black));     // mark 0
  // Handing over the other edition while the process is set back gives the reverse result: mark 1
  // turns black. So the colour is decided by the hand-over alone.
  Fill72Band(30, 60, kEditionVador);
  g_nDeviceEdition = kEditionRudovu;
  EXPECT_EQ(PickCommentColor(0, 1), QColor(Qt::black));
  EXPECT_EQ(PickCommentColor(99, 0), QColor(Qt::black));    // outside the tables
}

TEST(ReportCache, HugeLevelsFromAFileDrawWithoutOverflow) {
  // Values past the int32 range are pinned at the logical limit instead of overflowing when
  // converted, and NaN maps to 0.
  EXPECT_EQ(ReportLogicalCoord(-10.0 * (2147483647.0 + 15)), -kReportLogicalLimit);
  EXPECT_EQ(ReportLogicalCoord(10.0 * (2147483648.0 + 15)), kReportLogicalLimit);
  EXPECT_EQ(ReportLogicalCoord(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(ReportLogicalCoord(-1180.9), -1180);  // ordinary values truncate toward zero

  FillHeader();
  std::array<int32_t, kBandTableSize> level{}, compare{};
  // Extreme levels and comparisons, such as a damaged file could carry, push every drawn
  // coordinate toward the clamp.
  level.fill(std::numeric_limits<int32_t>::max());
  compare.fill(std::numeric_limits<int32_t>::min());
  std::array<uint8_t, kBandTableSize> mark{}, opt{};
  std::array<QString, kLoadedUserInfoCount> info;
  FillReportFrom72Band({level, compare, mark, opt, true, false, info, kEditionRudovu});
  // The NaN is planted after the hand-over, so it reaches the cache computation untouched.
  g_printBandLevel[5] = std::numeric_limits<double>::quiet_NaN();
  const ReportPaintCache c = ComputeReportPaintCache();
  QImage screen(kReportClientWidth, kReportClientHeight, QImage::Format_RGB32);
  QPainter ps(&screen);
  PaintReportScreen(ps, c);  // the sanitizers fail this on an overflow
  QImage page(4800, 7000, QImage::Format_RGB32);
  QPainter pp(&page);
  PaintReportPage(pp, c, {});
  // The test only needs both paints to finish; the top strip at x 700 stays the white background.
  EXPECT_EQ(QColor(screen.pixel(700, 5)), QColor(Qt::white));
}

class PreviewWindow : public ::testing::Test {
 protected:
  // Each test starts from a reset process state, with a PDF printer named "Lab" as the default and
  // the edition that colours the 72-band classes.
  void SetUp() override {
    ResetProcessState();
    ASSERT_TRUE(dir.isValid());
    printers.Add("Lab", "PDF test printer");
    printers.SetDefault("Lab");
    g_nDeviceEdition = kEditionRudovu;
  }
  void TearDown() override {
    // Tests that printed successfully have already closed the window, so close it only if it is
    // still open, then destroy it.
    if (dlg && dlg->IsOpen()) dlg->SendClose();
    dlg.reset();
  }
  void OpenWith(void (*fill)()) {
    fill();
    dlg = std::make_unique<C>();
    ASSERT_TRUE(dlg->Open());
  }
  // Sends a press and a release synchronously, as a real keystroke would arrive at the widget.
  void Key(QWidget *to, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(to, &release);
  }
  QPlainTextEdit *Edit(int id) { return dlg->MultiEdit(id); }
  // Returns the words of the newest job's PDF. If the click produced no job, it returns an empty
  // list, and the callers' job-count asserts then report the failure.
  std::vector<PdfWord> PrintAndRead() {
    dlg->Button(C::IDC_BTN_PRINT)->click();
    if (printers.Jobs().empty()) return {};
    return ReadPdfWords(printers.Jobs().back().pdfPath);
  }
  // Saves the page as a PNG beside the window grabs, for a look.
  void SavePagePng(const QString &name) {
    // With the variable unset, nothing is saved. Otherwise the last job is rendered at 100 dpi
    // into a single file, and pdftoppm appends ".png" to the name.
    const QString grabs = qEnvironmentVariable("RIDIRI_GRAB_DIR");
    if (grabs.isEmpty() || printers.Jobs().empty()) return;
    QProcess::execute("pdftoppm", {"-png", "-r", "100", "-singlefile", printers.Jobs().back().pdfPath,
                                   QDir(grabs).filePath(name)});
  }

  // The temporary directory is declared before the printers, because members are initialised in
  // declaration order and the printers need its path.
  QTemporaryDir dir;
  PdfPrinters printers{dir.path()};
  // Counts the message boxes raised while a test runs; the failed-print test checks that at least
  // one appeared.
  ScriptedMessageBoxes boxes;
  std::unique_ptr<C> dlg;
};

TEST_F(PreviewWindow, SixBandLayoutWithCommentsThatEnterOnlyExtends) {
  OpenWith(FillSixBand);
  EXPECT_EQ(dlg->size(), QSize(kReportClientWidth, kReportClientHeight));
  EXPECT_EQ(dlg->GetWindowText(), g_strTitlePrefix + g_strTitleSuffix);
  EXPECT_EQ(dlg->ComboGetCurSel(C::IDC_COMBO_PRINTER), 0);
  for (int id : {C::IDC_EDIT_LEFT, C::IDC_EDIT_RIGHT, C::IDC_EDIT_GENERAL}) EXPECT_TRUE(dlg->IsItemVisible(id));

  QPlainTextEdit *general = Edit(C::IDC_EDIT_GENERAL);
  general->setFocus();
  general->setPlainText("abcdef");
  QTextCursor cur = general->textCursor();
  // The caret is put mid-text on purpose, to show that Return appends the newline at the end
  // instead of inserting it at the caret.
  cur.setPosition(2);
  general->setTextCursor(cur);
  Key(general, Qt::Key_Return);
  EXPECT_EQ(general->toPlainText(), "abcdef\n");  // at the end, wherever the caret was
  // Escape must not close the report.
  Key(general, Qt::Key_Escape);
  EXPECT_TRUE(dlg->IsOpen());

  // The screen paint fills the cache with the report's values.
  g_reportPaintCache = ReportPaintCache{};
  // grab() renders the window, which runs the screen paint that refills the cache cleared above.
  dlg->grab();
  EXPECT_EQ(g_reportPaintCache.avgLeft, "16");
  SaveWindowShot(*dlg, "report_6band.png");
  // An empty result means no caption is clipped. Otherwise, joining the captions lists each
  // clipped one in the failure message.
  EXPECT_EQ(ClippedCaptions(*dlg).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PreviewWindow, Band72LayoutHidesTheCommentsAndSwallowsEnter) {
  OpenWith([] { Fill72Band(30, 60); });
  for (int id : {C::IDC_EDIT_LEFT, C::IDC_EDIT_RIGHT, C::IDC_EDIT_GENERAL}) EXPECT_FALSE(dlg->IsItemVisible(id));
  // In the 72-band layout Return and Escape go to the window itself, and neither may close it.
  Key(dlg.get(), Qt::Key_Return);
  Key(dlg.get(), Qt::Key_Escape);
  EXPECT_TRUE(dlg->IsOpen());
  SaveWindowShot(*dlg, "report_72band.png");
  EXPECT_EQ(ClippedCaptions(*dlg).join(QLatin1Char('\n')).toStdString(), "");
}

TEST_F(PreviewWindow, SixBandPagePrintsTheReportAndItsCommentsThenCloses) {
  if (!HavePdfTools()) GTEST_SKIP() << "pdftotext is not installed";
  OpenWith(FillSixBand);
  Edit(C::IDC_EDIT_LEFT)->setPlainText("mild loss");
  Edit(C::IDC_EDIT_GENERAL)->setPlainText("retest in six months");
  // A cache of another report left by an earlier paint must not reach the page.
  g_reportPaintCache.avgLeft = "77";
  const std::vector<PdfWord> words = PrintAndRead();
  ASSERT_EQ(printers.Jobs().size(), 1u);
  // A successful print closes the window.
  EXPECT_FALSE(dlg->IsOpen());
  SavePagePng("report_6band_page");
  struct Expect {
    const char *phrase;
    double x, y;  // top-left within 120 pixels, printer pixels
  };
  // The title block lies at (100, 150, 2100, 650), the header at x 2400 and 3400.
  ASSERT_TRUE(FindPdfPhrase(words, "Audiometric Report"));
  const auto name = FindPdfPhrase(words, "NAME: HONG GILDONG");
  ASSERT_TRUE(name);
  EXPECT_NEAR(name->left(), 3400, 30);
  const auto birth = FindPdfPhrase(words, "DATE OF BIRTH: 01/02/1960");
  ASSERT_TRUE(birth);
  EXPECT_NEAR(birth->left(), 2400, 30);
  // The birth date must sit in the lower part of the title block, below y 475.
  EXPECT_GT(birth->top(), 475);
  // The average under LEFT, in (200, 5400, 1000, 5600): 16, never the stale 77.
  const auto avg = FindPdfPhraseIn(words, "16", 5400, 5600);
  ASSERT_TRUE(avg);
  EXPECT_LT(avg->left(), 1000);
  EXPECT_FALSE(FindPdfPhrase(words, "77"));
  // Band texts are looked up only inside the vertical band of their row, so the same text
  // elsewhere on the page cannot match.
  ASSERT_TRUE(FindPdfPhraseIn(words, "40 dB", 4200, 4500));
  ASSERT_TRUE(FindPdfPhraseIn(words, "11 dB", 3500, 3800));
  const auto comment = FindPdfPhrase(words, "retest in six months");
  ASSERT_TRUE(comment);
  // The general comment starts at about x 2140, to the right of the title block.
  EXPECT_NEAR(comment->left(), 2140, 30);
  ASSERT_TRUE(FindPdfPhraseIn(words, "mild loss", 5650, 6600));
}

TEST_F(PreviewWindow, Band72PageHasTheTableAndTheLegend) {
  if (!HavePdfTools()) GTEST_SKIP() << "pdftotext is not installed";
  OpenWith([] { Fill72Band(30, 60); });
  const std::vector<PdfWord> words = PrintAndRead();
  ASSERT_EQ(printers.Jobs().size(), 1u);
  SavePagePng("report_72band_page");
  // The table rows are 160 printer pixels tall: frequency heads first, then the left ear's row
  // showing "25" and the right ear's row showing "55".
  ASSERT_TRUE(FindPdfPhraseIn(words, "260Hz", 3000, 3160));
  ASSERT_TRUE(FindPdfPhraseIn(words, "25", 3160, 3320));
  ASSERT_TRUE(FindPdfPhraseIn(words, "55", 3320, 3480));
  // The class legend is printed near the foot of the page.
  ASSERT_TRUE(FindPdfPhraseIn(words, "G:Good", 6650, 6800));
}

// The report draws and prints the edition handed over with its results: a device lost while
// it is open (the process's edition reset to 0xA2) takes none of the classes away.
TEST_F(PreviewWindow, Band72KeepsItsClassesWhenTheDeviceIsLostWhileOpen) {
  OpenWith([] { Fill72Band(30, 60); });  // marks 0..5 in turn, on edition 0xA3
  g_nDeviceEdition = kEditionVador;      // as the watchdog leaves it
  const QImage shown = GrabShot(*dlg, QStringLiteral("report_72band_after_loss.png"));
  // Covers the table rows of the window, from y 400 to y 840.
  const QRect table(0, 400, kReportClientWidth, 440);
  const QColor green = PickCommentColor(0, 1);
  EXPECT_EQ(green, QColor(127, 220, 40));
  // A pixel counts as green when each channel is within 40 of the mark-1 colour. More than 100
  // such pixels shows the classes are still drawn after the edition change.
  EXPECT_GT(CountPixels(shown, table, [&](const QColor &c) {
              return std::abs(c.red() - green.red()) < 40 && std::abs(c.green() - green.green()) < 40 &&
                     std::abs(c.blue() - green.blue()) < 40;
            }),
            100);
  if (!HavePdfTools()) GTEST_SKIP() << "pdftotext is not installed";
  const std::vector<PdfWord> words = PrintAndRead();
  ASSERT_EQ(printers.Jobs().size(), 1u);
  SavePagePng("report_72band_page_after_loss");
  // The left ear's row of the first octave: its letters, not dashes.
  int letters = 0, dashes = 0;
  for (const PdfWord &w : words) {
    // Keeps only words whose top falls in the left ear's row of the first octave, the same band
    // that the 72-band page test uses.
    if (w.box.top() < 3160 || w.box.top() >= 3320) continue;
    letters += QStringList{"G", "S", "N", "T"}.contains(w.text);
    dashes += w.text == QStringLiteral("-");
  }
  EXPECT_GE(letters, 10);
  EXPECT_LE(dashes, 2);  // class 0 only
}

TEST_F(PreviewWindow, AFailedPrintKeepsTheWindowAndTheComments) {
  OpenWith(FillSixBand);
  Edit(C::IDC_EDIT_GENERAL)->setPlainText("keep me");
  // The next print job fails to start, so PRINT must report Failed, keep the window open and keep
  // the typed comment.
  printers.FailNextStart();
  dlg->Button(C::IDC_BTN_PRINT)->click();
  EXPECT_EQ(dlg->LastPrint(), PrintOutcome::Failed);
  EXPECT_TRUE(dlg->IsOpen());
  EXPECT_EQ(Edit(C::IDC_EDIT_GENERAL)->toPlainText(), "keep me");
  EXPECT_GE(boxes.Count(), 1);

  // Without a chosen printer PRINT does nothing.
  dlg->ComboSetCurSel(C::IDC_COMBO_PRINTER, -1);
  dlg->Button(C::IDC_BTN_PRINT)->click();
  EXPECT_EQ(dlg->LastPrint(), PrintOutcome::NothingChosen);
  EXPECT_TRUE(dlg->IsOpen());
}

}  // namespace
