// The 6-band window's automatic threshold run: the start sequence, both passes, the answer,
// the level cap, cancel and STOP, and what ends a run early.
#include "audiometry/semi_test.h"
#include "audiometry/threshold_run.h"
#include "audiometry/tx_semi_chk.h"
#include "link/frame.h"
#include "platform/file_dialog.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"
#include "support/test_frames.h"
#include "support/input_events.h"
#include "support/window_shot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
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
using C = CTX_SEMI_CHK;

constexpr uint8_t kCodes[kSemiBands] = {0x10, 0x1B, 0x2B, 0x3B, 0x4B, 0x5B};

class SemiRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_nTransducer = 2;
    dlg_ = std::make_unique<CTX_SEMI_CHK>();
    ASSERT_TRUE(dlg_->Open());
    ActivateWindow(dlg_.get());  // as the window system does: the client's Enter reaches it
    clock_->Advance(1000);
    rec_.sent.clear();
  }
  void TearDown() override {
    if (dlg_->IsOpen()) {
      g_bSemiModified = 0;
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
  int ToneOnCount() const {
    int n = 0;
    for (const TimedFrame &s : rec_.sent) n += IsToneOn(s.frame);
    return n;
  }
  // Waits for the n-th tone from now, then answers as soon as a person can and the run takes
  // it: kAnswerReactionMs after the tone, kAnswerBurstGapMs after the last answer.
  void AnswerAtPresentation(int n) {
    const int target = ToneOnCount() + n;
    for (int guard = 0; guard < 3000 && ToneOnCount() < target; ++guard) clock_->Advance(10);
    ASSERT_EQ(ToneOnCount(), target);
    clock_->Advance(kAnswerReactionMs);
    if (lastAnswer_) clock_->Advance(std::max<int64_t>(0, *lastAnswer_ + kAnswerBurstGapMs - clock_->NowMs()));
    Enter();
    lastAnswer_ = clock_->NowMs();
  }
  void SetLevels(int ear, std::array<uint8_t, kSemiBands> levels) {
    for (int b = 0; b < kSemiBands; ++b) g_semiLevel[SemiLevelIndex(ear, b)] = levels[static_cast<size_t>(b)];
  }
  uint8_t Level(int ear, int band) const { return g_semiLevel[SemiLevelIndex(ear, band)]; }

  ScopedVirtualClock clock_;
  ScriptedMessageBoxes boxes_;
  ScriptedFileDialogs files_;
  TimedFrameRecorder rec_;
  std::unique_ptr<CTX_SEMI_CHK> dlg_;
  std::optional<int64_t> lastAnswer_;  // of AnswerAtPresentation
};

TEST_F(SemiRunTest, StartSequenceLowersThe250HzLevelAndPlaysAt1600Ms) {
  SetLevels(0, {60, 5, 5, 5, 5, 5});
  const int64_t t0 = clock_->NowMs();
  Click(C::IDC_BTN_AHL);
  EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTOP"));
  ASSERT_EQ(rec_.sent.size(), 2u);
  EXPECT_EQ(rec_.sent[0].frame, Tone(0, 0x10, 45, false));
  EXPECT_EQ(rec_.sent[1].frame, Ahl());
  EXPECT_EQ(g_bSemiModified, 1);  // the lowered level is a change
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_250HZ));
  clock_->Advance(790);
  ASSERT_EQ(rec_.sent.size(), 3u);
  EXPECT_EQ(rec_.sent[2].at - t0, 790);
  EXPECT_EQ(rec_.sent[2].frame, Tone(0, 0x10, 45, false));
  clock_->Advance(810);
  ASSERT_EQ(rec_.sent.size(), 4u);
  EXPECT_EQ(rec_.sent[3].at - t0, 1600);
  EXPECT_EQ(rec_.sent[3].frame, Tone(0, 0x10, 15, true));  // 45 dB below the stored level
  clock_->Advance(1000);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x10, 21, true));
}

