// The questionnaire driven as an operator would: consent, pages, the dependency rules, the
// reset at every opening, and the printed page.
#include <QAbstractButton>
#include <QDate>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "reports/medical_qt.h"
#include "reports/print_job.h"
#include "shared/globals.h"
#include "support/pdf_helpers.h"
#include "support/process_state.h"
#include "support/window_shot.h"

namespace {

using namespace MedicalQtIds;

// Opens CMEDICAL_QT before each test and drives it as an operator would, through the ids from
// MedicalQtIds, checking checked, enabled and visible state, the stored answers and the printed
// PDF. SetUp resets process-wide state, registers a PDF printer as the default and opens the
// dialog, and TearDown cancels the dialog if a test left it open. Click asserts that a control is
// enabled before clicking it. ToPage gives consent first, because Next stays disabled until then,
// and then steps with Next or Previous. Message boxes are scripted, so each one is counted rather
// than shown.
class MedicalQtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ASSERT_TRUE(dir.isValid());
    // A default printer exists before the dialog opens, so the print test gets exactly one job.
    printers.Add(QStringLiteral("Archive"), QStringLiteral("PDF"));
    printers.SetDefault(QStringLiteral("Archive"));
    ASSERT_TRUE(dlg.Open());
  }
  void TearDown() override {
    // A test that ended the dialog itself leaves nothing to cancel.
    if (dlg.IsOpen()) dlg.EndDialog(IDCANCEL);
  }
  void Click(int id) {
    // A failing ASSERT here returns only from Click, so the test goes on after reporting the
    // disabled id.
    ASSERT_TRUE(dlg.IsItemEnabled(id)) << id;
    dlg.Button(id)->click();
  }
  void ToPage(int page) {
    // Consent is disabled once given, so this check lets ToPage be called again on an open dialog.
    if (dlg.IsItemEnabled(kConsent)) Click(kConsent);
    while (dlg.Page() < page) Click(kNext);
    while (dlg.Page() > page) Click(kPrevious);
  }
  bool Checked(int id) const { return dlg.IsDlgButtonChecked(id); }

  QTemporaryDir dir;
  PdfPrinters printers{dir.path()};
  ScriptedMessageBoxes boxes;
  CMEDICAL_QT dlg;
};

TEST_F(MedicalQtTest, ConsentUnlocksTheNextPageAndCannotBeTakenBack) {
  EXPECT_EQ(dlg.GetWindowText(), QStringLiteral("Questionnaire"));
  EXPECT_EQ(dlg.GetDlgItemText(kConsentLabel), QStringLiteral("개인정보제공 및 활용 동의"));
  EXPECT_EQ(dlg.GetDlgItemText(kConsent), QStringLiteral("동의"));
  EXPECT_FALSE(dlg.IsItemEnabled(kNext));
  EXPECT_FALSE(dlg.IsItemEnabled(kPrevious));
  EXPECT_FALSE(dlg.IsItemVisible(kPrint));
  EXPECT_FALSE(dlg.IsItemVisible(kPrinterCombo));
  for (const RowIds &r : kRows) EXPECT_FALSE(dlg.IsItemVisible(r.middle));
  Click(kConsent);
  EXPECT_TRUE(Checked(kConsent));
  // Consent cannot be taken back: its box is disabled once checked.
  EXPECT_FALSE(dlg.IsItemEnabled(kConsent));
  EXPECT_TRUE(dlg.IsItemEnabled(kNext));
  // Neither Escape nor Return may close the dialog or move it off page 0.
  QTest::keyClick(&dlg, Qt::Key_Escape);
  QTest::keyClick(&dlg, Qt::Key_Return);
  EXPECT_TRUE(dlg.IsOpen());
  EXPECT_EQ(dlg.Page(), 0);
}

