// The octave check: for each of the 12 semitones of the 72-band window's selected octave
// and ear, the audiometer keeps the band playing while switching between signal (1), the
// pure tone, and signal (2), the DIZU tone; the operator records how the client hears the
// difference (A-1..B-3, CommentClass 1..5). The twelfth answer writes the octave's row of
// g_bandMark. A member of the 72-band window, which opens it and gets its results back.
#pragma once

#include <cstdint>

#include "audiometry/band_checks.h"
#include "platform/dialog.h"
#include "shared/globals.h"

class CTX_FULL_CHK;

class CTX_FULL_AUTOCHK : public CDialogBase {
  Q_OBJECT

 public:
  // Control ids of dialog 157.
  enum : int {
    IDC_BTN_A1 = 1054,  // B-1, B-2, B-3: 1054..1058, answer codes 1..5
    IDC_BTN_B3 = 1058,
    IDC_BTN_SAME = 1059,       // A
    IDC_BTN_DIFFERENT = 1060,  // B
    IDC_COMBO_VOL_WEIGHT = 1077,
    IDC_STATIC_VOL_WEIGHT = 1078,
    IDC_STATIC_SAME = 1113,
    IDC_STATIC_DIFFERENT = 1114,
    IDC_STATIC_SIGNAL1 = 1153,
    IDC_STATIC_PROMPT = 1154,
    IDC_STATIC_BAND = 1155,
    IDC_ICON_CELL0 = 1156,  // .. 1167, one per semitone
    IDC_ICON_A1 = 1168,     // 1168..1171 beside A-1..B-2, 1173 beside B-3
    IDC_ICON_B3 = 1173,
    IDC_STATIC_SIGNAL2 = 1172,
    IDC_RADIO_SIGNAL1 = 1180,
    IDC_RADIO_SIGNAL2 = 1181,
  };
  enum : int { kTimerLinkWatch = 1, kTimerAlternate = 2 };
  static constexpr int kAlternateMs = 1650;

  explicit CTX_FULL_AUTOCHK(CTX_FULL_CHK *owner);
  ~CTX_FULL_AUTOCHK() override;

  // The icon static beside answer button `answer` (0 for A-1 .. 4 for B-3).
  static int AnswerIconId(int answer) { return answer < 4 ? IDC_ICON_A1 + answer : IDC_ICON_B3; }

  int Cell() const { return m_cell; }
  uint8_t Answer(int cell) const { return m_answers[cell]; }
  bool Locked() const { return m_bLocked; }
  bool Finished() const { return m_bFinished; }
  // The answer class each cell's icon shows.
  uint8_t CellIconClass(int cell) const { return m_cellIcon[cell]; }

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnTimer(int id) override;

 private:
  bool AutoMode() const;
  void InitCheck();
  void UpdateTexts();
  void SetCellIcon(uint8_t code);
  void SendSignalSelectFrame();
  void SendToneFrame();
  void RecordAnswer();
  void ResetAnswerPanel();
  void DisableAnswers();
  // The connection gives the device up: the tone off while the port is still open, and
  // nothing more played or taken from the controls.
  void OnDeviceLost();
  void ShowAnswerGroup(bool same);

  void OnBnClickedAnswer(int code);
  void OnBnClickedSignal(bool signal1);
  void OnCbnSelchangeVolWeight();

  CTX_FULL_CHK *m_pOwner;
  int m_cell = 0;
  uint8_t m_answers[kBandSemitones] = {};
  uint8_t m_cellIcon[kBandSemitones] = {};
  bool m_bSignal1 = true;
  bool m_bLocked = true;
  bool m_bFinished = false;
  bool m_bToneOn = true;
  int m_volWeight = 0;
  // Listed while the window is open; last, so that it goes first when the window does.
  DeviceSilencer m_silencer;
};