TEST_F(SemiRunTest, BothPassesOnTheRightEarLeaveTheLeftEarAlone) {
  SetLevels(0, {33, 33, 33, 33, 33, 33});
  SetLevels(1, {60, 20, 40, 50, 70, 80});
  Click(C::IDC_RADIO_RIGHT);
  Click(C::IDC_BTN_250HZ + 3);
  Click(C::IDC_BTN_AHL);
  // Coarse pass: 250 Hz answered at the third tone (15, 21, 27), 500 Hz starts at 0
  // (20 - 30) and is answered at its third tone (0, 6, 12), the rest at once.
  AnswerAtPresentation(3);
  AnswerAtPresentation(3);
  for (int b = 2; b < kSemiBands; ++b) AnswerAtPresentation(1);
  EXPECT_EQ(Level(1, 0), 27);
  EXPECT_EQ(Level(1, 1), 12);
  EXPECT_EQ(Level(1, 2), 10);
  EXPECT_EQ(Level(1, 5), 50);
  clock_->Advance(10);
  EXPECT_EQ(dlg_->AhlPass(), 1);
  // The end of a pass turns off the frequency just finished: 8000 Hz of the right ear.
  EXPECT_EQ(rec_.sent.back().frame, Tone(1, 0x5B, 50, false));
  const int64_t tOff = rec_.sent.back().at;
  // Fine pass after a second without tone, 12 below each coarse result, rising by 2.
  AnswerAtPresentation(1);
  EXPECT_EQ(rec_.sent.back().at - tOff, 1000);
  EXPECT_EQ(rec_.sent.back().frame, Tone(1, 0x10, 15, true));
  AnswerAtPresentation(2);  // 0 (12 - 12), 2
  for (int b = 2; b < kSemiBands; ++b) AnswerAtPresentation(1);
  const size_t before = rec_.sent.size();
  clock_->Advance(10);
  ASSERT_EQ(rec_.sent.size(), before + 2);
  EXPECT_EQ(rec_.sent[before].frame, Tone(1, 0x5B, 38, false));
  EXPECT_EQ(rec_.sent[before + 1].frame, Ahl());
  EXPECT_EQ(rec_.sent[before + 1].at - rec_.sent[before].at, 100);
  const std::array<uint8_t, kSemiBands> fine = {15, 2, 0, 8, 28, 38};
  for (int b = 0; b < kSemiBands; ++b) {
    EXPECT_EQ(Level(1, b), fine[static_cast<size_t>(b)]) << b;
    EXPECT_EQ(Level(0, b), 33) << b;
  }
  EXPECT_FALSE(dlg_->AhlRunning());
  EXPECT_EQ(g_nSemiEar, 1);
  EXPECT_EQ(g_nSemiFreq, 0);
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_250HZ));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_SAVE));
  EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTART"));
  const size_t count = rec_.sent.size();
  clock_->Advance(5000);
  EXPECT_EQ(rec_.sent.size(), count);
}

// Enter counts only while a tone of the run is out: in the 10 ms between the start delay and
// the first tone, and after the coarse pass's last answer (a double press, or a press in the
// second without tone), it must neither skip a frequency nor store a level that never played.
TEST_F(SemiRunTest, EnterWithNoToneOutAnswersNothing) {
  SetLevels(0, {60, 50, 5, 5, 5, 5});
  Click(C::IDC_BTN_AHL);
  clock_->Advance(1590);
  ASSERT_TRUE(dlg_->AhlRunning());
  const size_t before = rec_.sent.size();
  Enter();
  EXPECT_EQ(rec_.sent.size(), before);
  clock_->Advance(10);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x10, 15, true));  // 250 Hz plays all the same

  AnswerAtPresentation(0);  // 250 Hz at 15
  for (int b = 1; b < kSemiBands; ++b) AnswerAtPresentation(1);
  Enter();  // the second press of a double press
  clock_->Advance(10);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x5B, 0, false));  // the pause between the passes
  const int64_t tOff = rec_.sent.back().at;
  clock_->Advance(500);
  Enter();  // within a second of the last answer: that answer again
  EXPECT_EQ(Level(0, 0), 15);
  EXPECT_EQ(Level(0, 1), 20);
  clock_->Advance(500);
  // The fine pass starts with 250 Hz, 12 below its coarse result, after the whole second.
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x10, 3, true));
  EXPECT_EQ(rec_.sent.back().at - tOff, 1000);
  AnswerAtPresentation(0);
  clock_->Advance(10);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x1B, 8, true));  // 500 Hz dropped once: 20 - 12
}

// A save or load during a run would store or replace a climbing level; both come back when
// the run is over, however it ends.
TEST_F(SemiRunTest, SaveAndLoadAreDisabledWhileARunIsActive) {
  const auto expectSaveLoad = [&](bool enabled) {
    EXPECT_EQ(dlg_->IsItemEnabled(C::IDC_BTN_SAVE), enabled);
    EXPECT_EQ(dlg_->IsItemEnabled(C::IDC_BTN_LOAD), enabled);
  };
  expectSaveLoad(true);
  Click(C::IDC_BTN_AHL);
  expectSaveLoad(false);
  Click(C::IDC_BTN_AHL);  // called off in the start delay
  expectSaveLoad(true);
  Click(C::IDC_BTN_AHL);
  clock_->Advance(2000);
  ASSERT_TRUE(dlg_->AhlRunning());
  expectSaveLoad(false);
  SaveWindowShot(*dlg_, QStringLiteral("semi_ahl_run.png"));
  Click(C::IDC_BTN_SAVE);
  EXPECT_EQ(files_.Count(), 0);
  // Damaged replies end the run, and give them back.
  g_bRxCheckError = 1;
  clock_->Advance(1000);
  g_bRxCheckError = 0;
  ASSERT_FALSE(dlg_->AhlRunning());
  expectSaveLoad(true);
  boxes_.Clear();
  clock_->Advance(1000);
  Click(C::IDC_BTN_AHL);
  clock_->Advance(2000);
  expectSaveLoad(false);
  Click(C::IDC_BTN_AHL);  // STOP
  expectSaveLoad(true);
  files_.Push(QString());
  Click(C::IDC_BTN_SAVE);
  EXPECT_EQ(files_.Count(), 1);
}

