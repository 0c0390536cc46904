// The 72-band window's automatic threshold run: its timing, the start levels, the octave
// pause, STOP, what ends a run early (a lost device, a failed write, closing) and what does
// not (damaged replies).
#include "audiometry/band72_chart.h"
#include "audiometry/threshold_run.h"
#include "audiometry/tx_full_chk.h"
#include "link/frame.h"
#include "platform/file_dialog.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"
#include "support/test_frames.h"
#include "support/input_events.h"
#include "support/timed_keys.h"
#include "support/window_shot.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using test_frames::Tone;
using test_frames::Ahl;
using test_frames::IsToneOn;
using test_frames::Signal;
using C = CTX_FULL_CHK;


class FullRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_nTransducer = 2;
    g_nDeviceEdition = kEditionRudovu;
    dlg_ = std::make_unique<CTX_FULL_CHK>();
    ASSERT_TRUE(dlg_->Open());
    ActivateWindow(dlg_.get());  // as the window system does: the client's Enter reaches it
    clock_->Advance(1000);  // the link watch enables the controls
    rec_.sent.clear();
  }
  void TearDown() override {
    if (dlg_->IsOpen()) {
      dlg_->SetModified(false);
      dlg_->SendClose();
    }
    dlg_.reset();
  }

  void Click(int id) { dlg_->Button(id)->click(); }
  QWidget *Focus() const {
    QWidget *f = QApplication::focusWidget();
    return f && f->window() == dlg_.get() ? f : dlg_.get();
  }
  void Enter() {
    SendKey(Focus(), QEvent::KeyPress, Qt::Key_Return);
    SendKey(Focus(), QEvent::KeyRelease, Qt::Key_Return);
  }
  void CheckBoxes(std::initializer_list<int> octaves) {
    for (int k : octaves) dlg_->CheckDlgButton(C::AhlBoxId(k), true);
  }
  int ToneOnCount() const {
    int n = 0;
    for (const TimedFrame &s : rec_.sent) n += IsToneOn(s.frame);
    return n;
  }
  // Advances until the run has presented `n` more tones.
  void WaitForPresentations(int n) {
    const int target = ToneOnCount() + n;
    for (int guard = 0; guard < 2000 && ToneOnCount() < target; ++guard) clock_->Advance(10);
    ASSERT_EQ(ToneOnCount(), target);
  }
  // The same, then answers with Enter as soon as a person can and the run takes it:
  // kAnswerReactionMs after the tone, kAnswerBurstGapMs after the last answer.
  void AnswerAtPresentation(int n) {
    WaitForPresentations(n);
    clock_->Advance(kAnswerReactionMs);
    if (lastAnswer_) clock_->Advance(std::max<int64_t>(0, *lastAnswer_ + kAnswerBurstGapMs - clock_->NowMs()));
    AnswerNow();
  }
  // Enter as an answer the run takes; later answers keep their distance from it.
  void AnswerNow() {
    Enter();
    lastAnswer_ = clock_->NowMs();
  }
  void Tap(int key) { timed_keys::Tap(clock_.clock(), dlg_.get(), key); }
  // Starts the run and waits for its first tone.
  void StartAndWaitForFirstTone() {
    Click(C::IDC_BTN_AHL);
    const int before = ToneOnCount();
    for (int guard = 0; guard < 400 && ToneOnCount() == before; ++guard) clock_->Advance(10);
  }
  std::vector<std::pair<int64_t, Frame>> ToneOnsSince(size_t from) const {
    std::vector<std::pair<int64_t, Frame>> out;
    for (size_t i = from; i < rec_.sent.size(); ++i)
      if (IsToneOn(rec_.sent[i].frame)) out.emplace_back(rec_.sent[i].at, rec_.sent[i].frame);
    return out;
  }

  ScopedVirtualClock clock_;
  ScriptedMessageBoxes boxes_;
  ScriptedFileDialogs files_;
  TimedFrameRecorder rec_;
  std::unique_ptr<CTX_FULL_CHK> dlg_;
  std::optional<int64_t> lastAnswer_;  // given through AnswerNow
};

