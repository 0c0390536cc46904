#include "audiometry/automeasure.h"

#include "controls/led_button.h"
#include "controls/static_counter.h"
#include "link/frame.h"
#include "platform/message_box.h"
#include "results/analysis_file.h"
#include "results/measurement_file.h"
#include "results/report_handover.h"
#include "audiometry/semi_test.h"
#include "audiometry/unheard_stop.h"
#include "shared/globals.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPixmap>
#include <QSize>

namespace {

using C = CAUTOMEASURE;

constexpr int kPresentationMs = 1500;
constexpr int kFirstToneDelayMs = 3000;
constexpr int kLampMs = 400;
constexpr int kCountdownStart = 10;

// 551 x 294 dialog units at the 8-point font: 827 x 478 client pixels. The chart fills the
// area above the controls. The clock is 168 units wide rather than 150: the eight characters
// of "00:00:00" at the segment sizes of a 44-unit-high display need 248 pixels, and a
// narrower clock cuts the last seconds digit in half.
const DialogTemplate kAutoTemplate = {
    141,
    QString(),
    {8, QStringLiteral("MS Shell Dlg")},
    551,
    294,
    kDsNone,
    {
        {C::IDC_STATIC_CLOCK, ControlKind::StaticText, "Static", 20, 236, 168, 44},
        {C::IDC_BTN_START, ControlKind::PushButton, "START", 190, 240, 70, 40, kMultiline},
        {C::IDC_BTN_STOP, ControlKind::PushButton, "STOP", 270, 240, 70, 40, kMultiline},
        {C::IDC_BTN_SOUND_HEAR, ControlKind::PushButton, "SOUND HEAR", 350, 240, 90, 40, kMultiline},
        {C::IDC_BTN_SAVE, ControlKind::PushButton, "SAVE", 450, 240, 68, 40, kMultiline},
        {C::IDC_LED_RESPONSE, ControlKind::Custom, "", 522, 240, 28, 31, kNoTabStop},
        {C::IDC_BTN_REPORT, ControlKind::PushButton, "", 526, 4, 16, 16, kHidden},
        {C::IDC_STATIC_FOCUS, ControlKind::StaticText, "", 0, 286, 8, 8},
    }};

const QString kRestartPrompt = QStringLiteral(
    "측정 된 데이터를 저장하고 다시 측정합니까?\r\nDo you store the measured data and measure again?");
const QString kRestartCaption = QStringLiteral("Measurement");
const QString kExitPrompt = QStringLiteral(
    "측정 된 데이터를 저장하고 종료 하시겠습니까?\r\nDo you want to save the measured data and exit?");
const QString kExitCaption = QStringLiteral("EXIT");
const QString kWriteFailedText = QStringLiteral(
    "The tone could not be sent to the audiometer, so the test has stopped and no result was recorded.\r\n"
    "Please check the connection, connect again and restart the test.");
const QString kErrorCaption = QStringLiteral("Error Occurred");
const QString kRepliesDamagedText = QStringLiteral(
    "The audiometer's replies arrived damaged, so the test has stopped and its results were not kept.\r\n"
    "Please check the connection and restart the test.");

}  // namespace

CAUTOMEASURE::CAUTOMEASURE(QWidget *parent) : CDialogBase(kAutoTemplate, parent), m_report(this) {
  SwallowEscape(true);
  m_pChart = new AudiogramChartWidget(this);
  m_pChart->setGeometry(QRect(QPoint(0, 0), chart::kSixBandClientSize));
  connect(m_pChart, &AudiogramChartWidget::mousePressed, this,
          [this](QPoint pos) { Dispatch([this, pos] { OnChartPressed(pos); }); });
  OnClicked(IDC_BTN_START, [this] { OnBnClickedStart(); });
  OnClicked(IDC_BTN_STOP, [this] { OnBnClickedStop(); });
  OnClicked(IDC_BTN_SOUND_HEAR, [this] { OnAnswer(); });
  OnClicked(IDC_BTN_SAVE, [this] { OnBnClickedSave(); });
  OnClicked(IDC_BTN_REPORT, [this] { OnBnClickedPrint(); });
}

CAUTOMEASURE::~CAUTOMEASURE() { CClientKeysWatch::Forget(this); }

CLedButton *CAUTOMEASURE::Lamp() const { return qobject_cast<CLedButton *>(GetDlgItem(IDC_LED_RESPONSE)); }

const SixBandChartState &CAUTOMEASURE::ChartState() const { return m_pChart->state(); }

QWidget *CAUTOMEASURE::CreateControl(const ControlTemplate &t) {
  if (t.id == IDC_STATIC_CLOCK) {
    m_pClock = new CStaticCounter;
    return m_pClock;
  }
  if (t.id == IDC_LED_RESPONSE) return new CLedButton;
  return CDialogBase::CreateControl(t);
}

