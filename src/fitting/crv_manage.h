// The hearing manager's band and cycle screen: per ear one of five frequencies in each of
// nine bands, three "Complex Wave" cycles and one priority for both ears, sent as 'P'/'Q'
// (bands) and 'R'/'S' (cycles) frames. Nothing in the program opens it; the main window
// holds it. The frames live in manager_bands.h; this class holds the controls.
#pragma once

#include "fitting/manager_bands.h"
#include "platform/dialog.h"

class CRV_MANAGE : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDC_BTN_CYCLE_LEFT = 1036,   // "User Left CH"
    IDC_BTN_BANDS_LEFT = 1037,   // "Band Send"
    IDC_BTN_CYCLE_RIGHT = 1038,  // "User Right CH"
    IDC_BTN_BANDS_RIGHT = 1039,  // "Band Send"
    IDC_STATIC_HIDDEN = 1047,
    IDC_RADIO_HEARING_LEFT = 1064,
    IDC_RADIO_TINNITUS_LEFT = 1065,
    IDC_RADIO_HEARING_RIGHT = 1066,
    IDC_RADIO_TINNITUS_RIGHT = 1067,
  };
  // Band combos 1..9 and cycle combos 1..3 of each ear.
  static const std::array<std::array<int, kManagerBands>, 2> kBandComboIds;
  static const std::array<std::array<int, kManagerCycles>, 2> kCycleComboIds;
  enum : int { kTimerLinkWatch = 1 };

  explicit CRV_MANAGE(QWidget *parent = nullptr);

  bool Tinnitus() const { return m_bRvcTinnitus != 0; }

 protected:
  bool OnInitDialog() override;
  void OnTimer(int id) override;
  void OnClose() override;
  void OnCancel() override { OnClose(); }
  void OnDestroy() override;

 private:
  void InitControls();
  void EnableSendButtons(bool enable);
  std::array<int, kManagerBands> BandItems(int ear) const;
  std::array<int, kManagerCycles> Cycles(int ear) const;
  void OnBnClickedHearing();
  void OnBnClickedTinnitus();

  uint8_t m_bRvcTinnitus = 0;
  uint8_t m_bRvcButtonsOn = 0;
};
