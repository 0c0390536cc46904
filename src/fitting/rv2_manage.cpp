/*
 * Runs the user-band screen: a dialog built from MakeTemplate whose handlers share one
 * UserBandState, m_state, and use the controls as its view. Loading an analysis file resets the
 * bands and lets ApplyAnalysisToUserBands fill m_state. The screen then shows m_state in the
 * controls and redraws the graph from its two level arrays. Sending first reads the volume edits
 * back into m_state, then writes the six columns one by one. A one-second timer follows the link
 * globals to enable LOAD and SEND, and destruction calls ReturnDeviceToAudiometerMode.
 */
#include "fitting/rv2_manage.h"
#include "fitting/device_return.h"

#include "fitting/user_band_graph.h"
#include "results/analysis_file.h"
#include "shared/globals.h"

#include <QFileInfo>
#include <QLabel>

namespace {

using R = RV2_MANAGE;
using K = ControlKind;

// The columns are in screen order: the first kUserBandsPerEar belong to the left ear, the rest to
// the right. Each entry follows ColumnIds: frequency combo, the three width radios, order combo,
// volume edit.
const std::array<R::ColumnIds, kUserBandColumns> kIds = {{
    {1062, 1088, 1087, 1063, 1067, 1202},
    {1089, 1092, 1091, 1090, 1068, 1203},
    {1093, 1096, 1095, 1094, 1069, 1204},
    {1101, 1104, 1103, 1102, 1070, 1205},
    {1105, 1108, 1107, 1106, 1071, 1206},
    {1109, 1112, 1111, 1110, 1072, 1207},
}};

// 527 x 372 dialog units at the 8-point font: 790 x 605 pixels. The graph takes the client
// pixels (66, 45)-(625, 360), i.e. units 44..417 across and 28..222 down; the status line
// sits above it, LOAD, SEND and the priority to its right, and the six columns below it in
// the LEFT and RIGHT group boxes, each column 80 units wide: frequency, the three
// bandwidths, the order and the volume from top to bottom.
DialogTemplate MakeTemplate() {
  DialogTemplate tpl;
  tpl.id = 150;
  tpl.font = DialogFont{8, QStringLiteral("MS Shell Dlg")};
  tpl.cx = 527;
  tpl.cy = 372;
  auto &c = tpl.controls;
  c.push_back({R::IDC_STATIC_STATUS, K::StaticText, "", 44, 0, 373, 26, kCenter | kBorder});
  c.push_back({R::IDC_BTN_LOAD, K::PushButton, "LOAD", 428, 30, 92, 24});
  c.push_back({R::IDC_BTN_SEND, K::PushButton, "USER BAND\r\nSEND", 428, 60, 92, 36, kMultiline});
  c.push_back({IDC_STATIC, K::GroupBox, "Priority", 428, 104, 92, 52});
  c.push_back({R::IDC_RADIO_HEARING, K::RadioButton, "Hearing", 436, 118, 78, 14, kGroup});
  c.push_back({R::IDC_RADIO_TINNITUS, K::RadioButton, "Tinnitus", 436, 136, 78, 14});
  c.push_back({R::IDC_STATIC_HIDDEN, K::StaticText, "00.00.00", 428, 200, 92, 12, kHidden | kGroup});
  c.push_back({IDC_STATIC, K::GroupBox, "LEFT", 6, 228, 253, 138});
  c.push_back({IDC_STATIC, K::GroupBox, "RIGHT", 268, 228, 253, 138});
  const QStringList freqItems = UserBandFreqItems();
  const QStringList orderItems[kUserBandsPerEar] = {
      {UserBandOrderName(1), UserBandOrderName(2), UserBandOrderName(3)},
      {UserBandOrderName(2), UserBandOrderName(3)},
      {UserBandOrderName(3)},
  };
  for (int k = 0; k < kUserBandColumns; ++k) {
    const R::ColumnIds &ids = kIds[static_cast<size_t>(k)];
    // Columns sit 82 units apart inside their ear's box, each 80 units wide. The second column of
    // the right box starts at 272 + 82 = 354.
    const int x = (k < kUserBandsPerEar ? 10 : 272) + (k % kUserBandsPerEar) * 82;
    c.push_back({ids.freq, K::ComboDropList, "", x, 242, 80, 160, kGroup, freqItems});
    c.push_back({ids.wide, K::RadioButton, "Wide", x + 4, 262, 70, 14, kGroup});
    c.push_back({ids.normal, K::RadioButton, "Normal", x + 4, 278, 70, 14});
    c.push_back({ids.narrow, K::RadioButton, "Narrow", x + 4, 294, 70, 14});
    // The order combos start with the three, two and one numbers that a column's position allows.
    // The selection handlers rebuild the second and third lists.
    c.push_back({ids.order, K::ComboDropList, "", x, 314, 80, 60, kGroup, orderItems[k % kUserBandsPerEar]});
    c.push_back({IDC_STATIC, K::StaticText, "Volume", x, 338, 34, 12});
    c.push_back({ids.volume, K::Edit, "", x + 38, 335, 42, 16, kNumber | kCenter});
  }
  return tpl;
}

const QString kQuitPrompt = QStringLiteral("종료 하시겠습니까?\r\nAre you sure you want to quit?");
const QString kQuitCaption = QStringLiteral("EXIT");
const QString kOpenFilter = kAnalysisOpenFilter + QStringLiteral("|*.dgs||");
const QString kSentNote = QStringLiteral("\r\nData transferred.");
const QString kSendFailedNote = QStringLiteral("\r\nData transfer failed.");

// The number at the end of an order combo's text ("USER B2" gives 2).
int OrderNumber(const QString &text) { return text.isEmpty() ? 0 : text.right(1).toInt(); }

}  // namespace

