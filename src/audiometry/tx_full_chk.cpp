#include "audiometry/tx_full_chk.h"

#include "audiometry/ahl_messages.h"
#include "audiometry/band72_chart.h"
#include "audiometry/result_save.h"
#include "audiometry/class_icons.h"
#include "audiometry/ct_tinnitus_seeker.h"
#include "audiometry/freq_opt_list.h"
#include "audiometry/tx_full_autochk.h"
#include "audiometry/unheard_stop.h"
#include "audiometry/semi_test.h"  // StampTestDates, kSemiSliderSelEnd
#include "controls/audiogram_chart.h"
#include "controls/mac_slider.h"
#include "link/frame.h"
#include "reports/preview2_print.h"
#include "platform/message_box.h"
#include "results/analysis_file.h"
#include "results/report_handover.h"
#include "shared/globals.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPixmap>

#include <algorithm>

namespace {

using C = CTX_FULL_CHK;

const QStringList kFreqOptItems = {QStringLiteral("Disable"), QStringLiteral("Wide"), QStringLiteral("Normal"),
                                   QStringLiteral("Narrow")};

// 571 x 355 dialog units at the 8-point font: a client area of 857 x 577 pixels. The graph
// fills the area above y = 390; the band buttons, octave radios and AHL boxes sit below it
// (moved to their pixel places at opening), the slider right of the right pane.
std::vector<ControlTemplate> FullCheckControls() {
  std::vector<ControlTemplate> c;
  static constexpr int kCol[6] = {15, 77, 139, 201, 263, 325};
  static constexpr int kRadioCol[6] = {19, 80, 142, 204, 266, 328};
  for (int k = 0; k < 6; ++k)
    c.push_back({C::BandButtonId(k), ControlKind::PushButton, "00000", kCol[k], 277, 54, 31, kMultiline});
  for (int k = 0; k < 6; ++k)
    c.push_back({C::BandButtonId(6 + k), ControlKind::PushButton, "00000", kCol[k], 311, 54, 31, kMultiline});
  for (int k = 0; k < 6; ++k)
    c.push_back({C::OctaveRadioId(k), ControlKind::RadioButton, QStringLiteral("%1 OCTAVE").arg(k + 1), kRadioCol[k],
                 258, 47, 10, k == 0 ? uint32_t(kGroup) : uint32_t(kNoStyle)});
  for (int k = 0; k < 6; ++k)
    c.push_back({C::AhlBoxId(k), ControlKind::CheckBox, "AHL", kRadioCol[k], 240, 29, 10, k == 0 ? kGroup : kNoStyle});
  // The Output box starts below the chart's frequency labels, its buttons below its title.
  c.push_back({IDC_STATIC, ControlKind::GroupBox, "Output", 388, 228, 178, 62, kGroup});
  c.push_back({C::IDC_BTN_AHL, ControlKind::PushButton, "AHL\r\nSTART", 393, 238, 54, 30, kMultiline});
  c.push_back({C::IDC_BTN_OFF, ControlKind::PushButton, "OFF", 453, 238, 54, 30});
  c.push_back({C::IDC_RADIO_LEFT, ControlKind::RadioButton, "LEFT", 393, 272, 40, 12, kGroup});
  c.push_back({C::IDC_RADIO_RIGHT, ControlKind::RadioButton, "RIGHT", 440, 272, 40, 12});
  c.push_back({C::IDC_STATIC_TONE, ControlKind::StaticText, "", 488, 272, 70, 14, kCenter | kGroup});
  c.push_back({C::IDC_GROUP_WAVE, ControlKind::GroupBox, "Wave mode", 390, 297, 109, 25});
  c.push_back({C::IDC_RADIO_PURE, ControlKind::RadioButton, "PURE", 396, 306, 30, 10, kGroup});
  c.push_back({C::IDC_RADIO_DIZU, ControlKind::RadioButton, "DIZU", 447, 306, 39, 10});
  c.push_back({C::IDC_GROUP_ANALYSIS, ControlKind::GroupBox, "Analysis", 5, 230, 380, 120, kGroup | kHidden});
  c.push_back({C::IDC_SLIDER_LEVEL, ControlKind::Slider, "", 545, 28, 20, 195, kVertical});
  // Under the slider, in the Output box's corner below its top line.
  c.push_back({C::IDC_STATIC_LEVEL, ControlKind::StaticText, "100", 538, 234, 32, 14, kCenter});
  c.push_back({C::IDC_BTN_SAVE, ControlKind::PushButton, "SAVE", 470, 4, 45, 16});
  c.push_back({C::IDC_BTN_LOAD, ControlKind::PushButton, "LOAD", 520, 4, 45, 16});
  c.push_back({C::IDC_CHECK_COMPARE, ControlKind::CheckBox, "Compare", 410, 6, 50, 12, kHidden});
  for (int k = 0; k < 12; ++k)
    c.push_back({C::OptionListId(k), ControlKind::ComboDropList, "", 5 + 31 * k, 215, 30, 60, kHidden, kFreqOptItems});
  c.push_back({C::IDC_BTN_TDA, ControlKind::PushButton, "T D A", 500, 326, 30, 20, kHidden});
  c.push_back({C::IDC_BTN_SEEKER, ControlKind::PushButton, "Complex\n\rSeeker   ", 533, 326, 34, 20, kHidden | kMultiline});
  c.push_back({C::IDC_CHECK_FREQ_UNIT, ControlKind::CheckBox, "Freq unit", 500, 314, 50, 10, kHidden});
  c.push_back({C::IDC_CHECK_RODADODIR, ControlKind::CheckBox, "Rodadodir", 500, 302, 60, 10, kHidden | kDisabled});
  c.push_back({C::IDC_BTN_REDRAW, ControlKind::PushButton, "redraw", 5, 4, 30, 12, kHidden | kDisabled});
  c.push_back({C::IDC_BTN_PREVIEW, ControlKind::PushButton, "", 40, 4, 18, 16, kHidden});
  c.push_back({C::IDC_SLIDER_MIRROR, ControlKind::Slider, "", 562, 28, 8, 100, kVertical | kHidden | kDisabled});
  c.push_back({C::IDC_STATIC_MIRROR, ControlKind::StaticText, "99", 560, 130, 10, 10, kHidden | kDisabled});
  c.push_back({C::IDC_STATIC_FOCUS, ControlKind::StaticText, "", 0, 347, 8, 8});
  return c;
}

const DialogTemplate kFullTemplate = {151, QString(), {8, QStringLiteral("MS Shell Dlg")}, 571, 355, kDsNone,
                                      FullCheckControls()};

const QString kOffText = QStringLiteral("OFF");
const QString kAhlStartText = QStringLiteral("AHL\r\nSTART");
const QString kAhlStopText = QStringLiteral("AHL\r\nSTOP");
const QString kExitPrompt = QStringLiteral(
    "수정 된 데이터를 저장하고 종료 하시겠습니까?\r\nDo you want to save the modified data and exit?");
const QString kExitCaption = QStringLiteral("EXIT");

// Graph rectangle of the window (client pixels).
constexpr int kGraphClickTop = 42;
constexpr int kGraphClickBottom = 358;

bool IsArrowKey(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}


}  // namespace

