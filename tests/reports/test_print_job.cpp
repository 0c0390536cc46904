// The printer list, the choice of a printer and the one-page job, through the PDF printers.
#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "platform/fonts.h"
#include "platform/message_box.h"
#include "reports/print_job.h"
#include "support/pdf_helpers.h"

namespace {

// Each test starts with three PDF printers in a fresh temporary directory, an editable combo box,
// and scripted message boxes whose Count and Last the tests read to see what the code showed.
class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the test before any printer is set up when the temporary directory could not be made.
    ASSERT_TRUE(dir.isValid());
    // Editable so that the typed-text test can write into combo.lineEdit(); the other tests only
    // pick entries.
    combo.setEditable(true);
    // Both the name and the description hold commas, so the first test can check that the chosen
    // name is the whole name and not the text up to the first comma.
    printers.Add(QStringLiteral("Office,2F"), QStringLiteral("HP LaserJet, room 201"));
    printers.Add(QStringLiteral("lab"), QStringLiteral("Lab printer"));
    printers.Add(QStringLiteral("Archive"), QStringLiteral("PDF"));
  }

  // Shared page body: one Latin line drawn left-aligned and one Korean line centred, at device
  // coordinates that the PDF test later reads back within tolerances.
  static void DrawSample(QPainter &p) {
    p.setFont(PrintPointFont(800, QStringLiteral("Arial")));
    DrawPageText(p, QRect(600, 1200, 3000, 300), kDtLeft, QStringLiteral("Tom & Jerry"));
    p.setFont(PrintPointFont(700, QStringLiteral("맑은 고딕")));
    // The box spans x = 50 to 4700, so the PDF test expects the phrase's centre near (50 + 4700) /
    // 2 = 2375.
    DrawPageText(p, QRect(50, 3000, 4650, 300), kDtCenter, QStringLiteral("청력 측정 문진표"));
  }

  // dir must be declared before printers, because members are initialised in declaration order and
  // printers takes dir.path().
  QTemporaryDir dir;
  PdfPrinters printers{dir.path()};
  ScriptedMessageBoxes boxes;
  QComboBox combo;
};

// The list entries are "name,description". The expected order Archive, lab, Office is
// case-insensitive, since a case-sensitive sort would put "lab" last.
TEST_F(PrintJobTest, ListShowsNameCommaDescriptionSortedAndSelectsTheDefault) {
  printers.SetDefault(QStringLiteral("Office,2F"));
  FillPrinterList(&combo);
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("Archive,PDF"));
  EXPECT_EQ(combo.itemText(1), QStringLiteral("lab,Lab printer"));
  EXPECT_EQ(combo.itemText(2), QStringLiteral("Office,2F,HP LaserJet, room 201"));
  // The default "Office,2F" sorts last, so FillPrinterList selects index 2.
  EXPECT_EQ(combo.currentIndex(), 2);
  // The whole name, comma included, is the printer the job goes to.
  EXPECT_EQ(ChosenPrinterName(&combo), QStringLiteral("Office,2F"));
  EXPECT_EQ(RunPrintJob(nullptr, &combo, DrawSample), PrintOutcome::Printed);
  ASSERT_EQ(printers.Jobs().size(), 1u);
  EXPECT_EQ(printers.Jobs()[0].printer, QStringLiteral("Office,2F"));
  EXPECT_EQ(boxes.Count(), 0);
}

TEST_F(PrintJobTest, WithoutADefaultNothingIsChosenAndPrintDoesNothing) {
  // Both an empty default and a default naming a printer that is not in the list must leave the
  // list with no selection.
  for (const QString &def : {QString(), QStringLiteral("gone")}) {
    printers.SetDefault(def);
    FillPrinterList(&combo);
    EXPECT_EQ(combo.currentIndex(), -1) << def.toStdString();
    EXPECT_EQ(RunPrintJob(nullptr, &combo, DrawSample), PrintOutcome::NothingChosen);
  }
  EXPECT_TRUE(printers.Jobs().empty());
  EXPECT_EQ(boxes.Count(), 0);
  // Choosing an entry from the list then prints.
  combo.setCurrentIndex(1);
  EXPECT_EQ(RunPrintJob(nullptr, &combo, DrawSample), PrintOutcome::Printed);
  ASSERT_EQ(printers.Jobs().size(), 1u);
  EXPECT_EQ(printers.Jobs()[0].printer, QStringLiteral("lab"));
}

TEST_F(PrintJobTest, TypedTextChoosesNoPrinterAndClearsTheSelection) {
  printers.SetDefault(QStringLiteral("lab"));
  FillPrinterList(&combo);
  ASSERT_EQ(combo.currentIndex(), 1);
  QLineEdit *edit = combo.lineEdit();
  edit->selectAll();
  // Typing replaces the selected text. Even text equal to an entry drops currentIndex to -1, so a
  // printer is chosen only by picking it from the list.
  QTest::keyClicks(edit, QStringLiteral("Archive,PDF"));  // even an entry's exact text
  EXPECT_EQ(combo.currentIndex(), -1);
  EXPECT_EQ(combo.currentText(), QStringLiteral("Archive,PDF"));
  EXPECT_TRUE(ChosenPrinterName(&combo).isEmpty());
  EXPECT_EQ(RunPrintJob(nullptr, &combo, DrawSample), PrintOutcome::NothingChosen);
  EXPECT_EQ(combo.count(), 3);  // nothing was added to the list
  EXPECT_TRUE(printers.Jobs().empty());
  EXPECT_EQ(boxes.Count(), 0);
}

