#include "fitting/wv_mirfit.h"
#include "fitting/device_return.h"

#include "controls/led_button.h"
#include "fitting/eq_setting_file.h"
#include "results/analysis_file.h"
#include "results/measurement_file.h"
#include "shared/globals.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QMouseEvent>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

using W = CWV_MIRFIT;

const QString kTitle = QStringLiteral("RoduZiza");
const QString kExitPrompt = QStringLiteral("종료 하시겠습니까?\r\nAre you sure you want to quit?");
const QString kExitCaption = QStringLiteral("EXIT");
const QString kExitUnsavedPrompt = QStringLiteral(
    "저장하지 않은 밴드 값이 있습니다. 종료 하시겠습니까?\r\n"
    "The bands hold values that are not saved. Are you sure you want to quit?");
// Asked before File load, Measure file load, a radio's new prescription or Graph Clear
// replaces bands that hold unsaved work; the caption names the action.
const QString kReplacePrompt = QStringLiteral(
    "저장하지 않은 밴드 값이 있습니다. 바꾸시겠습니까?\r\n"
    "The bands hold values that are not saved. Do you want to replace them?");
const QString kTxFailText =
    QStringLiteral("The frames could not be sent to the hearing aid.\r\nPlease check the connection.");
const QString kTxFailCaption = QStringLiteral("Error Occurred");
// Added to kTxFailText when the failure cut short a Coeff. Trans that had begun to go out.
const QString kTxUploadCutText = QStringLiteral(
    "The hearing aid may now hold part of the new setting.\r\nPlease send Coeff. Trans again once connected.\r\n"
    "Please save the setting with File save before you close this window: it opens again with the default bands.");
const QString kSaveFilter = QStringLiteral("setting file  (*.ini)|*.ini|");
const QString kLoadFilter = QStringLiteral("Setting file  (*.ini)|*.ini|");
const QString kModeTexts[3] = {QStringLiteral("Noise Max Removal Mode"), QStringLiteral("Distance Extention Mode"),
                               QStringLiteral("Impact Sound Reduction Mode")};
// The bands a prescription fills: 500 Hz .. 6 kHz, then 750 and 1500 Hz.
constexpr std::array<int, 7> kPrescribedBands = {6, 2, 4, 5, 1, 7, 8};
constexpr int kTransPauseMs = 50;
constexpr int kTransLockMs = 3300;
constexpr int kBandSendDelayMs = 100;