TEST_F(FullRunTest, TimingOfAnOctaveAnsweredAt40) {
  g_bandLevel[0] = 37;  // the first band starts 12 below: 25
  CheckBoxes({0});
  Click(C::IDC_RADIO_DIZU);  // the run plays the pure tone
  const int64_t t0 = clock_->NowMs();
  rec_.sent.clear();
  Click(C::IDC_BTN_AHL);
  EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTOP"));
  ASSERT_EQ(rec_.sent.size(), 2u);
  EXPECT_EQ(rec_.sent[0].frame, Tone(0, 0x10, 37, false));
  EXPECT_EQ(rec_.sent[1].frame, Ahl());
  EXPECT_TRUE(dlg_->AhlStarting());
  EXPECT_FALSE(dlg_->IsItemEnabled(C::BandButtonId(0)));

  clock_->Advance(790);
  ASSERT_EQ(rec_.sent.size(), 3u);
  EXPECT_EQ(rec_.sent[2].at - t0, 790);
  EXPECT_EQ(rec_.sent[2].frame, Tone(0, 0x10, 37, false));
  Enter();  // ignored while starting
  clock_->Advance(810);
  ASSERT_EQ(rec_.sent.size(), 5u);
  EXPECT_EQ(rec_.sent[3].frame, Signal(0));
  EXPECT_EQ(rec_.sent[4].frame, Tone(0, 0x10, 25, true));
  EXPECT_EQ(rec_.sent[4].at - t0, 1600);
  EXPECT_TRUE(dlg_->AhlRunning());

  clock_->Advance(5000);
  const auto ons = ToneOnsSince(0);
  ASSERT_EQ(ons.size(), 6u);
  const uint8_t expected[] = {25, 28, 31, 34, 37, 40};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(ons[k].second, Tone(0, 0x10, expected[k], true)) << k;
    EXPECT_EQ(ons[k].first - t0, 1600 + 1000 * static_cast<int64_t>(k)) << k;
  }
  const size_t before = rec_.sent.size();
  const int64_t tEnter = clock_->NowMs();
  Enter();
  ASSERT_EQ(rec_.sent.size(), before + 1);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x10, 40, false));
  clock_->Advance(10);
  ASSERT_EQ(rec_.sent.size(), before + 3);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x11, 28, true));
  EXPECT_EQ(rec_.sent.back().at - tEnter, 10);
  EXPECT_EQ(g_bandLevel[0], 40);
  EXPECT_TRUE(dlg_->Modified());
  EXPECT_EQ(dlg_->CursorIndex(), 1);
}

// Boxes under octaves 1 and 2 while the third octave is selected: the frames carry octave 1's
// and octave 2's codes, so the radio, band labels, tone text, cursor and the level written
// must all name those bands, and the third octave comes back at the end.
TEST_F(FullRunTest, EveryControlNamesTheBandThatPlays) {
  Click(C::OctaveRadioId(2));
  Click(C::BandButtonId(5));
  CheckBoxes({0, 1});
  StartAndWaitForFirstTone();
  const auto expectShows = [&](int row, int note, const char *label, const char *firstLabel) {
    SCOPED_TRACE(label);
    const BandIndex band = BandIndexOfRow(row, note);
    const uint8_t level = static_cast<uint8_t>(g_bandLevel[static_cast<size_t>(band)]);
    EXPECT_EQ(rec_.sent.back().frame, Tone(0, static_cast<uint8_t>(0x10 * (row + 1) + note), level, true));
    for (int k = 0; k < 6; ++k) EXPECT_EQ(dlg_->IsDlgButtonChecked(C::OctaveRadioId(k)), k == row) << k;
    EXPECT_EQ(dlg_->GetDlgItemText(C::BandButtonId(0)), firstLabel);
    EXPECT_EQ(dlg_->GetDlgItemText(C::BandButtonId(note)), label);
    EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_STATIC_TONE), label);
    EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_STATIC_LEVEL), QString::number(level - 5));
    EXPECT_EQ(dlg_->CursorPaneX(), 0);
    EXPECT_EQ(dlg_->CursorIndex(), row * 12 + note);
    EXPECT_TRUE(dlg_->Graph()->state().cursorShown);
    EXPECT_EQ(dlg_->Graph()->state().cursorIndex, row * 12 + note);
  };
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::OctaveRadioId(0)));
  AnswerAtPresentation(0);
  AnswerAtPresentation(1);
  WaitForPresentations(3);  // semitone 2 has climbed twice
  expectShows(0, 2, " 290Hz", " 260Hz");
  AnswerNow();
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(0, 2)], rec_.sent.back().frame[3]);  // the level of its tone-off
  for (int k = 3; k < 12; ++k) AnswerAtPresentation(1);
  for (int k = 0; k < 8; ++k) AnswerAtPresentation(1);  // after the pause, octave 2
  WaitForPresentations(2);
  expectShows(1, 8, " 830Hz", " 520Hz");
  SaveWindowShot(*dlg_, QStringLiteral("band72_ahl_run.png"));

  AnswerNow();
  for (int k = 9; k < 12; ++k) AnswerAtPresentation(1);
  clock_->Advance(10 + 1500 + 200);
  ASSERT_FALSE(dlg_->AhlRunning());
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::OctaveRadioId(2)));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(C::OctaveRadioId(1)));
  EXPECT_EQ(dlg_->GetDlgItemText(C::BandButtonId(0)), " 1,050Hz");
  EXPECT_EQ(g_bandRow, 2);
  EXPECT_EQ(g_bandNote, 5);
  EXPECT_EQ(dlg_->CursorIndex(), 29);
  EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_STATIC_TONE), "OFF");
}

