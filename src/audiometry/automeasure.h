// The automatic 6-band test window: START runs the up-down procedure of auto_test.h over
// both ears, presenting each tone to the audiometer as a 0xA1 frame every 1500 ms and taking
// the client's answers from SOUND HEAR or Enter, with a response lamp and a seven-segment
// clock; at the end it draws both audiograms and SAVE writes the measurement and analysis
// files.
#pragma once

#include "audiometry/auto_test.h"
#include "controls/audiogram_chart.h"
#include "audiometry/result_save.h"
#include "platform/dialog.h"
#include "shared/globals.h"
#include "reports/preview2_print.h"

#include <functional>

class CLedButton;
class CStaticCounter;

class CAUTOMEASURE : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDC_STATIC_CLOCK = 1032,
    IDC_BTN_START = 1054,
    IDC_BTN_STOP = 1034,
    IDC_BTN_SOUND_HEAR = 1035,
    IDC_BTN_SAVE = 1036,
    IDC_LED_RESPONSE = 1038,
    IDC_BTN_REPORT = 1102,
    IDC_STATIC_FOCUS = 1211,  // empty; holds the focus while a test runs
  };
  enum : int {
    kTimerLinkWatch = 1,
    kTimerClock = 5,
    kTimerPresentation = 6,
    kTimerLamp = 7,
    kTimerFirstTone = 8,
    kTimerCountdown = 9,
  };

  explicit CAUTOMEASURE(QWidget *parent = nullptr);
  ~CAUTOMEASURE() override;

  const AutoTestProcedure &Procedure() const { return m_proc; }
  bool Unsaved() const { return m_bUnsaved; }
  bool ResultsShown() const { return m_bResultsShown; }
  int ElapsedSeconds() const { return m_nElapsedSeconds; }
  CStaticCounter *Clock() const { return m_pClock; }
  CLedButton *Lamp() const;
  AudiogramChartWidget *ChartWidget() const { return m_pChart; }
  const SixBandChartState &ChartState() const;

  // The report window this test opens (after filling the hand-over).
  CPREVIEW2_PRINT &Report() { return m_report; }
  // Replaces how the report is run (its modal loop by default); tests count the openings.
  void SetReportOpener(std::function<void()> open) { m_openReport = std::move(open); }

 protected:
  QWidget *CreateControl(const ControlTemplate &t) override;
  bool OnInitDialog() override;
  void OnDestroy() override;
  void OnTimer(int id) override;
  void OnOK() override {}
  void OnCancel() override { OnClose(); }
  void OnClose() override;
  bool PreTranslateKey(QKeyEvent *event) override;
  bool ClientAnswersUnderWay() const override { return m_proc.Running(); }

 private:
  using SaveOutcome = ResultSaveOutcome;

  void InitMeasurement();
  void ShowStartButton(bool show);
  void StopRunningTest();
  // The connection gives the device up: the buttons go, a running test ends, and the stop
  // frame goes out while the port is still open, as the close sends it.
  void OnDeviceLost();
  void PresentTone();
  void SendStopFrame();
  void AbortForWriteFailure();
  // The failed write's message; the loss counts as told.
  void TellWriteFailure();
  // Damaged replies ended a running test: its one message, why and that nothing was kept.
  void TellRepliesDamaged();
  void FinishMeasurement();
  void RefreshChart();
  void ShowClock(int minutes, int seconds);

  void OnBnClickedStart();
  void OnBnClickedStop();
  void OnAnswer();
  SaveOutcome OnBnClickedSave();
  void OnBnClickedPrint();
  void OnChartPressed(QPoint pos);
  // A test stops while the window is off the screen, where no key of the client reaches it,
  // and says so when the window is back.
  void StopUnheardTest();
  // Starts the watch on the client's keys for the run or test just started.
  void WatchClientKeys();
  void TellUnheardTest();

  AutoTestProcedure m_proc;
  CPREVIEW2_PRINT m_report;
  CStaticCounter *m_pClock = nullptr;
  AudiogramChartWidget *m_pChart = nullptr;
  ChartCursor m_cursor;
  std::function<void()> m_openReport;
  bool m_bLinkWatchOn = false;
  // The transducer the results are measured with, as it was when the window opened: a lost
  // connection forgets the main window's choice, not this chart's tag.
  uint32_t m_nTransducer = 0;
  bool m_bUnsaved = false;
  bool m_bResultsShown = false;
  int m_nClockMinutes = 0;
  int m_nClockSeconds = 0;
  int64_t m_nStartMs = 0;
  int m_nElapsedSeconds = 0;
  int m_nCountdown = 0;
  // Listed while the window is open; last, so that it goes first when the window does.
  DeviceSilencer m_silencer;
};
