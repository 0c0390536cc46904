#include "audiometry/tx_semi_chk.h"

#include "platform/message_box.h"
#include "results/analysis_file.h"
#include "results/measurement_file.h"
#include "audiometry/ahl_messages.h"
#include "audiometry/semi_test.h"
#include "audiometry/unheard_stop.h"
#include "controls/mac_slider.h"
#include "link/frame.h"
#include "reports/preview2_print.h"
#include "results/report_handover.h"
#include "shared/globals.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPixmap>

#include <algorithm>
#include <iterator>

namespace {

using C = CTX_SEMI_CHK;

// 565 x 290 dialog units at the 8-point font: a client area of 848 x 471 pixels. The chart
// fills the area above y = 361; the controls sit below it and right of the right pane.
const DialogTemplate kSemiTemplate = {
    163,
    QString(),
    {8, QStringLiteral("MS Shell Dlg")},
    565,
    290,
    kDsNone,
    {
        {C::IDC_BTN_250HZ + 0, ControlKind::PushButton, "250Hz", 23, 240, 50, 41, kMultiline},
        {C::IDC_BTN_250HZ + 1, ControlKind::PushButton, "500Hz", 77, 240, 50, 41, kMultiline},
        {C::IDC_BTN_250HZ + 2, ControlKind::PushButton, "1,000Hz", 131, 240, 50, 41, kMultiline},
        {C::IDC_BTN_250HZ + 3, ControlKind::PushButton, "2,000Hz", 185, 240, 50, 41, kMultiline},
        {C::IDC_BTN_250HZ + 4, ControlKind::PushButton, "4,000Hz", 239, 240, 50, 41, kMultiline},
        {C::IDC_BTN_250HZ + 5, ControlKind::PushButton, "8,000Hz", 293, 240, 50, 41, kMultiline},
        {C::IDC_RADIO_LEFT, ControlKind::RadioButton, "LEFT", 352, 244, 40, 14, kGroup},
        {C::IDC_RADIO_RIGHT, ControlKind::RadioButton, "RIGHT", 352, 264, 40, 14},
        {C::IDC_STATIC_TONE, ControlKind::StaticText, "", 398, 254, 80, 16, kCenter | kGroup},
        {C::IDC_BTN_OFF, ControlKind::PushButton, "Off", 484, 240, 50, 41},
        {C::IDC_BTN_SAVE, ControlKind::PushButton, "Save", 500, 4, 58, 18},
        {C::IDC_BTN_LOAD, ControlKind::PushButton, "Load", 438, 4, 58, 18, kHidden},
        {C::IDC_BTN_REPORT, ControlKind::PushButton, "", 6, 4, 18, 16, kHidden},
        {C::IDC_BTN_AHL, ControlKind::PushButton, "AHL\r\nSTART", 537, 240, 26, 41, kMultiline},
        {C::IDC_SLIDER_LEVEL, ControlKind::Slider, "", 538, 30, 22, 190, kVertical},
        {C::IDC_STATIC_LEVEL, ControlKind::StaticText, "", 533, 224, 32, 13, kCenter},
        {C::IDC_SLIDER_MIRROR, ControlKind::Slider, "", 0, 0, 10, 30, kVertical | kHidden | kDisabled},
        {C::IDC_STATIC_MIRROR, ControlKind::StaticText, "", 0, 0, 10, 10, kHidden | kDisabled},
        {C::IDC_STATIC_FOCUS, ControlKind::StaticText, "", 0, 282, 8, 8},
    }};

const QString kExitPrompt = QStringLiteral(
    "수정 된 데이터를 저장하고 종료 하시겠습니까?\r\nDo you want to save the modified data and exit?");
const QString kExitCaption = QStringLiteral("EXIT");
const QString kOffText = QStringLiteral("OFF");
// Filter strings of the dialogs: description, pattern, and a closing bar.
const QString kSaveFilter = kMeasureFilter + QStringLiteral("|*.txt|");
const QString kOpenFilter = kMeasureFilter + QStringLiteral("|*.txt||");

SixBandLevels CurrentSixBandLevels() {
  SixBandLevels levels;
  std::copy(std::begin(g_semiLevel), std::end(g_semiLevel), levels.begin());
  return levels;
}

const QString kAhlStartText = QStringLiteral("AHL\r\nSTART");
const QString kAhlStopText = QStringLiteral("AHL\r\nSTOP");

bool IsArrowKey(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

}  // namespace

// What the automatic threshold run sends and shows through this window: the tone frame of
// the band it plays (the window's selection follows it), the stop frame, the levels of
// g_semiLevel by ear and frequency, and the window's timers 3 and 5.
class CTX_SEMI_CHK::RunHost final : public ThresholdRunHost {
 public:
  explicit RunHost(CTX_SEMI_CHK &w) : w_(w) {}

