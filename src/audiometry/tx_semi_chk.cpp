#include "audiometry/tx_semi_chk.h"

#include "results/analysis_file.h"
#include "results/measurement_file.h"
#include "audiometry/semi_test.h"
#include "controls/mac_slider.h"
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
const QString kReplacePrompt = QStringLiteral(
    "같은 이름의 파일이 이미 있습니다. 바꾸시겠습니까?\r\nThe file already exists. Do you want to replace it?\r\n");
const QString kOffText = QStringLiteral("OFF");
// The old dialogs' filter strings: description, pattern, and a closing bar.
const QString kSaveFilter = kMeasureFilter + QStringLiteral("|*.txt|");
const QString kOpenFilter = kMeasureFilter + QStringLiteral("|*.txt||");

SixBandLevels CurrentSixBandLevels() {
  SixBandLevels levels;
  std::copy(std::begin(g_semiLevel), std::end(g_semiLevel), levels.begin());
  return levels;
}

bool IsArrowKey(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

}  // namespace

CTX_SEMI_CHK::CTX_SEMI_CHK(QWidget *parent) : CDialogBase(kSemiTemplate, parent) {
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

CTX_SEMI_CHK::~CTX_SEMI_CHK() = default;

const SixBandChartState &CTX_SEMI_CHK::ChartState() const { return m_pChart->state(); }

QWidget *CTX_SEMI_CHK::CreateControl(const ControlTemplate &t) {
  if (t.id == IDC_SLIDER_LEVEL) return new CMacSliderCtrl(Qt::Vertical, this);
  return CDialogBase::CreateControl(t);
}

bool CTX_SEMI_CHK::OnInitDialog() {
  SetWindowText(g_strTitlePrefix + g_strTitleSuffix);
  m_pChart->setGeometry(rect());
  m_pChart->lower();  // under every control: it paints the whole client area
  ResetTest();
  EnableTestControls(false);
  EnableItem(IDC_BTN_AHL, false);
  SetTimer(kTimerLinkWatch, 1000);
  return true;
}

void CTX_SEMI_CHK::ResetTest() {
  m_cursor = ChartCursor{};
  m_nSixBandColumn = 0;
  m_bEnterLatch = false;
  m_bAhlRunning = m_bAhlArmed = m_bAhlAnswered = m_bAhlFirstStep = false;
  m_nAhlPass = 0;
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

  const QFont font = PlatformFont(QStringLiteral("Arial"), 18);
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
  SendSemiToneFrame();
  SetDlgItemText(IDC_STATIC_TONE, g_bSemiToneOn ? SemiFreqText(g_nSemiFreq) : kOffText);
}

void CTX_SEMI_CHK::RefreshChart() {
  SixBandChartState st;
  std::copy(std::begin(g_semiLevel), std::end(g_semiLevel), st.levels.begin());
  m_cursor.levelCode = g_nSemiCursorLevel;
  st.cursor = m_cursor;
  st.transducer = g_nTransducer;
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
  if (id != kTimerLinkWatch) return;
  if (g_bRxCheckError) {
    EnableTestControls(false);
    EnableItem(IDC_BTN_AHL, false);
    g_bSemiControlsOn = 0;
  } else if (!g_bSemiControlsOn) {
    EnableTestControls(true);
    EnableItem(IDC_BTN_AHL, true);
    g_bSemiControlsOn = 1;
  }
  if (!g_bDeviceSeen) {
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
  if (g_bArrowNavGuard || m_bAhlRunning) return;
  if (!SemiApplySliderPos(SliderGetPos(IDC_SLIDER_LEVEL))) return;
  SendToneFrame();  // also shows the new level
  RefreshChart();
  PlatformSleep(1);
}

void CTX_SEMI_CHK::OnOK() {
  if (!g_bSemiControlsOn || m_bAhlAnswered || m_bAhlArmed || m_bEnterLatch) return;
  m_bEnterLatch = true;  // until Enter comes up: a held key steps once
  if (m_bAhlRunning) return;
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
    if (key == Qt::Key_Return || key == Qt::Key_Enter) m_bEnterLatch = false;
    if (IsArrowKey(key)) SemiKeyUp(SemiKey::Arrow);
  }
  return false;
}

void CTX_SEMI_CHK::OnChartPressed(QPoint pos) {
  if (m_bAhlRunning) return;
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
  // The report window reads the hand-over; it is opened from here once it exists.
}

void CTX_SEMI_CHK::OnBnClickedAhlStart() {
  // The automatic threshold run is not built yet; the button is in place for it.
}

CTX_SEMI_CHK::SaveOutcome CTX_SEMI_CHK::SaveResults() {
  FileDialogRequest request;
  request.parent = this;
  request.save = true;
  request.title = kMeasureSaveTitle;
  request.initialName = OfferedResultName(kMeasureNameSuffix);
  request.filter = kSaveFilter;
  request.overwritePrompt = false;  // asked below, for both files
  const QString chosen = PlatformFileDialog(request);
  if (chosen.isEmpty()) return SaveOutcome::Cancelled;

  const MeasurementTargets targets = MeasurementSaveTargets(chosen);
  // A folder under either name is no file to replace: say so before asking anything.
  for (const QString &path : {targets.textPath, targets.analysisPath}) {
    if (const FileStatus st = CheckFileTarget(path); !st) {
      PlatformMessageBox(this, st.error, kFileErrorCaption, MbButtons::Ok, MbIcon::Error);
      return SaveOutcome::Failed;
    }
  }
  const QStringList existing = ExistingTargets(targets);
  if (!existing.isEmpty()) {
    QStringList names;
    for (const QString &path : existing) names << QFileInfo(path).fileName();
    const int answer = PlatformMessageBox(this, kReplacePrompt + names.join(QStringLiteral("\r\n")),
                                          kMeasureSaveTitle, MbButtons::YesNo, MbIcon::Warning);
    if (answer != IDYES) return SaveOutcome::Cancelled;
  }

  const SixBandLevels levels = CurrentSixBandLevels();
  const FileStatus st = WriteMeasurementResult(targets, CurrentMeasurementData(levels),
                                               SixBandAnalysisTables(CurrentClientInfo(), levels));
  if (!st) {
    // The results stay marked as unsaved, so the close prompt asks again.
    PlatformMessageBox(this, st.error, kFileErrorCaption, MbButtons::Ok, MbIcon::Error);
    return SaveOutcome::Failed;
  }
  g_bSemiModified = 0;
  return SaveOutcome::Saved;
}

void CTX_SEMI_CHK::OnBnClickedLoad() {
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
    PlatformMessageBox(this, kNotSupportedMessage, kNotSupportedCaption, MbButtons::Ok);
    return;
  }
  for (int i = 0; i < kSemiLevels; ++i)
    g_semiLevel[i] = ClampLevelCode(data.levels[static_cast<size_t>(i)]);
  ApplyMeasurementToClient(data);
  g_bSemiModified = 1;
  SendToneFrame();
  RefreshChart();
}

void CTX_SEMI_CHK::OnCancel() {
  // Escape is swallowed; anything else that cancels goes through the close prompt so that
  // unsaved levels are never dropped silently.
  OnClose();
}

void CTX_SEMI_CHK::OnClose() {
  if (g_bSemiModified) {
    const int answer = PlatformMessageBox(this, kExitPrompt, kExitCaption, MbButtons::YesNoCancel, MbIcon::Warning);
    if (answer == IDCANCEL) return;
    // A cancelled save dialog still closes; a failed save keeps the window and its data.
    if (answer == IDYES && SaveResults() == SaveOutcome::Failed) return;
  }
  EndDialog(IDCANCEL);
}

void CTX_SEMI_CHK::OnDestroy() {
  KillTimer(kTimerAhlStep);
  KillTimer(kTimerAhlStart);
  g_bSemiToneOn = 0;
  SendToneFrame();
  g_bButtonsDirty = 1;
  g_bTestDialogOpen = 0;
}
