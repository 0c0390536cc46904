/*
 * Runs the complex seeker dialog. It first alternates the selected 72-band tone between signals
 * (1) and (2) until the operator says (2) is higher or lower. It then offers up to five candidate
 * bands; each one is played by pulsing on and off, and its option list writes into g_bandFreqOpt.
 * m_row and m_note name the band that SendSeekTone plays. m_phase drives both the alternation and
 * the pulse. m_bBusy ignores clicks until the first timer tick after a start or a candidate click.
 * On closing, the tone stops, the signal selection goes back, and the owner's option counts are
 * rebuilt from the table.
 */
#include "audiometry/ct_tinnitus_seeker.h"

#include "audiometry/freq_opt_list.h"
#include "audiometry/tx_full_chk.h"
#include "link/frame.h"
#include "shared/globals.h"

#include <QComboBox>
#include <QLabel>
#include <QPalette>

#include <algorithm>

namespace {

using C = CCTINNITUSSEEKER;

// The item index is the option code itself (0 Disable .. 3 Narrow): lists are set with
// ComboSetCurSel(id, option) and read back the same way.
const QStringList kOptionItems = {"Disable", "Wide", "Normal", "Narrow"};
const QString kFirstPrompt = QStringLiteral("(2)신호가 어떻게 들리 십니까?\r\n How do you hear the (2)signal?");
const QString kCandidatePrompt = QStringLiteral("가상이명 예측주파수\r\nPhantom tinnitus prediction frequency");

std::vector<ControlTemplate> SeekerControls() {
  std::vector<ControlTemplate> c = {
      {C::IDC_STATIC_PROMPT, ControlKind::StaticText, "", 8, 6, 259, 26},
      {C::IDC_STATIC_SIGNAL1, ControlKind::StaticText, "", 8, 34, 70, 28, kCenter},
      {C::IDC_STATIC_SIGNAL2, ControlKind::StaticText, "", 82, 34, 70, 28, kCenter},
      {C::IDC_STATIC_START_HZ, ControlKind::StaticText, "", 170, 42, 90, 14},
      {C::IDC_BTN_HIGHER, ControlKind::PushButton, "(2)가 높은 주파수\r\nThe (2)signal is higher frequency.", 8, 70,
       259, 32, kMultiline},
      {C::IDC_BTN_LOWER, ControlKind::PushButton, "(2)가 낮은 주파수\r\nThe (2)signal is lower frequency.", 8, 108,
       259, 32, kMultiline},
  };
  // Candidate rows are 26 units apart: X1 sits at y 68 and X5 at y 172. They overlap the HIGHER
  // and LOWER buttons at y 70..140, which are hidden whenever the candidates show. Each list sits
  // 3 units lower than its button and each level label 6 units lower.
  for (int i = 0; i < kSeekMaxCandidates; ++i) {
    const int y = 68 + 26 * i;
    c.push_back({C::CandidateButtonId(i), ControlKind::PushButton, QStringLiteral("X%1").arg(i + 1), 8, y, 140, 22,
                 kHidden});
    c.push_back({C::OptionListId(i), ControlKind::ComboDropList, "", 154, y + 3, 70, 80, kHidden, kOptionItems});
    c.push_back({C::IDC_STATIC_LEVEL1 + i, ControlKind::StaticText, "", 230, y + 6, 36, 12, kHidden});
  }
  // X6..X8 and the lists after X5 are created hidden, and StartSeek hides them again, so none of
  // them is ever shown.
  const ControlTemplate rest[] = {
      {C::IDC_BTN_X6, ControlKind::PushButton, "X6", 8, 200, 40, 14, kHidden},
      {C::IDC_BTN_X7, ControlKind::PushButton, "X7", 52, 200, 40, 14, kHidden},
      {C::IDC_BTN_X8, ControlKind::PushButton, "X8", 96, 200, 40, 14, kHidden},
      {C::IDC_COMBO_OPT6 + 0, ControlKind::ComboDropList, "", 140, 200, 40, 80, kHidden, kOptionItems},
      {C::IDC_COMBO_OPT6 + 1, ControlKind::ComboDropList, "", 184, 200, 40, 80, kHidden, kOptionItems},
      {C::IDC_COMBO_OPT6 + 2, ControlKind::ComboDropList, "", 228, 200, 40, 80, kHidden, kOptionItems},
      {C::IDC_STATIC_VOL_WEIGHT, ControlKind::StaticText, "VOL WEIGHT", 8, 230, 70, 14},
      {C::IDC_COMBO_VOL_WEIGHT, ControlKind::ComboDropList, "", 80, 228, 40, 70, kNoStyle, {"0", "2", "4", "6", "8"}},
      {C::IDC_CHECK_RODADODIR, ControlKind::CheckBox, "Rodadodir", 180, 230, 80, 14, kHidden},
  };
  c.insert(c.end(), std::begin(rest), std::end(rest));
  return c;
}

// 275 x 251 dialog units at the 8-point font: 413 x 408 client pixels.
const DialogTemplate kSeekerTemplate = {168, QString(), {8, QStringLiteral("MS Shell Dlg")}, 275, 251, kDsNone,
                                        SeekerControls()};

// QLabel draws its text in the palette's WindowText role, so only that colour is replaced.
void SetTextColor(QLabel *label, const QColor &color) {
  if (!label) return;
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

// Both groups of lists, the five candidate lists and the three after them, get the owner-drawn
// option items.
bool IsOptionList(int id) {
  return (id >= C::IDC_COMBO_OPT1 && id < C::IDC_COMBO_OPT1 + kSeekMaxCandidates) ||
         (id >= C::IDC_COMBO_OPT6 && id < C::IDC_COMBO_OPT6 + 3);
}

}  // namespace

CCTINNITUSSEEKER::CCTINNITUSSEEKER(CTX_FULL_CHK *owner) : CDialogBase(kSeekerTemplate, owner), m_pOwner(owner) {
  SwallowEnter(true);
  SwallowEscape(true);
  OnClicked(IDC_BTN_HIGHER, [this] { OnBnClickedAnswer(true); });
  OnClicked(IDC_BTN_LOWER, [this] { OnBnClickedAnswer(false); });
  for (int i = 0; i < kSeekMaxCandidates; ++i) {
    // i is captured by value, so each button and list reports its own candidate.
    OnClicked(CandidateButtonId(i), [this, i] { OnBnClickedCandidate(i); });
    OnNotify(OptionListId(i), Notify::SelChange, [this, i] { OnCbnSelchangeOption(i); });
  }
  // X6..X8 and their lists have no use.
  for (int id : {int(IDC_BTN_X6), int(IDC_BTN_X7), int(IDC_BTN_X8)}) OnClicked(id, [] {});
  OnNotify(IDC_COMBO_VOL_WEIGHT, Notify::SelChange, [this] { OnCbnSelchangeVolWeight(); });
}

CCTINNITUSSEEKER::~CCTINNITUSSEEKER() = default;

QWidget *CCTINNITUSSEEKER::CreateControl(const ControlTemplate &t) {
  QWidget *w = CDialogBase::CreateControl(t);
  if (IsOptionList(t.id)) UseFreqOptListDrawing(qobject_cast<QComboBox *>(w));
  return w;
}

bool CCTINNITUSSEEKER::OnInitDialog() {
  SetWindowText(g_strTitlePrefix + QStringLiteral("COMPLEX SEEKER ") + g_strTitleSuffix);
  StartSeek();
  // The silencer's callback is OnDeviceLost, which sends the tone-off while that can still go out.
  m_silencer = DeviceSilencer([this] { OnDeviceLost(); });
  return true;
}

void CCTINNITUSSEEKER::StartSeek() {
  SetTimer(kTimerLinkWatch, 1000);
  SetTimer(kTimerStart, 10);

  // The row and the note are clamped as in SelectedBandIndex, so a semitone past 11 plays band 11.
  m_row = std::min<int>(g_bandRow, kBandRows - 1);
  m_note = std::min<int>(g_bandNote, kBandSemitones - 1);
  m_bToneOn = false;
  // A tone-off goes out for the start band before alternation begins. The tone-on itself waits for
  // the first alternation tick.
  SendSeekTone();
  m_bToneOn = true;
  // Higher and lower stay ignored until OnAlternate has run once.
  m_bBusy = true;
  m_phase = 0;
  m_volWeight = 0;
  ComboSetCurSel(IDC_COMBO_VOL_WEIGHT, 0);
  m_candidates.clear();

  // The index counts only within the ear, because kBandFreqHz is indexed by octave and semitone
  // alone. The same octave and semitone give the same start frequency in either ear.
  m_startIndex = (m_row % kBandRowsPerEar) * kBandSemitones + m_note;
  m_startHz = kBandFreqHz[static_cast<size_t>(m_startIndex)];
  SetDlgItemInt(IDC_STATIC_START_HZ, m_startHz);
  SetDlgItemText(IDC_STATIC_PROMPT, kFirstPrompt);

  ShowItem(IDC_CHECK_RODADODIR, false);
  for (int i = 0; i < kSeekMaxCandidates; ++i) {
    ShowItem(CandidateButtonId(i), false);
    ShowItem(OptionListId(i), false);
    // The lists are reset to Disable here. Their real values are shown only once the candidates
    // are known, by RefreshOptionCombos.
    ComboSetCurSel(OptionListId(i), kFreqOptDisable);
    SetDlgItemText(IDC_STATIC_LEVEL1 + i, QString());
  }
  for (int id : {int(IDC_BTN_X6), int(IDC_BTN_X7), int(IDC_BTN_X8), int(IDC_COMBO_OPT6), int(IDC_COMBO_OPT6 + 1),
                 int(IDC_COMBO_OPT6 + 2)})
    ShowItem(id, false);
  for (int id = IDC_COMBO_OPT6; id < IDC_COMBO_OPT6 + 3; ++id) ComboSetCurSel(id, kFreqOptDisable);
  ShowItem(IDC_BTN_HIGHER, true);
  ShowItem(IDC_BTN_LOWER, true);

  const QFont font = PlatformFont(QStringLiteral("Arial"), 18, 8);
  for (int id : {int(IDC_STATIC_PROMPT), int(IDC_BTN_HIGHER), int(IDC_BTN_LOWER), int(IDC_STATIC_START_HZ),
                 int(IDC_STATIC_VOL_WEIGHT), int(IDC_COMBO_VOL_WEIGHT), int(IDC_CHECK_RODADODIR), int(IDC_BTN_X6),
                 int(IDC_BTN_X7), int(IDC_BTN_X8)})
    SetItemFont(id, font);
  for (int i = 0; i < kSeekMaxCandidates; ++i) SetItemFont(CandidateButtonId(i), font);
  const QFont big = PlatformFont(QStringLiteral("Arial"), 40, 25, true);
  SetItemFont(IDC_STATIC_SIGNAL1, big);
  SetItemFont(IDC_STATIC_SIGNAL2, big);
  SetTextColor(Label(IDC_STATIC_SIGNAL1), QColor(0, 80, 192));
  SetTextColor(Label(IDC_STATIC_SIGNAL2), QColor(220, 60, 50));
}

void CCTINNITUSSEEKER::SendSeekTone() {
  const uint8_t code = static_cast<uint8_t>(SeekOctaveCode(m_row) + m_note);
  // The stored level plus VOL WEIGHT, capped. For example, stored 95 with weight 6 gives 101,
  // which is sent as 97.
  const uint8_t level = CheckToneLevel(g_bandLevel[static_cast<size_t>(BandIndexOfRow(m_row, m_note))], m_volWeight);
  SendCheckToneOn(g_toneEar, code, level, m_bToneOn);
}

void CCTINNITUSSEEKER::SendSignalSelect() {
  // In phase 1 the frame carries 0 and the hidden Rodadodir box, which stays unchecked unless it
  // is shown. In every other phase it carries 1 and 0.
  if (m_phase == 1)
    SendSignalTypeFrame(0, IsDlgButtonChecked(IDC_CHECK_RODADODIR) ? 1 : 0);
  else
    SendSignalTypeFrame(1, 0);
}

void CCTINNITUSSEEKER::OnTimer(int id) {
  switch (id) {
    case kTimerLinkWatch:
      if (!g_bDeviceSeen) {
        DisableAllControls();
        // Every timer that plays something stops: a lost device must not leave a band pulsing.
        StopTimers();
      }
      break;
    // This one-shot timer fires 10 ms after the start. It sets the tone on and starts the
    // alternation, whose first tick comes kAlternateMs later.
    case kTimerStart:
      KillTimer(kTimerStart);
      m_bToneOn = true;
      SetTimer(kTimerAlternate, kAlternateMs);
      break;
    case kTimerAlternate: OnAlternate(); break;
    case kTimerPulse: OnPulse(); break;
    default: break;
  }
}

void CCTINNITUSSEEKER::OnDeviceLost() {
  // As the link watch does for a lost device, only while the tone-off can still go out.
  DisableAllControls();
  StopTimers();
  m_bToneOn = false;
  SendSeekTone();
}

void CCTINNITUSSEEKER::StopTimers() {
  for (int id : {int(kTimerLinkWatch), int(kTimerAlternate), int(kTimerStart), int(kTimerPulse)}) KillTimer(id);
}

void CCTINNITUSSEEKER::DisableAllControls() {
  for (int id : {int(IDC_BTN_HIGHER), int(IDC_BTN_LOWER), int(IDC_BTN_X6), int(IDC_BTN_X7), int(IDC_BTN_X8)})
    EnableItem(id, false);
  for (int i = 0; i < kSeekMaxCandidates; ++i) {
    EnableItem(CandidateButtonId(i), false);
    EnableItem(OptionListId(i), false);
  }
  for (int id = IDC_COMBO_OPT6; id < IDC_COMBO_OPT6 + 3; ++id) EnableItem(id, false);
}

// Each tick switches the signal in the same order: tone off, a 10 ms wait, the signal select, a
// 200 ms wait, then tone on. The waits block the window. Phase 0 shows "(2)" and sends select 1,
// then becomes phase 1. Phase 1 shows "(1)" and sends select 0.
void CCTINNITUSSEEKER::OnAlternate() {
  const int p = m_phase;
  SetDlgItemText(IDC_STATIC_SIGNAL1, p == 1 ? QStringLiteral("(1)") : QString());
  SetDlgItemText(IDC_STATIC_SIGNAL2, p == 1 ? QString() : QStringLiteral("(2)"));
  m_bToneOn = false;
  SendSeekTone();
  PlatformSleep(10);
  SendSignalSelect();
  PlatformSleep(200);
  m_bToneOn = true;
  SendSeekTone();
  m_phase = 1 - p;
  m_bBusy = false;
}

void CCTINNITUSSEEKER::OnBnClickedAnswer(bool higher) {
  if (m_bBusy) return;
  // The alternation stops and the tone goes silent. The signal select is left as it is, and
  // OnDestroy resets it on closing.
  KillTimer(kTimerAlternate);
  m_bToneOn = false;
  SendSeekTone();
  SetDlgItemText(IDC_STATIC_PROMPT, kCandidatePrompt);
  m_candidates = SeekCandidates(m_startHz, higher);
  ShowCandidates();
}

int CCTINNITUSSEEKER::CandidateIndex(int i) const { return BandIndexOfRow(m_candRow[i], m_candNote[i]); }

void CCTINNITUSSEEKER::ShowCandidates() {
  const int n = static_cast<int>(m_candidates.size());
  for (int i = 0; i < n; ++i) {
    // The row lies in the ear that is playing. The note is the candidate's semitone; for example,
    // candidate 27 gives note 3.
    m_candRow[i] = SeekCandidateRow(m_candidates[static_cast<size_t>(i)], g_toneEar);
    m_candNote[i] = m_candidates[static_cast<size_t>(i)] % kBandSemitones;
    SetDlgItemText(CandidateButtonId(i), QStringLiteral("X%1  ").arg(i + 1) + g_strFreqLabels[CandidateIndex(i)]);
    SetDlgItemInt(IDC_STATIC_LEVEL1 + i, g_bandLevel[static_cast<size_t>(CandidateIndex(i))]);
  }
  SetDlgItemText(IDC_STATIC_SIGNAL1, QString());
  SetDlgItemText(IDC_STATIC_SIGNAL2, QString());
  ShowItem(IDC_BTN_HIGHER, false);
  ShowItem(IDC_BTN_LOWER, false);
  // Candidates past n are still hidden from StartSeek. A candidate snapped onto the band before it
  // keeps its row and note but stays hidden.
  const std::vector<bool> shown = SeekCandidatesShown(m_candidates);
  for (int i = 0; i < n; ++i) {
    ShowItem(CandidateButtonId(i), shown[static_cast<size_t>(i)]);
    ShowItem(OptionListId(i), shown[static_cast<size_t>(i)]);
  }
  RefreshOptionCombos();
}

void CCTINNITUSSEEKER::OnBnClickedCandidate(int i) {
  // The size check ignores buttons that have no candidate yet.
  if (m_bBusy || i >= static_cast<int>(m_candidates.size())) return;
  SetDlgItemText(IDC_STATIC_SIGNAL1, QString());
  SetDlgItemText(IDC_STATIC_SIGNAL2, QString());
  // The first pulse finds phase 0, so it shows OFF and sends a tone-off. The next pulse shows ON
  // and sends a tone-on, and so on alternately.
  SetTimer(kTimerPulse, kPulseMs);
  m_row = m_candRow[i];
  m_note = m_candNote[i];
  m_bBusy = true;
  m_phase = 0;
  m_bToneOn = false;
  SendSeekTone();
}

void CCTINNITUSSEEKER::OnPulse() {
  if (m_phase == 1) {
    SetDlgItemText(IDC_STATIC_SIGNAL1, QStringLiteral("ON"));
    SetDlgItemText(IDC_STATIC_SIGNAL2, QString());
    m_bToneOn = true;
    SendSeekTone();
    m_phase = 0;
  } else {
    SetDlgItemText(IDC_STATIC_SIGNAL1, QString());
    SetDlgItemText(IDC_STATIC_SIGNAL2, QStringLiteral("OFF"));
    m_bToneOn = false;
    SendSeekTone();
    m_phase = 1;
  }
  m_bBusy = false;
}

void CCTINNITUSSEEKER::RefreshOptionCombos() {
  const uint8_t left = SeekOptionCount(g_bandFreqOpt, kEarLeft);
  const uint8_t right = SeekOptionCount(g_bandFreqOpt, kEarRight);
  // The count used is the right ear's when g_toneEar is 2, and the left ear's otherwise.
  m_optCountEar = g_toneEar == 2 ? right : left;
  for (int i = 0; i < static_cast<int>(m_candidates.size()); ++i) {
    const uint8_t opt = g_bandFreqOpt[static_cast<size_t>(CandidateIndex(i))];
    // A stored value outside the option range shows no selection, instead of picking an item that
    // does not match.
    ComboSetCurSel(OptionListId(i), opt < kFreqOptionCount ? opt : -1);
    // For example, when the ear holds two options, a candidate at Disable gets a disabled list. A
    // candidate already holding Wide stays open, so its option can be changed or freed.
    EnableItem(OptionListId(i), SeekOptionListEnabled(m_optCountEar, opt));
  }
}

void CCTINNITUSSEEKER::OnCbnSelchangeOption(int i) {
  const int sel = ComboGetCurSel(OptionListId(i));
  // A list with no candidate, no selection or an out-of-range selection changes nothing.
  if (i >= static_cast<int>(m_candidates.size()) || sel < 0 || sel >= kFreqOptionCount) return;
  uint8_t &opt = g_bandFreqOpt[static_cast<size_t>(CandidateIndex(i))];
  if (opt != sel) {
    opt = static_cast<uint8_t>(sel);
    // The 72-band results changed: closing that window must ask to save them.
    if (m_pOwner) m_pOwner->SetModified(true);
  }
  // The lists are refreshed even when nothing changed, so every list's enabled state follows the
  // new count. Freeing a band reopens the lists that were closed.
  RefreshOptionCombos();
}

void CCTINNITUSSEEKER::OnCbnSelchangeVolWeight() {
  m_volWeight = VolWeightOfSelection(ComboGetCurSel(IDC_COMBO_VOL_WEIGHT));
  // The current band is resent with the new level, and m_bToneOn stays as it is, so a silent tone
  // stays silent.
  SendSeekTone();
}

void CCTINNITUSSEEKER::OnDestroy() {
  m_silencer.Reset();
  // The timers stop before the tone-off, so no later tick can turn the tone on again.
  StopTimers();
  m_bToneOn = false;
  SendSeekTone();
  PlatformSleep(10);
  // Phase 1 makes SendSignalSelect send 0 and the Rodadodir state, which is the same selection
  // OnAlternate sends for signal (1).
  m_phase = 1;
  SendSignalSelect();
  // Counted from the table, so the 72-band window's limits hold even when the seeker closes
  // before any candidate was shown.
  g_freqOptCountLeft = SeekOptionCount(g_bandFreqOpt, kEarLeft);
  g_freqOptCountRight = SeekOptionCount(g_bandFreqOpt, kEarRight);
  // The owner's option lists are refreshed after the global counts, so they show the options
  // chosen here.
  if (m_pOwner) m_pOwner->RefreshFreqOptCombos();
}