bool CAUTOMEASURE::OnInitDialog() {
  SetWindowText(g_strTitlePrefix + g_strTitleSuffix);
  m_nTransducer = g_nTransducer;
  m_pChart->setGeometry(rect());
  m_pChart->lower();
  InitMeasurement();
  // The buttons shown while a test runs take clicks, not the focus: a click on SOUND HEAR or
  // STOP leaves it off the buttons, where START put it, so a Space later answers or stops
  // nothing.
  for (int id : {int(IDC_BTN_SOUND_HEAR), int(IDC_BTN_STOP)})
    if (QWidget *b = GetDlgItem(id)) b->setFocusPolicy(Qt::NoFocus);
  SetTimer(kTimerLinkWatch, 1000);
  m_silencer = DeviceSilencer([this] { OnDeviceLost(); });
  return true;
}

void CAUTOMEASURE::InitMeasurement() {
  m_bUnsaved = false;
  m_bResultsShown = false;
  m_bLinkWatchOn = false;
  m_cursor = ChartCursor{};
  m_nClockMinutes = m_nClockSeconds = 0;
  m_nElapsedSeconds = 0;
  m_nCountdown = 0;
  m_proc.Init();

  if (m_pClock) {
    m_pClock->m_nMinChars = 8;
    m_pClock->m_nBarHeight = 6;
    m_pClock->SetFormatString(QStringLiteral("00:00:00"));
    m_pClock->ResetValue();
  }
  if (CLedButton *lamp = Lamp()) {
    lamp->SetStateIcon(0, QStringLiteral(":/icons/response_off.png"), QSize(40, 50));
    lamp->SetStateIcon(1, QStringLiteral(":/icons/response_on.png"), QSize(40, 50));
    lamp->SetState(0);
  }
  const QFont font = PlatformFont(QStringLiteral("Arial"), 18, 8);
  for (int id : {int(IDC_BTN_SAVE), int(IDC_BTN_START), int(IDC_BTN_STOP), int(IDC_BTN_SOUND_HEAR)})
    SetItemFont(id, font);
  for (int id : {int(IDC_BTN_SAVE), int(IDC_BTN_START), int(IDC_BTN_STOP), int(IDC_BTN_SOUND_HEAR),
                 int(IDC_BTN_REPORT)})
    ShowItem(id, false);
  SetItemIcon(IDC_BTN_REPORT, QPixmap(QStringLiteral(":/icons/report.png")), 24, 24);
  StampTestDates(QDateTime::currentDateTime());
  RefreshChart();
}

void CAUTOMEASURE::RefreshChart() {
  SixBandChartState st;
  st.levels = m_proc.SixBandLevels();
  st.curvesShown = m_bResultsShown;
  st.cursor = m_cursor;
  st.transducer = m_nTransducer;
  st.style = ChartFrameStyle::kAutomatic;
  m_pChart->setState(st);
}

void CAUTOMEASURE::ShowClock(int minutes, int seconds) {
  if (!m_pClock) return;
  // The clock text is built here and handed over as a format without conversions.
  m_pClock->SetFormatString(QString::asprintf("00:%02d:%02d", minutes, seconds));
  m_pClock->ResetValue();
}

void CAUTOMEASURE::SendStopFrame() { SendAutoStopFrame(); }

void CAUTOMEASURE::StopRunningTest() {
  m_proc.Stop();
  for (int id : {int(kTimerClock), int(kTimerPresentation), int(kTimerFirstTone), int(kTimerLamp)}) KillTimer(id);
  if (CLedButton *lamp = Lamp()) lamp->SetState(0);
}

void CAUTOMEASURE::ShowStartButton(bool show) {
  // A finished test whose results are on screen keeps its curves and SAVE through link
  // trouble: saving needs no device.
  ShowItem(IDC_BTN_SAVE, m_bResultsShown);
  ShowItem(IDC_BTN_START, show);
  ShowItem(IDC_BTN_STOP, false);
  ShowItem(IDC_BTN_SOUND_HEAR, false);
  if (show || !m_proc.Running()) return;
  // A running test ends without results; the tone is switched off (the write latch skips the
  // frame on a dead port).
  m_bResultsShown = false;
  StopRunningTest();
  SendStopFrame();
  RefreshChart();
}

void CAUTOMEASURE::OnDeviceLost() {
  // The device's own message is what the operator reads; nothing asks for a test again.
  CClientKeysWatch::Forget(this);
  const bool running = m_proc.Running();
  ShowStartButton(false);  // a running test ends here, with the stop frame
  if (!running) SendStopFrame();
}