// What the automatic threshold run sends and shows through this window: the selection
// (g_bandRow, g_bandNote, g_octaveCode) follows the band it plays, so that the frames, the
// octave radio, the band labels, the tone text and the cursor all name that band; its levels
// are g_bandLevel by row and semitone; its timers are the window's 3 and 5.
class CTX_FULL_CHK::RunHost final : public ThresholdRunHost {
 public:
  explicit RunHost(CTX_FULL_CHK &w) : w_(w) {}

  int32_t Level(RunBand b) const override { return g_bandLevel[Index(b)]; }
  void WriteLevel(RunBand b, int32_t level) override { g_bandLevel[Index(b)] = level; }
  bool Modified() const override { return w_.m_bModified; }
  void SetModified(bool modified) override { w_.m_bModified = modified; }
  void SendTone(RunBand b, bool on) override {
    Follow(b);
    w_.m_bToneOn = on;
    w_.SendToneFrame();
  }
  void SendSignalType() override { w_.SendToneTypeFrame(); }
  void SendStopFrame() override { w_.SendAhlFrame(); }
  bool WriteLatched() const override { return g_bTxError != 0; }
  void Pause(int ms) override { PlatformSleep(ms); }
  int64_t NowMs() const override { return PlatformTickMs(); }
  void SetTimer(RunTimer t, int ms) override { w_.SetTimer(Id(t), ms); }
  void KillTimer(RunTimer t) override { w_.KillTimer(Id(t)); }
  void ShowSection(RunBand first) override {
    ShowRow(first);
    w_.SetDlgItemText(IDC_STATIC_TONE, kOffText);  // nothing of the section plays yet
  }
  void ShowPlaying(RunBand b, bool) override {
    Follow(b);
    w_.ShowBandLevel();  // the focus stays where the run put it
    w_.UpdateCurrentToneText();
    w_.UpdateGraphCursor();
  }
  void ReturnTo(RunBand b) override {
    ShowRow(b);
    w_.m_bToneOn = false;
    w_.SelectBand();
    w_.UpdateGraphCursor();
  }
  void ReturnQuietly(RunBand b) override {
    ShowRow(b);
    // START only checked PURE: the device never heard of it, and the next band choice sends
    // the tone type (and the mode frame still owed) as the operator had them.
    w_.CheckRadioButton(IDC_RADIO_PURE, IDC_RADIO_DIZU, w_.m_bDizuBeforeRun ? IDC_RADIO_DIZU : IDC_RADIO_PURE);
    g_modeFlag = w_.m_modeFlagBeforeRun;
    w_.m_bToneOn = false;  // START silenced the band that played
    w_.ShowBandLevel();
    w_.UpdateCurrentToneText();
  }
  void RunActiveChanged(bool active) override {
    // A save during a run would store a climbing level as a threshold, a load would change
    // the levels under it.
    w_.EnableItem(IDC_BTN_SAVE, !active);
    w_.EnableItem(IDC_BTN_LOAD, !active);
    if (active) {
      w_.EnableTestControls(false);
      w_.SetDlgItemText(IDC_BTN_AHL, kAhlStopText);
      // Enter reaches OnOK as the client's answer, and Space presses nothing: with the focus
      // on the AHL button a Space would stop the run, on an AHL box it would toggle the box.
      w_.SetFocusItem(IDC_STATIC_FOCUS);
    } else {
      w_.EnableTestControls(w_.m_bLinkOk);
      // STOP stayed in reach through damaged replies; START waits for a sound link.
      w_.EnableItem(IDC_BTN_AHL, w_.m_bLinkOk);
      w_.SetDlgItemText(IDC_BTN_AHL, kAhlStartText);
    }
  }
  void ReportFailure(RunFailure failure) override { TellRunFailure(&w_, failure); }

