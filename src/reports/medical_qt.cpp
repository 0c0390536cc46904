/*
 * A four-page questionnaire dialog built from a fixed control template of eight control rows
 * (question text, no, middle and yes radios, note edit), word labels, a consent tick, navigation
 * buttons and a print button with a printer list. Each page fills rows 0..6 from static text
 * tables and restores the answers kept in m_answers at QtSlot(page, row). It then applies
 * dependency rules, where a governing row's answer forces its dependent rows to no or enables them
 * again, and moves controls to that page's layout. Next and Previous always call SavePage before
 * changing m_nPage and calling ShowPage. Print saves the page and draws a snapshot of the answers.
 */
#include "reports/medical_qt.h"

#include <QDate>
#include <QLabel>
#include <QPainter>

#include "reports/print_job.h"
#include "shared/globals.h"

using namespace MedicalQtIds;

namespace {

using K = ControlKind;

// Template y of each row's radios; the question sits 20 units above, the note 4 above.
constexpr int kRadioY[8] = {51, 89, 124, 159, 194, 229, 264, 299};

// Every row gets five controls placed from kRadioY, except the middle radio, which every row puts
// at the same fixed spot (169, 356) hidden. The first two controls, print button and printer list,
// stay hidden until the last page is reached.
DialogTemplate MakeTemplate() {
  DialogTemplate t{177, "Questionnaire", {8, "MS Shell Dlg"}, 415, 392, kDsNone, {}};
  auto &c = t.controls;
  c.push_back({kPrint, K::PushButton, "Print Questionnaire", 20, 3, 133, 24, kHidden});
  c.push_back({kPrinterCombo, K::ComboDropDown, "", 174, 10, 222, 80, kSort | kHidden});
  for (int r = 0; r < 8; ++r) {
    const RowIds &ids = kRows[r];
    c.push_back({ids.question, K::StaticText, "", 7, kRadioY[r] - 20, 393, 15});
    c.push_back({ids.no, K::RadioButton, "아니요", 107, kRadioY[r], 93, 10, kGroup});
    c.push_back({ids.middle, K::RadioButton, "", 169, 356, 93, 10, kHidden});
    c.push_back({ids.yes, K::RadioButton, "예", 223, kRadioY[r], 93, 10});
    c.push_back({ids.note, K::Edit, "", 326, kRadioY[r] - 4, 65, 14, kGroup | kHidden});
  }
  // Template y of the word labels, roughly level with the first four rows' radios; ShowPage moves
  // labels 1..3 again per page.
  const int wordY[4] = {53, 87, 123, 158};
  for (int i = 0; i < 4; ++i) c.push_back({kWordLabels[i], K::StaticText, "", 17, wordY[i], 78, 15, kRight | kHidden});
  c.push_back({kConsentLabel, K::StaticText, "", 7, 330, 195, 12, kGroup});
  c.push_back({kConsent, K::CheckBox, "", 208, 330, 40, 10});
  // Both navigation buttons start disabled; only the consent tick enables Next.
  c.push_back({kPrevious, K::PushButton, "PREVIOUS", 20, 345, 133, 36, kDisabled});
  c.push_back({kNext, K::PushButton, "NEXT", 256, 345, 140, 36, kDisabled});
  return t;
}

// Built once at static initialisation and shared by every dialog instance.
const DialogTemplate kMedicalTemplate = MakeTemplate();

// What a page shows in a control row.
struct RowText {
  const char *question;
  // staticShown can show a question static with empty text (page 3 row 3); radios both shows the
  // no and yes radios and makes ShowPage restore the row's stored answer.
  bool staticShown;
  bool radios;
  const char *yesText;  // nullptr: "예"
};

// Texts of the four pages, rows 0..6 (row 7 is never shown).
const RowText kPages[kQtPages][7] = {
    {{"다음과 같은 질병으로 진단을 받았습니까?", true, true, nullptr},
     {"", false, true, nullptr},
     {"", false, true, nullptr},
     {"귀 건강이상으로 외이에 염증 증상이 있으십니까?", true, true, nullptr},
     {"고막이상 진단을 받았습니까?", true, true, nullptr},
     {"중이염 진단을 받았습니까?", true, true, nullptr},
     {"", false, false, nullptr}},
    {{"어지러움 증상이 있으십니까?", true, true, nullptr},
     {"이석증 진단을 진단을 받았습니까?", true, true, nullptr},
     {"전정신경염 진단을 받았습니까?", true, true, nullptr},
     {"메니에르병 진단을 받았습니까?", true, true, nullptr},
     {"돌발성 난청 증상이 있으십니까?", true, true, nullptr},
     {"메니에르병 진단을 받았습니까?", true, true, nullptr},
     {"", false, false, nullptr}},
    {{"소리를 크게 이야기하여야만, 대화가 가능합니까?", true, true, nullptr},
     {"작은 소리로 하면 알아 듣지 못하고, 큰소리로 하면 소리가 크게 들려 불편하다.", true, true, nullptr},
     {"말을 천천히 해도 인지하기가 어렵습니다.", true, true, nullptr},
     {"말을 빨리 하면 단어연결이 안되어, 인지하기가 어렵습니까?", true, true, nullptr},
     {"소음이 있는 장소에서 대화를 할 때, 의사소통이 어렵습니까?", true, true, nullptr},
     {"", false, false, nullptr},
     {"", false, false, nullptr}},
    {{"단순 어음청력검사", true, false, nullptr},
     {"", false, false, nullptr},
     {"", false, false, nullptr},
     {"", true, false, nullptr},
     {"이명이 있으십니까?", true, true, nullptr},
     {"이명을 소리로 표현하면 어떤 소리입니까?", true, true, "예 ex.바람소리,매미소리"},
     {"이명이 발생되는 시간대는 언제입니까?", true, true, "예 ex.항상,취침전.."}},
};

// Word labels beside the rows: page 0 the three diseases, page 3 the four words.
const char *const kWordTexts[kQtPages][4] = {
    {"신장", "간", "척추", nullptr}, {nullptr, nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr, nullptr},
    {"살~", "일~ 이", "길~", "졸~"}};

// Page 3 rows 0..3 answer with their note only.
bool AlwaysNote(int page, int row) { return page == 3 && row <= 3; }

// Governing row and its dependents, by page.
struct Rule {
  // When row `row` of page `page` reads no, each dependent row of the same page is forced to no
  // and disabled; when it reads yes, they are enabled again; a middle answer leaves them as they
  // are.
  int page, row;
  std::vector<int> dependents;
};
// Example: page 1 row 0 answered no forces rows 1, 2 and 3 of page 1 to no.
const Rule kRules[] = {{0, 3, {4, 5}}, {1, 0, {1, 2, 3}}, {1, 4, {5}}, {3, 4, {5, 6}}};

}  // namespace