TEST_F(MedicalQtTest, GoverningNoForcesItsRowsAndYesFreesThem) {
  struct Case {
    int page, governing;
    std::vector<int> dependents;
  } cases[] = {{0, 3, {4, 5}}, {1, 0, {1, 2, 3}}, {1, 4, {5}}, {3, 4, {5, 6}}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "page " << c.page << " row " << c.governing);
    ToPage(c.page);
    // Yes on the governing row enables its dependents, which then get Yes and a note.
    Click(kRows[c.governing].yes);
    for (int d : c.dependents) {
      Click(kRows[d].yes);
      dlg.Edit(kRows[d].note)->setText(QStringLiteral("kept"));
    }
    // No forces each dependent to No and disables it, hiding its note without clearing it.
    Click(kRows[c.governing].no);
    for (int d : c.dependents) {
      EXPECT_TRUE(Checked(kRows[d].no));
      EXPECT_FALSE(Checked(kRows[d].yes));
      EXPECT_FALSE(dlg.IsItemEnabled(kRows[d].no));
      EXPECT_FALSE(dlg.IsItemEnabled(kRows[d].yes));
      EXPECT_FALSE(dlg.IsItemEnabled(kRows[d].question));
      EXPECT_FALSE(dlg.IsItemVisible(kRows[d].note));
      EXPECT_EQ(dlg.GetDlgItemText(kRows[d].note), QStringLiteral("kept"));  // hidden, not cleared
    }
    // Leaving and coming back restores the forced state from the stored answers.
    if (c.page < 3) {
      Click(kNext);
      Click(kPrevious);
    } else {
      Click(kPrevious);
      Click(kNext);
    }
    for (int d : c.dependents) {
      EXPECT_TRUE(Checked(kRows[d].no));
      EXPECT_FALSE(dlg.IsItemEnabled(kRows[d].yes));
    }
    // Yes frees the rows, but they keep the forced No until an answer changes them.
    Click(kRows[c.governing].yes);
    for (int d : c.dependents) {
      EXPECT_TRUE(dlg.IsItemEnabled(kRows[d].yes));
      EXPECT_TRUE(Checked(kRows[d].no));  // No until changed
    }
  }
}

// Every page with all its notes shown: captions fit, and word labels sit level with their rows.
TEST_F(MedicalQtTest, EveryPageIsLaidOutCleanly) {
  // Answering Yes to every visible, enabled row shows every note; ClippedCaptions lists the
  // captions that do not fit, joined into one message when there are any.
  for (int page = 0; page < kQtPages; ++page) {
    ToPage(page);
    for (int r = 0; r < 7; ++r)  // governing rows come before the rows they govern
      if (dlg.IsItemVisible(kRows[r].yes) && dlg.IsItemEnabled(kRows[r].yes)) Click(kRows[r].yes);
    EXPECT_EQ(ClippedCaptions(dlg).join(QLatin1Char('\n')).toStdString(), "") << "page " << page;
  }
}