DialogTemplate FittingTemplate() {
  using K = ControlKind;
  DialogTemplate t;
  t.id = 164;
  t.title = kTitle;
  t.font = DialogFont{9, QStringLiteral("MS Shell Dlg")};
  t.cx = 531;
  t.cy = 338;
  auto &c = t.controls;
  c.push_back({IDC_STATIC, K::StaticText, "FC(Hz)", 10, 24, 26, 8});
  c.push_back({IDC_STATIC, K::StaticText, "Q", 10, 43, 20, 8});
  c.push_back({IDC_STATIC, K::StaticText, "GAIN", 10, 62, 24, 8});
  c.push_back({IDC_STATIC, K::StaticText, "TYPE", 10, 80, 24, 8});
  for (int col = 0; col < kEqBands; ++col) {
    const int k = W::kScreenOrder[static_cast<size_t>(col)];
    const size_t i = static_cast<size_t>(k);
    const int x = 36 + 54 * col;
    const uint32_t gainStyle = (k == 0 || k == 3) ? kDisabled : kNoStyle;
    // 20 units cut the label's last digit with this platform's fonts: the same centre, wider.
    c.push_back({IDC_STATIC, K::StaticText, EqBandLabel(k), x + 10, 10, 28, 8, kCenter});
    c.push_back({W::kFcIds[i], K::Edit, "", x + 11, 22, 27, 13, kNumber});
    c.push_back({W::kQIds[i], K::Edit, "", x + 14, 41, 20, 13});
    c.push_back({W::kGainIds[i], K::Edit, "", x + 12, 60, 25, 13, gainStyle});
    c.push_back({W::kTypeIds[i], K::ComboDropList, "", x, 78, 48, 30, kDisabled, kEqFilterTypeTexts});
    c.push_back({W::kApplyIds[i], K::PushButton, "Apply", x, 94, 34, 15});
    c.push_back({W::kLedIds[i], K::Custom, "", x + 37, 97, 10, 10, kNoTabStop});
  }
  c.push_back({IDC_STATIC, K::GroupBox, "Fitting band", 410, 114, 110, 62});
  c.push_back({W::IDC_COEFF_TRANS, K::PushButton, "Coeff. Trans", 416, 126, 45, 17});
  c.push_back({W::IDC_GRAPH_CLEAR, K::PushButton, "Graph Clear", 470, 126, 45, 17});
  c.push_back({W::IDC_FILE_SAVE, K::PushButton, "File save", 416, 150, 45, 17});
  c.push_back({W::IDC_FILE_LOAD, K::PushButton, "File load", 470, 150, 45, 17});
  c.push_back({IDC_STATIC, K::GroupBox, "Measure file", 410, 183, 109, 48});
  c.push_back({W::IDC_MEASURE_LOAD, K::PushButton, "Measure\r\nfile load", 416, 193, 45, 29, kMultiline});
  c.push_back({W::IDC_RADIO_LEFT, K::RadioButton, "Left", 476, 198, 29, 10, kGroup});
  c.push_back({W::IDC_RADIO_RIGHT, K::RadioButton, "Right", 476, 214, 32, 10});
  c.push_back({IDC_STATIC, K::GroupBox, "Mode selection", 410, 236, 109, 60, kGroup});
  c.push_back({W::IDC_CONDUCTIVE, K::RadioButton, "Conductive", 416, 247, 52, 10, kGroup});
  c.push_back({W::IDC_NEURAL, K::RadioButton, "Neural", 474, 247, 38, 10});
  c.push_back({W::IDC_SENSORY, K::RadioButton, "Sensory", 416, 263, 41, 10});
  c.push_back({W::IDC_STREAMING, K::CheckBox, "STREAMING", 461, 263, 49, 10, kHidden | kDisabled | kGroup});
  c.push_back({W::IDC_VOICE_PROMPT, K::PushButton, "Voice prompt change", 416, 275, 100, 17});
  c.push_back({IDC_STATIC, K::StaticText, "Pre Att.", 437, 304, 26, 8});
  c.push_back({W::IDC_PRE_ATT, K::ComboDropList, "", 470, 302, 29, 30, kNoStyle,
               {"0", "-1", "-2", "-3", "-4", "-5", "-6", "-7"}});
  c.push_back({W::IDC_VERSION, K::StaticText, "00.00.00", 428, 321, 78, 8, kCenter});
  c.push_back({W::IDC_MODE_TEXT, K::StaticText, "", 310, 317, 100, 10, kCenter | kHidden});
  return t;
}

}  // namespace

CWV_MIRFIT::CWV_MIRFIT(QWidget *parent) : CDialogBase(FittingTemplate(), parent) {
  // Enter and Escape never close the window; only Yes in the close prompt does.
  SwallowEnter(true);
  SwallowEscape(true);
  m_pGraph = new CEqGraphWidget(this);
  m_pGraph->SetModelProvider([this] { return GraphModel(); });
  connect(m_pGraph, &CEqGraphWidget::pressed, this,
          [this](QPoint pos) { Dispatch([this, pos] { OnLButtonDown(pos); }); });

  for (int k = 0; k < kEqBands; ++k) OnClicked(kApplyIds[static_cast<size_t>(k)], [this, k] { OnApply(k); });
  OnClicked(IDC_COEFF_TRANS, [this] { OnBnClickedCoeffTrans(); });
  OnClicked(IDC_GRAPH_CLEAR, [this] { OnBnClickedGraphClear(); });
  OnClicked(IDC_FILE_SAVE, [this] { OnBnClickedFileSave(); });
  OnClicked(IDC_FILE_LOAD, [this] { OnBnClickedFileLoad(); });
  OnClicked(IDC_MEASURE_LOAD, [this] { OnBnClickedMeasureFileLoad(); });
  OnClicked(IDC_RADIO_LEFT, [this] { OnBnClickedEarSelect(0); });
  OnClicked(IDC_RADIO_RIGHT, [this] { OnBnClickedEarSelect(1); });
  OnClicked(IDC_CONDUCTIVE, [this] { OnProgramMode(0, kModeTexts[0]); });
  OnClicked(IDC_NEURAL, [this] { OnProgramMode(1, kModeTexts[1]); });
  OnClicked(IDC_SENSORY, [this] { OnProgramMode(2, kModeTexts[2]); });
  OnClicked(IDC_STREAMING, [this] { OnBnClickedStreaming(); });
  OnClicked(IDC_VOICE_PROMPT, [this] { OnBnClickedVoicePrompt(); });
  OnNotify(IDC_PRE_ATT, Notify::SelChange, [this] { OnCbnSelchangePreAtt(); });
}

