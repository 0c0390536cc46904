// The 6-band manual pure-tone test window: the operator picks an ear and one of six
// frequencies, sets the level with the slider, switches the tone on the audiometer, and
// saves the twelve levels as a measurement file and an analysis file. The test's state and
// rules live in semi_test.h; this class holds the controls and their reactions.
#pragma once

#include "controls/audiogram_chart.h"
#include "audiometry/result_save.h"
#include "audiometry/threshold_run.h"
#include "platform/dialog.h"
#include "shared/globals.h"

#include <memory>

class CTX_SEMI_CHK : public CDialogBase {
  Q_OBJECT

 public:
  // Control ids of the window.
  enum : int {
    IDC_BTN_250HZ = 1054,  // .. 1059 for 8000 Hz
    IDC_BTN_8000HZ = 1059,
    IDC_RADIO_LEFT = 1177,
    IDC_RADIO_RIGHT = 1178,
    IDC_BTN_OFF = 1175,
    IDC_BTN_SAVE = 1009,
    IDC_BTN_LOAD = 1010,
    IDC_BTN_REPORT = 1179,
    IDC_BTN_AHL = 1208,
    IDC_SLIDER_LEVEL = 1081,
    IDC_STATIC_LEVEL = 1082,
    IDC_STATIC_TONE = 1176,
    IDC_SLIDER_MIRROR = 1172,
    IDC_STATIC_MIRROR = 1174,
    IDC_STATIC_FOCUS = 1211,
  };
  enum : int { kTimerLinkWatch = 1, kTimerAhlStep = 3, kTimerAhlStart = 5 };

  explicit CTX_SEMI_CHK(QWidget *parent = nullptr);
  ~CTX_SEMI_CHK() override;

  // What the chart shows now (cursor, levels, transducer).
  const SixBandChartState &ChartState() const;
  AudiogramChartWidget *ChartWidget() const { return m_pChart; }
  int SixBandColumn() const { return m_nSixBandColumn; }
  // The automatic threshold run: armed during its start delay, then running.
  bool AhlArmed() const { return m_run->Starting(); }
  bool AhlRunning() const { return m_run->Running(); }
  int AhlPass() const { return m_run->Section(); }
  const ThresholdRun &Run() const { return *m_run; }

 protected:
  QWidget *CreateControl(const ControlTemplate &t) override;
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnTimer(int id) override;
  void OnOK() override;
  void OnCancel() override;
  void OnClose() override;
  bool PreTranslateKey(QKeyEvent *event) override;
  bool ClientAnswersUnderWay() const override { return AhlActive(); }

 private:
  using SaveOutcome = ResultSaveOutcome;

  void ResetTest();
  // The connection gives the device up: the tone off and a run ended, while the port is
  // still open, and nothing more taken from the controls or Enter.
  void OnDeviceLost();
  void SendToneFrame();
  void EnableTestControls(bool enable);
  void RefreshChart();
  void ShowCursorAtSelection();

  void OnFrequencyButton(int band);
  void OnEarButton(int ear);
  void OnBnClickedOff();
  void OnLevelScroll();
  void OnChartPressed(QPoint pos);
  void OnBnClickedPrintPreview();
  void OnBnClickedLoad();
  void OnBnClickedAhlStart();
  SaveOutcome SaveResults();
  bool AhlActive() const { return m_run->Active(); }
  // Sliders and readouts of the selection, without a frame.
  void ShowSelectionLevel();

  // The automatic threshold run drives the window through RunHost.
  class RunHost;

  // A run stops while the window is off the screen, where no key of the client reaches it,
  // and says so when the window is back.
  void StopUnheardRun();
  // Starts the watch on the client's keys for the run or test just started.
  void WatchClientKeys();
  void TellUnheardRun();

  AudiogramChartWidget *m_pChart = nullptr;
  ChartCursor m_cursor;
  int m_nSixBandColumn = 0;
  CPressLatch m_enterLatch;  // the Enter press that stepped or answered, while it is down
  // The transducer the results are measured with, as it was when the window opened: a lost
  // connection forgets the main window's choice, not this chart's tag.
  uint32_t m_nTransducer = 0;

  std::unique_ptr<RunHost> m_runHost;
  std::unique_ptr<ThresholdRun> m_run;
  // Listed while the window is open; last, so that it goes first when the window does.
  DeviceSilencer m_silencer;
};