const std::array<R::ColumnIds, kUserBandColumns> RV2_MANAGE::kColumnIds = kIds;

RV2_MANAGE::RV2_MANAGE(QWidget *parent) : CDialogBase(MakeTemplate(), parent) {
  // Enter and Escape must not close the window the operator works in.
  SwallowEnter(true);
  SwallowEscape(true);
  m_pGraph = new UserBandGraphWidget(this);
  OnClicked(IDC_BTN_LOAD, [this] { OnBnClickedLoad(); });
  OnClicked(IDC_BTN_SEND, [this] { OnBnClickedUserBandSend(); });
  // The priority radios write m_state.tinnitus directly; it is read only when sending.
  OnClicked(IDC_RADIO_HEARING, [this] { m_state.tinnitus = 0; });
  OnClicked(IDC_RADIO_TINNITUS, [this] { m_state.tinnitus = 1; });
  for (int ear = kEarLeft; ear <= kEarRight; ++ear) {
    const size_t first = static_cast<size_t>(ear * kUserBandsPerEar);
    // Only the first two order combos of each ear get handlers. The third holds a single choice
    // derived from the other two.
    OnNotify(kIds[first].order, Notify::SelChange, [this, ear] { OnCbnSelchangeOrderFirst(ear); });
    OnNotify(kIds[first + 1].order, Notify::SelChange, [this, ear] { OnCbnSelchangeOrderSecond(ear); });
  }
  // A frequency change only redraws; the chosen index is read from the combo at send time.
  for (const ColumnIds &ids : kIds) OnNotify(ids.freq, Notify::SelChange, [this] { OnCbnSelchangeBandFreq(); });
}

RV2_MANAGE::~RV2_MANAGE() = default;

bool RV2_MANAGE::OnInitDialog() {
  SetWindowText(g_strDeviceVersion);
  // The graph must be sized before InitControls redraws it.
  m_pGraph->setGeometry(rect());
  m_pGraph->lower();  // under every control: it paints the whole client area
  InitControls();
  // LOAD and SEND stay disabled from InitControls until the first tick finds no receive error.
  SetTimer(kTimerLinkWatch, 1000);
  return true;
}

void RV2_MANAGE::InitControls() {
  EnableButtons(false);
  // The combos go back to their first entry to match the zeroed order fields.
  m_state = UserBandState{};
  SetDlgItemText(IDC_STATIC_HIDDEN, QString());
  for (const ColumnIds &ids : kIds) ComboSetCurSel(ids.order, 0);
  m_state.ears[kEarLeft].order = m_state.ears[kEarRight].order = 0;

  m_font = PlatformFont(QStringLiteral("Arial"), 18, 8);
  for (int id : {int(IDC_STATIC_STATUS), int(IDC_BTN_LOAD), int(IDC_BTN_SEND), int(IDC_STATIC_HIDDEN),
                 int(IDC_RADIO_HEARING), int(IDC_RADIO_TINNITUS)})
    SetItemFont(id, m_font);
  for (const ColumnIds &ids : kIds)
    for (int id : {ids.wide, ids.normal, ids.narrow}) SetItemFont(id, m_font);

  m_strStatusBase.clear();
  ShowStatus(QString());
  // The state is reset before ShowUserBands so the controls show the reset values, and the levels
  // are reset before RedrawGraph so the graph starts from them.
  EnableBandControls();
  ResetUserBands();
  ShowUserBands();
  ResetUserBandLevels(m_state);
  RedrawGraph();
}

void RV2_MANAGE::EnableButtons(bool enable) {
  EnableItem(IDC_BTN_LOAD, enable);
  EnableItem(IDC_BTN_SEND, enable);
}