CWV_MIRFIT::~CWV_MIRFIT() = default;

QWidget *CWV_MIRFIT::CreateControl(const ControlTemplate &t) {
  for (int id : kLedIds)
    if (t.id == id) return new CLedButton;
  return CDialogBase::CreateControl(t);
}

CLedButton *CWV_MIRFIT::Led(int k) const {
  return qobject_cast<CLedButton *>(GetDlgItem(kLedIds[static_cast<size_t>(k)]));
}

bool CWV_MIRFIT::OnInitDialog() {
  SetWindowText(kTitle);
  m_pGraph->setGeometry(eqgraph::kGraphRect);
  m_pGraph->lower();
  BeginAction();
  NoteSent(SendEqBegin());
  ResetFitting();
  EnableControls(false);
  PlatformSleep(500);
  SetTimer(kTimerLinkWatch, 1000);
  return true;
}

void CWV_MIRFIT::ResetFitting() {
  m_settings = AidSettings{};  // Neural, no streaming, no prompt, step 0 as the combo shows
  m_bControlsOn = false;
  m_bTransLock = false;
  m_strSampleRate = kEqDefaultSampleRate;
  m_pass = EqPassResult{};
  m_audiogram = EqAudiogram{};
  m_targetLeft = m_targetRight = EqThresholds{};
  m_plotLeft = m_plotRight = std::array<double, 6>{};
  m_bAudiogramLoaded = false;
  m_nEar = 0;
  m_bands.Reset();
  m_pending.fill(std::nullopt);
  for (int k = 0; k < kEqBands; ++k) {
    SetBandTexts(k, EqDefaultBand(k));
    ComboSetCurSel(kTypeIds[static_cast<size_t>(k)],
                   static_cast<int>(kEqFilterTypeTexts.indexOf(QString::fromLatin1(kEqBandDefaults[static_cast<size_t>(k)].type))));
  }
  CheckRadioButton(IDC_RADIO_LEFT, IDC_RADIO_RIGHT, IDC_RADIO_LEFT);
  CheckRadioButton(IDC_CONDUCTIVE, IDC_SENSORY, IDC_NEURAL);
  SetDlgItemText(IDC_MODE_TEXT, kModeTexts[1]);
  ShowItem(IDC_MODE_TEXT, false);
  CheckDlgButton(IDC_STREAMING, false);
  for (int k = 0; k < kEqBands; ++k) {
    if (CLedButton *led = Led(k)) {
      led->SetStateIcon(0, QStringLiteral(":/icons/led_off_14.png"), QSize(14, 14));
      led->SetStateIcon(1, QStringLiteral(":/icons/led_on_14.png"), QSize(14, 14));
      led->SetState(0);
    }
  }
  ComboSetCurSel(IDC_PRE_ATT, 0);
}

void CWV_MIRFIT::SetBandTexts(int k, const EqBandTexts &t) {
  const size_t i = static_cast<size_t>(k);
  SetDlgItemText(kFcIds[i], t.fc);
  SetDlgItemText(kQIds[i], t.q);
  SetDlgItemText(kGainIds[i], t.gain);
}

EqBandSet CWV_MIRFIT::ShownBands() const {
  EqBandSet shown;
  for (int k = 0; k < kEqBands; ++k) shown[static_cast<size_t>(k)] = ReadBand(k);
  return shown;
}

bool CWV_MIRFIT::ConfirmReplace(std::span<const int> bands, const QString &caption) {
  if (!m_bands.Unsaved(ShownBands(), bands)) return true;
  return PlatformMessageBox(this, kReplacePrompt, caption, MbButtons::YesNo, MbIcon::Warning) == IDYES;
}

EqBandTexts CWV_MIRFIT::ReadBand(int k) const {
  const size_t i = static_cast<size_t>(k);
  return {GetDlgItemText(kFcIds[i]), GetDlgItemText(kQIds[i]), GetDlgItemText(kGainIds[i]),
          GetDlgItemText(kTypeIds[i])};
}

