/*
 * Runs the octave check over the semitone cells of the selected band row. The device plays each
 * cell's tone at the row's level. The signal type switches between (1) and (2), by timer in auto
 * mode (g_tdaFromBandTest == 1) or by the radios otherwise. The operator answers Same or
 * Different, then an answer from that group; RecordAnswer stores it, sets the cell's lamp and
 * moves on. After the last cell the answers go into g_bandMark and the window closes with IDOK. In
 * single-band mode one answer closes it and OnDestroy stores that answer.
 */
#include "audiometry/tx_full_autochk.h"

#include "audiometry/class_icons.h"
#include "audiometry/tx_full_chk.h"
#include "link/frame.h"
#include "shared/globals.h"

#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace {

using C = CTX_FULL_AUTOCHK;

// Builds the controls in three parts: the header, one lamp per cell at x = 22 + 29 * k (k = 3 sits
// at 109), then the answer panel. A-1 and B-1, A-2 and B-2, and the two group labels share
// positions, since ShowAnswerGroup shows only one group at a time.
std::vector<ControlTemplate> OctaveCheckControls() {
  std::vector<ControlTemplate> c = {
      {C::IDC_STATIC_PROMPT, ControlKind::StaticText,
       "(1)신호를 기준으로 (2)신호와의 차이점은 무엇입니까?\r\nWhat is the difference between a (1) signal and a (2) "
       "signal?",
       10, 8, 360, 22},
      {C::IDC_STATIC_SIGNAL1, ControlKind::StaticText, "", 14, 36, 110, 36, kCenter},
      {C::IDC_STATIC_SIGNAL2, ControlKind::StaticText, "", 130, 36, 110, 36, kCenter},
      {C::IDC_STATIC_BAND, ControlKind::StaticText, "", 250, 54, 110, 12},
      {C::IDC_RADIO_SIGNAL1, ControlKind::RadioButton, "(1) signal", 250, 38, 55, 12, kGroup | kHidden},
      {C::IDC_RADIO_SIGNAL2, ControlKind::RadioButton, "(2) signal", 308, 38, 55, 12, kHidden},
  };
  for (int k = 0; k < kBandSemitones; ++k)
    c.push_back({C::IDC_ICON_CELL0 + k, ControlKind::Picture, "", 22 + 29 * k, 82, 11, 10, kGroup});
  const ControlTemplate rest[] = {
      {C::IDC_BTN_SAME, ControlKind::PushButton, "A    (1)번 (2)번 같은소리\r\n Same sound", 14, 102, 170, 34,
       kMultiline},
      {C::IDC_BTN_DIFFERENT, ControlKind::PushButton, "B    (1)번 (2)번 다른 소리\r\nDifferent sound", 197, 102, 170,
       34, kMultiline},
      {C::IDC_STATIC_SAME, ControlKind::StaticText, "같은소리( Same sound)", 14, 146, 200, 10},
      {C::IDC_STATIC_DIFFERENT, ControlKind::StaticText, "다른소리( Different sound)", 14, 146, 200, 10},
      {C::IDC_ICON_A1 + 0, ControlKind::Picture, "", 18, 169, 11, 10},
      {C::IDC_BTN_A1 + 0, ControlKind::PushButton,
       "A-1    두 신호의 음량이 비슷하게 들린다.\r\nThe two signals have similar volumes. ", 34, 160, 333, 28, kMultiline},
      {C::IDC_ICON_A1 + 1, ControlKind::Picture, "", 18, 203, 11, 10},
      {C::IDC_BTN_A1 + 1, ControlKind::PushButton,
       "A-2    (1)신호보다 (2)신호가 작게 들린다.\r\nThe (2) signal sounds smaller than the (1) signal. ", 34, 194, 333,
       28, kMultiline},
      {C::IDC_ICON_A1 + 2, ControlKind::Picture, "", 18, 169, 11, 10},
      {C::IDC_BTN_A1 + 2, ControlKind::PushButton,
       "B-1    (1)신호보다 (2)신호가 크게 들린다.\r\nThe (2) signal is louder than the (1) signal.", 34, 160, 333, 28,
       kMultiline},
      {C::IDC_ICON_A1 + 3, ControlKind::Picture, "", 18, 203, 11, 10},
      {C::IDC_BTN_A1 + 3, ControlKind::PushButton,
       "B-2    두 신호의 음량은 비슷하고 (2)신호가 떨리게 들린다.\r\nThe volume of the two signals is similar, and the "
       "(2) signal sounds trembling.",
       34, 194, 333, 28, kMultiline},
      {C::IDC_ICON_B3, ControlKind::Picture, "", 18, 237, 11, 10},
      {C::IDC_BTN_B3, ControlKind::PushButton, "B-3    위 두가지 조건이 아니다.\r\nThese are not the two conditions above.",
       34, 228, 333, 28, kMultiline},
      // Wide enough for the label in its 8-pixel-wide font on one line.
      {C::IDC_STATIC_VOL_WEIGHT, ControlKind::StaticText, "VOL WEIGHT", 14, 332, 58, 10},
      {C::IDC_COMBO_VOL_WEIGHT, ControlKind::ComboDropList, "", 74, 330, 40, 70, kNoStyle, {"0", "2", "4", "6", "8"}},
  };
  c.insert(c.end(), std::begin(rest), std::end(rest));
  return c;
}