 private:
  static int Id(RunTimer t) { return t == RunTimer::StartDelay ? kTimerAhlStart : kTimerAhlStep; }
  static size_t Index(RunBand b) { return static_cast<size_t>(BandIndexOfRow(b.row, b.note)); }
  // The octave radio, band labels, lists and icons of b's row, then b selected.
  void ShowRow(RunBand b) {
    g_bandRow = static_cast<uint8_t>(b.row);
    w_.ShowSelectedRow();
    Follow(b);
  }
  void Follow(RunBand b) {
    if (g_bandRow != b.row) ShowRow(b);
    g_bandNote = static_cast<uint8_t>(b.note);
    g_octaveCode = OctaveCode(b.row % kBandRowsPerEar);
  }
  CTX_FULL_CHK &w_;
};

CTX_FULL_CHK::CTX_FULL_CHK(QWidget *parent)
    : CDialogBase(kFullTemplate, parent),
      m_runHost(std::make_unique<RunHost>(*this)),
      m_run(std::make_unique<ThresholdRun>(Band72RunRules(), *m_runHost)) {
  SwallowEscape(true);
  m_pGraph = new Band72ChartWidget(this);
  connect(m_pGraph, &Band72ChartWidget::mouseReleased, this,
          [this](QPoint pos) { Dispatch([this, pos] { OnGraphReleased(pos); }); });

  for (int k = 0; k < kBandTestedOctaves; ++k) OnClicked(OctaveRadioId(k), [this] { OnOctaveRadio(); });
  for (int k = 0; k < kBandSemitones; ++k) {
    OnClicked(BandButtonId(k), [this, k] { OnBandButton(k); });
    OnNotify(OptionListId(k), Notify::SelChange, [this, k] { SetBandFreqOpt(ComboGetCurSel(OptionListId(k)), k); });
  }
  OnClicked(IDC_RADIO_LEFT, [this] { OnEarRadio(0); });
  OnClicked(IDC_RADIO_RIGHT, [this] { OnEarRadio(1); });
  OnClicked(IDC_BTN_OFF, [this] { OnBnClickedOff(); });
  OnClicked(IDC_RADIO_PURE, [this] { OnToneType(); });
  OnClicked(IDC_RADIO_DIZU, [this] { OnToneType(); });
  OnClicked(IDC_CHECK_RODADODIR, [this] {
    if (AhlActive()) return;
    NoteArrowClick();
    SendToneTypeFrame();
  });
  OnClicked(IDC_CHECK_COMPARE, [this] {
    m_bCompare = IsDlgButtonChecked(IDC_CHECK_COMPARE);
    RefreshGraph();
  });
  OnClicked(IDC_BTN_REDRAW, [this] { UpdateBandIcons(); });
  OnClicked(IDC_BTN_SAVE, [this] { SaveAnalysis(); });
  OnClicked(IDC_BTN_LOAD, [this] { OnBnClickedLoad(); });
  OnClicked(IDC_BTN_AHL, [this] { OnBnClickedAhlStart(); });
  OnClicked(IDC_BTN_PREVIEW, [this] { OnBnClickedPreview(); });
  m_dlgAutoChk = std::make_unique<CTX_FULL_AUTOCHK>(this);
  m_dlgSeeker = std::make_unique<CCTINNITUSSEEKER>(this);
  // Both leave the audiometer's tone off when they close; the tone text says so.
  OnClicked(IDC_BTN_TDA, [this] {
    BeginOctaveCheck();
    m_dlgAutoChk->DoModal();
    m_bToneOn = false;
    UpdateCurrentToneText();
  });
  OnClicked(IDC_BTN_SEEKER, [this] {
    BeginTinnitusSeek();
    m_dlgSeeker->DoModal();
    m_bToneOn = false;
    UpdateCurrentToneText();
  });
  OnNotify(IDC_SLIDER_LEVEL, Notify::Scroll, [this] { OnLevelScroll(); });
}

CTX_FULL_CHK::~CTX_FULL_CHK() { CClientKeysWatch::Forget(this); }

QWidget *CTX_FULL_CHK::CreateControl(const ControlTemplate &t) {
  if (t.id == IDC_SLIDER_LEVEL) return new CMacSliderCtrl(Qt::Vertical, this);
  QWidget *w = CDialogBase::CreateControl(t);
  if (t.kind == ControlKind::ComboDropList) {
    UseFreqOptListDrawing(qobject_cast<QComboBox *>(w));
  }
  return w;
}

// ---- Senders ----------------------------------------------------------------------------

void CTX_FULL_CHK::SendToneFrame() { SendShortFrame(kCmdTone, Band72ToneParams(m_bToneOn)); }

void CTX_FULL_CHK::SendToneTypeFrame() {
  SendSignalTypeFrame(IsDlgButtonChecked(IDC_RADIO_PURE) ? 0 : 1, IsDlgButtonChecked(IDC_CHECK_RODADODIR) ? 1 : 0);
}

void CTX_FULL_CHK::SendModeFrame() { SendModeFlagFrame(g_modeFlag); }

void CTX_FULL_CHK::SendAhlFrame() { SendAutoStopFrame(); }

// ---- Refreshes ----------------------------------------------------------------------------

void CTX_FULL_CHK::UpdateBandIcons() {
  const bool icons = BandMarkHasIcon(m_nDeviceEdition);
  for (int k = 0; k < kBandSemitones; ++k) {
    const uint8_t code = g_bandMark[static_cast<size_t>(BandIndexOfRow(std::min<int>(g_bandRow, kBandRows - 1), k))];
    SetItemIcon(BandButtonId(k), icons ? CommentClassIcon(code) : QPixmap(), 16, 16);
    if (QWidget *w = GetDlgItem(BandButtonId(k))) w->update();
  }
  RefreshGraph();
}