void CWV_MIRFIT::EnableControls(bool on) {
  if (on && m_bTransLock) return;
  for (int id : kApplyIds) EnableItem(id, on);
  for (int id : {int(IDC_COEFF_TRANS), int(IDC_GRAPH_CLEAR), int(IDC_FILE_LOAD), int(IDC_MEASURE_LOAD),
                 int(IDC_RADIO_LEFT), int(IDC_RADIO_RIGHT), int(IDC_CONDUCTIVE), int(IDC_NEURAL), int(IDC_SENSORY),
                 int(IDC_VOICE_PROMPT), int(IDC_PRE_ATT)})
    EnableItem(id, on);
  for (int id : kTypeIds) EnableItem(id, false);
  EnableItem(IDC_STREAMING, false);
}

void CWV_MIRFIT::UpdateBandLeds() {
  if (!g_bAidValueReady) return;
  g_bAidValueReady = 0;
  for (int k = 0; k < kEqBands; ++k)
    if (CLedButton *led = Led(k)) led->SetState(AidBandApplied(g_AidValue, k) ? 1 : 0);
}

void CWV_MIRFIT::RequestRepaint() { m_pGraph->update(); }

int CWV_MIRFIT::SelectedEar() const { return IsDlgButtonChecked(IDC_RADIO_RIGHT) ? 1 : 0; }

void CWV_MIRFIT::NoteSent(bool written, bool uploadBegun) {
  if (written || m_bTxFailShown) return;
  m_bTxFailShown = true;
  // Told here, with what became of the setting: the watchdog adds no second message.
  g_bWriteFailureTold = 1;
  const QString text = uploadBegun ? kTxFailText + QStringLiteral("\r\n") + kTxUploadCutText : kTxFailText;
  PlatformMessageBox(this, text, kTxFailCaption, MbButtons::Ok, MbIcon::Error);
}

void CWV_MIRFIT::ClearBandLeds() {
  for (int k = 0; k < kEqBands; ++k)
    if (CLedButton *led = Led(k)) led->SetState(0);
}

void CWV_MIRFIT::OnTimer(int id) {
  switch (id) {
    case kTimerLinkWatch:
      UpdateBandLeds();
      SetDlgItemText(IDC_VERSION, g_strDeviceVersion);
      if (g_bRxCheckError) {
        EnableControls(false);
        m_bControlsOn = false;
      } else if (!m_bControlsOn) {
        EnableControls(true);
        m_bControlsOn = !m_bTransLock;
      }
      if (!g_bDeviceSeen) {
        EnableControls(false);
        m_bControlsOn = false;
        KillTimer(kTimerLinkWatch);
        // The lamps said what the aid last reported; with the aid gone they no longer hold.
        ClearBandLeds();
      }
      break;
    case kTimerBandSend:
      KillTimer(kTimerBandSend);
      for (int k = 0; k < kEqBands; ++k) {
        std::optional<EqCoeffWords> &w = m_pending[static_cast<size_t>(k)];
        if (!w) continue;
        NoteSent(SendBandCoeffs(k, *w));
        w.reset();
      }
      break;
    case kTimerTransLock:
      m_bTransLock = false;
      KillTimer(kTimerTransLock);
      // Only a live, healthy link gets its controls back; otherwise the link watch decides.
      if (g_bDeviceSeen && !g_bRxCheckError) {
        EnableControls(true);
      } else {
        m_bControlsOn = false;
      }
      break;
    default: break;
  }
}

void CWV_MIRFIT::OnApply(int k) {
  BeginAction();
  const size_t i = static_cast<size_t>(k);
  const EqBandTexts texts = ReadBand(k);
  const EqBandCheck check = CheckEqBand(texts, m_strSampleRate, k);
  if (check != EqBandCheck::Ok) {
    QString text = EqBandCheckMessage(check, m_strSampleRate);
    // The maths cannot say which value to change, so the band is named and every edit kept.
    if (check == EqBandCheck::Unstable) text = EqBandLabel(k) + QStringLiteral(": ") + text;
    PlatformMessageBox(this, text, kEqCheckCaption, MbButtons::Ok);
    // The refused box gets back what the band held, not its default: the screen, a save and
    // Coeff. Trans then name the band the aid was given.
    SetBandTexts(k, EqTextsAfterRefusal(check, texts, m_bands.Held(k)));
    return;
  }
  m_bands.Hold(k, texts);
  m_pending[i] = EqBandWords(texts, m_strSampleRate, k);
  RequestRepaint();
  NoteSent(SendEqBegin());
  SetTimer(kTimerBandSend, kBandSendDelayMs);
}