// 381 x 355 dialog units at the 8-point font: 572 x 577 client pixels.
const DialogTemplate kOctaveCheckTemplate = {
    157, QStringLiteral("OCTAVE AUTO CHECK"), {8, QStringLiteral("MS Shell Dlg")}, 381, 355, kDsNone,
    OctaveCheckControls()};

// Lamp shown for a cell that has no answer yet.
constexpr uint8_t kNoAnswerIcon = kCommentNone;

// The selected row, kept inside the tables whatever another screen left in the byte.
int Row() { return std::min<int>(g_bandRow, kBandRows - 1); }

void SetTextColor(QLabel *label, const QColor &color) {
  if (!label) return;
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

}  // namespace

CTX_FULL_AUTOCHK::CTX_FULL_AUTOCHK(CTX_FULL_CHK *owner)
    : CDialogBase(kOctaveCheckTemplate, owner), m_pOwner(owner) {
  SwallowEnter(true);
  SwallowEscape(true);
  // Answer button i reports code i + 1, so 0 stays free to mean an unanswered cell. Same and
  // Different open their group only once m_bLocked is cleared.
  for (int i = 0; i < kOctaveCheckAnswers; ++i) OnClicked(IDC_BTN_A1 + i, [this, i] { OnBnClickedAnswer(i + 1); });
  OnClicked(IDC_BTN_SAME, [this] {
    if (!m_bLocked) ShowAnswerGroup(true);
  });
  OnClicked(IDC_BTN_DIFFERENT, [this] {
    if (!m_bLocked) ShowAnswerGroup(false);
  });
  OnClicked(IDC_RADIO_SIGNAL1, [this] { OnBnClickedSignal(true); });
  OnClicked(IDC_RADIO_SIGNAL2, [this] { OnBnClickedSignal(false); });
  OnNotify(IDC_COMBO_VOL_WEIGHT, Notify::SelChange, [this] { OnCbnSelchangeVolWeight(); });
}

CTX_FULL_AUTOCHK::~CTX_FULL_AUTOCHK() = default;

bool CTX_FULL_AUTOCHK::AutoMode() const { return g_tdaFromBandTest == 1; }