void RV2_MANAGE::EnableBandControls() {
  for (const ColumnIds &ids : kIds)
    for (int id : {ids.freq, ids.wide, ids.normal, ids.narrow}) EnableItem(id, true);
}

void RV2_MANAGE::ResetUserBands() {
  ::ResetUserBands(m_state);
  // ShowUserBands does not touch the priority radios, so they are put back here.
  for (const ColumnIds &ids : kIds)
    for (int id : {ids.wide, ids.normal, ids.narrow}) CheckDlgButton(id, false);
  CheckDlgButton(IDC_RADIO_HEARING, true);
  CheckDlgButton(IDC_RADIO_TINNITUS, false);
}

void RV2_MANAGE::ShowUserBands() {
  for (int k = 0; k < kUserBandColumns; ++k) {
    const ColumnIds &ids = kIds[static_cast<size_t>(k)];
    // Column k maps to ear k / kUserBandsPerEar and band k % kUserBandsPerEar.
    const UserBandEar &ear = m_state.ears[static_cast<size_t>(k / kUserBandsPerEar)];
    const size_t col = static_cast<size_t>(k % kUserBandsPerEar);
    ComboSetCurSel(ids.freq, ear.band[col]);
    // A width matching none of the three options leaves all three radios clear.
    CheckDlgButton(ids.wide, ear.width[col] == kFreqOptWide);
    CheckDlgButton(ids.normal, ear.width[col] == kFreqOptNormal);
    CheckDlgButton(ids.narrow, ear.width[col] == kFreqOptNarrow);
    SetDlgItemInt(ids.volume, ear.volume[col]);
  }
}

void RV2_MANAGE::ReadUserBandControls() {
  for (int k = 0; k < kUserBandColumns; ++k) {
    const ColumnIds &ids = kIds[static_cast<size_t>(k)];
    // SendUserBand takes the volume from m_state, so this must run before any column is sent.
    const uint8_t volume = CheckedUserBandVolume(GetDlgItemText(ids.volume));
    m_state.ears[static_cast<size_t>(k / kUserBandsPerEar)].volume[static_cast<size_t>(k % kUserBandsPerEar)] = volume;
    // The edit shows what goes out: a replaced value, and 0 for an empty edit.
    SetDlgItemInt(ids.volume, volume);
  }
}

bool RV2_MANAGE::SendUserBand(int column) {
  // column is 1-based, 1..kUserBandColumns.
  const ColumnIds &ids = kIds[static_cast<size_t>(column - 1)];
  UserBandColumn c;
  // The number is read from the combo's text, not its index, because the second and third lists
  // are rebuilt with fewer entries.
  c.userBand = OrderNumber(ComboGetText(ids.order, ComboGetCurSel(ids.order)));
  c.item = ComboGetCurSel(ids.freq);
  // When no radio is checked, width 0 is sent.
  c.width = IsDlgButtonChecked(ids.wide)     ? kFreqOptWide
            : IsDlgButtonChecked(ids.normal) ? kFreqOptNormal
            : IsDlgButtonChecked(ids.narrow) ? kFreqOptNarrow
                                             : 0;
  c.volume = m_state.ears[static_cast<size_t>((column - 1) / kUserBandsPerEar)]
                 .volume[static_cast<size_t>((column - 1) % kUserBandsPerEar)];
  return ::SendUserBand(column, c, m_state.tinnitus != 0);
}

void RV2_MANAGE::OnBnClickedUserBandSend() {
  EnableButtons(false);
  ReadUserBandControls();
  bool allWritten = true;
  for (int column = 1; column <= kUserBandColumns; ++column) {
    // &= still calls SendUserBand each time, so all six columns go out even after a failure. Any
    // single failure makes the status report failure.
    allWritten &= SendUserBand(column);
    // A pause follows every column, the last one included.
    PlatformSleep(kUserBandSendPauseMs);
  }
  EnableButtons(true);
  // The status says what happened to this send, once; a failure is never shown as success.
  m_state.sentNoted = allWritten ? 1 : 0;
  // The note follows the file name, or stands alone when no file is loaded.
  ShowStatus(m_strStatusBase + (allWritten ? kSentNote : kSendFailedNote));
}

void RV2_MANAGE::OnBnClickedLoad() {
  const QString path = PlatformGetOpenFileName(this, kAnalysisOpenTitle, QString(), kOpenFilter);
  // An empty path means the dialog was cancelled, and nothing changes.
  if (path.isEmpty()) return;
  AnalysisTables tables;
  MissingValues missing;
  const FileStatus st = ReadAnalysisFile(path, &tables, &missing);
  // A failed read shows its message and leaves the bands, status and graph as they were.
  if (!st) {
    PlatformMessageBox(this, st.error, kFileErrorCaption, MbButtons::Ok, MbIcon::Error);
    return;
  }
  // Declining the missing-values prompt also leaves everything unchanged; the screen changes only
  // after it.
  if (!ConfirmMissingValues(this, path, missing)) return;
  m_strStatusBase = QFileInfo(path).fileName();
  // The reset comes first so widths and priority from earlier entries do not carry into the new
  // file's bands.
  ResetUserBands();
  ApplyAnalysisToUserBands(m_state, tables);
  // ShowStatus runs after the apply so its colour follows the m_state.loaded that the apply
  // leaves.
  ShowStatus(m_strStatusBase);
  ShowUserBands();
  RedrawGraph();
}