void CAUTOMEASURE::OnTimer(int id) {
  switch (id) {
    case kTimerLinkWatch: {
      // Damaged replies end a running test; a lost device is told by the main window.
      bool endedByDamage = false;
      if (!g_bRxCheckError && !m_bLinkWatchOn) {
        ShowStartButton(true);
        m_bLinkWatchOn = true;
      } else if (g_bRxCheckError) {
        endedByDamage = m_proc.Running() && g_bDeviceSeen;
        ShowStartButton(false);
        m_bLinkWatchOn = false;
      }
      if (!g_bDeviceSeen) {
        ShowStartButton(false);
        KillTimer(kTimerLinkWatch);
      }
      // Last, once the window is in its stopped state: the box runs its own loop, and the
      // watch ticks on under it.
      if (endedByDamage) TellRepliesDamaged();
      break;
    }
    case kTimerClock:
      if (++m_nClockSeconds >= 60) {
        m_nClockSeconds = 0;
        if (++m_nClockMinutes >= 60) m_nClockMinutes = 0;
      }
      ShowClock(m_nClockMinutes, m_nClockSeconds);
      break;
    case kTimerPresentation:
      switch (m_proc.EndOfWindow()) {
        case AutoTestProcedure::Step::Idle: KillTimer(kTimerPresentation); break;  // stopped meanwhile
        case AutoTestProcedure::Step::NextTone: PresentTone(); break;
        case AutoTestProcedure::Step::Finished: FinishMeasurement(); break;
      }
      break;
    case kTimerLamp:
      KillTimer(kTimerLamp);
      if (CLedButton *lamp = Lamp()) lamp->SetState(0);
      break;
    case kTimerFirstTone:
      KillTimer(kTimerFirstTone);
      if (m_proc.Running()) PresentTone();
      break;
    case kTimerCountdown:
      if (m_nCountdown > 0) {
        --m_nCountdown;
        SetDlgItemText(IDC_BTN_START, QStringLiteral("START (%1)").arg(m_nCountdown));
      } else {
        KillTimer(kTimerCountdown);
        SetDlgItemText(IDC_BTN_START, QStringLiteral("START"));
        EnableItem(IDC_BTN_START, true);
      }
      break;
    default: break;
  }
}

void CAUTOMEASURE::PresentTone() {
  if (!SendShortFrame(kCmdAutoTone, m_proc.ToneParams())) {
    AbortForWriteFailure();
    return;
  }
  SetTimer(kTimerPresentation, kPresentationMs);
}

void CAUTOMEASURE::AbortForWriteFailure() {
  // Without tones every answer would be "not heard" and the client would get 98 dB HL
  // everywhere: stop, record nothing and say why.
  StopRunningTest();
  m_bResultsShown = false;
  ShowItem(IDC_BTN_STOP, false);
  ShowItem(IDC_BTN_SOUND_HEAR, false);
  ShowItem(IDC_BTN_SAVE, false);
  ShowItem(IDC_BTN_START, true);
  EnableItem(IDC_BTN_START, true);
  SetDlgItemText(IDC_BTN_START, QStringLiteral("START"));
  RefreshChart();
  TellWriteFailure();
}

void CAUTOMEASURE::TellWriteFailure() {
  // Told here, with what it means for the result: the watchdog adds no second message.
  g_bWriteFailureTold = 1;
  PlatformAlertBox(this, kWriteFailedText, kErrorCaption, MbIcon::Error);
}

void CAUTOMEASURE::TellRepliesDamaged() {
  PlatformAlertBox(this, kRepliesDamagedText, kErrorCaption, MbIcon::Error);
}

void CAUTOMEASURE::OnBnClickedStart() {
  if (m_bUnsaved) {
    const int answer =
        PlatformMessageBox(this, kRestartPrompt, kRestartCaption, MbButtons::YesNoCancel, MbIcon::Warning);
    if (answer == IDCANCEL) return;
    // Yes asks for these results to be kept first: a save that was cancelled or failed starts
    // nothing, so the results stay on screen, unsaved, until they are written or let go.
    if (answer == IDYES && OnBnClickedSave() != SaveOutcome::Saved) return;
  }
  m_cursor.shown = false;
  m_bUnsaved = false;
  m_bResultsShown = false;
  m_proc.Stop();
  if (!SendAutoStopFrame() && g_bTxError) {
    RefreshChart();
    TellWriteFailure();
    return;
  }
  m_nElapsedSeconds = 0;
  m_nStartMs = PlatformTickMs();
  m_nClockMinutes = m_nClockSeconds = 0;
  m_proc.Start();
  WatchClientKeys();
  ShowClock(0, 0);
  ShowItem(IDC_BTN_SAVE, false);
  ShowItem(IDC_BTN_START, false);
  ShowItem(IDC_BTN_STOP, true);
  ShowItem(IDC_BTN_SOUND_HEAR, true);
  ShowItem(IDC_BTN_REPORT, false);
  // Off the buttons: START, hidden, keeps the focus or hands it on to STOP, and a Space (the
  // client's, or the operator's reaching for Enter) would start the test again or end it, with
  // no question. Enter is the window's wherever the focus is.
  SetFocusItem(IDC_STATIC_FOCUS);
  RefreshChart();
  SetTimer(kTimerClock, 1000);
  SetTimer(kTimerFirstTone, kFirstToneDelayMs);
}

