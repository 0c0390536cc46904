/*
 * Builds the manager dialog with nine band combos, three cycle combos, two send buttons and a
 * priority choice for each ear. Clicking a send button reads that ear's combo selections and sends
 * them as a frame, adding the shared tinnitus priority for cycle frames. A one-second timer
 * enables or disables the send buttons from the link flags and refreshes the title with the device
 * version. Closing needs a confirmation, and destroying the dialog calls
 * ReturnDeviceToAudiometerMode.
 */
#include "fitting/crv_manage.h"
#include "fitting/device_return.h"

#include "link/frame.h"
#include "shared/globals.h"

namespace {

using C = CRV_MANAGE;
using K = ControlKind;

// Combo ids are indexed [ear][band]; row 0 is the left ear's group and row 1 is the right ear's.
const std::array<std::array<int, kManagerBands>, 2> kBandIds = {{
    {1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019, 1020},
    {1021, 1025, 1026, 1027, 1028, 1029, 1030, 1031, 1032},
}};
const std::array<std::array<int, kManagerCycles>, 2> kCycleIds = {{{1022, 1023, 1024}, {1033, 1034, 1035}}};

// 557 x 192 dialog units at the 9-point font. Each ear's group box holds its nine band
// combos in three rows of three, the three cycle combos under "Complex Wave", its two send
// buttons and its priority box.
DialogTemplate MakeTemplate() {
  DialogTemplate tpl;
  tpl.id = 165;
  tpl.font = DialogFont{9, QStringLiteral("MS Shell Dlg")};
  tpl.cx = 557;
  tpl.cy = 192;
  auto &c = tpl.controls;
  const QStringList cycleItems = ManagerCycleItems();
  for (int ear = 0; ear < 2; ++ear) {
    const int x0 = ear == 0 ? 4 : 281;
    c.push_back({IDC_STATIC, K::GroupBox, ear == 0 ? "Left" : "Right", x0, 4, 272, 184});
    for (int b = 0; b < kManagerBands; ++b) {
      // Bands fill a 3 by 3 grid: band 5 (b = 4) sits at x0 + 96, y = 36.
      const int x = x0 + 8 + (b % 3) * 88, y = 18 + (b / 3) * 18;
      c.push_back({IDC_STATIC, K::StaticText, QStringLiteral("Band %1").arg(b + 1), x, y + 2, 30, 10});
      c.push_back({kBandIds[static_cast<size_t>(ear)][static_cast<size_t>(b)], K::ComboDropList, "", x + 32, y, 52,
                   100, kNoStyle, ManagerBandItems(b)});
    }
    c.push_back({IDC_STATIC, K::StaticText, "Complex Wave", x0 + 8, 78, 100, 10});
    for (int k = 0; k < kManagerCycles; ++k) {
      const int x = x0 + 8 + k * 88;
      c.push_back({IDC_STATIC, K::StaticText, QStringLiteral("Cycle %1").arg(k + 1), x, 94, 30, 10});
      c.push_back({kCycleIds[static_cast<size_t>(ear)][static_cast<size_t>(k)], K::ComboDropList, "", x + 32, 92,
                   52, 120, kNoStyle, cycleItems});
    }
    c.push_back({ear == 0 ? C::IDC_BTN_BANDS_LEFT : C::IDC_BTN_BANDS_RIGHT, K::PushButton, "Band Send", x0 + 8, 122,
                 84, 22});
    c.push_back({ear == 0 ? C::IDC_BTN_CYCLE_LEFT : C::IDC_BTN_CYCLE_RIGHT, K::PushButton,
                 ear == 0 ? "User Left CH" : "User Right CH", x0 + 96, 122, 84, 22});
    c.push_back({IDC_STATIC, K::GroupBox, "Priority", x0 + 184, 114, 80, 66});
    // The right ear's priority radios are created disabled, so only the left pair takes clicks.
    const uint32_t rightOnly = ear == 0 ? kNoStyle : kDisabled;
    c.push_back({ear == 0 ? C::IDC_RADIO_HEARING_LEFT : C::IDC_RADIO_HEARING_RIGHT, K::RadioButton, "Hearing",
                 x0 + 192, 130, 66, 12, kGroup | rightOnly});
    c.push_back({ear == 0 ? C::IDC_RADIO_TINNITUS_LEFT : C::IDC_RADIO_TINNITUS_RIGHT, K::RadioButton, "Tinnitus",
                 x0 + 192, 150, 66, 12, rightOnly});
  }
  // The Close button and the blank static are created hidden.
  c.push_back({IDCANCEL, K::PushButton, "Close", 500, 190, 50, 14, kHidden | kGroup});
  c.push_back({C::IDC_STATIC_HIDDEN, K::StaticText, "", 4, 190, 50, 10, kHidden});
  return tpl;
}

const QString kQuitPrompt = QStringLiteral("종료 하시겠습니까?\r\nAre you sure you want to quit?");
const QString kQuitCaption = QStringLiteral("EXIT");

}  // namespace

const std::array<std::array<int, kManagerBands>, 2> CRV_MANAGE::kBandComboIds = kBandIds;
const std::array<std::array<int, kManagerCycles>, 2> CRV_MANAGE::kCycleComboIds = kCycleIds;