// The starting cell's tone goes out first, and signal (1) is selected 10 ms later. The radios are
// hidden, then shown again only in manual mode, where they replace the timer.
bool CTX_FULL_AUTOCHK::OnInitDialog() {
  InitCheck();
  SetCellIcon(m_answers[m_cell]);
  UpdateTexts();
  SendToneFrame();
  PlatformSleep(10);
  SendSignalSelectFrame();
  CheckRadioButton(IDC_RADIO_SIGNAL1, IDC_RADIO_SIGNAL2, IDC_RADIO_SIGNAL1);
  ShowItem(IDC_RADIO_SIGNAL1, false);
  ShowItem(IDC_RADIO_SIGNAL2, false);
  SetTimer(kTimerLinkWatch, 1000);
  SetWindowText(g_strTitlePrefix + g_strTitleSuffix + QStringLiteral(" TDA Check"));
  if (AutoMode()) {
    SetTimer(kTimerAlternate, kAlternateMs);
  } else {
    ShowItem(IDC_RADIO_SIGNAL1, true);
    ShowItem(IDC_RADIO_SIGNAL2, true);
  }
  ResetAnswerPanel();
  m_silencer = DeviceSilencer([this] { OnDeviceLost(); });
  return true;
}

void CTX_FULL_AUTOCHK::InitCheck() {
  // m_bLocked starts true, so no answer counts before signal (2) has been selected. In single-band
  // mode the check starts at g_bandNote, clamped to the last cell, and the cell lamps stay hidden.
  m_bLocked = true;
  m_bFinished = false;
  m_cell = g_tdaSingleBand ? std::min<int>(g_bandNote, kBandSemitones - 1) : 0;
  m_bSignal1 = true;
  m_bToneOn = true;
  m_volWeight = 0;
  std::fill(std::begin(m_answers), std::end(m_answers), 0);
  for (int k = 0; k < kBandSemitones; ++k) {
    m_cellIcon[k] = kNoAnswerIcon;
    SetItemPixmap(IDC_ICON_CELL0 + k, CommentClassIcon(kNoAnswerIcon));
    ShowItem(IDC_ICON_CELL0 + k, !g_tdaSingleBand);
  }
  for (int i = 0; i < kOctaveCheckAnswers; ++i) SetItemPixmap(AnswerIconId(i), CommentClassIcon(static_cast<uint8_t>(i + 1)));

  const QFont small = PlatformFont(QStringLiteral("Arial"), 11, 8);
  for (int id : {int(IDC_STATIC_BAND), int(IDC_STATIC_PROMPT), int(IDC_RADIO_SIGNAL1), int(IDC_RADIO_SIGNAL2),
                 int(IDC_STATIC_VOL_WEIGHT), int(IDC_STATIC_SAME), int(IDC_STATIC_DIFFERENT), int(IDC_BTN_SAME),
                 int(IDC_BTN_DIFFERENT)})
    SetItemFont(id, small);
  for (int id = IDC_BTN_A1; id <= IDC_BTN_B3; ++id) SetItemFont(id, small);
  const QFont big = PlatformFont(QStringLiteral("Arial"), 40, 25, true);
  SetItemFont(IDC_STATIC_SIGNAL1, big);
  SetItemFont(IDC_STATIC_SIGNAL2, big);
  SetTextColor(Label(IDC_STATIC_SIGNAL1), QColor(0, 80, 192));
  SetTextColor(Label(IDC_STATIC_PROMPT), QColor(0, 80, 192));
  SetTextColor(Label(IDC_STATIC_SIGNAL2), QColor(220, 60, 50));
  ComboSetCurSel(IDC_COMBO_VOL_WEIGHT, 0);
}

void CTX_FULL_AUTOCHK::SetCellIcon(uint8_t code) {
  m_cellIcon[m_cell] = code;
  SetItemPixmap(IDC_ICON_CELL0 + m_cell, CommentClassIcon(code));
}

void CTX_FULL_AUTOCHK::UpdateTexts() {
  // Once finished, the two big labels carry the end message instead of (1)/(2).
  if (m_bFinished) {
    SetDlgItemText(IDC_STATIC_SIGNAL1, AutoMode() ? QStringLiteral("Auto check end.\r\nClose dialog.")
                                                  : QStringLiteral("Manual check end.\r\nClose dialog."));
    SetDlgItemText(IDC_STATIC_SIGNAL2, QStringLiteral("redraw button\r\npush"));
    SetDlgItemText(IDC_STATIC_BAND, QString());
    return;
  }
  SetDlgItemText(IDC_STATIC_BAND, g_strFreqLabels[BandIndexOfRow(Row(), m_cell)]);
  SetDlgItemText(IDC_STATIC_SIGNAL1, m_bSignal1 ? QStringLiteral("(1)") : QString());
  SetDlgItemText(IDC_STATIC_SIGNAL2, m_bSignal1 ? QString() : QStringLiteral("(2)"));
}