TEST_F(SemiRunTest, AClientWhoNeverAnswersIsRecordedAt103) {
  SetLevels(0, {103, 50, 5, 5, 5, 5});
  Click(C::IDC_BTN_AHL);
  clock_->Advance(1600 + 7000);  // 58, 64, .. 100
  const size_t before = rec_.sent.size();
  clock_->Advance(1000);
  ASSERT_EQ(rec_.sent.size(), before + 1);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x10, 103, false));
  EXPECT_EQ(Level(0, 0), 103);
  clock_->Advance(10);
  EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x1B, 20, true));
}

TEST_F(SemiRunTest, APressDuringTheStartDelayCancelsWithoutFramesAndRestoresTheLevel) {
  SetLevels(0, {60, 5, 5, 5, 5, 5});
  Click(C::IDC_BTN_AHL);
  clock_->Advance(1000);
  // A chart click in the delay must not switch the ear under the run.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(600, 200), QPointF(600, 200), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(dlg_->ChartWidget(), &press);
  EXPECT_EQ(g_nSemiEar, 0);
  const size_t count = rec_.sent.size();
  Click(C::IDC_BTN_AHL);
  EXPECT_EQ(rec_.sent.size(), count);
  EXPECT_FALSE(dlg_->AhlArmed());
  EXPECT_EQ(Level(0, 0), 60);
  EXPECT_EQ(g_bSemiModified, 0);
  EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_STATIC_LEVEL), "55");
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_250HZ));
  clock_->Advance(5000);
  EXPECT_EQ(rec_.sent.size(), count);
}

TEST_F(SemiRunTest, StopKeepsResultsAndGivesTheClimbingFrequencyItsLevelBack) {
  SetLevels(0, {60, 50, 5, 5, 5, 5});
  Click(C::IDC_BTN_AHL);
  AnswerAtPresentation(1);
  clock_->Advance(10 + 2000);  // 500 Hz climbs
  ASSERT_NE(Level(0, 1), 50);
  const size_t before = rec_.sent.size();
  Click(C::IDC_BTN_AHL);
  ASSERT_EQ(rec_.sent.size(), before + 2);
  EXPECT_EQ(rec_.sent[before].frame, Tone(0, 0x1B, 50, false));
  EXPECT_EQ(rec_.sent[before + 1].frame, Ahl());
  EXPECT_EQ(rec_.sent[before + 1].at - rec_.sent[before].at, 100);
  EXPECT_EQ(Level(0, 0), 15);  // the answer stays
  EXPECT_EQ(Level(0, 1), 50);
  EXPECT_EQ(g_nSemiFreq, 1);   // the selection stays where the run was
  EXPECT_FALSE(dlg_->AhlRunning());
}