void CWV_MIRFIT::OnBnClickedCoeffTrans() {
  BeginAction();
  // Every band is checked before anything goes out: the aid gets all nine or none. The first
  // band that fails from the left is named.
  std::array<EqCoeffWords, kEqBands> words;
  for (int k : kScreenOrder) {
    const EqBandTexts texts = ReadBand(k);
    const EqBandCheck check = CheckEqBand(texts, m_strSampleRate, k);
    if (check != EqBandCheck::Ok) {
      PlatformMessageBox(this, EqBandLabel(k) + QStringLiteral(": ") + EqBandCheckMessage(check, m_strSampleRate),
                         kEqCheckCaption, MbButtons::Ok);
      return;
    }
    words[static_cast<size_t>(k)] = *EqBandWords(texts, m_strSampleRate, k);
  }
  for (int k = 0; k < kEqBands; ++k) m_bands.Hold(k, ReadBand(k));
  EnableControls(false);
  m_bTransLock = true;
  RequestRepaint();
  // Once a frame of the upload has gone out, the begin frame included, a failure may leave
  // the aid with part of the new setting, and the message says so.
  bool begun = false;
  auto note = [&](bool written) {
    if (!written && begun) m_bands.NoteUploadCut();
    NoteSent(written, begun);
    begun = begun || written;
  };
  note(SendEqBegin());
  PlatformSleep(kTransPauseMs);
  for (int k = 0; k < kEqBands; ++k) {
    note(SendBandCoeffs(k, words[static_cast<size_t>(k)]));
    PlatformSleep(kTransPauseMs);
  }
  SetTimer(kTimerTransLock, kTransLockMs);
}

void CWV_MIRFIT::OnBnClickedGraphClear() {
  if (!ConfirmReplace(kEqScreenOrder, QStringLiteral("Graph Clear"))) return;
  BeginAction();
  m_bAudiogramLoaded = false;
  ResetFitting();
  RequestRepaint();
  NoteSent(SendEqBegin());
}

void CWV_MIRFIT::OnProgramMode(uint8_t mode, const QString &text) {
  BeginAction();
  m_settings.programMode = mode;
  NoteSent(SendModeSettings(m_settings));
  SetDlgItemText(IDC_MODE_TEXT, text);
}

void CWV_MIRFIT::OnBnClickedStreaming() {
  BeginAction();
  if (!m_settings.btAudio) {
    SetDlgItemText(IDC_MODE_TEXT, QStringLiteral("BT Audio Mode Enable"));
    m_settings.btAudio = 1;
    CheckDlgButton(IDC_STREAMING, true);
  } else {
    SetDlgItemText(IDC_MODE_TEXT, QStringLiteral("BT Audio Mode Disable"));
    m_settings.btAudio = 0;
    CheckDlgButton(IDC_STREAMING, false);
  }
  NoteSent(SendModeSettings(m_settings));
}

void CWV_MIRFIT::OnBnClickedVoicePrompt() {
  BeginAction();
  m_settings.voicePrompt = 1;
  NoteSent(SendModeSettings(m_settings));
  m_settings.voicePrompt = 0;
}

void CWV_MIRFIT::OnCbnSelchangePreAtt() {
  BeginAction();
  const int sel = ComboGetCurSel(IDC_PRE_ATT);
  m_settings.preAtt = static_cast<uint8_t>(sel < 0 ? 0 : sel);
  NoteSent(SendModeSettings(m_settings));
}

void CWV_MIRFIT::OnBnClickedFileSave() {
  // A text that is not a number would make a file that File load refuses: named before a
  // file is chosen, and kept for the operator to correct. Out-of-range numbers are saved.
  EqSettings s;
  s.sampleRate = m_strSampleRate;
  for (int k : kScreenOrder) {
    const EqBandTexts texts = ReadBand(k);
    if (const EqBandCheck check = CheckEqBandNumbers(texts); check != EqBandCheck::Ok) {
      PlatformMessageBox(this, EqBandLabel(k) + QStringLiteral(": ") + EqBandCheckMessage(check, m_strSampleRate),
                         kEqCheckCaption, MbButtons::Ok);
      return;
    }
    s.bands[static_cast<size_t>(k)] = texts;
  }
  FileDialogRequest request;
  request.save = true;
  request.title = QStringLiteral("Setting file save");
  request.initialName = OfferedResultName(QStringLiteral(".ini"));
  request.filter = kSaveFilter;
  request.defaultExt = QStringLiteral("ini");
  request.overwritePrompt = true;
  const QString path = PlatformFileDialog(request);
  if (path.isEmpty()) return;
  // The window keeps what the operator typed whatever happens to the file.
  if (const FileStatus st = WriteEqSettingFile(path, s); !st) {
    PlatformMessageBox(this, st.error, kFileErrorCaption, MbButtons::Ok, MbIcon::Error);
    return;
  }
  m_bands.Saved(s.bands);
}