void CTX_FULL_CHK::RefreshFreqOptCombos() {
  g_freqOptCountWork = SelectedEar() == 0 ? g_freqOptCountLeft : g_freqOptCountRight;
  const int row = std::min<int>(g_bandRow, kBandRows - 1);
  for (int k = 0; k < kBandSemitones; ++k) {
    const uint8_t opt = g_bandFreqOpt[static_cast<size_t>(BandIndexOfRow(row, k))];
    ComboSetCurSel(OptionListId(k), opt < kFreqOptionCount ? opt : -1);
    const bool open = g_freqOptCountWork < kMaxFreqOptionsPerEar || opt != 0;
    EnableItem(OptionListId(k), m_bControlsOn && open);
  }
  RefreshGraph();
}

void CTX_FULL_CHK::SetBandFreqOpt(int sel, int semitone) {
  if (AhlActive() || sel < 0 || sel >= kFreqOptionCount || semitone < 0 || semitone >= kBandSemitones) return;
  uint8_t count = 0;
  const int row = std::min<int>(g_bandRow, kBandRows - 1);
  if (ApplyBandFreqOption(g_bandFreqOpt, row, semitone, sel, &count)) m_bModified = true;
  (row < kBandRowsPerEar ? g_freqOptCountLeft : g_freqOptCountRight) = count;
  RefreshFreqOptCombos();
}

void CTX_FULL_CHK::RefreshGraph() {
  if (!m_pGraph) return;
  Band72ChartState st = CurrentBand72Chart(m_bCompare, m_bCursorVisible, m_cursorPaneX, m_cursorIndex);
  st.transducer = m_nTransducer;
  st.edition = m_nDeviceEdition;
  m_pGraph->setState(st);
}

void CTX_FULL_CHK::ApplyOctaveSelection() {
  int octave = kBandTestedOctaves;  // none checked: the seventh octave
  for (int k = 0; k < kBandTestedOctaves; ++k) {
    if (IsDlgButtonChecked(OctaveRadioId(k))) {
      octave = k;
      break;
    }
  }
  const bool left = IsDlgButtonChecked(IDC_RADIO_LEFT);
  g_bandRow = static_cast<uint8_t>(left ? octave : octave + kBandRowsPerEar);
  g_toneEar = left ? 1 : 2;
  g_octaveCode = OctaveCode(octave);
  for (int k = 0; k < kBandSemitones; ++k)
    SetDlgItemText(BandButtonId(k), g_strFreqLabels[BandIndexOfRow(g_bandRow, k)]);
  RefreshFreqOptCombos();
  UpdateBandIcons();
  g_bandNote = 0;
  m_strToneText = GetDlgItemText(BandButtonId(0));
  SetDlgItemText(IDC_STATIC_TONE, m_strToneText);
}

void CTX_FULL_CHK::ShowSelectedRow() {
  const int octave = g_bandRow % kBandRowsPerEar;
  CheckRadioButton(IDC_RADIO_OCT1, IDC_RADIO_OCT6, octave < kBandTestedOctaves ? OctaveRadioId(octave) : 0);
  ApplyOctaveSelection();
}

void CTX_FULL_CHK::ShowBandLevel() {
  const int32_t level = g_bandLevel[static_cast<size_t>(SelectedBandIndex())];
  const int pos = LevelCodeToSliderPos(ClampLevelCode(level));
  SliderSetPos(IDC_SLIDER_LEVEL, pos);
  SliderSetPos(IDC_SLIDER_MIRROR, pos);
  SetDlgItemText(IDC_STATIC_LEVEL, LevelCodeText(level));
  SetDlgItemText(IDC_STATIC_MIRROR, LevelCodeText(level));
}

void CTX_FULL_CHK::ApplyUntestedBandDefault() {
  if (g_bandNote >= kBandSemitones) return;
  const BandIndex index = BandIndexOfRow(std::min<int>(g_bandRow, kBandRows - 1), g_bandNote);
  g_bandLevel[static_cast<size_t>(index)] = DefaultBandLevel(g_bandLevel, BandRow(index), g_bandNote);
}

void CTX_FULL_CHK::SelectBand() {
  const bool toneWas = m_bToneOn;
  m_bToneOn = false;
  SendToneFrame();
  PlatformSleep(200);
  ApplyUntestedBandDefault();
  if (g_modeFlag) {
    g_modeFlag = 0;
    SendModeFrame();
  }
  m_bToneOn = toneWas;
  RefreshBandLevel();
}

void CTX_FULL_CHK::RefreshBandLevel() {
  ShowBandLevel();
  SendToneTypeFrame();
  SendToneFrame();
  SetFocusItem(IDC_SLIDER_LEVEL);
  UpdateCurrentToneText();
  RefreshGraph();
}

void CTX_FULL_CHK::EnableTestControls(bool enable) {
  // A run owns the selection: a band or octave click would move the band it measures.
  if (AhlActive()) enable = false;
  m_bControlsOn = enable;
  for (int k = 0; k < kBandTestedOctaves; ++k) EnableItem(OctaveRadioId(k), enable);
  for (int k = 0; k < kBandSemitones; ++k) {
    EnableItem(BandButtonId(k), enable);
    EnableItem(OptionListId(k), enable);
  }
  for (int id : {int(IDC_RADIO_LEFT), int(IDC_RADIO_RIGHT), int(IDC_RADIO_PURE), int(IDC_RADIO_DIZU),
                 int(IDC_CHECK_RODADODIR), int(IDC_CHECK_COMPARE), int(IDC_BTN_TDA), int(IDC_BTN_SEEKER),
                 int(IDC_SLIDER_LEVEL), int(IDC_SLIDER_MIRROR), int(IDC_BTN_OFF)})
    EnableItem(id, enable);
  if (enable) {
    EnableItem(IDC_BTN_REDRAW, false);
    RefreshFreqOptCombos();  // with three options taken only their lists open again
    UpdateBandIcons();
  }
}