TEST_F(SemiRunTest, DamagedRepliesEndTheRunWhoseAnswersCannotBeTaken) {
  // While replies arrive damaged Enter is not taken; a run that climbed on would store a
  // level the client had perhaps already answered. At the link watch's tick it ends as STOP
  // does, and says why.
  const QString text = QStringLiteral(
      "Answers cannot be taken while the audiometer's replies arrive damaged, so the test has stopped and the level "
      "being measured was not recorded.\r\nPlease check the connection and restart the test.");
  SetLevels(0, {60, 50, 5, 5, 5, 5});
  Click(C::IDC_BTN_AHL);
  AnswerAtPresentation(1);  // 250 Hz at 15
  clock_->Advance(10);      // 500 Hz plays at 20
  g_bRxCheckError = 1;
  const size_t before = rec_.sent.size();
  for (int guard = 0; guard < 100 && dlg_->AhlRunning(); ++guard) clock_->Advance(10);
  ASSERT_FALSE(dlg_->AhlRunning());
  ASSERT_GE(rec_.sent.size(), before + 2);
  const size_t n = rec_.sent.size();
  EXPECT_EQ(rec_.sent[n - 2].frame, Tone(0, 0x1B, 50, false));
  EXPECT_EQ(rec_.sent[n - 1].frame, Ahl());
  EXPECT_EQ(rec_.sent[n - 1].at - rec_.sent[n - 2].at, 100);
  EXPECT_EQ(Level(0, 0), 15);
  EXPECT_EQ(Level(0, 1), 50);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().text, text);
  EXPECT_EQ(boxes_.Last().caption, "Error Occurred");
  EXPECT_EQ(boxes_.Last().icon, MbIcon::Error);
  EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTART"));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_250HZ));
  clock_->Advance(5000);
  EXPECT_EQ(rec_.sent.size(), n);
  EXPECT_EQ(boxes_.Count(), 1);
  // A good frame brings the controls back.
  g_bRxCheckError = 0;
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_250HZ));

  // In the start delay the run is called off as a press would: no frame, the 250 Hz level back.
  SetLevels(0, {60, 50, 5, 5, 5, 5});
  g_bSemiModified = 0;
  Click(C::IDC_BTN_AHL);
  const size_t armed = rec_.sent.size();
  g_bRxCheckError = 1;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->AhlArmed());
  EXPECT_FALSE(dlg_->AhlRunning());
  EXPECT_EQ(Level(0, 0), 60);
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Last().text, text);
  clock_->Advance(5000);
  EXPECT_LE(rec_.sent.size(), armed + 1);  // at most the delay's tone-off, never a tone
  for (size_t i = armed; i < rec_.sent.size(); ++i) EXPECT_FALSE(IsToneOn(rec_.sent[i].frame));
}

TEST_F(SemiRunTest, ALostDeviceStopsTheRunAndTheMainWindowSaysSo) {
  SetLevels(0, {60, 50, 5, 5, 5, 5});
  Click(C::IDC_BTN_AHL);
  AnswerAtPresentation(1);
  clock_->Advance(10 + 500);
  g_bDeviceSeen = 0;
  g_bRxCheckError = 1;  // damaged replies may come first; the watchdog's message tells it all
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->AhlRunning());
  EXPECT_EQ(Level(0, 1), 50);
  EXPECT_EQ(rec_.sent.back().frame, Ahl());
  EXPECT_EQ(boxes_.Count(), 0);
}

TEST_F(SemiRunTest, AFailedWriteStopsTheRunAtOnceAndSaysWhy) {
  SetLevels(0, {60, 50, 5, 5, 5, 5});
  Click(C::IDC_BTN_AHL);
  AnswerAtPresentation(1);  // 250 Hz at 15
  clock_->Advance(10);      // 500 Hz plays at 20
  rec_.fail = true;
  clock_->Advance(1000);    // 26 is not written, and the latch is set
  ASSERT_EQ(g_bTxError, 1);
  EXPECT_FALSE(dlg_->AhlRunning());
  // An Enter now is no answer: a level that never played is not a result.
  Enter();
  EXPECT_EQ(Level(0, 1), 50);
  EXPECT_EQ(Level(0, 0), 15);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().text,
            "The tone could not be sent to the audiometer, so the test has stopped and the level being measured was not "
            "recorded.\r\nPlease check the connection, connect again and restart the test.");
  EXPECT_EQ(boxes_.Last().caption, "Error Occurred");
  EXPECT_EQ(boxes_.Last().buttons, MbButtons::Ok);
  EXPECT_EQ(boxes_.Last().icon, MbIcon::Error);
  EXPECT_TRUE(boxes_.Last().alert) << "the client's next Enter could close it unread";
  EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTART"));
  const size_t count = rec_.sent.size();
  clock_->Advance(30000);
  EXPECT_EQ(rec_.sent.size(), count);

  // START with the latch still set is told at once; the 250 Hz level is not lowered.
  g_bSemiModified = 0;
  Click(C::IDC_BTN_AHL);
  EXPECT_FALSE(dlg_->AhlArmed());
  EXPECT_EQ(Level(0, 0), 15);
  EXPECT_EQ(g_bSemiModified, 0);
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Last().caption, "Error Occurred");
  EXPECT_EQ(rec_.sent.size(), count);
}

TEST_F(SemiRunTest, ClosingDuringARunStopsItBeforeTheQuestion) {
  Click(C::IDC_BTN_AHL);
  clock_->Advance(2500);
  boxes_.Push(IDCANCEL);
  dlg_->SendClose();
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_FALSE(dlg_->AhlRunning());
  EXPECT_EQ(rec_.sent.back().frame, Ahl());
  const size_t count = rec_.sent.size();
  clock_->Advance(5000);
  EXPECT_EQ(rec_.sent.size(), count);
}

}  // namespace