CRV_MANAGE::CRV_MANAGE(QWidget *parent) : CDialogBase(MakeTemplate(), parent) {
  SwallowEnter(true);
  SwallowEscape(true);
  // Each handler reads the combos at click time, so a send uses the selections shown at that
  // moment.
  OnClicked(IDC_BTN_BANDS_LEFT, [this] { SendBandChoiceFrame(kCmdBandChoiceLeft, BandItems(kEarLeft)); });
  OnClicked(IDC_BTN_BANDS_RIGHT, [this] { SendBandChoiceFrame(kCmdBandChoiceRight, BandItems(kEarRight)); });
  OnClicked(IDC_BTN_CYCLE_LEFT, [this] { SendCycleFrame(kCmdCycleLeft, Cycles(kEarLeft), Tinnitus()); });
  OnClicked(IDC_BTN_CYCLE_RIGHT, [this] { SendCycleFrame(kCmdCycleRight, Cycles(kEarRight), Tinnitus()); });
  OnClicked(IDC_RADIO_HEARING_LEFT, [this] { OnBnClickedHearing(); });
  OnClicked(IDC_RADIO_TINNITUS_LEFT, [this] { OnBnClickedTinnitus(); });
}

bool CRV_MANAGE::OnInitDialog() {
  SetWindowText(g_strDeviceVersion);
  InitControls();
  SetTimer(kTimerLinkWatch, 1000);
  return true;
}

void CRV_MANAGE::InitControls() {
  m_bRvcButtonsOn = 0;
  m_bRvcTinnitus = 0;
  // The send buttons start disabled; only the link timer turns them on.
  EnableSendButtons(false);
  for (const auto &ids : kBandIds)
    for (int id : ids) ComboSetCurSel(id, 0);
  for (const auto &ids : kCycleIds)
    for (int id : ids) ComboSetCurSel(id, 0);
  for (int id : {int(IDC_RADIO_HEARING_LEFT), int(IDC_RADIO_HEARING_RIGHT)}) CheckDlgButton(id, true);
  for (int id : {int(IDC_RADIO_TINNITUS_LEFT), int(IDC_RADIO_TINNITUS_RIGHT)}) CheckDlgButton(id, false);
  SetDlgItemText(IDC_STATIC_HIDDEN, QString());
}

void CRV_MANAGE::EnableSendButtons(bool enable) {
  for (int id : {int(IDC_BTN_BANDS_LEFT), int(IDC_BTN_BANDS_RIGHT), int(IDC_BTN_CYCLE_LEFT), int(IDC_BTN_CYCLE_RIGHT)})
    EnableItem(id, enable);
}

std::array<int, kManagerBands> CRV_MANAGE::BandItems(int ear) const {
  std::array<int, kManagerBands> items{};
  for (size_t b = 0; b < items.size(); ++b) items[b] = ComboGetCurSel(kBandIds[static_cast<size_t>(ear)][b]);
  return items;
}

std::array<int, kManagerCycles> CRV_MANAGE::Cycles(int ear) const {
  std::array<int, kManagerCycles> cycles{};
  for (size_t k = 0; k < cycles.size(); ++k) cycles[k] = ComboGetCurSel(kCycleIds[static_cast<size_t>(ear)][k]);
  return cycles;
}

// One priority serves both ears: the right ear's radios only mirror the left ear's.
void CRV_MANAGE::OnBnClickedHearing() {
  m_bRvcTinnitus = 0;
  CheckDlgButton(IDC_RADIO_HEARING_RIGHT, true);
  CheckDlgButton(IDC_RADIO_TINNITUS_RIGHT, false);
}

void CRV_MANAGE::OnBnClickedTinnitus() {
  m_bRvcTinnitus = 1;
  CheckDlgButton(IDC_RADIO_HEARING_RIGHT, false);
  CheckDlgButton(IDC_RADIO_TINNITUS_RIGHT, true);
}

void CRV_MANAGE::OnTimer(int id) {
  if (id != kTimerLinkWatch) return;
  // After an error the on flag is cleared, so the next tick without an error enables the buttons
  // again. The flag also stops them being re-enabled on every tick.
  if (g_bRxCheckError) {
    EnableSendButtons(false);
    m_bRvcButtonsOn = 0;
  } else if (!m_bRvcButtonsOn) {
    EnableSendButtons(true);
    m_bRvcButtonsOn = 1;
  }
  // When no device has been seen, the buttons go off and the timer stops. Nothing else here
  // restarts it, so they stay off.
  if (!g_bDeviceSeen) {
    EnableSendButtons(false);
    KillTimer(kTimerLinkWatch);
  }
  SetWindowText(g_strDeviceVersion);
}

void CRV_MANAGE::OnClose() {
  // Only a Yes answer ends the dialog; No leaves it open.
  if (PlatformMessageBox(this, kQuitPrompt, kQuitCaption, MbButtons::YesNo) == IDYES) EndDialog(IDCANCEL);
}

void CRV_MANAGE::OnDestroy() {
  ReturnDeviceToAudiometerMode();
}