TEST_F(FullRunTest, AClientWhoNeverAnswersGets103AndTheNextBandStartsAt91) {
  g_bandLevel[0] = 103;
  CheckBoxes({0});
  StartAndWaitForFirstTone();
  EXPECT_TRUE(IsToneOn(rec_.sent.back().frame));
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x10, 91, true));
  clock_->Advance(4000);  // 94, 97, 100, 103
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x10, 103, true));
  const size_t before = rec_.sent.size();
  clock_->Advance(1000);  // 106 is past the top: 103 is recorded, the tone goes off
  ASSERT_EQ(rec_.sent.size(), before + 1);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x10, 103, false));
  EXPECT_EQ(g_bandLevel[0], 103);
  clock_->Advance(10);
  ASSERT_EQ(rec_.sent.size(), before + 3);
  EXPECT_EQ(rec_.sent[before + 1].frame, Signal(0));
  EXPECT_EQ(rec_.sent[before + 2].frame, Tone(0, 0x11, 91, true));
}

TEST_F(FullRunTest, AdjacentOctavesStartBelowTheLastThresholdOthersBelowTheirOwnLevel) {
  struct Case {
    std::initializer_list<int> boxes;
    int second;
    int32_t expectedStart;
  };
  // The second octave is answered at every band's third tone: 100-12+6 = 94, then 6 lower per
  // band, so its B holds 28.
  for (const Case &c : {Case{{1, 2}, 2, 16}, Case{{1, 3}, 3, 58}}) {
    SCOPED_TRACE(c.second);
    if (!dlg_->IsOpen()) {
      ASSERT_TRUE(dlg_->Open());
      ActivateWindow(dlg_.get());  // as the window system does: the client's Enter reaches it
      clock_->Advance(1000);
    }
    g_bandLevel[BandIndexOfRow(1, 0)] = 100;
    g_bandLevel[BandIndexOfRow(c.second, 0)] = 70;
    CheckBoxes(c.boxes);
    StartAndWaitForFirstTone();
    for (int k = 0; k < 12; ++k) AnswerAtPresentation(k == 0 ? 2 : 3);
    EXPECT_EQ(g_bandLevel[BandIndexOfRow(1, 11)], 28);
    EXPECT_EQ(g_bandLevel[BandIndexOfRow(1, 0)], 94);
    // The octave's end: the tone goes off for the band just played, 1500 ms of silence.
    clock_->Advance(10);
    EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x2B, 28, false));
    const int64_t tOff = rec_.sent.back().at;
    clock_->Advance(1490);
    EXPECT_FALSE(IsToneOn(rec_.sent.back().frame));
    clock_->Advance(10);
    ASSERT_TRUE(IsToneOn(rec_.sent.back().frame));
    EXPECT_EQ(rec_.sent.back().at - tOff, 1500);
    EXPECT_EQ(rec_.sent.back().frame, Tone(0, static_cast<uint8_t>(0x10 * (c.second + 1)), c.expectedStart, true));
    dlg_->SetModified(false);
    dlg_->SendClose();
  }
}

TEST_F(FullRunTest, RunEndsByItselfRestoringTheSelectionWithTheStopFrame) {
  Click(C::IDC_RADIO_RIGHT);
  Click(C::BandButtonId(4));  // row 7, semitone 4
  CheckBoxes({2});
  StartAndWaitForFirstTone();
  EXPECT_EQ(g_bandRow, 9);  // right ear, third octave
  for (int k = 0; k < 12; ++k) AnswerAtPresentation(k == 0 ? 0 : 1);
  clock_->Advance(10 + 1500 + 200);
  EXPECT_FALSE(dlg_->AhlRunning());
  EXPECT_EQ(rec_.sent.back().frame, Ahl());
  EXPECT_EQ(g_bandRow, 7);
  EXPECT_EQ(g_bandNote, 4);
  EXPECT_EQ(g_octaveCode, 0x10);
  EXPECT_EQ(rec_.sent[rec_.sent.size() - 2].frame, Tone(1, 0x14, static_cast<uint8_t>(g_bandLevel[BandIndexOfRow(7, 4)]), false));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::BandButtonId(0)));
  EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTART"));
  // The run's levels are unsaved results: closing asks.
  boxes_.Push(IDCANCEL);
  dlg_->SendClose();
  EXPECT_EQ(boxes_.Count(), 1);
  EXPECT_TRUE(dlg_->IsOpen());
}