// Each row's radios capture their row number r by value, so one handler per radio kind serves all
// eight rows.
CMEDICAL_QT::CMEDICAL_QT(QWidget *parent) : CDialogBase(kMedicalTemplate, parent) {
  SwallowEnter(true);
  SwallowEscape(true);
  OnClicked(kNext, [this] { OnBnClickedNext(); });
  OnClicked(kPrevious, [this] { OnBnClickedPrevious(); });
  OnClicked(kConsent, [this] { OnBnClickedConsent(); });
  OnClicked(kPrint, [this] { OnBnClickedPrintQuestionnaire(); });
  for (int r = 0; r < 8; ++r) {
    OnClicked(kRows[r].no, [this, r] { OnRowNo(r); });
    OnClicked(kRows[r].middle, [this, r] { OnRowMiddle(r); });
    OnClicked(kRows[r].yes, [this, r] { OnRowYes(r); });
  }
}

bool CMEDICAL_QT::OnInitDialog() {
  SetWindowText(QStringLiteral("Questionnaire"));
  FillPrinterList(Combo(kPrinterCombo));
  // InitControls resets m_nPage to 0 and clears m_answers, so it must run before ShowPage reads
  // them.
  InitControls();
  ShowPage();
  return true;
}

void CMEDICAL_QT::InitControls() {
  m_nPage = 0;
  EnableItem(kPrevious, false);
  EnableItem(kNext, false);
  ShowItem(kPrint, false);
  ShowItem(kPrinterCombo, false);
  for (int id : kWordLabels) ShowItem(id, false);
  // The second to fourth word labels are moved into their rows' own rectangles: their text
  // sits in the middle of the row, level with the radios or the note beside it.
  for (int i = 1; i < 4; ++i)
    if (QLabel *label = Label(kWordLabels[i])) label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  m_answers = QuestionnaireAnswers{};
  for (const RowIds &ids : kRows) ShowItem(ids.middle, false);
  // Row 7 is hidden here for good, because ShowPage only shows or hides rows 0..6.
  for (int id : {kRows[7].question, kRows[7].no, kRows[7].middle, kRows[7].yes, kRows[7].note}) ShowItem(id, false);
  SetDlgItemText(kConsentLabel, QStringLiteral("개인정보제공 및 활용 동의"));
  SetDlgItemText(kConsent, QStringLiteral("동의"));
  // Unticked and enabled: ticking it is the only way to enable Next on page 0.
  CheckDlgButton(kConsent, false);
  EnableItem(kConsent, true);
  const QFont font = PlatformFont(QStringLiteral("Arial"), 12, 5);
  for (int r = 0; r < 7; ++r) SetItemFont(kRows[r].question, font);
  for (int id : {kConsentLabel, kWordLabels[0], kWordLabels[1], kWordLabels[2], kWordLabels[3], kPrevious, kNext, kPrint})
    SetItemFont(id, font);
}