void CTX_FULL_AUTOCHK::SendToneFrame() {
  // The tone code is g_octaveCode offset by the cell, so cell 3 plays g_octaveCode + 3. The level
  // comes from the band's stored level passed with m_volWeight to CheckToneLevel.
  const uint8_t code = static_cast<uint8_t>(g_octaveCode + m_cell);
  const uint8_t level = CheckToneLevel(g_bandLevel[static_cast<size_t>(BandIndexOfRow(Row(), m_cell))], m_volWeight);
  SendCheckToneOn(g_toneEar, code, level, m_bToneOn);
}

// Signal type 0 selects (1) and 1 selects (2).
void CTX_FULL_AUTOCHK::SendSignalSelectFrame() { SendSignalTypeFrame(m_bSignal1 ? 0 : 1, 0); }

void CTX_FULL_AUTOCHK::ResetAnswerPanel() {
  ShowItem(IDC_BTN_SAME, true);
  ShowItem(IDC_BTN_DIFFERENT, true);
  for (int i = 0; i < kOctaveCheckAnswers; ++i) {
    ShowItem(IDC_BTN_A1 + i, false);
    ShowItem(AnswerIconId(i), false);
  }
  ShowItem(IDC_STATIC_SAME, false);
  ShowItem(IDC_STATIC_DIFFERENT, false);
}

// Same shows answers 0 and 1 (A-1, A-2); Different shows those from index 2 on.
void CTX_FULL_AUTOCHK::ShowAnswerGroup(bool same) {
  ShowItem(IDC_BTN_SAME, false);
  ShowItem(IDC_BTN_DIFFERENT, false);
  for (int i = 0; i < kOctaveCheckAnswers; ++i) {
    const bool inGroup = same ? i < 2 : i >= 2;
    ShowItem(IDC_BTN_A1 + i, inGroup);
    ShowItem(AnswerIconId(i), inGroup);
  }
  ShowItem(IDC_STATIC_SAME, same);
  ShowItem(IDC_STATIC_DIFFERENT, !same);
}

void CTX_FULL_AUTOCHK::DisableAnswers() {
  EnableItem(IDC_BTN_SAME, false);
  EnableItem(IDC_BTN_DIFFERENT, false);
  for (int id = IDC_BTN_A1; id <= IDC_BTN_B3; ++id) EnableItem(id, false);
  // The radios are touched only in manual mode; in auto mode they are hidden.
  if (!AutoMode()) {
    EnableItem(IDC_RADIO_SIGNAL1, false);
    EnableItem(IDC_RADIO_SIGNAL2, false);
  }
}

void CTX_FULL_AUTOCHK::OnDeviceLost() {
  // The alternation stops first so no more signal frames follow; then the tone-off frame is sent
  // while the port is still open.
  KillTimer(kTimerAlternate);
  DisableAnswers();
  m_bToneOn = false;
  SendToneFrame();
}

void CTX_FULL_AUTOCHK::OnTimer(int id) {
  // The link tick only watches for the device and does not react to receive errors. Once no device
  // is seen, answers are disabled and both timers stop for good.
  if (id == kTimerLinkWatch) {
    if (!g_bDeviceSeen) {
      DisableAnswers();
      KillTimer(kTimerLinkWatch);
      KillTimer(kTimerAlternate);
    }
    return;
  }
  if (id == kTimerAlternate) {
    // Only the signal type changes; the band keeps playing at its level.
    m_bSignal1 = !m_bSignal1;
    SendSignalSelectFrame();
    UpdateTexts();
    // After the first switch, signal (2) is playing, so answers are accepted from then on.
    m_bLocked = false;
  }
}