TEST_F(FullRunTest, StopKeepsAnswersAndGivesTheInterruptedBandItsLevelBack) {
  g_bandLevel[1] = 50;
  CheckBoxes({0});
  StartAndWaitForFirstTone();
  AnswerAtPresentation(0);  // band 0 answered at once
  clock_->Advance(10 + 2000);  // band 1 starts and climbs twice
  ASSERT_NE(g_bandLevel[1], 50);
  const int32_t answered = g_bandLevel[0];
  rec_.sent.clear();
  Click(C::IDC_BTN_AHL);  // STOP
  EXPECT_FALSE(dlg_->AhlRunning());
  EXPECT_EQ(g_bandLevel[1], 50);
  EXPECT_EQ(g_bandLevel[0], answered);
  EXPECT_EQ(rec_.sent.back().frame, Ahl());
  EXPECT_EQ(rec_.sent.front().frame, Tone(0, 0x10, static_cast<uint8_t>(answered), false));
  EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerAhlStep));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::BandButtonId(3)));
}

TEST_F(FullRunTest, StartWithoutBoxesDoesNothing) {
  Click(C::IDC_BTN_AHL);
  EXPECT_TRUE(rec_.sent.empty());
  EXPECT_FALSE(dlg_->AhlStarting());
  EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerAhlStart));
  EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTART"));
}

// The button reads STOP from START on, and in the start delay it stops: the run is called off
// with no frame, the controls come back, and the selection is what it was before START: band,
// octave, level readout, the tone off and the DIZU tone the operator had chosen. The next band
// choice sends that tone type and the mode frame the DIZU click still owed.
TEST_F(FullRunTest, StopDuringTheStartDelayCallsTheRunOff) {
  g_bandLevel[BandIndexOfRow(2, 6)] = 47;
  Click(C::OctaveRadioId(2));
  Click(C::BandButtonId(6));
  Click(C::IDC_RADIO_DIZU);
  CheckBoxes({1});
  Click(C::IDC_BTN_AHL);
  clock_->Advance(300);
  ASSERT_TRUE(dlg_->AhlStarting());
  // Guards of a running run hold during the delay too.
  const size_t before = rec_.sent.size();
  dlg_->Slider(C::IDC_SLIDER_LEVEL)->triggerAction(QAbstractSlider::SliderSingleStepSub);
  Click(C::IDC_BTN_SAVE);
  Click(C::IDC_BTN_LOAD);
  EXPECT_EQ(rec_.sent.size(), before);
  EXPECT_EQ(boxes_.Count(), 0);
  // The link watch must not bring the band buttons back in the middle of it.
  g_bRxCheckError = 1;
  clock_->Advance(200);
  g_bRxCheckError = 0;
  clock_->Advance(200);
  EXPECT_FALSE(dlg_->IsItemEnabled(C::BandButtonId(0)));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  // Meanwhile the first stage's tone-off has named the run's first band.
  ASSERT_TRUE(dlg_->IsDlgButtonChecked(C::OctaveRadioId(1)));
  ASSERT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_PURE));

  for (const int64_t stage : {0, 900}) {  // STOP in the first stage of the delay, or in the second
    SCOPED_TRACE(stage);
    if (stage > 0) {
      Click(C::IDC_BTN_AHL);
      clock_->Advance(stage);
      ASSERT_TRUE(dlg_->AhlStarting());
    }
    rec_.sent.clear();
    Click(C::IDC_BTN_AHL);
    EXPECT_FALSE(dlg_->AhlStarting());
    EXPECT_FALSE(dlg_->AhlRunning());
    EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerAhlStart));
    EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerAhlStep));
    EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTART"));
    EXPECT_TRUE(rec_.sent.empty());
    EXPECT_EQ(g_bandRow, 2);
    EXPECT_EQ(g_bandNote, 6);
    EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::OctaveRadioId(2)));
    EXPECT_EQ(dlg_->GetDlgItemText(C::BandButtonId(6)), g_strFreqLabels[BandIndexOfRow(2, 6)]);
    EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_STATIC_LEVEL), "42");
    EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_STATIC_TONE), "OFF");
    EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_DIZU));
    EXPECT_FALSE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_PURE));
    EXPECT_TRUE(dlg_->IsItemEnabled(C::BandButtonId(0)));
    EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_SLIDER_LEVEL));
    EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
    EXPECT_EQ(g_bandLevel[BandIndexOfRow(1, 0)], 5);
    clock_->Advance(3000);
    EXPECT_TRUE(rec_.sent.empty());  // no run behind a START text
  }
  GrabShot(*dlg_, "full_ahl_called_off.png");
  Click(C::BandButtonId(7));  // untested: 12 below band 6
  EXPECT_EQ(rec_.Frames(), (std::vector<Frame>{Tone(0, 0x37, 5, false), test_frames::Mode(0), Signal(1),
                                               Tone(0, 0x37, 35, true)}));
}