void CTX_FULL_CHK::UpdateCurrentToneText() {
  m_strToneText = GetDlgItemText(BandButtonId(std::min<int>(g_bandNote, kBandSemitones - 1)));
  SetDlgItemText(IDC_STATIC_TONE, m_bToneOn ? m_strToneText : kOffText);
}

void CTX_FULL_CHK::UpdateGraphCursor() {
  m_bCursorVisible = true;
  PlaceCursorOnSelection();
  RefreshGraph();
}

void CTX_FULL_CHK::PlaceCursorOnSelection() {
  m_cursorPaneX = g_toneEar == 1 ? 0 : chart::kRightPaneOffset;
  m_cursorIndex = (g_bandRow % kBandRowsPerEar) * kBandSemitones + std::min<int>(g_bandNote, kBandSemitones - 1);
}

int CTX_FULL_CHK::SelectedEar() const { return IsDlgButtonChecked(IDC_RADIO_LEFT) ? 0 : 1; }

// ---- Opening --------------------------------------------------------------------------------

bool CTX_FULL_CHK::OnInitDialog() {
  SetWindowText(g_strTitlePrefix + g_strTitleSuffix);
  m_nTransducer = g_nTransducer;
  m_nDeviceEdition = g_nDeviceEdition;
  m_pGraph->setGeometry(rect());
  m_pGraph->lower();  // under every control: it paints the whole client area
  InitTestState();
  EnableTestControls(false);
  EnableItem(IDC_BTN_AHL, false);
  SendModeFrame();
  SetTimer(kTimerLinkWatch, 1000);
  m_silencer = DeviceSilencer([this] { OnDeviceLost(); });
  return true;
}