// Reads m_nPage and m_answers only; the caller must have saved the current page first, since step
// 1 unchecks every radio.
void CMEDICAL_QT::ShowPage() {
  const int page = m_nPage;
  // 1. A clean slate.
  for (int r = 0; r < 8; ++r) {
    CheckDlgButton(kRows[r].no, false);
    CheckDlgButton(kRows[r].middle, false);
    CheckDlgButton(kRows[r].yes, false);
    ShowItem(kRows[r].note, false);
  }
  for (int id : kWordLabels) ShowItem(id, false);
  for (int r = 0; r < 7; ++r)
    for (int id : {kRows[r].question, kRows[r].no, kRows[r].yes}) EnableItem(id, true);

  // 2. The page's texts into the tables; statics, radios and word labels shown or hidden.
  for (int r = 0; r < kQtRowsPerPage; ++r) {
    // m_strOption holds three texts per slot (no, middle, yes); middle is always empty, and rows
    // from 7 on get empty texts because t is nullptr.
    const int slot = QtSlot(page, r);
    const RowText *t = r < 7 ? &kPages[page][r] : nullptr;
    const bool radios = t && t->radios;
    m_strQuestion[static_cast<size_t>(slot)] = t ? QString::fromUtf8(t->question) : QString();
    m_strOption[static_cast<size_t>(slot * 3)] = radios ? QStringLiteral("아니요") : QString();
    m_strOption[static_cast<size_t>(slot * 3 + 1)] = QString();
    m_strOption[static_cast<size_t>(slot * 3 + 2)] =
        radios ? (t->yesText ? QString::fromUtf8(t->yesText) : QStringLiteral("예")) : QString();
  }
  for (int r = 0; r < 7; ++r) {
    const RowText &t = kPages[page][r];
    ShowItem(kRows[r].question, t.staticShown);
    ShowItem(kRows[r].no, t.radios);
    ShowItem(kRows[r].yes, t.radios);
  }
  for (int i = 0; i < 4; ++i) {
    const char *text = kWordTexts[page][i];
    SetDlgItemText(kWordLabels[i], text ? QString::fromUtf8(text) : QString());
    ShowItem(kWordLabels[i], text != nullptr);
  }

  // 3. Stored answers, texts and notes.
  for (int r = 0; r < 7; ++r) {
    const size_t slot = static_cast<size_t>(QtSlot(page, r));
    SetDlgItemText(kRows[r].question, m_strQuestion[slot]);
    SetDlgItemText(kRows[r].no, m_strOption[slot * 3]);
    SetDlgItemText(kRows[r].yes, m_strOption[slot * 3 + 2]);
    SetDlgItemText(kRows[r].note, m_answers.note[slot]);
    if (AlwaysNote(page, r)) {
      ShowItem(kRows[r].note, true);
      continue;
    }
    if (!kPages[page][r].radios) continue;
    const uint8_t a = m_answers.answer[slot];
    // A stored middle or yes checks that radio and any other value checks no; for example kQtYes
    // checks yes and then shows the row's note.
    CheckDlgButton(a == kQtMiddle ? kRows[r].middle : a == kQtYes ? kRows[r].yes : kRows[r].no, true);
    if (a == kQtYes) ShowItem(kRows[r].note, true);
  }

  // 4. Dependency rules from the stored answers.
  for (const Rule &rule : kRules) {
    // This runs after the stored answers are restored, so a governing no overrides a dependent's
    // stored yes on screen, and the next SavePage stores that forced no.
    if (rule.page != page) continue;
    const uint8_t a = m_answers.answer[static_cast<size_t>(QtSlot(page, rule.row))];
    for (int d : rule.dependents) {
      if (a == kQtNo) ForceNo(d);
      else if (a == kQtYes) EnableRow(d);
    }
  }

  // 5. The page's layout, in client pixels.
  static constexpr int kPage2NoteY[4] = {80, 145, 200, 255};
  // No, yes and note go to fixed x 160, 335 and 490; only y changes per row.
  auto moveRow = [this](int r, int y) {
    MoveItem(kRows[r].no, 160, y, 60, 20);
    MoveItem(kRows[r].yes, 335, y, 60, 20);
    MoveItem(kRows[r].note, 490, y, 97, 23);
  };
  // Pages 0 and 1 move only rows 1 and 2; page 3 stacks the notes of rows 0..3 at x 160 and y 80,
  // 120, 160 and 200, so the notes of rows 1..3 sit level with word labels 1..3.
  switch (page) {
    case 0:
      MoveItem(kWordLabels[1], 80, 120, 60, 20);
      MoveItem(kWordLabels[2], 80, 160, 60, 20);
      moveRow(1, 120);
      moveRow(2, 160);
      break;
    case 1:
      MoveItem(kWordLabels[1], 80, 145, 60, 20);
      MoveItem(kWordLabels[2], 80, 200, 60, 20);
      moveRow(1, 145);
      moveRow(2, 200);
      break;
    case 2:
      MoveItem(kWordLabels[1], 80, 145, 60, 20);
      MoveItem(kWordLabels[2], 80, 200, 60, 20);
      MoveItem(kWordLabels[3], 80, 255, 60, 20);
      for (int r = 0; r < 4; ++r) MoveItem(kRows[r].note, 490, kPage2NoteY[r], 97, 23);
      break;
    default:
      MoveItem(kWordLabels[1], 80, 120, 60, 20);
      MoveItem(kWordLabels[2], 80, 160, 60, 20);
      MoveItem(kWordLabels[3], 80, 200, 60, 20);
      for (int r = 0; r < 4; ++r) MoveItem(kRows[r].note, 160, 80 + 40 * r, 97, 23);
      break;
  }
}