// START silences the band that played before it, so a run called off in its start delay leaves
// the tone off, whether it played before START or not: the window shows OFF, sends nothing, and
// its OFF button then plays the band chosen before START, as after any silenced band.
TEST_F(FullRunTest, ARunCalledOffLeavesTheToneOffAsTheDeviceHasIt) {
  g_bandLevel[BandIndexOfRow(2, 6)] = 47;
  for (const bool toneOn : {true, false}) {
    SCOPED_TRACE(toneOn ? "a tone on before START" : "the tone off before START");
    Click(C::OctaveRadioId(2));
    Click(C::BandButtonId(6));  // plays it
    if (!toneOn) Click(C::IDC_BTN_OFF);
    ASSERT_EQ(dlg_->GetDlgItemText(C::IDC_STATIC_TONE) != "OFF", toneOn);
    CheckBoxes({1});
    Click(C::IDC_BTN_AHL);
    clock_->Advance(900);
    ASSERT_TRUE(dlg_->AhlStarting());
    rec_.sent.clear();
    Click(C::IDC_BTN_AHL);
    ASSERT_FALSE(dlg_->AhlStarting());
    clock_->Advance(3000);
    EXPECT_TRUE(rec_.sent.empty());
    EXPECT_EQ(g_bandRow, 2);
    EXPECT_EQ(g_bandNote, 6);
    EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_STATIC_TONE), "OFF");
    Click(C::IDC_BTN_OFF);
    ASSERT_FALSE(rec_.sent.empty());
    EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x36, 47, true));
    EXPECT_NE(dlg_->GetDlgItemText(C::IDC_STATIC_TONE), "OFF");
  }
}

TEST_F(FullRunTest, ALostDeviceStopsTheRunWithWhatItMeasured) {
  g_bandLevel[1] = 44;
  CheckBoxes({0});
  StartAndWaitForFirstTone();
  AnswerAtPresentation(0);
  clock_->Advance(10 + 1000);
  const int32_t first = g_bandLevel[0];
  g_bDeviceSeen = 0;
  // Up to the link watch's tick the run climbs; then it stops.
  for (int guard = 0; guard < 200 && dlg_->AhlRunning(); ++guard) clock_->Advance(10);
  EXPECT_FALSE(dlg_->AhlRunning());
  EXPECT_EQ(g_bandLevel[0], first);
  EXPECT_EQ(g_bandLevel[1], 44);
  EXPECT_EQ(rec_.sent.back().frame, Ahl());
  EXPECT_FALSE(dlg_->LinkOk());
  EXPECT_FALSE(dlg_->IsItemEnabled(C::BandButtonId(0)));
  clock_->Advance(20000);
  EXPECT_NE(g_bandLevel[2], 103);
}

TEST_F(FullRunTest, AFailedWriteStopsTheRunAtOnceAndSaysWhy) {
  g_bandLevel[1] = 50;
  CheckBoxes({0});
  StartAndWaitForFirstTone();
  AnswerAtPresentation(0);
  const int32_t answered = g_bandLevel[0];
  clock_->Advance(10);  // band 1 plays at 0, 12 below band 0's threshold of 0
  rec_.fail = true;
  clock_->Advance(1000);  // 3 is not written, and the latch is set
  ASSERT_EQ(g_bTxError, 1);
  EXPECT_FALSE(dlg_->AhlRunning());
  // An Enter now is no answer: a level that never played is not a threshold.
  Enter();
  EXPECT_EQ(g_bandLevel[1], 50);
  EXPECT_EQ(g_bandLevel[0], answered);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().text,
            "The tone could not be sent to the audiometer, so the test has stopped and the level being measured was not "
            "recorded.\r\nPlease check the connection, connect again and restart the test.");
  EXPECT_EQ(boxes_.Last().caption, "Error Occurred");
  EXPECT_EQ(boxes_.Last().buttons, MbButtons::Ok);
  EXPECT_EQ(boxes_.Last().icon, MbIcon::Error);
  EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTART"));
  const size_t count = rec_.sent.size();
  clock_->Advance(30000);
  EXPECT_EQ(rec_.sent.size(), count);

  // START with the latch still set is told at once and does not start.
  Click(C::IDC_BTN_AHL);
  EXPECT_FALSE(dlg_->AhlStarting());
  EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerAhlStart));
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Last().caption, "Error Occurred");
  EXPECT_EQ(rec_.sent.size(), count);
}