void CAUTOMEASURE::OnBnClickedStop() {
  ShowItem(IDC_BTN_SAVE, false);
  ShowItem(IDC_BTN_START, true);
  ShowItem(IDC_BTN_STOP, false);
  ShowItem(IDC_BTN_SOUND_HEAR, false);
  m_bResultsShown = false;
  StopRunningTest();
  SendStopFrame();
  RefreshChart();
  SetTimer(kTimerCountdown, 1000);
}

void CAUTOMEASURE::OnAnswer() {
  if (!m_proc.Answer(PlatformTickMs())) return;
  SetTimer(kTimerLamp, kLampMs);
  if (CLedButton *lamp = Lamp()) lamp->SetState(1);
}

bool CAUTOMEASURE::PreTranslateKey(QKeyEvent *event) {
  const int key = event->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Escape) return false;
  if (event->type() == QEvent::KeyPress && key != Qt::Key_Escape) Dispatch([this] { OnAnswer(); });
  return true;  // neither closes the window nor presses a button
}

void CAUTOMEASURE::FinishMeasurement() {
  m_nElapsedSeconds = static_cast<int>((PlatformTickMs() - m_nStartMs) / 1000);
  m_bUnsaved = true;
  m_bResultsShown = true;
  KillTimer(kTimerClock);
  KillTimer(kTimerPresentation);
  SendStopFrame();
  ShowItem(IDC_BTN_SAVE, true);
  ShowItem(IDC_BTN_START, true);
  ShowItem(IDC_BTN_STOP, false);
  ShowItem(IDC_BTN_SOUND_HEAR, false);
  EnableItem(IDC_BTN_START, false);
  m_nCountdown = kCountdownStart;
  SetTimer(kTimerCountdown, 1000);
  RefreshChart();
}

CAUTOMEASURE::SaveOutcome CAUTOMEASURE::OnBnClickedSave() {
  SixBandSaveRequest request;
  request.owner = this;
  request.nameSuffix = kAutoMeasureNameSuffix;
  const std::array<uint8_t, 12> six = m_proc.SixBandLevels();
  std::copy(six.begin(), six.end(), request.levels.begin());
  request.elapsedSeconds = m_nElapsedSeconds;
  const SaveOutcome outcome = SaveSixBandResult(request);
  if (outcome == SaveOutcome::Saved) m_bUnsaved = false;
  return outcome;
}

void CAUTOMEASURE::OnBnClickedPrint() {
  FillReportFromAutoTest(m_proc.Levels(0), m_proc.Levels(1));
  if (m_openReport)
    m_openReport();
  else
    m_report.DoModal();
}

void CAUTOMEASURE::OnChartPressed(QPoint pos) {
  if (!m_proc.BothFinished()) return;
  const ChartHit hit = HitTestChart(pos);
  if (!hit.inPane) {
    m_cursor.shown = false;
  } else {
    m_cursor.shown = true;
    m_cursor.paneOffset = hit.paneOffset;
    m_cursor.levelCode = hit.levelCode;
    if (hit.bandColumn >= 0) m_cursor.bandColumn = hit.bandColumn;
  }
  RefreshChart();
}

void CAUTOMEASURE::OnClose() {
  if (m_bUnsaved) {
    const int answer = PlatformMessageBox(this, kExitPrompt, kExitCaption, MbButtons::YesNoCancel, MbIcon::Warning);
    if (answer == IDCANCEL) return;
    // A save that was cancelled or failed keeps the window and its results: the operator asked
    // for them to be kept, and closing now would drop them.
    if (answer == IDYES && OnBnClickedSave() != SaveOutcome::Saved) return;
  }
  EndDialog(IDCANCEL);
}

void CAUTOMEASURE::OnDestroy() {
  CClientKeysWatch::Forget(this);
  m_silencer.Reset();
  StopRunningTest();
  KillTimer(kTimerLinkWatch);
  KillTimer(kTimerCountdown);
  SendStopFrame();
  g_bButtonsDirty = 1;
  g_bTestDialogOpen = 0;
}

void CAUTOMEASURE::StopUnheardTest() {
  Dispatch([this] { OnBnClickedStop(); });
}

void CAUTOMEASURE::TellUnheardTest() { TellUnheardStop(this, kAutoTestUnheardText); }

void CAUTOMEASURE::WatchClientKeys() {
  if (!m_proc.Running()) return;
  CClientKeysWatch::Start(this, [this] { return m_proc.Running(); }, [this] { StopUnheardTest(); },
                          [this] { TellUnheardTest(); });
}
