// The check-tone example: shows a client, before the octave check, how each of its five
// answers sounds. For the chosen case the audiometer plays signal (1) and signal (2) in
// turn (command 0xAC) at the level the operator sets. The frame rules live in check_tone.h.
#pragma once

#include "audiometry/check_tone.h"
#include "platform/dialog.h"
#include "shared/globals.h"

class CTX_CHECKTONE_TEST : public CDialogBase {
  Q_OBJECT

 public:
  // Control ids of the window.
  enum : int {
    IDC_ICON_CASE1 = 1040,  // .. 1044, the answer-class lamps beside the case buttons
    IDC_BTN_CASE1 = 1045,   // .. 1049
    IDC_SLIDER_LEVEL = 1050,
    IDC_STATIC_LEVEL = 1051,
    IDC_BTN_EAR = 1053,
    IDC_STATIC_SIGNAL1 = 1057,
    IDC_STATIC_SIGNAL2 = 1058,
    IDC_RADIO_TYPE1 = 1059,  // .. 1062
    IDC_RADIO_TYPE4 = 1062,
    IDC_STATIC_SAME = 1114,
    IDC_STATIC_DIFFERENT = 1115,
  };
  enum : int { kTimerLinkWatch = 1, kTimerAlternate = 2 };
  static constexpr int kCaseCount = 5;
  static constexpr int kAlternateMs = 1650;
  static constexpr int kSilenceMs = 400;

  explicit CTX_CHECKTONE_TEST(QWidget *parent = nullptr);
  ~CTX_CHECKTONE_TEST() override;

  const CheckToneState &State() const { return m_state; }
  // The case label's place in client pixels (painted below the controls).
  static QRect CaseLabelRect() { return QRect(QPoint(10, 485), QPoint(100, 505)); }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnTimer(int id) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  void InitControls();
  void SendExampleFrame();
  void EnableControls(bool enable);
  void ShowSignalTexts();
  int CheckedType() const;

  void OnBnClickedCase(int index);
  void OnBnClickedEar();
  void OnLevelChanged();
  void OnAlternate();
  void OnLinkWatch();
  // The connection gives the device up: the tone off while the port is still open, and
  // nothing more played or taken from the controls.
  void OnDeviceLost();

  CheckToneState m_state;
  // Listed while the window is open; last, so that it goes first when the window does.
  DeviceSilencer m_silencer;
};