  int32_t Level(RunBand b) const override { return g_semiLevel[SemiLevelIndex(b.row, b.note)]; }
  void WriteLevel(RunBand b, int32_t level) override {
    g_semiLevel[SemiLevelIndex(b.row, b.note)] = static_cast<uint8_t>(level);
  }
  bool Modified() const override { return g_bSemiModified != 0; }
  void SetModified(bool modified) override { g_bSemiModified = modified ? 1 : 0; }
  void SendTone(RunBand b, bool on) override {
    Select(b);
    g_bSemiToneOn = on ? 1 : 0;
    w_.SendToneFrame();
  }
  void SendSignalType() override {}  // the 6-band test has one tone type
  void SendStopFrame() override { SendAutoStopFrame(); }
  bool WriteLatched() const override { return g_bTxError != 0; }
  void Pause(int ms) override { PlatformSleep(ms); }
  int64_t NowMs() const override { return PlatformTickMs(); }
  void SetTimer(RunTimer t, int ms) override { w_.SetTimer(Id(t), ms); }
  void KillTimer(RunTimer t) override { w_.KillTimer(Id(t)); }
  void ShowSection(RunBand first) override { Select(first); }
  void ShowPlaying(RunBand, bool) override { w_.RefreshChart(); }
  void ReturnTo(RunBand b) override { Select(b); }
  void ReturnQuietly(RunBand b) override { Select(b); }
  void RunActiveChanged(bool active) override {
    // A save during a run would store a climbing level as a threshold.
    w_.EnableItem(IDC_BTN_SAVE, !active);
    w_.EnableItem(IDC_BTN_LOAD, !active);
    if (active) {
      w_.EnableTestControls(false);
      w_.SetDlgItemText(IDC_BTN_AHL, kAhlStopText);
      w_.SetFocusItem(IDC_STATIC_FOCUS);  // Enter reaches OnOK, the arrows move nothing
    } else {
      w_.EnableTestControls(g_bSemiControlsOn != 0);
      w_.SetDlgItemText(IDC_BTN_AHL, kAhlStartText);
      w_.ShowSelectionLevel();
    }
    w_.RefreshChart();
  }
  void ReportFailure(RunFailure failure) override { TellRunFailure(&w_, failure); }