void CTX_FULL_CHK::InitTestState() {
  m_bModified = m_bFileLoaded = m_bCompare = m_bToneOn = m_bLinkOk = false;
  m_bArrowDown = m_bArrowLock = m_bCursorVisible = false;
  // A new opening starts with no Enter press acted on.
  m_enterLatch.Clear();
  m_run->Abandon();
  m_cursorIndex = 0;
  m_cursorPaneX = 0;
  m_bControlsOn = false;

  CheckRadioButton(IDC_RADIO_OCT1, IDC_RADIO_OCT6, IDC_RADIO_OCT1);
  CheckRadioButton(IDC_RADIO_LEFT, IDC_RADIO_RIGHT, IDC_RADIO_LEFT);
  CheckRadioButton(IDC_RADIO_PURE, IDC_RADIO_DIZU, IDC_RADIO_PURE);
  CheckDlgButton(IDC_CHECK_RODADODIR, false);
  CheckDlgButton(IDC_CHECK_COMPARE, false);
  ShowItem(IDC_CHECK_COMPARE, false);
  ResetBandTestTables();  // levels 5, marks and options 0, counts 0, g_modeFlag 0
  ApplyOctaveSelection();

  for (int id : {int(IDC_SLIDER_LEVEL), int(IDC_SLIDER_MIRROR)}) {
    SliderSetRange(id, 0, kLevelCodeMax);
    SliderSetPageSize(id, 1);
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
  ShowBandLevel();
  m_bToneOn = false;
  g_bandNote = 0;
  SetDlgItemText(IDC_STATIC_TONE, kOffText);
  SendToneFrame();
  PlatformSleep(10);
  SendToneTypeFrame();

  const QFont font = PlatformFont(QStringLiteral("Arial"), 18, 8);
  for (int id : {int(IDC_STATIC_MIRROR), int(IDC_STATIC_TONE), int(IDC_STATIC_LEVEL)}) SetItemFont(id, font);

  static constexpr int kButtonX[6] = {22, 115, 209, 302, 395, 488};
  static constexpr int kRadioX[6] = {29, 120, 213, 306, 399, 492};
  for (int k = 0; k < 6; ++k) {
    MoveItem(BandButtonId(k), kButtonX[k], 450, 81, 51);
    // 70 pixels fit "n OCTAVE" only in the narrow font the layout was made for; the wider
    // fonts here need a little more, which the gap to the next column leaves.
    MoveItem(OctaveRadioId(k), kRadioX[k], 420, 86, 16);
    MoveItem(AhlBoxId(k), kRadioX[k], 390, 44, 16);
    CheckDlgButton(AhlBoxId(k), false);
    ShowItem(AhlBoxId(k), true);
  }
  MoveItem(IDC_GROUP_WAVE, 585, 483, 163, 40);
  MoveItem(IDC_RADIO_PURE, 594, 498, 62, 16);  // widened as the octave radios
  MoveItem(IDC_RADIO_DIZU, 671, 498, 62, 16);
  for (int k = 0; k < kBandSemitones; ++k) ComboSetCurSel(OptionListId(k), 0);
  SetItemIcon(IDC_BTN_PREVIEW, QPixmap(QStringLiteral(":/icons/report.png")), 24, 24);
  SetDlgItemText(IDC_BTN_AHL, kAhlStartText);

  StampTestDates(QDateTime::currentDateTime());
  RefreshGraph();
}

// ---- Handlers ---------------------------------------------------------------------------------

void CTX_FULL_CHK::OnDeviceLost() {
  // The device's own message is what the operator reads; nothing asks for a run again.
  CClientKeysWatch::Forget(this);
  // First: a run's end would enable the controls again while the link counts as good.
  m_bLinkOk = false;
  m_run->Stop();  // a run ends with its tone-off and stop frame
  EnableTestControls(false);
  EnableItem(IDC_BTN_AHL, false);
  m_bToneOn = false;
  SetDlgItemText(IDC_STATIC_TONE, kOffText);
  SendToneFrame();
}

void CTX_FULL_CHK::NoteArrowClick() {
  if (m_bArrowDown) m_bArrowLock = true;
}

// The radios themselves say which octave is checked.
void CTX_FULL_CHK::OnOctaveRadio() {
  if (AhlActive()) return;
  NoteArrowClick();
  m_bToneOn = true;
  ApplyOctaveSelection();
  SelectBand();
  UpdateGraphCursor();
}

void CTX_FULL_CHK::OnBandButton(int semitone) {
  if (AhlActive()) return;
  NoteArrowClick();
  m_bToneOn = true;
  g_bandNote = static_cast<uint8_t>(semitone);
  SelectBand();
  UpdateGraphCursor();
}

void CTX_FULL_CHK::OnEarRadio(int ear) {
  if (AhlActive()) return;
  NoteArrowClick();
  g_toneEar = ear == 0 ? 1 : 2;
  m_bToneOn = true;
  ApplyOctaveSelection();
  SelectBand();
  UpdateGraphCursor();
}

void CTX_FULL_CHK::OnBnClickedOff() {
  if (AhlActive()) return;
  NoteArrowClick();
  m_bToneOn = !m_bToneOn;
  SelectBand();
}

void CTX_FULL_CHK::OnToneType() {
  if (AhlActive()) return;
  NoteArrowClick();
  if (g_modeFlag != 1) {
    g_modeFlag = 1;
    SendModeFrame();
  }
  SendToneTypeFrame();
}

void CTX_FULL_CHK::OnLevelScroll() {
  if (m_bArrowLock || AhlActive()) return;
  const int32_t level = SliderPosToLevelCode(SliderGetPos(IDC_SLIDER_LEVEL));
  int32_t &stored = g_bandLevel[static_cast<size_t>(SelectedBandIndex())];
  if (level == stored) return;
  m_bModified = true;
  SetDlgItemText(IDC_STATIC_LEVEL, LevelCodeText(level));
  m_bToneOn = true;
  stored = level & 0xFF;
  SendToneFrame();
  UpdateCurrentToneText();
  RefreshGraph();
  PlatformSleep(1);
}

void CTX_FULL_CHK::OnOK() {
  if (AhlActive()) {
    // The client's answer, taken by the run only while a tone is out; in the pause between
    // octaves it cuts the pause short. A held key acts once.
    if (!m_enterLatch.Held() && m_run->Answer()) m_enterLatch.Set();
    return;
  }
  if (!m_bLinkOk || m_enterLatch.Held()) return;
  // A press within a second of the run's last answer is that answer again, no step: it would
  // play a tone nobody asked for.
  if (m_run->PressIsSameAnswer()) return;
  m_enterLatch.Set();  // until Enter comes up: a held key steps once
  const Band72EnterStep step = Band72EnterTarget(g_bandRow, g_bandNote);
  using K = Band72EnterStep::Kind;
  if (step.kind == K::NextSemitone) {
    OnBandButton(g_bandNote + 1);
    return;
  }
  CheckRadioButton(IDC_RADIO_OCT1, IDC_RADIO_OCT6, 0);
  switch (step.kind) {
    case K::NextOctave:
      CheckDlgButton(OctaveRadioId(step.octave), true);
      break;
    case K::ToRightEar:
      CheckRadioButton(IDC_RADIO_LEFT, IDC_RADIO_RIGHT, IDC_RADIO_RIGHT);
      CheckDlgButton(IDC_RADIO_OCT1, true);
      break;
    case K::StayAtEnd:
      CheckDlgButton(IDC_RADIO_OCT6, true);
      return;
    default:
      break;
  }
  ApplyOctaveSelection();
  OnBandButton(0);
}

bool CTX_FULL_CHK::PreTranslateKey(QKeyEvent *event) {
  const int key = event->key();
  if (event->type() == QEvent::KeyPress) {
    if (key == Qt::Key_Escape) return true;
    if (IsArrowKey(key)) {
      m_bArrowDown = true;
      return m_bArrowLock;
    }
    return false;
  }
  if (event->type() == QEvent::KeyRelease) {
    if (IsArrowKey(key)) m_bArrowDown = m_bArrowLock = false;
  }
  return false;
}

void CTX_FULL_CHK::OnGraphReleased(QPoint pos) {
  // A click during a run would move the band it measures. Otherwise it selects whatever the
  // link does: results are read point by point with no device too.
  if (AhlActive()) return;
  const int paneX = PaneOffsetAt(pos.x());
  if (pos.y() < kGraphClickTop || pos.y() > kGraphClickBottom || paneX < 0) {
    m_bCursorVisible = false;
    RefreshGraph();
    return;
  }
  m_cursorPaneX = paneX;
  CheckRadioButton(IDC_RADIO_LEFT, IDC_RADIO_RIGHT, paneX == 0 ? IDC_RADIO_LEFT : IDC_RADIO_RIGHT);
  m_bCursorVisible = true;
  const int column = BandColumnAt(pos.x(), paneX);
  if (column >= 0) m_cursorIndex = column;
  CheckRadioButton(IDC_RADIO_OCT1, IDC_RADIO_OCT6, OctaveRadioId(m_cursorIndex / kBandSemitones));
  ApplyOctaveSelection();
  g_bandNote = static_cast<uint8_t>(m_cursorIndex % kBandSemitones);
  if (g_bDeviceSeen) {
    SelectBand();
  } else {
    // The device is gone (the port is closed) or never answered: nothing is sent and
    // nothing plays, the click only selects.
    m_bToneOn = false;
    ApplyUntestedBandDefault();
    ShowBandLevel();
    UpdateCurrentToneText();
  }
  RefreshGraph();
}

// ---- Octave check and tinnitus seeker ------------------------------------------------------

void CTX_FULL_CHK::BeginOctaveCheck() {
  g_modeFlag = 1;
  SendModeFrame();
  g_tdaFromBandTest = 1;
  g_tdaSingleBand = IsDlgButtonChecked(IDC_CHECK_FREQ_UNIT) ? 1 : 0;
  CheckRadioButton(IDC_RADIO_PURE, IDC_RADIO_DIZU, IDC_RADIO_PURE);
  CheckDlgButton(IDC_CHECK_RODADODIR, false);
  SetDlgItemText(IDC_STATIC_TONE, kOffText);
}

void CTX_FULL_CHK::BeginTinnitusSeek() {
  const int ear = SelectedEar();
  (ear == 0 ? g_freqOptCountLeft : g_freqOptCountRight) = 0;
  bool cleared = false;
  for (int i = ear * kBandsPerEar; i < (ear + 1) * kBandsPerEar; ++i) {
    cleared |= g_bandFreqOpt[static_cast<size_t>(i)] != kFreqOptDisable;
    g_bandFreqOpt[static_cast<size_t>(i)] = kFreqOptDisable;
  }
  if (cleared) m_bModified = true;
  RefreshFreqOptCombos();
  g_modeFlag = 1;
  SendModeFrame();
  CheckRadioButton(IDC_RADIO_PURE, IDC_RADIO_DIZU, IDC_RADIO_PURE);
  CheckDlgButton(IDC_CHECK_RODADODIR, false);
}

void CTX_FULL_CHK::OnBnClickedPreview() {
  std::array<QString, kLoadedUserInfoCount> info = {g_loadedUserInfo.id,     g_loadedUserInfo.name,
                                                     g_loadedUserInfo.age,    g_loadedUserInfo.birth,
                                                     g_loadedUserInfo.gender, g_loadedUserInfo.date,
                                                     g_loadedUserInfo.transducer, g_loadedUserInfo.contact};
  Band72ReportSource src{g_bandLevel, g_compareLevel, g_bandMark, g_bandFreqOpt, m_bCompare, m_bFileLoaded, info,
                         m_nDeviceEdition};
  FillReportFrom72Band(src);
  if (m_bFileLoaded) g_loadedUserInfo.contact = info[kLoadedContact];
  CPREVIEW2_PRINT report(this);
  report.DoModal();
}

// ---- Files ------------------------------------------------------------------------------------

CTX_FULL_CHK::SaveOutcome CTX_FULL_CHK::SaveAnalysis() {
  if (AhlActive()) return SaveOutcome::Cancelled;
  if (!ConfirmCp949Loss(this, TypedIdentityFields(CurrentClientInfo()))) return SaveOutcome::Cancelled;
  FileDialogRequest request;
  request.parent = this;
  request.save = true;
  request.title = kAnalysisSaveTitle;
  request.initialName = OfferedResultName(kAnalysisNameSuffix);
  request.filter = kAnalysisSaveFilter + QStringLiteral("|*.dgs|");
  request.defaultExt = kAnalysisExtension;
  request.overwritePrompt = false;  // asked below, for the name actually written
  QString path;
  for (;;) {
    const QString chosen = PlatformFileDialog(request);
    if (chosen.isEmpty()) return SaveOutcome::Cancelled;
    path = AnalysisSavePath(chosen);
    if (!QFileInfo::exists(path)) break;
    // No to replacing goes back to the dialog, as the overwrite prompt of a save dialog
    // does: the results are not dropped by a close that asked to save them.
    const int answer = PlatformMessageBox(this, kReplacePrompt + QFileInfo(path).fileName(), kAnalysisSaveTitle,
                                          MbButtons::YesNo, MbIcon::Warning);
    if (answer == IDYES) break;
    request.initialName = QFileInfo(path).fileName();
  }
  const FileStatus st = WriteAnalysisFile(path, CurrentBandAnalysis());
  if (!st) {
    // The results stay marked as unsaved, so the close prompt asks again.
    PlatformMessageBox(this, st.error, kFileErrorCaption, MbButtons::Ok, MbIcon::Error);
    return SaveOutcome::Failed;
  }
  m_bModified = false;
  return SaveOutcome::Saved;
}

void CTX_FULL_CHK::OnBnClickedLoad() {
  if (AhlActive()) return;
  // A load without Compare replaces the results; with Compare only the comparison curve.
  const bool compare = IsDlgButtonChecked(IDC_CHECK_COMPARE);
  if (!compare && !SaveBeforeLoad(this, m_bModified, [this] { return SaveAnalysis(); })) return;
  const QString path = PlatformGetOpenFileName(this, kAnalysisOpenTitle, QString(),
                                               kAnalysisOpenFilter + QStringLiteral("|*.dgs||"));
  if (path.isEmpty()) return;
  AnalysisTables tables;
  MissingValues missing;
  const FileStatus st = ReadAnalysisFile(path, &tables, &missing);
  if (!st) {
    PlatformMessageBox(this, st.error, kFileErrorCaption, MbButtons::Ok);
    return;
  }
  if (!ConfirmMissingValues(this, path, missing)) return;
  // The load moves the selection and may change the band's level: a tone that plays is
  // switched off first, on its own band and ear, so that the device never plays a band the
  // screen no longer names. A load that was cancelled or failed changed nothing and leaves it.
  if (m_bToneOn) {
    m_bToneOn = false;
    SendToneFrame();
  }
  ApplyAnalysisToBandTables(tables, compare);
  if (!compare) {
    ShowItem(IDC_CHECK_COMPARE, true);
    m_bFileLoaded = true;
    // Only a load that replaced the results makes them the saved ones.
    m_bModified = false;
  }
  CheckRadioButton(IDC_RADIO_LEFT, IDC_RADIO_RIGHT, IDC_RADIO_LEFT);
  ApplyOctaveSelection();
  ShowBandLevel();
  UpdateCurrentToneText();  // "OFF": nothing plays after a load
  // The cursor's label names the new selection; a hidden cursor stays hidden.
  PlaceCursorOnSelection();
  UpdateBandIcons();
}

// ---- Link watch, closing ------------------------------------------------------------------------

void CTX_FULL_CHK::OnTimer(int id) {
  switch (id) {
    case kTimerLinkWatch: OnLinkWatch(); break;
    case kTimerAhlStart: m_run->Tick(RunTimer::StartDelay); break;
    case kTimerAhlStep: m_run->Tick(RunTimer::Step); break;
    default: break;
  }
}

void CTX_FULL_CHK::OnLinkWatch() {
  if (g_bRxCheckError) {
    EnableTestControls(false);
    // While a run plays, its button is STOP: the operator must always be able to stop a
    // tone that climbs. (The test controls stay the run's until it ends, however the link
    // fares: EnableTestControls keeps them disabled.)
    EnableItem(IDC_BTN_AHL, AhlActive());
    m_bLinkOk = false;
    // The run's rules say what damaged replies do to it: here it goes on, since Enter still
    // answers. (A lost device is told by the main window.)
    if (g_bDeviceSeen) m_run->LinkDamaged();
  } else if (!m_bLinkOk) {
    EnableTestControls(true);
    EnableItem(IDC_BTN_AHL, true);
    m_bLinkOk = true;
  }
  if (!g_bDeviceSeen) {
    // The device is gone: a run stops with what it measured, and Enter and graph clicks
    // must not go on sending behind disabled controls.
    m_run->Stop();
    m_bLinkOk = false;
    EnableTestControls(false);
    EnableItem(IDC_BTN_AHL, false);
    KillTimer(kTimerLinkWatch);
  }
}

void CTX_FULL_CHK::OnCancel() {
  // Escape is swallowed; anything else that cancels goes through the close prompt so that
  // unsaved levels are never dropped silently.
  OnClose();
}

void CTX_FULL_CHK::OnClose() {
  // A run stops first, with its frames, so that nothing plays under the prompt.
  m_run->Stop();
  if (m_bModified) {
    const int answer = PlatformMessageBox(this, kExitPrompt, kExitCaption, MbButtons::YesNoCancel, MbIcon::Warning);
    if (answer == IDCANCEL) return;
    // A save that was cancelled or failed keeps the window and its data: the operator asked
    // for the results to be kept, and closing now would drop them.
    if (answer == IDYES && SaveAnalysis() != SaveOutcome::Saved) return;
  }
  EndDialog(IDCANCEL);
}

void CTX_FULL_CHK::OnDestroy() {
  CClientKeysWatch::Forget(this);
  m_silencer.Reset();
  for (CDialogBase *inner : {static_cast<CDialogBase *>(m_dlgAutoChk.get()), static_cast<CDialogBase *>(m_dlgSeeker.get())})
    if (inner->IsOpen()) inner->DestroyWindow();
  const bool runWasActive = m_run->Abandon();
  CheckRadioButton(IDC_RADIO_PURE, IDC_RADIO_DIZU, IDC_RADIO_PURE);
  CheckDlgButton(IDC_CHECK_RODADODIR, false);
  m_bToneOn = false;
  g_bandNote = 0;
  SetDlgItemText(IDC_STATIC_TONE, kOffText);
  SendToneFrame();
  PlatformSleep(10);
  SendToneTypeFrame();
  // The device must not be left in a run or in the tone-type mode.
  if (runWasActive) SendAhlFrame();
  if (g_modeFlag) {
    g_modeFlag = 0;
    SendModeFrame();
  }
  g_bButtonsDirty = 1;
  g_bTestDialogOpen = 0;
}

// ---- Automatic threshold run ----------------------------------------------------------------

void CTX_FULL_CHK::OnBnClickedAhlStart() {
  // The button reads STOP from the press on: in the start delay it calls the run off.
  if (m_run->Active()) {
    m_run->Stop();
    return;
  }
  std::array<bool, kBandTestedOctaves> boxes{};
  for (int k = 0; k < kBandTestedOctaves; ++k) boxes[static_cast<size_t>(k)] = IsDlgButtonChecked(AhlBoxId(k));
  std::vector<RunSection> sections = Band72RunSections(boxes, IsDlgButtonChecked(IDC_RADIO_LEFT));
  if (!sections.empty()) {
    // The run plays the pure tone; the first tone's 0xA5 says so.
    m_bDizuBeforeRun = IsDlgButtonChecked(IDC_RADIO_DIZU);
    m_modeFlagBeforeRun = g_modeFlag;
    g_modeFlag = 0;
    CheckRadioButton(IDC_RADIO_PURE, IDC_RADIO_DIZU, IDC_RADIO_PURE);
  }
  m_run->Start(std::move(sections), {g_bandRow, g_bandNote});
  WatchClientKeys();
}

void CTX_FULL_CHK::StopUnheardRun() {
  Dispatch([this] { m_run->Stop(); });  // as STOP: tone off, the stop frame, the answers kept
}

void CTX_FULL_CHK::TellUnheardRun() { TellUnheardStop(this, kRunUnheardText); }

void CTX_FULL_CHK::WatchClientKeys() {
  if (!m_run->Active()) return;
  CClientKeysWatch::Start(this, [this] { return m_run->Active(); }, [this] { StopUnheardRun(); },
                          [this] { TellUnheardRun(); });
}