// Enter takes answers here while replies arrive damaged, so the run goes on: the link watch
// disables the test controls as it always does but leaves STOP in reach; nothing is said.
TEST_F(FullRunTest, DamagedRepliesLeaveTheRunGoingAndEnterStillAnswers) {
  g_bandLevel[0] = 52;  // the first band starts at 40
  g_bandLevel[1] = 50;
  CheckBoxes({0});
  StartAndWaitForFirstTone();
  AnswerAtPresentation(0);  // 40 is band 0's threshold
  clock_->Advance(10);      // band 1 plays at 28
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x11, 28, true));
  g_bRxCheckError = 1;
  clock_->Advance(1000);  // the watch's tick and the next step
  ASSERT_TRUE(dlg_->AhlRunning());
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x11, 31, true));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::BandButtonId(0)));
  const size_t before = rec_.sent.size();
  Enter();
  ASSERT_EQ(rec_.sent.size(), before + 1);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x11, 31, false));
  clock_->Advance(10);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x12, 19, true));
  EXPECT_EQ(g_bandLevel[0], 40);
  EXPECT_EQ(g_bandLevel[1], 31);
  EXPECT_EQ(boxes_.Count(), 0);
  // A good reply changes nothing for the run: STOP stays, the band buttons stay the run's.
  g_bRxCheckError = 0;
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->AhlRunning());
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::BandButtonId(0)));
  Click(C::IDC_BTN_AHL);
  EXPECT_FALSE(dlg_->AhlRunning());
  EXPECT_EQ(rec_.sent.back().frame, Ahl());
  EXPECT_TRUE(dlg_->IsItemEnabled(C::BandButtonId(0)));
  EXPECT_EQ(boxes_.Count(), 0);
}

// The operator can always stop a climbing tone: damaged replies take the test controls away
// but not STOP, which ends the run as it always does (the selection from before with its
// tone-off, 200 ms, tone type and tone-off, then the stop frame), after which nothing plays.
// A recovery in the middle of a run does not hand the test controls back before its end.
TEST_F(FullRunTest, StopStaysInReachWhileRepliesArriveDamaged) {
  const std::vector<int> testControls = [] {
    std::vector<int> ids = {C::IDC_RADIO_LEFT,  C::IDC_RADIO_RIGHT,      C::IDC_RADIO_PURE,    C::IDC_RADIO_DIZU,
                            C::IDC_BTN_OFF,     C::IDC_SLIDER_LEVEL,     C::IDC_SLIDER_MIRROR, C::IDC_CHECK_COMPARE,
                            C::IDC_BTN_TDA,     C::IDC_BTN_SEEKER,       C::IDC_CHECK_RODADODIR};
    for (int k = 0; k < 6; ++k) ids.push_back(C::OctaveRadioId(k));
    for (int k = 0; k < 12; ++k) {
      ids.push_back(C::BandButtonId(k));
      ids.push_back(C::OptionListId(k));
    }
    return ids;
  }();
  const auto expectTestControls = [&](bool enabled) {
    for (int id : testControls) EXPECT_EQ(dlg_->IsItemEnabled(id), enabled) << id;
  };

  Click(C::BandButtonId(5));  // the selection the run returns to
  const uint8_t selectedLevel = static_cast<uint8_t>(g_bandLevel[BandIndexOfRow(0, 5)]);
  g_bandLevel[0] = 52;
  CheckBoxes({0});
  StartAndWaitForFirstTone();
  clock_->Advance(2000);  // 40, 43, 46
  ASSERT_EQ(rec_.sent.back().frame, Tone(0, 0x10, 46, true));

  // Five seconds of damaged replies: the run climbs on, STOP stays enabled.
  g_bRxCheckError = 1;
  for (int s = 0; s < 5; ++s) {
    clock_->Advance(1000);
    ASSERT_TRUE(dlg_->AhlRunning());
    EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_AHL)) << s;
    EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTOP"));
  }
  expectTestControls(false);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x10, 61, true));

  rec_.sent.clear();
  Click(C::IDC_BTN_AHL);
  EXPECT_FALSE(dlg_->AhlRunning());
  EXPECT_EQ(rec_.Frames(), (std::vector<Frame>{Tone(0, 0x15, selectedLevel, false), Signal(0),
                                               Tone(0, 0x15, selectedLevel, false), Ahl()}));
  EXPECT_EQ(rec_.sent[1].at - rec_.sent[0].at, 200);
  EXPECT_EQ(g_bandLevel[0], 52);  // the climbing level is no threshold
  // Still damaged: START and the test controls wait for a good reply; nothing more goes out.
  EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTART"));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  expectTestControls(false);
  clock_->Advance(10000);
  EXPECT_EQ(rec_.sent.size(), 4u);
  g_bRxCheckError = 0;
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::BandButtonId(0)));
  EXPECT_EQ(rec_.sent.size(), 4u);

  // Damaged, then sound again, in the middle of a run: the test controls stay the run's, and a
  // band button sends nothing between its steps.
  StartAndWaitForFirstTone();
  g_bRxCheckError = 1;
  clock_->Advance(1000);
  g_bRxCheckError = 0;
  clock_->Advance(2000);
  ASSERT_TRUE(dlg_->AhlRunning());
  EXPECT_TRUE(dlg_->LinkOk());
  expectTestControls(false);
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  const size_t before = rec_.sent.size();
  Click(C::BandButtonId(3));
  EXPECT_EQ(rec_.sent.size(), before);
  Click(C::IDC_BTN_AHL);
  EXPECT_FALSE(dlg_->AhlRunning());
  expectTestControls(true);
}