void CWV_MIRFIT::OnBnClickedFileLoad() {
  if (!ConfirmReplace(kEqScreenOrder, QStringLiteral("File load"))) return;
  const QString path = PlatformGetOpenFileName(nullptr, QStringLiteral("File Open"), QString(), kLoadFilter);
  if (path.isEmpty()) return;
  EqSettings s;
  MissingValues missing;
  if (const FileStatus st = ReadEqSettingFile(path, &s, &missing); !st) {
    PlatformMessageBox(this, st.error, kFileErrorCaption, MbButtons::Ok);
    return;
  }
  if (!ConfirmMissingValues(this, path, missing)) return;
  m_strSampleRate = s.sampleRate;
  // The types stay as the reset set them: the aid's sections are fixed in kind.
  for (int k = 0; k < kEqBands; ++k) {
    SetBandTexts(k, s.bands[static_cast<size_t>(k)]);
    m_bands.Replace(k, ReadBand(k));
  }
  RequestRepaint();
  // A file may hold values Coeff. Trans would refuse (FC at or above half its sample rate, a
  // Q of 0, ...), some of which leave the response meaningless or the whole curve blank: said
  // now, band by band, rather than at the next Coeff. Trans. The file stays loaded to be
  // corrected. Bands that fail for the same reason are named together.
  std::vector<std::pair<QString, QStringList>> reasons;
  bool undrawable = false;
  for (int k : kScreenOrder) {
    const EqBandTexts texts = ReadBand(k);
    const EqBandCheck check = CheckEqBand(texts, m_strSampleRate, k);
    if (check == EqBandCheck::Ok) continue;
    const QString why = EqBandCheckMessage(check, m_strSampleRate);
    auto it = std::find_if(reasons.begin(), reasons.end(), [&](const auto &r) { return r.first == why; });
    if (it == reasons.end()) it = reasons.insert(reasons.end(), {why, {}});
    it->second << EqBandLabel(k);
    undrawable = undrawable || !EqBandDrawable(texts, m_strSampleRate, k);
  }
  if (!reasons.empty()) {
    QStringList lines;
    for (const auto &[why, bands] : reasons) lines << bands.join(QStringLiteral(", ")) + QStringLiteral(": ") + why;
    lines << (undrawable ? QStringLiteral("The response graph cannot be drawn correctly with these bands, and they "
                                          "cannot be sent.")
                         : QStringLiteral("These bands cannot be sent until they are corrected."));
    PlatformMessageBox(this, lines.join(QStringLiteral("\r\n")), kEqCheckCaption, MbButtons::Ok);
  }
}

void CWV_MIRFIT::OnBnClickedMeasureFileLoad() {
  if (!ConfirmReplace(kPrescribedBands, QStringLiteral("Measure file load"))) return;
  FileDialogRequest request;
  request.title = kEqAudiogramLoadTitle;
  request.filter = kEqAudiogramFilter;
  request.overwritePrompt = true;
  const QString path = PlatformFileDialog(request);
  if (path.isEmpty()) return;
  EqAudiogram a;
  MissingValues missing;
  const FileStatus st = ReadEqAudiogram(path, &a, &missing);
  // A file the operator declines changes nothing; any other outcome replaces the audiogram.
  if (st && !ConfirmMissingValues(this, path, missing)) return;
  m_audiogram = EqAudiogram{};
  m_targetLeft = m_targetRight = EqThresholds{};
  m_bAudiogramLoaded = false;
  if (!st) {
    PlatformMessageBox(this, st.error, kNotSupportedCaption, MbButtons::Ok);
    RequestRepaint();
    return;
  }
  m_audiogram = a;
  m_targetLeft = CalcPrescription(m_audiogram.left);
  m_targetRight = CalcPrescription(m_audiogram.right);
  m_bAudiogramLoaded = true;
  ShowPrescription(a.unusedRows);
}