TEST_F(MedicalQtTest, PagesKeepAnswersAndNotesAndTheLastPageOffersPrinting) {
  ToPage(0);
  Click(kRows[0].yes);
  EXPECT_TRUE(dlg.IsItemVisible(kRows[0].note));
  dlg.Edit(kRows[0].note)->setText(QStringLiteral("결석"));
  EXPECT_FALSE(dlg.IsItemEnabled(kRows[5].yes));  // outer-ear inflammation No governs it
  Click(kRows[3].yes);
  Click(kRows[5].yes);
  Click(kRows[5].no);  // No empties the note
  EXPECT_FALSE(dlg.IsItemVisible(kRows[5].note));
  // Unlike a governing No, which only hides a note, a row's own No clears it.
  EXPECT_EQ(dlg.GetDlgItemText(kRows[5].note), QString());
  EXPECT_EQ(dlg.GetDlgItemText(kRows[1].no), QStringLiteral("아니요"));
  EXPECT_EQ(dlg.GetDlgItemText(kWordLabels[0]), QStringLiteral("신장"));
  EXPECT_FALSE(dlg.IsItemVisible(kRows[6].no));
  SaveWindowShot(dlg, QStringLiteral("medical_qt_page0.png"));
  EXPECT_EQ(ClippedCaptions(dlg).join(QLatin1Char('\n')).toStdString(), "");

  ToPage(3);
  // Page 3 is the last page: Next is disabled and the print controls appear.
  EXPECT_FALSE(dlg.IsItemEnabled(kNext));
  EXPECT_TRUE(dlg.IsItemVisible(kPrint));
  EXPECT_TRUE(dlg.IsItemVisible(kPrinterCombo));
  // Rows 0 to 3 of the last page have a note and no No button.
  for (int r = 0; r < 4; ++r) {
    EXPECT_TRUE(dlg.IsItemVisible(kRows[r].note)) << r;
    EXPECT_FALSE(dlg.IsItemVisible(kRows[r].no)) << r;
  }
  EXPECT_EQ(dlg.GetDlgItemText(kRows[5].yes), QStringLiteral("예 ex.바람소리,매미소리"));
  EXPECT_EQ(dlg.GetDlgItemText(kWordLabels[3]), QStringLiteral("졸~"));
  SaveWindowShot(dlg, QStringLiteral("medical_qt_page3.png"));
  EXPECT_EQ(ClippedCaptions(dlg).join(QLatin1Char('\n')).toStdString(), "");

  // Leaving the last page hides the print controls again.
  Click(kPrevious);
  EXPECT_FALSE(dlg.IsItemVisible(kPrint));
  EXPECT_FALSE(dlg.IsItemVisible(kPrinterCombo));
  EXPECT_TRUE(dlg.IsItemEnabled(kNext));
  ToPage(0);
  EXPECT_FALSE(dlg.IsItemEnabled(kPrevious));
  EXPECT_TRUE(Checked(kRows[0].yes));
  EXPECT_TRUE(dlg.IsItemVisible(kRows[0].note));
  EXPECT_EQ(dlg.GetDlgItemText(kRows[0].note), QStringLiteral("결석"));
  EXPECT_TRUE(Checked(kRows[5].no));
  // Answers and notes are stored by QtSlot(page, row).
  const QuestionnaireAnswers &a = dlg.Answers();
  EXPECT_EQ(a.answer[QtSlot(0, 0)], kQtYes);
  EXPECT_EQ(a.note[QtSlot(0, 0)], QStringLiteral("결석"));
  EXPECT_EQ(a.answer[QtSlot(0, 5)], kQtNo);
  EXPECT_EQ(a.answer[QtSlot(3, 0)], kQtYes);  // word rows answer with their note only
}

TEST_F(MedicalQtTest, EveryOpeningStartsAfresh) {
  // Answers and a note on page 1, then a cancel from page 2; reopening must clear all of it.
  ToPage(1);
  Click(kRows[0].yes);
  Click(kRows[2].yes);
  dlg.Edit(kRows[2].note)->setText(QStringLiteral("x"));
  Click(kNext);
  dlg.EndDialog(IDCANCEL);
  ASSERT_TRUE(dlg.Open());
  EXPECT_EQ(dlg.Page(), 0);
  EXPECT_FALSE(Checked(kConsent));
  EXPECT_TRUE(dlg.IsItemEnabled(kConsent));
  EXPECT_FALSE(dlg.IsItemEnabled(kNext));
  // Rows 0 to 5 of page 0 are back at No with their notes hidden, and every stored slot is No with
  // no note.
  for (int r = 0; r < 6; ++r) {
    EXPECT_TRUE(Checked(kRows[r].no)) << r;
    EXPECT_FALSE(dlg.IsItemVisible(kRows[r].note)) << r;
  }
  for (size_t s = 0; s < kQtSlots; ++s) {
    EXPECT_EQ(dlg.Answers().answer[s], kQtNo);
    EXPECT_TRUE(dlg.Answers().note[s].isEmpty());
  }
}