 private:
  static int Id(RunTimer t) { return t == RunTimer::StartDelay ? kTimerAhlStart : kTimerAhlStep; }
  static void Select(RunBand b) {
    g_nSemiEar = static_cast<uint8_t>(b.row);
    g_nSemiFreq = static_cast<uint8_t>(b.note);
  }
  CTX_SEMI_CHK &w_;
};

CTX_SEMI_CHK::CTX_SEMI_CHK(QWidget *parent)
    : CDialogBase(kSemiTemplate, parent),
      m_runHost(std::make_unique<RunHost>(*this)),
      m_run(std::make_unique<ThresholdRun>(SixBandRunRules(), *m_runHost)) {
  SwallowEscape(true);
  m_pChart = new AudiogramChartWidget(this);
  m_pChart->setGeometry(QRect(QPoint(0, 0), chart::kSixBandClientSize));
  connect(m_pChart, &AudiogramChartWidget::mousePressed, this,
          [this](QPoint pos) { Dispatch([this, pos] { OnChartPressed(pos); }); });

  for (int band = 0; band < kSemiBands; ++band)
    OnClicked(IDC_BTN_250HZ + band, [this, band] { OnFrequencyButton(band); });
  OnClicked(IDC_RADIO_LEFT, [this] { OnEarButton(0); });
  OnClicked(IDC_RADIO_RIGHT, [this] { OnEarButton(1); });
  OnClicked(IDC_BTN_SAVE, [this] { SaveResults(); });
  OnClicked(IDC_BTN_OFF, [this] { OnBnClickedOff(); });
  OnNotify(IDC_SLIDER_LEVEL, Notify::Scroll, [this] { OnLevelScroll(); });
  OnClicked(IDC_BTN_REPORT, [this] { OnBnClickedPrintPreview(); });
  OnClicked(IDC_BTN_LOAD, [this] { OnBnClickedLoad(); });
  OnClicked(IDC_BTN_AHL, [this] { OnBnClickedAhlStart(); });
}

CTX_SEMI_CHK::~CTX_SEMI_CHK() { CClientKeysWatch::Forget(this); }

const SixBandChartState &CTX_SEMI_CHK::ChartState() const { return m_pChart->state(); }

QWidget *CTX_SEMI_CHK::CreateControl(const ControlTemplate &t) {
  if (t.id == IDC_SLIDER_LEVEL) return new CMacSliderCtrl(Qt::Vertical, this);
  return CDialogBase::CreateControl(t);
}

bool CTX_SEMI_CHK::OnInitDialog() {
  SetWindowText(g_strTitlePrefix + g_strTitleSuffix);
  m_nTransducer = g_nTransducer;
  m_pChart->setGeometry(rect());
  m_pChart->lower();  // under every control: it paints the whole client area
  ResetTest();
  EnableTestControls(false);
  EnableItem(IDC_BTN_AHL, false);
  SetTimer(kTimerLinkWatch, 1000);
  m_silencer = DeviceSilencer([this] { OnDeviceLost(); });
  return true;
}

void CTX_SEMI_CHK::ResetTest() {
  m_cursor = ChartCursor{};
  m_nSixBandColumn = 0;
  m_enterLatch.Clear();
  m_run->Abandon();
  SemiResetState();
  CheckRadioButton(IDC_RADIO_LEFT, IDC_RADIO_RIGHT, IDC_RADIO_LEFT);

  for (int id : {int(IDC_SLIDER_LEVEL), int(IDC_SLIDER_MIRROR)}) {
    SliderSetRange(id, 0, kLevelCodeMax);
    SliderSetPageSize(id, 1);
    SliderSetPos(id, SemiSliderPos(kLevelCodeUntested));
  }
  if (auto *slider = qobject_cast<CMacSliderCtrl *>(Slider(IDC_SLIDER_LEVEL))) {
    slider->SetSelection(0, kSemiSliderSelEnd);
    slider->SetThumbPointing(CMacSliderCtrl::ThumbPointing::UpOrLeft);
    slider->setTickPosition(QSlider::NoTicks);
    slider->m_crThumb = QColor(204, 204, 255);
    slider->m_crSelection = QColor(153, 153, 153);
    slider->m_crChannel = QColor(204, 204, 204);
    slider->ComputeColors();
    slider->CreatePens();
    slider->update();
  }
  SetDlgItemText(IDC_STATIC_MIRROR, LevelCodeText(kLevelCodeUntested));
  SetDlgItemText(IDC_STATIC_LEVEL, LevelCodeText(kLevelCodeUntested));
  SetDlgItemText(IDC_STATIC_TONE, kOffText);

  const QFont font = PlatformFont(QStringLiteral("Arial"), 18, 8);
  for (int id : {int(IDC_BTN_LOAD), int(IDC_BTN_SAVE), int(IDC_STATIC_TONE), int(IDC_STATIC_MIRROR),
                 int(IDC_BTN_OFF), int(IDC_STATIC_LEVEL)})
    SetItemFont(id, font);

  ShowItem(IDC_BTN_REPORT, false);
  ShowItem(IDC_BTN_LOAD, false);
  SetItemIcon(IDC_BTN_REPORT, QPixmap(QStringLiteral(":/icons/report.png")), 24, 24);
  MoveItem(IDC_BTN_OFF, 726, 390, 75, 67);

  StampTestDates(QDateTime::currentDateTime());
  RefreshChart();
}

void CTX_SEMI_CHK::EnableTestControls(bool enable) {
  // A run owns the ear and frequency: a click would move the band it measures.
  if (AhlActive()) enable = false;
  for (int id = IDC_BTN_250HZ; id <= IDC_BTN_8000HZ; ++id) EnableItem(id, enable);
  for (int id : {int(IDC_RADIO_LEFT), int(IDC_RADIO_RIGHT), int(IDC_BTN_OFF), int(IDC_SLIDER_LEVEL),
                 int(IDC_SLIDER_MIRROR)})
    EnableItem(id, enable);
}

void CTX_SEMI_CHK::SendToneFrame() {
  const int level = SemiCurrentLevel();
  SliderSetPos(IDC_SLIDER_LEVEL, SemiSliderPos(level));
  SliderSetPos(IDC_SLIDER_MIRROR, SemiSliderPos(level));
  SetDlgItemText(IDC_STATIC_LEVEL, LevelCodeText(level));
  SetDlgItemText(IDC_STATIC_MIRROR, LevelCodeText(level));
  // A frame that was not written plays nothing, and the window must not say it does.
  if (!SendSemiToneFrame()) g_bSemiToneOn = 0;
  SetDlgItemText(IDC_STATIC_TONE, g_bSemiToneOn ? SemiFreqText(g_nSemiFreq) : kOffText);
}

void CTX_SEMI_CHK::OnDeviceLost() {
  // The device's own message is what the operator reads; nothing asks for a run again.
  CClientKeysWatch::Forget(this);
  // First: a run's end would enable the controls again while they count as on.
  g_bSemiControlsOn = 0;
  m_run->Stop();  // a run ends with its tone-off and stop frame
  EnableTestControls(false);
  EnableItem(IDC_BTN_AHL, false);
  g_bSemiToneOn = 0;
  SendToneFrame();
}

void CTX_SEMI_CHK::RefreshChart() {
  SixBandChartState st;
  std::copy(std::begin(g_semiLevel), std::end(g_semiLevel), st.levels.begin());
  m_cursor.levelCode = g_nSemiCursorLevel;
  st.cursor = m_cursor;
  st.transducer = m_nTransducer;
  st.style = ChartFrameStyle::kSixBand;
  m_pChart->setState(st);
}

void CTX_SEMI_CHK::ShowCursorAtSelection() {
  m_cursor.shown = true;
  m_cursor.paneOffset = g_nSemiEar ? chart::kRightPaneOffset : 0;
  m_nSixBandColumn = g_nSemiFreq;
  RefreshChart();
}

void CTX_SEMI_CHK::OnTimer(int id) {
  if (id == kTimerAhlStart) {
    m_run->Tick(RunTimer::StartDelay);
    return;
  }
  if (id == kTimerAhlStep) {
    m_run->Tick(RunTimer::Step);
    return;
  }
  if (id != kTimerLinkWatch) return;
  if (g_bRxCheckError) {
    EnableTestControls(false);
    EnableItem(IDC_BTN_AHL, false);
    g_bSemiControlsOn = 0;
    // Enter is not taken while replies arrive damaged: a run climbing on would store levels
    // the client may already have answered. (A lost device is told by the main window.)
    if (g_bDeviceSeen) m_run->LinkDamaged();
  } else if (!g_bSemiControlsOn) {
    EnableTestControls(true);
    EnableItem(IDC_BTN_AHL, true);
    g_bSemiControlsOn = 1;
  }
  if (!g_bDeviceSeen) {
    // The device is gone: a run ends with what it measured.
    m_run->Stop();
    EnableTestControls(false);
    EnableItem(IDC_BTN_AHL, false);
    KillTimer(kTimerLinkWatch);
    // Enter must not go on stepping tones behind disabled controls.
    g_bSemiControlsOn = 0;
  }
}

void CTX_SEMI_CHK::OnFrequencyButton(int band) {
  SemiNoteButtonClick();
  g_nSemiFreq = static_cast<uint8_t>(band);
  g_bSemiToneOn = 1;
  SendToneFrame();
  SetFocusItem(IDC_SLIDER_LEVEL);
  ShowCursorAtSelection();
}

void CTX_SEMI_CHK::OnEarButton(int ear) {
  SemiNoteButtonClick();
  g_nSemiEar = static_cast<uint8_t>(ear);
  SendToneFrame();
  SetFocusItem(IDC_SLIDER_LEVEL);
  ShowCursorAtSelection();
}

void CTX_SEMI_CHK::OnBnClickedOff() {
  SemiNoteButtonClick();
  g_bSemiToneOn = 0;
  SendToneFrame();
}

void CTX_SEMI_CHK::OnLevelScroll() {
  if (g_bArrowNavGuard || AhlActive()) return;
  if (!SemiApplySliderPos(SliderGetPos(IDC_SLIDER_LEVEL))) return;
  SendToneFrame();  // also shows the new level
  RefreshChart();
  PlatformSleep(1);
}

void CTX_SEMI_CHK::OnOK() {
  // After a failed write nothing reaches the device: a step would show a tone that never plays.
  if (!g_bSemiControlsOn || m_enterLatch.Held() || g_bTxError) return;
  if (AhlActive()) {
    // The client's answer: the level in force is the result; the next tick moves on. The run
    // takes it only while a tone is out, and a held key answers once.
    if (m_run->Answer()) m_enterLatch.Set();
    return;
  }
  // A press within a second of the run's last answer is that answer again, no step of the
  // manual test: it would play a tone nobody asked for.
  if (m_run->PressIsSameAnswer()) return;
  m_enterLatch.Set();  // until Enter comes up: a held key steps once
  const std::optional<SemiSelection> next = SemiEnterTarget(g_nSemiEar, g_nSemiFreq);
  if (!next) return;
  if (next->ear != g_nSemiEar) {
    CheckRadioButton(IDC_RADIO_LEFT, IDC_RADIO_RIGHT, IDC_RADIO_RIGHT);
    g_nSemiEar = next->ear;
  }
  OnFrequencyButton(next->band);
}

bool CTX_SEMI_CHK::PreTranslateKey(QKeyEvent *event) {
  const int key = event->key();
  if (event->type() == QEvent::KeyPress) {
    if (key == Qt::Key_Escape) return SemiKeyDown(SemiKey::Escape);
    if (IsArrowKey(key)) return SemiKeyDown(SemiKey::Arrow);
    return false;
  }
  if (event->type() == QEvent::KeyRelease) {
    if (IsArrowKey(key)) SemiKeyUp(SemiKey::Arrow);
  }
  return false;
}

void CTX_SEMI_CHK::OnChartPressed(QPoint pos) {
  // During the start delay too: a click would switch the ear under the run.
  if (AhlActive()) return;
  const ChartHit hit = HitTestChart(pos);
  if (!hit.inPane) {
    m_cursor.shown = false;
    RefreshChart();
    return;
  }
  m_cursor.paneOffset = hit.paneOffset;
  g_nSemiEar = static_cast<uint8_t>(hit.ear);
  CheckRadioButton(IDC_RADIO_LEFT, IDC_RADIO_RIGHT, hit.ear ? IDC_RADIO_RIGHT : IDC_RADIO_LEFT);
  m_cursor.shown = true;
  g_nSemiCursorLevel = hit.levelCode;
  if (hit.bandColumn >= 0) m_cursor.bandColumn = hit.bandColumn;
  if (hit.sixBandColumn >= 0) m_nSixBandColumn = hit.sixBandColumn;
  g_nSemiFreq = static_cast<uint8_t>(m_nSixBandColumn);
  const int level = SemiCurrentLevel();
  SetDlgItemText(IDC_STATIC_LEVEL, LevelCodeText(level));
  SliderSetPos(IDC_SLIDER_LEVEL, SemiSliderPos(level));
  RefreshChart();
}

void CTX_SEMI_CHK::OnBnClickedPrintPreview() {
  FillReportFromSixBand(g_semiLevel);
  CPREVIEW2_PRINT report(this);
  report.DoModal();
}

void CTX_SEMI_CHK::ShowSelectionLevel() {
  const int level = SemiCurrentLevel();
  SliderSetPos(IDC_SLIDER_LEVEL, SemiSliderPos(level));
  SliderSetPos(IDC_SLIDER_MIRROR, SemiSliderPos(level));
  SetDlgItemText(IDC_STATIC_LEVEL, LevelCodeText(level));
  SetDlgItemText(IDC_STATIC_MIRROR, LevelCodeText(level));
}

void CTX_SEMI_CHK::OnBnClickedAhlStart() {
  // STOP while running; during the start delay the press calls the run off.
  if (m_run->Active()) {
    m_run->Stop();
    return;
  }
  g_nSemiSavedEar = g_nSemiEar;
  g_nSemiSavedFreq = 0;
  m_run->Start(SixBandRunSections(g_nSemiEar), {g_nSemiEar, 0});
  WatchClientKeys();
}

CTX_SEMI_CHK::SaveOutcome CTX_SEMI_CHK::SaveResults() {
  if (AhlActive()) return SaveOutcome::Cancelled;  // half a run is no result
  SixBandSaveRequest request;
  request.owner = this;
  request.nameSuffix = kMeasureNameSuffix;
  request.filter = kSaveFilter;
  request.levels = CurrentSixBandLevels();
  // A failure keeps the results marked as unsaved, so the close prompt asks again.
  const SaveOutcome outcome = SaveSixBandResult(request);
  if (outcome == SaveOutcome::Saved) g_bSemiModified = 0;
  return outcome;
}

void CTX_SEMI_CHK::OnBnClickedLoad() {
  if (AhlActive()) return;
  if (!SaveBeforeLoad(this, g_bSemiModified != 0, [this] { return SaveResults(); })) return;
  const QString path = PlatformGetOpenFileName(this, kMeasureOpenTitle, QString(), kOpenFilter);
  if (path.isEmpty()) return;
  MeasurementData data;
  const MeasurementReadResult result = ReadMeasurementFile(path, &data);
  if (result.status == MeasurementReadStatus::CannotOpen) {
    PlatformMessageBox(this, result.error, kFileErrorCaption, MbButtons::Ok, MbIcon::Error);
    RefreshChart();
    return;
  }
  if (!result) {
    PlatformMessageBox(this, result.error, kNotSupportedCaption, MbButtons::Ok);
    return;
  }
  for (int i = 0; i < kSemiLevels; ++i)
    g_semiLevel[i] = ClampLevelCode(data.levels[static_cast<size_t>(i)]);
  ApplyMeasurementToClient(data);
  g_bSemiModified = 1;
  SendToneFrame();
  RefreshChart();
}

void CTX_SEMI_CHK::StopUnheardRun() {
  Dispatch([this] { m_run->Stop(); });  // as STOP: tone off, the stop frame, the answers kept
}

void CTX_SEMI_CHK::TellUnheardRun() { TellUnheardStop(this, kRunUnheardText); }

void CTX_SEMI_CHK::WatchClientKeys() {
  if (!m_run->Active()) return;
  CClientKeysWatch::Start(this, [this] { return m_run->Active(); }, [this] { StopUnheardRun(); },
                          [this] { TellUnheardRun(); });
}

void CTX_SEMI_CHK::OnCancel() {
  // Escape is swallowed; anything else that cancels goes through the close prompt so that
  // unsaved levels are never dropped silently.
  OnClose();
}

void CTX_SEMI_CHK::OnClose() {
  // A run ends first, with its frames, so that nothing plays under the prompt.
  m_run->Stop();
  if (g_bSemiModified) {
    const int answer = PlatformMessageBox(this, kExitPrompt, kExitCaption, MbButtons::YesNoCancel, MbIcon::Warning);
    if (answer == IDCANCEL) return;
    // A save that was cancelled or failed keeps the window and its levels: the operator asked
    // for the results to be kept, and closing now would drop them.
    if (answer == IDYES && SaveResults() != SaveOutcome::Saved) return;
  }
  EndDialog(IDCANCEL);
}

void CTX_SEMI_CHK::OnDestroy() {
  CClientKeysWatch::Forget(this);
  m_silencer.Reset();
  const bool runWasActive = m_run->Abandon();
  g_bSemiToneOn = 0;
  SendToneFrame();
  if (runWasActive) SendAutoStopFrame();  // the device must not be left in a run
  g_bButtonsDirty = 1;
  g_bTestDialogOpen = 0;
}