void CWV_MIRFIT::OnBnClickedEarSelect(int ear) {
  // Only a prescription replaces bands; an ear the file does not hold leaves them.
  if (m_bAudiogramLoaded && m_audiogram.Complete(ear) &&
      !ConfirmReplace(kPrescribedBands, ear == 1 ? QStringLiteral("Right") : QStringLiteral("Left"))) {
    CheckRadioButton(IDC_RADIO_LEFT, IDC_RADIO_RIGHT, m_nEar == 1 ? IDC_RADIO_RIGHT : IDC_RADIO_LEFT);
    return;
  }
  m_nEar = ear;
  if (m_bAudiogramLoaded) ShowPrescription();
}

void CWV_MIRFIT::ShowPrescription(const QStringList &notes) {
  const bool right = SelectedEar() == 1;
  // An ear the file holds no complete audiogram for is not fitted from the zeros in its place.
  if (!m_audiogram.Complete(right ? 1 : 0)) {
    QStringList lines = notes;
    lines << EarNotHeldMessage(right ? 1 : 0, right ? m_audiogram.rightMissing : m_audiogram.leftMissing);
    PlatformMessageBox(this, lines.join(QStringLiteral("\r\n")), kNoPrescriptionCaption, MbButtons::Ok,
                       MbIcon::Warning);
    RequestRepaint();
    return;
  }
  if (!notes.isEmpty())
    PlatformMessageBox(this, notes.join(QStringLiteral("\r\n")), kRowsNotUsedCaption, MbButtons::Ok, MbIcon::Warning);
  const EqEarFit fit = ApplyPrescriptionForEar(right ? m_targetRight : m_targetLeft);
  (right ? m_plotRight : m_plotLeft) = fit.plot;
  // Bands at 500, 1000, 2000, 4000 and 6000 Hz get the gains; 750 and 1500 Hz stay flat.
  static const char *const kPeakFc[5] = {"500", "1000", "2000", "4000", "6000"};
  for (int i = 0; i < 5; ++i)
    SetBandTexts(kPrescribedBands[static_cast<size_t>(i)], {QString::fromLatin1(kPeakFc[i]), QStringLiteral("1.0"),
                                                            FormatEqGain(fit.gain[static_cast<size_t>(i + 1)]), {}});
  SetBandTexts(7, {QStringLiteral("750"), QStringLiteral("2.0"), QStringLiteral("0.0"), {}});
  SetBandTexts(8, {QStringLiteral("1500"), QStringLiteral("2.0"), QStringLiteral("0.0"), {}});
  // Band1 and Band9 (indexes 0 and 3) stay as they were, with any part they had in an upload
  // cut short.
  for (int k : kPrescribedBands) m_bands.Replace(k, ReadBand(k));
  RequestRepaint();
}

EqGraphModel CWV_MIRFIT::GraphModel() {
  std::array<EqBandTexts, kEqBands> bands;
  for (int k = 0; k < kEqBands; ++k) bands[static_cast<size_t>(k)] = ReadBand(k);
  RunEqPass(bands, m_strSampleRate, &m_pass);
  EqGraphModel m;
  m.total = &m_pass.total;
  m.prescriptionShown = m_bAudiogramLoaded && m_audiogram.Complete(SelectedEar());
  const std::array<double, 6> &plot = SelectedEar() == 1 ? m_plotRight : m_plotLeft;
  std::copy(plot.begin() + 1, plot.end(), m.prescription.begin());
  m.cursor = m_cursor;
  return m;
}

void CWV_MIRFIT::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    const QPoint pos = event->position().toPoint();
    Dispatch([this, pos] { OnLButtonDown(pos); });
  }
  CDialogBase::mousePressEvent(event);
}

void CWV_MIRFIT::OnLButtonDown(QPoint pos) {
  EqGraphClick(&m_cursor, pos.x(), pos.y());
  RequestRepaint();
}

void CWV_MIRFIT::OnClose() {
  const int answer = PlatformMessageBox(this, BandsUnsaved() ? kExitUnsavedPrompt : kExitPrompt, kExitCaption,
                                        MbButtons::YesNo, MbIcon::Question);
  if (answer == IDYES) EndDialog(IDCANCEL);
}

void CWV_MIRFIT::OnDestroy() {
  KillTimer(kTimerLinkWatch);
  SendEqBegin();
  ClearBandLeds();
  ReturnDeviceToAudiometerMode();
}