TEST_F(MedicalQtTest, PrintedPageMarksTheAnswersAndPrintsTextsLiterally) {
  // The PDF is read through pdfinfo and pdftotext, so the test is skipped without them.
  if (!HavePdfTools()) GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) not installed";
  // The client fields come from globals; the ampersand checks that texts print literally.
  g_strClientName = QStringLiteral("홍길동 & Co");
  g_strBirthDate = QStringLiteral("05/03/1961");
  g_strClientSex = QStringLiteral("FEMALE");
  ToPage(0);
  Click(kRows[0].yes);  // kidney
  dlg.Edit(kRows[0].note)->setText(QStringLiteral("결석 & 수술"));
  ToPage(3);
  Click(kRows[4].yes);  // tinnitus, then a note on a dependent row, then tinnitus No
  Click(kRows[5].yes);
  dlg.Edit(kRows[5].note)->setText(QStringLiteral("hidden note"));
  // Row 4 No forces row 5 back to No and hides its note, so that note must not print.
  Click(kRows[4].no);
  dlg.Edit(kRows[1].note)->setText(QStringLiteral("일이"));
  // The date is read before and after printing, so a print that runs across midnight still matches
  // one of the two.
  const QDate before = QDate::currentDate();
  Click(kPrint);
  const QDate after = QDate::currentDate();
  ASSERT_EQ(boxes.Count(), 0);
  // One job and no message box: the print went through without a warning, and the dialog stays
  // open.
  ASSERT_EQ(printers.Jobs().size(), 1u);
  EXPECT_TRUE(dlg.IsOpen());
  const QString pdf = printers.Jobs()[0].pdfPath;
  KeepPdfForLook(pdf, QStringLiteral("questionnaire_page.pdf"));
  const PdfInfo info = ReadPdfInfo(pdf);
  EXPECT_EQ(info.pages, 1);
  EXPECT_EQ(info.title, QStringLiteral("Untitle"));
  const auto words = ReadPdfWords(pdf);
  const QString text = ReadPdfText(pdf);

  // lineTop(i) is the top of printed line i in the PDF's coordinates. Each phrase is searched
  // between a top and a bottom, with 40 units of slack above, and its left edge must lie within 40
  // of x unless x is -1.
  auto lineTop = [](int i) { return 1215 + 200 * i; };
  struct Expect {
    const char *phrase;
    int x, yTop, yBottom;
  } expects[] = {
      {"◆ 청력 측정 사전 문진표 ◆", -1, 200, 400},
      {"홍길동 & Co", -1, 550, 700},
      {"05/03/1961", -1, 550, 700},
      {"FEMALE", -1, 750, 900},
      {"- 신장", 1000, lineTop(1), lineTop(2)},
      {"(예)", 1700, lineTop(1), lineTop(2)},
      {"결석 & 수술", 2100, lineTop(1), lineTop(2)},
      {"(아니요)", 1700, lineTop(2), lineTop(3)},
      {"3-2. 작은소리로 하면", 50, lineTop(14), lineTop(15)},
      {"일이", 1700, lineTop(20), lineTop(21)},
      {"(아니요)", 2200, lineTop(24), lineTop(25)},
      {"* 개인정보제공 및 활용 동의 : (동의함)", 50, 6715, 6915},
  };
  for (const Expect &e : expects) {
    SCOPED_TRACE(e.phrase);
    const auto box = FindPdfPhraseIn(words, QString::fromUtf8(e.phrase), e.yTop - 40, e.yBottom);
    ASSERT_TRUE(box.has_value()) << text.toStdString();
    if (e.x >= 0) {
      EXPECT_NEAR(box->left(), e.x, 40);
    }
  }
  const QString printed = FindPdfPhraseIn(words, before.toString(QStringLiteral("dd/MM/yyyy")), 750, 900)
                              ? before.toString(QStringLiteral("dd/MM/yyyy"))
                              : after.toString(QStringLiteral("dd/MM/yyyy"));
  EXPECT_TRUE(FindPdfPhraseIn(words, printed, 750, 900).has_value()) << text.toStdString();
  // One Yes, the other 19 marked lines No; no hidden note is printed.
  const QString squeezed = QString(text).remove(QRegularExpression(QStringLiteral("[\\s\\x{0}-\\x{1f}]")));
  EXPECT_EQ(squeezed.count(QStringLiteral("(예)")), 1);
  EXPECT_EQ(squeezed.count(QStringLiteral("(아니요)")), 19);
  EXPECT_FALSE(text.contains(QStringLiteral("hidden note")));
}

}  // namespace