// A row with neither no nor middle checked, including a row whose radios are hidden, is stored as
// kQtYes. The note text is read even when the note is hidden.
void CMEDICAL_QT::SavePage() {
  for (int r = 0; r < 8; ++r) {
    const size_t slot = static_cast<size_t>(QtSlot(m_nPage, r));
    m_answers.answer[slot] = IsDlgButtonChecked(kRows[r].no)       ? kQtNo
                             : IsDlgButtonChecked(kRows[r].middle) ? kQtMiddle
                                                                   : kQtYes;
    m_answers.note[slot] = GetDlgItemText(kRows[r].note);
  }
}

// Advancing is clamped at the last page; reaching page 3 disables Next and shows the print
// controls.
void CMEDICAL_QT::OnBnClickedNext() {
  SavePage();
  if (m_nPage < kQtPages - 1) ++m_nPage;
  ShowPage();
  if (m_nPage == 1 || m_nPage == 2) {
    EnableItem(kPrevious, true);
    EnableItem(kNext, true);
  } else if (m_nPage == 3) {
    EnableItem(kNext, false);
    ShowItem(kPrint, true);
    ShowItem(kPrinterCombo, true);
  }
}

// Going back from page 3 hides the print controls again; on page 0 Next stays enabled, since
// consent was already given.
void CMEDICAL_QT::OnBnClickedPrevious() {
  SavePage();
  if (m_nPage > 0) --m_nPage;
  ShowPage();
  if (m_nPage >= 1) {
    EnableItem(kPrevious, true);
    EnableItem(kNext, true);
    ShowItem(kPrint, false);
    ShowItem(kPrinterCombo, false);
  } else {
    EnableItem(kPrevious, false);
  }
}

