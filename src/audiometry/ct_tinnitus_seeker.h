// The tinnitus seeker: starting from the 72-band window's selected band it plays that band
// alternately as signal (1) and signal (2) and asks whether the client's tinnitus is higher
// or lower than signal (2); the answer gives 3 to 5 candidate bands at fixed ratios, which
// the operator can pulse one at a time and give band options (at most two per ear). A member
// of the 72-band window, which opens it and gets the options back. The candidate rules live
// in band_checks.h.
#pragma once

#include <cstdint>
#include <vector>

#include "audiometry/band_checks.h"
#include "platform/dialog.h"
#include "shared/globals.h"

class CTX_FULL_CHK;

class CCTINNITUSSEEKER : public CDialogBase {
  Q_OBJECT

 public:
  // Control ids of dialog 168.
  enum : int {
    IDC_BTN_HIGHER = 1119,
    IDC_BTN_LOWER = 1120,
    IDC_STATIC_SIGNAL1 = 1124,  // "(1)" / "ON"
    IDC_STATIC_SIGNAL2 = 1125,  // "(2)" / "OFF"
    IDC_STATIC_START_HZ = 1126,
    IDC_STATIC_PROMPT = 1138,
    IDC_STATIC_VOL_WEIGHT = 1139,
    IDC_COMBO_VOL_WEIGHT = 1140,
    IDC_CHECK_RODADODIR = 1145,
    IDC_BTN_X6 = 1131,  // X6..X8 and lists 1151..1153 stay hidden
    IDC_BTN_X7 = 1141,
    IDC_BTN_X8 = 1142,
    IDC_COMBO_OPT1 = 1146,  // .. 1150 for X1..X5
    IDC_COMBO_OPT6 = 1151,  // .. 1153, hidden
    IDC_STATIC_LEVEL1 = 1205,  // .. 1209, hidden
  };
  enum : int { kTimerLinkWatch = 1, kTimerAlternate = 2, kTimerStart = 3, kTimerPulse = 4 };
  static constexpr int kAlternateMs = 1650;
  static constexpr int kPulseMs = 1650;

  explicit CCTINNITUSSEEKER(CTX_FULL_CHK *owner);
  ~CCTINNITUSSEEKER() override;

  // Button and list of candidate i (0 for X1 .. 4 for X5).
  static int CandidateButtonId(int i) {
    static constexpr int kIds[kSeekMaxCandidates] = {1121, 1122, 1123, 1129, 1130};
    return kIds[i];
  }
  static int OptionListId(int i) { return IDC_COMBO_OPT1 + i; }

  const std::vector<int> &Candidates() const { return m_candidates; }
  int StartHz() const { return m_startHz; }
  bool Busy() const { return m_bBusy; }
  int SeekNote() const { return m_note; }

 protected:
  QWidget *CreateControl(const ControlTemplate &t) override;
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnTimer(int id) override;

 private:
  void StartSeek();
  void DisableAllControls();
  void StopTimers();
  // The connection gives the device up: the tone off while the port is still open, and
  // nothing more played or taken from the controls.
  void OnDeviceLost();
  void SendSeekTone();
  void SendSignalSelect();
  void ShowCandidates();
  void RefreshOptionCombos();
  int CandidateIndex(int i) const;  // band index of candidate i in the tables

  void OnBnClickedAnswer(bool higher);
  void OnBnClickedCandidate(int i);
  void OnCbnSelchangeOption(int i);
  void OnCbnSelchangeVolWeight();
  void OnAlternate();
  void OnPulse();

  CTX_FULL_CHK *m_pOwner;
  int m_row = 0;
  int m_note = 0;
  int m_startIndex = 0;
  int m_startHz = 0;
  bool m_bToneOn = false;
  int m_phase = 0;
  bool m_bBusy = true;
  int m_volWeight = 0;
  std::vector<int> m_candidates;
  int m_candRow[kSeekMaxCandidates] = {};
  int m_candNote[kSeekMaxCandidates] = {};
  uint8_t m_optCountEar = 0;
  // Listed while the window is open; last, so that it goes first when the window does.
  DeviceSilencer m_silencer;
};