// "vanished" and "error state" fail before any job exists, so they expect 0 jobs; the start and
// finish failures come after the job reached the printer, so they expect 1.
TEST_F(PrintJobTest, FailuresAreShownUnderPrintingFailureAndNeverGoElsewhere) {
  struct Case {
    const char *what;
    void (*arrange)(PdfPrinters &);
    size_t jobs;  // jobs that reached a printer
  } cases[] = {
      {"vanished", [](PdfPrinters &p) { p.Remove(QStringLiteral("lab")); }, 0},
      {"error state", [](PdfPrinters &p) { p.SetError(QStringLiteral("lab"), true); }, 0},
      {"cannot start", [](PdfPrinters &p) { p.FailNextStart(); }, 1},
      {"cannot finish", [](PdfPrinters &p) { p.FailNextFinish(); }, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PdfPrinters fresh(dir.path());  // replaces the fixture's printers for this case
    fresh.Add(QStringLiteral("lab"), QStringLiteral("Lab printer"));
    fresh.Add(QStringLiteral("Archive"), QStringLiteral("PDF"));
    fresh.SetDefault(QStringLiteral("lab"));
    // The list is refilled from the case's printers, so "lab", their default, is selected before
    // the failure is arranged.
    FillPrinterList(&combo);
    boxes.Clear();
    // The failure is arranged after the list was filled, so it hits a printer that the combo
    // already shows as chosen.
    c.arrange(fresh);
    EXPECT_EQ(RunPrintJob(nullptr, &combo, DrawSample), PrintOutcome::Failed);
    // Exactly one box per failure, and its text must name the printer in quotes.
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("Printing failure"));
    EXPECT_EQ(boxes.Last().icon, MbIcon::Error);
    EXPECT_TRUE(boxes.Last().text.contains(QStringLiteral("\"lab\"")));
    EXPECT_EQ(fresh.Jobs().size(), c.jobs);
    for (const auto &job : fresh.Jobs()) EXPECT_EQ(job.printer, QStringLiteral("lab"));
    // The choice stays as it was for another try.
    EXPECT_EQ(ChosenPrinterName(&combo), QStringLiteral("lab"));
  }
}

TEST_F(PrintJobTest, OnePageUntitleA4WithLiteralTextsWhereDrawn) {
  // Skips rather than fails on machines without the poppler tools that read the PDF back.
  if (!HavePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) not installed";
  printers.SetDefault(QStringLiteral("Archive"));
  FillPrinterList(&combo);
  ASSERT_EQ(RunPrintJob(nullptr, &combo, DrawSample), PrintOutcome::Printed);
  ASSERT_EQ(RunPrintJob(nullptr, &combo, DrawSample), PrintOutcome::Printed);
  // Each run makes its own document, so the loop checks the page count, title and size of both
  // jobs.
  ASSERT_EQ(printers.Jobs().size(), 2u);  // two presses, two separate documents
  for (const auto &job : printers.Jobs()) {
    const PdfInfo info = ReadPdfInfo(job.pdfPath);
    EXPECT_EQ(info.pages, 1);
    EXPECT_EQ(info.title, QStringLiteral("Untitle"));
    // 595.3 x 841.9 points is A4 (210 x 297 mm at 72 points per inch).
    EXPECT_NEAR(info.widthPt, 595.3, 1.0);
    EXPECT_NEAR(info.heightPt, 841.9, 1.0);
  }
  const auto words = ReadPdfWords(printers.Jobs()[0].pdfPath);
  const auto tom = FindPdfPhrase(words, QStringLiteral("Tom & Jerry"));
  ASSERT_TRUE(tom.has_value()) << ReadPdfText(printers.Jobs()[0].pdfPath).toStdString();
  // Word positions are compared directly with DrawSample's rectangles, in the same device units.
  EXPECT_NEAR(tom->left(), 600, 20);
  EXPECT_NEAR(tom->top(), 1200, 40);
  // The expected height is PrintFontPixelHeight(800), which the table below fixes at 106.
  EXPECT_NEAR(tom->height(), PrintFontPixelHeight(800), 40);
  const auto korean = FindPdfPhrase(words, QStringLiteral("청력 측정 문진표"));
  ASSERT_TRUE(korean.has_value()) << ReadPdfText(printers.Jobs()[0].pdfPath).toStdString();
  EXPECT_NEAR(korean->center().x(), (50 + 4700) / 2.0, 30);
  EXPECT_NEAR(korean->top(), 3000, 40);
}

TEST(PrintFonts, HeightsForA96DpiScreenAndTheProgramsFaces) {
  // Each pair fits size × 96 / 720 rounded down, e.g. 800 gives 106.67 and is expected as 106,
  // while 1500 gives exactly 200.
  const std::pair<int, int> heights[] = {{100, 13}, {400, 53}, {550, 73}, {700, 93},
                                         {800, 106}, {1200, 160}, {1500, 200}};
  for (auto [size, px] : heights) {
    EXPECT_EQ(PrintFontPixelHeight(size), px) << size;
    EXPECT_EQ(PrintPointFont(size, QStringLiteral("Arial")).pixelSize(), px) << size;
  }
  // Printed text uses the same families as the screen, whatever the machine has.
  for (const char *face : {"맑은 고딕", "휴먼둥근헤드라인", "Arial", "Aria MS", "HELVETICA"}) {
    const QString named = QString::fromUtf8(face);
    const QFont font = PrintPointFont(700, named);
    EXPECT_EQ(font.families().value(0), FontFamilyFor(named)) << face;
    EXPECT_EQ(QFontInfo(font).family(), FontFamilyFor(named)) << face;
  }
}

}  // namespace