// Next is enabled on the first tick only, because the tick itself is then disabled.
void CMEDICAL_QT::OnBnClickedConsent() {
  EnableItem(kNext, true);
  EnableItem(kConsent, false);  // the tick cannot be taken back
}

// Only rules of the current page count; a row without a rule gets an empty list.
std::vector<int> CMEDICAL_QT::Dependents(int row) const {
  for (const Rule &rule : kRules)
    if (rule.page == m_nPage && rule.row == row) return rule.dependents;
  return {};
}

void CMEDICAL_QT::ForceNo(int row) {
  const RowIds &ids = kRows[row];
  CheckDlgButton(ids.no, true);
  CheckDlgButton(ids.middle, false);
  CheckDlgButton(ids.yes, false);
  for (int id : {ids.question, ids.no, ids.yes}) EnableItem(id, false);
  // The kept text is still written to m_answers by the next SavePage.
  ShowItem(ids.note, false);  // its text stays
}

void CMEDICAL_QT::EnableRow(int row) {
  for (int id : {kRows[row].question, kRows[row].no, kRows[row].yes}) EnableItem(id, true);
}

void CMEDICAL_QT::OnRowNo(int row) {
  // Clearing the text makes the next SavePage store an empty note.
  SetDlgItemText(kRows[row].note, QString());
  ShowItem(kRows[row].note, false);
  for (int d : Dependents(row)) ForceNo(d);
}

void CMEDICAL_QT::OnRowMiddle(int row) {
  SetDlgItemText(kRows[row].note, QString());
  ShowItem(kRows[row].note, false);
}

void CMEDICAL_QT::OnRowYes(int row) {
  // Restores the note as last saved for this slot, so text typed since the page was shown and then
  // cleared by a no click is not brought back.
  SetDlgItemText(kRows[row].note, m_answers.note[static_cast<size_t>(QtSlot(m_nPage, row))]);
  ShowItem(kRows[row].note, true);
  for (int d : Dependents(row)) EnableRow(d);
}

void CMEDICAL_QT::OnBnClickedPrintQuestionnaire() {
  // Saving first puts the last page's current state into m_answers; the copy lets the drawing
  // callback, captured by reference, read a fixed snapshot while it runs inside RunPrintJob.
  SavePage();
  const QuestionnaireAnswers answers = m_answers;
  const QuestionnaireHeader header{g_strClientName, g_strBirthDate, g_strClientSex, QDate::currentDate()};
  RunPrintJob(this, Combo(kPrinterCombo),
              [&](QPainter &p) { DrawQuestionnairePage(p, answers, header); });
}
