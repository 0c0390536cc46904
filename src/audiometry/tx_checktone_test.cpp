/*
 * Plays an example of each of the five check-tone answer cases. The operator picks a case, and a
 * timer switches the device between signal (1) and signal (2), with the big (1)/(2) labels
 * following. Each change of case, ear, level or signal goes out through SendExampleFrame, which
 * sends all of m_state plus the checked type radio. The controls start disabled, and a one-second
 * link watch switches them on and off from the receive-error and device-seen globals.
 */
#include "audiometry/tx_checktone_test.h"

#include "audiometry/class_icons.h"
#include "results/class_drawing.h"
#include "shared/globals.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QPainter>
#include <QPalette>

namespace {

using C = CTX_CHECKTONE_TEST;

// 420 x 330 dialog units at the 8-point font: a client area of 630 x 536 pixels, tall
// enough for the case label painted at y 485..505 below the controls.
const DialogTemplate kCheckToneTemplate = {
    145,
    QString(),
    {8, QStringLiteral("MS Shell Dlg")},
    420,
    330,
    kDsNone,
    {
        {C::IDC_STATIC_SAME, ControlKind::StaticText, "같은소리( Same sound)", 10, 6, 200, 10},
        {C::IDC_ICON_CASE1 + 0, ControlKind::Picture, "", 10, 22, 11, 10},
        {C::IDC_BTN_CASE1 + 0, ControlKind::PushButton,
         "두 신호의 음량이 비슷하게 들린다.\r\nThe two signals have similar volumes. ", 24, 16, 330, 24, kMultiline},
        {C::IDC_ICON_CASE1 + 1, ControlKind::Picture, "", 10, 50, 11, 10},
        {C::IDC_BTN_CASE1 + 1, ControlKind::PushButton,
         "(1)신호보다 (2)신호가 작게 들린다.\r\nThe (2) signal sounds smaller than the (1) signal. ", 24, 44, 330, 24,
         kMultiline},
        {C::IDC_STATIC_DIFFERENT, ControlKind::StaticText, "다른소리( Different sound)", 10, 76, 200, 10},
        {C::IDC_ICON_CASE1 + 2, ControlKind::Picture, "", 10, 92, 11, 10},
        {C::IDC_BTN_CASE1 + 2, ControlKind::PushButton,
         "(1)신호보다 (2)신호가 크게 들린다.\r\nThe (2) signal is louder than the (1) signal.", 24, 86, 330, 24,
         kMultiline},
        {C::IDC_ICON_CASE1 + 3, ControlKind::Picture, "", 10, 120, 11, 10},
        {C::IDC_BTN_CASE1 + 3, ControlKind::PushButton,
         "두 신호의 음량은 비슷하고 (2)신호가 떨리게 들린다.\r\nThe volume of the two signals is similar, and the (2) "
         "signal sounds trembling.",
         24, 114, 330, 24, kMultiline},
        {C::IDC_ICON_CASE1 + 4, ControlKind::Picture, "", 10, 148, 11, 10},
        {C::IDC_BTN_CASE1 + 4, ControlKind::PushButton,
         "위 두가지 조건이 아니다.\r\nThese are not the two conditions above.", 24, 142, 330, 24, kMultiline},
        {C::IDC_RADIO_TYPE1 + 0, ControlKind::RadioButton, "Type1", 24, 172, 55, 12, kGroup},
        {C::IDC_RADIO_TYPE1 + 1, ControlKind::RadioButton, "Type2", 84, 172, 55, 12},
        {C::IDC_RADIO_TYPE1 + 2, ControlKind::RadioButton, "Type3", 144, 172, 55, 12},
        {C::IDC_RADIO_TYPE1 + 3, ControlKind::RadioButton, "Type4", 204, 172, 55, 12},
        {C::IDC_STATIC_SIGNAL1, ControlKind::StaticText, "(1)", 362, 40, 50, 28, kCenter | kGroup},
        {C::IDC_STATIC_SIGNAL2, ControlKind::StaticText, "", 362, 94, 50, 28, kCenter},
        {C::IDC_SLIDER_LEVEL, ControlKind::Slider, "", 24, 232, 250, 18},
        {C::IDC_STATIC_LEVEL, ControlKind::StaticText, "", 280, 236, 30, 10, kCenter},
        {C::IDC_BTN_EAR, ControlKind::PushButton, "LEFT", 330, 230, 60, 20},
    }};

// CASE n is drawn in the colour of answer class n.
const char *const kCaseLabels[C::kCaseCount] = {"CASE 1", "CASE 2", "CASE 3", "CASE 4", "CASE 5"};
// The rectangle invalidated when the case changes.
const QRect kLabelInvalidRect(QPoint(5, 480), QPoint(100, 510));

// Maps a case code to its 0-based row in kCheckToneCaseCodes. A code not in the table gives 0, so
// the label then reads CASE 1 in the class-1 colour.
int CaseIndexOf(uint8_t code) {
  for (int i = 0; i < C::kCaseCount; ++i)
    if (kCheckToneCaseCodes[i] == code) return i;
  return 0;
}

// Changes only the WindowText role of the label's palette; a null label is ignored.
void SetTextColor(QLabel *label, const QColor &color) {
  if (!label) return;
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

}  // namespace

// Each case button captures its own index, so IDC_BTN_CASE1 + 2 calls OnBnClickedCase(2).
CTX_CHECKTONE_TEST::CTX_CHECKTONE_TEST(QWidget *parent) : CDialogBase(kCheckToneTemplate, parent) {
  SwallowEnter(true);
  SwallowEscape(true);
  for (int i = 0; i < kCaseCount; ++i) OnClicked(IDC_BTN_CASE1 + i, [this, i] { OnBnClickedCase(i); });
  OnClicked(IDC_BTN_EAR, [this] { OnBnClickedEar(); });
  OnNotify(IDC_SLIDER_LEVEL, Notify::Scroll, [this] { OnLevelChanged(); });
}

CTX_CHECKTONE_TEST::~CTX_CHECKTONE_TEST() = default;

// The controls are reset before the first frame, so that frame carries the default state with
// Type1 checked. The alternation starts at once even though the controls stay disabled until the
// link watch enables them.
bool CTX_CHECKTONE_TEST::OnInitDialog() {
  SetWindowText(g_strTitlePrefix + g_strTitleSuffix);
  InitControls();
  SendExampleFrame();
  SetTimer(kTimerLinkWatch, 1000);
  SetTimer(kTimerAlternate, kAlternateMs);
  m_silencer = DeviceSilencer([this] { OnDeviceLost(); });
  return true;
}

void CTX_CHECKTONE_TEST::InitControls() {
  const QFont small = PlatformFont(QStringLiteral("Arial"), 11, 8);
  for (int id = IDC_BTN_CASE1; id < IDC_BTN_CASE1 + kCaseCount; ++id) SetItemFont(id, small);
  for (int id = IDC_RADIO_TYPE1; id <= IDC_RADIO_TYPE4; ++id) SetItemFont(id, small);
  for (int id : {int(IDC_STATIC_LEVEL), int(IDC_BTN_EAR), int(IDC_STATIC_SAME), int(IDC_STATIC_DIFFERENT)})
    SetItemFont(id, small);
  const QFont big = PlatformFont(QStringLiteral("Arial"), 30, 18, true);
  SetItemFont(IDC_STATIC_SIGNAL1, big);
  SetItemFont(IDC_STATIC_SIGNAL2, big);
  SetTextColor(Label(IDC_STATIC_SIGNAL1), QColor(0, 80, 192));
  SetTextColor(Label(IDC_STATIC_SIGNAL2), QColor(220, 60, 50));
  // Lamp i shows the icon of answer class i + 1, matching the colour paintEvent uses for CASE i +
  // 1.
  for (int i = 0; i < kCaseCount; ++i) SetItemPixmap(IDC_ICON_CASE1 + i, CommentClassIcon(static_cast<uint8_t>(i + 1)));

  m_state = CheckToneDefaults();
  SetDlgItemText(IDC_STATIC_SIGNAL1, QStringLiteral("(1)"));
  SetDlgItemText(IDC_STATIC_SIGNAL2, QString());
  SetDlgItemText(IDC_BTN_EAR, QStringLiteral("LEFT"));
  SliderSetRange(IDC_SLIDER_LEVEL, 0, kCheckToneLevelMax);
  SliderSetPageSize(IDC_SLIDER_LEVEL, 1);
  SliderSetPos(IDC_SLIDER_LEVEL, m_state.level);
  SetDlgItemInt(IDC_STATIC_LEVEL, m_state.level);
  // All input starts disabled; OnLinkWatch enables it once no receive error is flagged and
  // controlsOn is false.
  for (int id = IDC_BTN_CASE1; id < IDC_BTN_CASE1 + kCaseCount; ++id) EnableItem(id, false);
  for (int id : {int(IDC_SLIDER_LEVEL), int(IDC_STATIC_LEVEL), int(IDC_BTN_EAR)}) EnableItem(id, false);
  // Type1 is checked while still disabled, so CheckedType gives 0 rather than -1 until another
  // radio is chosen.
  CheckRadioButton(IDC_RADIO_TYPE1, IDC_RADIO_TYPE4, IDC_RADIO_TYPE1);
  for (int id = IDC_RADIO_TYPE1; id <= IDC_RADIO_TYPE4; ++id) EnableItem(id, false);
}

// Returns the 0-based index of the first checked type radio, or -1 when none is checked.
int CTX_CHECKTONE_TEST::CheckedType() const {
  for (int i = 0; i < 4; ++i)
    if (IsDlgButtonChecked(IDC_RADIO_TYPE1 + i)) return i;
  return -1;
}

void CTX_CHECKTONE_TEST::SendExampleFrame() { SendCheckToneExample(m_state, CheckedType()); }

void CTX_CHECKTONE_TEST::EnableControls(bool enable) {
  for (int id = IDC_BTN_CASE1; id < IDC_BTN_CASE1 + kCaseCount; ++id) EnableItem(id, enable);
  for (int id : {int(IDC_SLIDER_LEVEL), int(IDC_STATIC_LEVEL), int(IDC_BTN_EAR)}) EnableItem(id, enable);
  // The type radios follow only while the case is kCheckToneCaseWithTypes. Otherwise they keep the
  // disabled state OnBnClickedCase gave them.
  if (m_state.caseCode == kCheckToneCaseWithTypes)
    for (int id = IDC_RADIO_TYPE1; id <= IDC_RADIO_TYPE4; ++id) EnableItem(id, enable);
}

void CTX_CHECKTONE_TEST::ShowSignalTexts() {
  SetDlgItemText(IDC_STATIC_SIGNAL1, m_state.signal2 ? QString() : QStringLiteral("(1)"));
  SetDlgItemText(IDC_STATIC_SIGNAL2, m_state.signal2 ? QStringLiteral("(2)") : QString());
}

void CTX_CHECKTONE_TEST::OnTimer(int id) {
  if (id == kTimerLinkWatch) OnLinkWatch();
  if (id == kTimerAlternate) OnAlternate();
}

// While g_bRxCheckError is set, the controls are disabled on every tick. Once it clears they are
// enabled a single time, and controlsOn keeps later ticks from enabling them again. If no device
// has been seen, both timers stop, so nothing enables the controls afterwards.
void CTX_CHECKTONE_TEST::OnLinkWatch() {
  if (g_bRxCheckError) {
    EnableControls(false);
    m_state.controlsOn = false;
  } else if (!m_state.controlsOn) {
    EnableControls(true);
    m_state.controlsOn = true;
  }
  if (!g_bDeviceSeen) {
    EnableControls(false);
    KillTimer(kTimerLinkWatch);
    KillTimer(kTimerAlternate);
  }
}

void CTX_CHECKTONE_TEST::OnDeviceLost() {
  KillTimer(kTimerAlternate);  // it would switch the tone on again
  EnableControls(false);
  m_state.toneOn = false;
  SendExampleFrame();
}

// Each tick sends the tone off, waits 400 ms, then sends the other signal with the tone on. With
// kAlternateMs at 1650, each signal sounds for about 1250 ms.
void CTX_CHECKTONE_TEST::OnAlternate() {
  // A short silence between the two signals, so the client hears them as two.
  m_state.toneOn = false;
  SendExampleFrame();
  PlatformSleep(kSilenceMs);
  m_state.signal2 = !m_state.signal2;
  m_state.toneOn = true;
  SendExampleFrame();
  ShowSignalTexts();
}

// A click on the case already playing does nothing. Otherwise the new case starts on signal (1).
// The timer is restarted after the frame, so the first switch to (2) comes a full kAlternateMs
// later.
void CTX_CHECKTONE_TEST::OnBnClickedCase(int index) {
  const uint8_t code = kCheckToneCaseCodes[index];
  if (code == m_state.caseCode) return;
  KillTimer(kTimerAlternate);
  m_state.signal2 = false;
  ShowSignalTexts();
  for (int id = IDC_RADIO_TYPE1; id <= IDC_RADIO_TYPE4; ++id) EnableItem(id, code == kCheckToneCaseWithTypes);
  m_state.caseCode = code;
  SendExampleFrame();
  // kLabelInvalidRect encloses CaseLabelRect with a few pixels to spare, so the label is repainted
  // in its new text and colour.
  update(kLabelInvalidRect);
  SetTimer(kTimerAlternate, kAlternateMs);
}

void CTX_CHECKTONE_TEST::OnBnClickedEar() {
  m_state.rightEar = !m_state.rightEar;
  SetDlgItemText(IDC_BTN_EAR, m_state.rightEar ? QStringLiteral("RIGHT") : QStringLiteral("LEFT"));
  SendExampleFrame();
}

void CTX_CHECKTONE_TEST::OnLevelChanged() {
  const int pos = SliderGetPos(IDC_SLIDER_LEVEL);
  // Positions equal to the current level or outside 0..kCheckToneLevelMax are ignored, so repeated
  // notifications at one position send one frame.
  if (pos == m_state.level || pos < 0 || pos > kCheckToneLevelMax) return;
  SetDlgItemInt(IDC_STATIC_LEVEL, pos);
  m_state.level = static_cast<uint8_t>(pos);
  SendExampleFrame();
  PlatformSleep(100);
}

void CTX_CHECKTONE_TEST::paintEvent(QPaintEvent *event) {
  CDialogBase::paintEvent(event);
  // For example, the third case code gives index 2 and paints CASE 3 in the colour of answer class
  // 3.
  const int index = CaseIndexOf(m_state.caseCode);
  QPainter p(this);
  p.setFont(PlatformFont(QStringLiteral("Arial"), 20, 0));
  p.setPen(CommentClassColor(static_cast<uint8_t>(index + 1)));
  p.drawText(CaseLabelRect(), Qt::AlignLeft | Qt::AlignTop, QString::fromLatin1(kCaseLabels[index]));
}

void CTX_CHECKTONE_TEST::OnDestroy() {
  // Both timers are killed before the last frame, so neither OnAlternate nor OnLinkWatch can run
  // after it. The defaults with toneOn false leave the device silent.
  m_silencer.Reset();
  KillTimer(kTimerLinkWatch);
  KillTimer(kTimerAlternate);
  m_state = CheckToneDefaults();
  m_state.toneOn = false;
  SendExampleFrame();
  g_bButtonsDirty = 1;
  g_bTestDialogOpen = 0;
}