void CTX_FULL_AUTOCHK::OnBnClickedSignal(bool signal1) {
  if (m_bFinished) return;
  m_bSignal1 = signal1;
  SendSignalSelectFrame();
  UpdateTexts();
  // Choosing (2) unlocks the answers; choosing (1) leaves the lock as it is.
  if (!signal1) m_bLocked = false;
}

void CTX_FULL_AUTOCHK::OnBnClickedAnswer(int code) {
  // Ignored until unlocked and after the last cell; the code is stored against the current cell
  // before the cell moves on.
  if (m_bFinished || m_bLocked) return;
  m_answers[m_cell] = static_cast<uint8_t>(code);
  RecordAnswer();
}

void CTX_FULL_AUTOCHK::RecordAnswer() {
  if (g_tdaSingleBand) {
    EndDialog(IDCANCEL);  // the closing stores the one answer
    return;
  }
  // Between cells m_bLocked is set again, so the next cell needs its own signal (2) before an
  // answer counts. The tone goes off and signal (1) is reselected, with 10 ms between frames.
  CheckRadioButton(IDC_RADIO_SIGNAL1, IDC_RADIO_SIGNAL2, IDC_RADIO_SIGNAL1);
  m_bLocked = true;
  if (AutoMode()) KillTimer(kTimerAlternate);
  m_bToneOn = false;
  SendToneFrame();
  PlatformSleep(10);
  m_bSignal1 = true;
  SendSignalSelectFrame();
  PlatformSleep(10);
  SetCellIcon(m_answers[m_cell]);

  // When m_cell is kBandSemitones - 1, this was the last cell. The whole row of answers is
  // written, the owner is marked modified, and the window closes with IDOK.
  if (m_cell + 1 >= kBandSemitones) {
    m_cell = kBandSemitones - 1;
    m_bFinished = true;
    WriteOctaveAnswers(g_bandMark, Row(), m_answers);
    // Only answers that reach the tables make the results unsaved.
    if (m_pOwner) m_pOwner->SetModified(true);
    UpdateTexts();
    EnableItem(IDC_RADIO_SIGNAL1, false);
    EnableItem(IDC_RADIO_SIGNAL2, false);
    for (int id = IDC_BTN_A1; id <= IDC_BTN_B3; ++id) EnableItem(id, false);
    EndDialog(IDOK);
    return;
  }
  // Otherwise the next cell's tone starts, auto mode restarts the alternation from signal (1), and
  // the panel goes back to Same/Different.
  ++m_cell;
  UpdateTexts();
  m_bToneOn = true;
  SendToneFrame();
  if (AutoMode()) SetTimer(kTimerAlternate, kAlternateMs);
  ResetAnswerPanel();
}

void CTX_FULL_AUTOCHK::OnCbnSelchangeVolWeight() {
  // Takes effect at once on the playing cell, because the tone frame is resent.
  m_volWeight = VolWeightOfSelection(ComboGetCurSel(IDC_COMBO_VOL_WEIGHT));
  SendToneFrame();
}

void CTX_FULL_AUTOCHK::OnDestroy() {
  // Teardown sends the tone off, waits 100 ms, then selects signal (1). In single-band mode a
  // non-zero answer is written to that band's mark only here, since RecordAnswer closed without
  // storing it. Last, the mode flag goes to 0; the owner sends its mode frame and redraws its band
  // icons, and without an owner only the mode-flag frame is sent.
  m_silencer.Reset();
  KillTimer(kTimerLinkWatch);
  KillTimer(kTimerAlternate);
  m_bToneOn = false;
  SendToneFrame();
  PlatformSleep(100);
  m_bSignal1 = true;
  SendSignalSelectFrame();
  if (g_tdaSingleBand && m_answers[m_cell] != 0) {
    g_bandMark[static_cast<size_t>(BandIndexOfRow(Row(), m_cell))] = m_answers[m_cell];
    if (m_pOwner) m_pOwner->SetModified(true);
  }
  PlatformSleep(100);
  g_modeFlag = 0;
  if (m_pOwner) {
    m_pOwner->SendModeFrame();
    m_pOwner->UpdateBandIcons();
  } else {
    SendModeFlagFrame(0);
  }
}