// Enter counts only while a tone of the run is out: in the 10 ms before the octave's first
// tone it must neither skip semitone 0 nor lower semitone 1. In the pause between octaves it
// cuts the pause short.
TEST_F(FullRunTest, EnterBeforeTheOctavesFirstToneAnswersNothing) {
  g_bandLevel[0] = 37;
  g_bandLevel[1] = 50;
  CheckBoxes({0, 1});
  Click(C::IDC_BTN_AHL);
  clock_->Advance(1590);
  ASSERT_TRUE(dlg_->AhlRunning());
  const size_t before = rec_.sent.size();
  Enter();
  EXPECT_EQ(rec_.sent.size(), before);
  clock_->Advance(10);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x10, 25, true));  // semitone 0 plays all the same
  EXPECT_EQ(g_bandLevel[1], 50);

  for (int k = 0; k < 12; ++k) AnswerAtPresentation(k == 0 ? 0 : 1);
  clock_->Advance(10);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x1B, 0, false));  // the pause after the octave
  const int64_t tOff = rec_.sent.back().at;
  clock_->Advance(*lastAnswer_ + kAnswerBurstGapMs - clock_->NowMs());  // past the answer's burst
  Enter();
  clock_->Advance(10);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x20, 0, true));
  EXPECT_EQ(rec_.sent.back().at - tOff, 1000);
}

// An Enter that cuts the last octave's pause short ends the run and is an answer: presses
// within a second of it (a double tap 300 ms after it, a making-sure press at 800 ms) are no
// manual step and play no tone; a second after it Enter steps the manual test again, however
// recently the client pressed.
TEST_F(FullRunTest, APressThatCutsTheLastPauseShortIsAnAnswerAndNoManualStepFollows) {
  CheckBoxes({0});
  StartAndWaitForFirstTone();
  for (int k = 0; k < 12; ++k) AnswerAtPresentation(k == 0 ? 0 : 1);
  clock_->Advance(10);
  ASSERT_EQ(rec_.sent.back().frame, Tone(0, 0x1B, 0, false));  // the pause after the octave
  clock_->Advance(*lastAnswer_ + kAnswerBurstGapMs - clock_->NowMs());
  const int64_t cut = clock_->NowMs();
  Tap(Qt::Key_Return);
  ASSERT_FALSE(dlg_->AhlRunning());
  ASSERT_EQ(rec_.sent.back().frame, Ahl());
  ASSERT_LT(clock_->NowMs(), cut + 300);
  const size_t ended = rec_.sent.size();
  for (const int64_t at : {cut + 300, cut + 800}) {
    clock_->Advance(at - clock_->NowMs());
    Tap(Qt::Key_Return);
    EXPECT_EQ(rec_.sent.size(), ended);
    EXPECT_EQ(g_bandNote, 0);
  }
  clock_->Advance(cut + kAnswerBurstGapMs - clock_->NowMs());
  Tap(Qt::Key_Return);
  EXPECT_EQ(g_bandNote, 1);
  EXPECT_TRUE(IsToneOn(rec_.sent.back().frame));
}