void RV2_MANAGE::OnCbnSelchangeOrderFirst(int ear) {
  const size_t first = static_cast<size_t>(ear * kUserBandsPerEar);
  const int choice = ComboGetCurSel(kIds[first].order);
  // No selection (-1) is stored as order 0.
  m_state.ears[static_cast<size_t>(ear)].order = static_cast<uint8_t>(choice < 0 ? 0 : choice);
  // number is the 1-based position of the first choice. The third list is built with 0 passed as
  // the second number, since the second combo has just been reset.
  const int number = choice + 1;
  ComboResetContent(kIds[first + 1].order);
  for (int n : UserBandSecondChoices(number)) ComboAddString(kIds[first + 1].order, UserBandOrderName(n));
  ComboSetCurSel(kIds[first + 1].order, 0);
  ComboResetContent(kIds[first + 2].order);
  ComboAddString(kIds[first + 2].order, UserBandOrderName(UserBandThirdChoice(number, 0)));
  ComboSetCurSel(kIds[first + 2].order, 0);
  RedrawGraph();
  PlatformSleep(10);
}

void RV2_MANAGE::OnCbnSelchangeOrderSecond(int ear) {
  const size_t first = static_cast<size_t>(ear * kUserBandsPerEar);
  // The first choice comes from m_state, as OnCbnSelchangeOrderFirst stored it, not from the
  // combo.
  const int number = m_state.ears[static_cast<size_t>(ear)].order + 1;
  const int second = OrderNumber(ComboGetText(kIds[first + 1].order, ComboGetCurSel(kIds[first + 1].order)));
  ComboResetContent(kIds[first + 2].order);
  ComboAddString(kIds[first + 2].order, UserBandOrderName(UserBandThirdChoice(number, second)));
  ComboSetCurSel(kIds[first + 2].order, 0);
  RedrawGraph();
  PlatformSleep(10);
}

void RV2_MANAGE::OnCbnSelchangeBandFreq() {
  RedrawGraph();
  PlatformSleep(10);
}

// The graph draws only the ears' level arrays. A redraw after an order or frequency change
// therefore repaints the same curves until m_state's levels change.
void RV2_MANAGE::RedrawGraph() { m_pGraph->SetLevels(m_state.ears[kEarLeft].level, m_state.ears[kEarRight].level); }

void RV2_MANAGE::ShowStatus(const QString &text) {
  SetDlgItemText(IDC_STATIC_STATUS, text);
  if (QLabel *label = Label(IDC_STATIC_STATUS)) {
    QPalette pal = label->palette();
    // The text is green while m_state.loaded is set and red otherwise, on dark blue. The palette
    // is reset on every call.
    pal.setColor(QPalette::WindowText, m_state.loaded ? QColor(20, 220, 40) : QColor(255, 0, 0));
    pal.setColor(QPalette::Window, QColor(0, 0, 180));
    label->setPalette(pal);
    label->setAutoFillBackground(true);
  }
}

void RV2_MANAGE::OnTimer(int id) {
  if (id != kTimerLinkWatch) return;
  // A receive error disables both buttons on every tick. Once it clears, buttonsOn makes the
  // re-enable happen a single time rather than on each tick.
  if (g_bRxCheckError) {
    EnableButtons(false);
    m_state.buttonsOn = 0;
  } else if (!m_state.buttonsOn) {
    EnableButtons(true);
    m_state.buttonsOn = 1;
  }
  // This runs after the receive test, so within one tick a missing device overrides a re-enable.
  // The timer is stopped and nothing here restarts it, so the buttons stay off.
  if (!g_bDeviceSeen) {
    EnableButtons(false);
    KillTimer(kTimerLinkWatch);
  }
  SetWindowText(g_strDeviceVersion);
}

void RV2_MANAGE::OnClose() {
  // Only Yes closes. OnCancel routes here as well.
  if (PlatformMessageBox(this, kQuitPrompt, kQuitCaption, MbButtons::YesNo) == IDYES) EndDialog(IDCANCEL);
}

void RV2_MANAGE::OnDestroy() {
  // This runs however the dialog was closed.
  ReturnDeviceToAudiometerMode();
}