// While a run plays no key changes a control, whether START was clicked or pressed with Space:
// a Space neither stops the run nor toggles an AHL box, and Enter is still the client's
// answer. STOP stays a click away.
TEST_F(FullRunTest, NoKeyButEnterActsWhileARunPlays) {
  ASSERT_TRUE(ActivateWindow(dlg_.get()));  // keys go where the focus is
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "started with Space" : "started with the mouse");
    CheckBoxes({0, 2});
    QWidget *ahl = dlg_->GetDlgItem(C::IDC_BTN_AHL);
    if (byKey) {
      dlg_->SetFocusItem(C::IDC_BTN_AHL);
      ASSERT_EQ(KeyTarget(dlg_.get()), ahl);
      Tap(Qt::Key_Space);
    } else {
      MouseClick(ahl, ahl->rect().center());
    }
    ASSERT_TRUE(dlg_->AhlStarting());
    for (int k = 0; k < 3; ++k) {
      clock_->Advance(1200);  // in the start delay, then as the first band climbs
      Tap(Qt::Key_Space);
      ASSERT_TRUE(dlg_->AhlStarting() || dlg_->AhlRunning()) << k;
      for (int box = 0; box < 6; ++box)
        EXPECT_EQ(dlg_->IsDlgButtonChecked(C::AhlBoxId(box)), box == 0 || box == 2) << box;
    }
    ASSERT_TRUE(dlg_->AhlRunning());
    EXPECT_EQ(g_bandNote, 0);
    Tap(Qt::Key_Return);
    clock_->Advance(10);
    EXPECT_EQ(g_bandNote, 1);  // answered: the next semitone plays
    MouseClick(ahl, ahl->rect().center());
    EXPECT_FALSE(dlg_->AhlRunning());
    EXPECT_EQ(rec_.sent.back().frame, Ahl());
    for (int box = 0; box < 6; ++box) dlg_->CheckDlgButton(C::AhlBoxId(box), false);
  }
}

// A save during a run would store a climbing level as a threshold, a load would change the
// levels under it; both come back when the run is over, however it ends.
TEST_F(FullRunTest, SaveAndLoadAreDisabledWhileARunIsActive) {
  const auto expectSaveLoad = [&](bool enabled) {
    EXPECT_EQ(dlg_->IsItemEnabled(C::IDC_BTN_SAVE), enabled);
    EXPECT_EQ(dlg_->IsItemEnabled(C::IDC_BTN_LOAD), enabled);
  };
  expectSaveLoad(true);
  CheckBoxes({0});
  Click(C::IDC_BTN_AHL);
  expectSaveLoad(false);
  clock_->Advance(2000);
  ASSERT_TRUE(dlg_->AhlRunning());
  expectSaveLoad(false);
  Click(C::IDC_BTN_SAVE);
  Click(C::IDC_BTN_LOAD);
  EXPECT_EQ(files_.Count(), 0);
  Click(C::IDC_BTN_AHL);  // STOP
  expectSaveLoad(true);

  StartAndWaitForFirstTone();
  expectSaveLoad(false);
  for (int k = 0; k < 12; ++k) AnswerAtPresentation(k == 0 ? 0 : 1);
  clock_->Advance(10 + 1500);
  ASSERT_FALSE(dlg_->AhlRunning());
  expectSaveLoad(true);
  files_.Push(QString());
  Click(C::IDC_BTN_SAVE);
  EXPECT_EQ(files_.Count(), 1);
}

TEST_F(FullRunTest, ClosingDuringARunStopsItBeforeTheQuestion) {
  CheckBoxes({0});
  StartAndWaitForFirstTone();
  clock_->Advance(2000);
  boxes_.Push(IDCANCEL);
  dlg_->SendClose();
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_TRUE(dlg_->IsOpen());
  EXPECT_FALSE(dlg_->AhlRunning());
  EXPECT_EQ(rec_.sent.back().frame, Ahl());
  EXPECT_EQ(g_bandLevel[0], 5);  // the climbing level is not a threshold
  const size_t count = rec_.sent.size();
  clock_->Advance(5000);
  EXPECT_EQ(rec_.sent.size(), count);  // nothing plays under the prompt or after it
}

TEST_F(FullRunTest, DestructionDuringARunSendsTheStopFrameLast) {
  CheckBoxes({0});
  StartAndWaitForFirstTone();
  rec_.sent.clear();
  dlg_->DestroyWindow();
  ASSERT_EQ(rec_.sent.size(), 3u);
  EXPECT_EQ(rec_.sent[0].frame[1], 0xA3);
  EXPECT_EQ(rec_.sent[0].frame[6], 0);
  EXPECT_EQ(rec_.sent[1].frame, Signal(0));
  EXPECT_EQ(rec_.sent[2].frame, Ahl());
}

}  // namespace
