// The automatic test window driven as an operator and a client would: START, the client's
// answers on SOUND HEAR or Enter, STOP, the link watch, SAVE and closing. Frames are captured
// at the frame writer, boxes and file dialogs through their scripted seams, time on the
// virtual clock.
#include "audiometry/automeasure.h"
#include "controls/led_button.h"
#include "controls/static_counter.h"
#include "link/frame.h"
#include "reports/report_page.h"
#include "results/measurement_file.h"
#include "results/report_handover.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/input_events.h"
#include "support/timed_keys.h"
#include "support/process_state.h"
#include "support/transducer_tag.h"
#include "support/window_shot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using C = CAUTOMEASURE;

const Frame kStopFrame = {0xA5, 0xA1, 0, 0, 0, 0, 0, 0x68};

struct Tone {
  int ear;
  int freqCode;
  int level;
};

bool IsTone(const Frame &f) { return f.size() == 8 && f[1] == 0xA1 && f[6] == 1; }
Tone ToneOf(const Frame &f) { return f[2] ? Tone{0, f[2], f[3]} : Tone{1, f[4], f[5]}; }

class AutoWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_nTransducer = 2;
    g_strClientId = "A-17";
    g_strClientName = "KIM";
    g_strBirthDate = "05/03/1950";
    g_strClientSex = "FEMALE";
    g_strTransducer = "E";
    g_strTransducerTag = "E";
    g_strContact = "AIR";
    dlg_ = std::make_unique<C>();
    ASSERT_TRUE(dlg_->Open());
    ActivateWindow(dlg_.get());  // as the window system does: the client's Enter reaches it
  }
  void TearDown() override {
    if (dlg_->IsOpen()) {
      boxes_.Push(IDNO);  // discard unsaved results without a save dialog
      dlg_->SendClose();
    }
    dlg_.reset();
  }

  void Activate() {
    clock_->Advance(1000);
    recorder_.frames.clear();
  }
  void Click(int id) { dlg_->Button(id)->click(); }
  bool Visible(int id) const { return dlg_->IsItemVisible(id); }
  void PressEnter() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dlg_.get(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dlg_.get(), &release);
  }

  void Tap(int key) { timed_keys::Tap(clock_.clock(), dlg_.get(), key); }

  // Presses START and plays the client until the test ends (or `maxMs` passes): after each
  // tone the client answers when `hears` says so, by SOUND HEAR or by Enter in turn.
  std::vector<Tone> RunTest(const std::function<bool(const Tone &)> &hears, int64_t maxMs = 400000) {
    std::vector<Tone> tones;
    Click(C::IDC_BTN_START);
    size_t seen = 0;
    bool byEnter = false;
    for (int64_t t = 0; t < maxMs && dlg_->Procedure().Running(); t += 100) {
      clock_->Advance(100);
      for (; seen < recorder_.frames.size(); ++seen) {
        if (!IsTone(recorder_.frames[seen])) continue;
        const Tone tone = ToneOf(recorder_.frames[seen]);
        tones.push_back(tone);
        if (!hears(tone)) continue;
        if (byEnter) PressEnter();
        else Click(C::IDC_BTN_SOUND_HEAR);
        byEnter = !byEnter;
      }
    }
    return tones;
  }

  ScopedVirtualClock clock_;
  ScriptedMessageBoxes boxes_;
  ScriptedFileDialogs files_;
  RecordingFrameWriter recorder_;
  std::unique_ptr<C> dlg_;
};

TEST_F(AutoWindowTest, OpensWithButtonsHiddenUntilTheLinkWatchShowsStart) {
  EXPECT_EQ(dlg_->GetWindowText(), g_strTitlePrefix + g_strTitleSuffix);
  EXPECT_EQ(dlg_->size(), QSize(827, 478));
  EXPECT_EQ(dlg_->ItemRect(C::IDC_BTN_START), QRect(285, 390, 105, 65));
  for (int id : {C::IDC_BTN_START, C::IDC_BTN_STOP, C::IDC_BTN_SOUND_HEAR, C::IDC_BTN_SAVE, C::IDC_BTN_REPORT})
    EXPECT_FALSE(Visible(id)) << id;
  EXPECT_EQ(dlg_->Clock()->Text(), "00:00:00");
  EXPECT_EQ(dlg_->Lamp()->GetState(), 0u);
  Activate();
  EXPECT_TRUE(Visible(C::IDC_BTN_START));
  EXPECT_FALSE(Visible(C::IDC_BTN_STOP));
  EXPECT_FALSE(dlg_->ChartState().curvesShown);
  EXPECT_TRUE(recorder_.frames.empty());
}

TEST_F(AutoWindowTest, WholeRunsWithAScriptedClient) {
  struct Case {
    const char *name;
    std::function<bool(const Tone &)> hears;
    int presentations;
    int result;
    int elapsed;
  };
  const Case cases[] = {
      {"hears from level 30 on", [](const Tone &t) { return t.level >= 30; }, 66, 29, 102},
      {"never answers", [](const Tone &) { return false; }, 120, 103, 183},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Activate();
    const std::vector<Tone> tones = RunTest(c.hears);
    EXPECT_EQ(static_cast<int>(tones.size()), c.presentations);
    // START sends the stop frame first; the first tone 3 s later: left 1000 Hz at 40.
    ASSERT_GE(recorder_.frames.size(), 2u);
    EXPECT_EQ(recorder_.frames.front(), kStopFrame);
    EXPECT_EQ(recorder_.frames[1], (Frame{0xA5, 0xA1, 0x04, 0x28, 0x00, 0x00, 0x01, 0x2D}));
    EXPECT_EQ(recorder_.frames.back(), kStopFrame);
    EXPECT_EQ(dlg_->ElapsedSeconds(), c.elapsed);
    for (uint8_t level : dlg_->Procedure().SixBandLevels()) EXPECT_EQ(level, c.result);
    // The end: both audiograms, SAVE, START counting down.
    EXPECT_TRUE(dlg_->ChartState().curvesShown);
    EXPECT_EQ(dlg_->ChartState().levels[0], c.result);
    EXPECT_TRUE(dlg_->Unsaved());
    EXPECT_TRUE(Visible(C::IDC_BTN_SAVE));
    EXPECT_TRUE(Visible(C::IDC_BTN_START));
    EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_START));
    EXPECT_FALSE(Visible(C::IDC_BTN_STOP));
    EXPECT_FALSE(Visible(C::IDC_BTN_SOUND_HEAR));

    clock_->Advance(1000);
    EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_START), "START (9)");
    clock_->Advance(10000);
    EXPECT_EQ(dlg_->GetDlgItemText(C::IDC_BTN_START), "START");
    EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_START));

    // SAVE writes ElapsedTime and the levels through the result writers.
    QTemporaryDir dir;
    files_.Push(dir.filePath("auto"));
    Click(C::IDC_BTN_SAVE);
    EXPECT_FALSE(dlg_->Unsaved());
    EXPECT_EQ(files_.Last().title, "6 BAND");
    EXPECT_TRUE(files_.Last().initialName.endsWith("_AUTO"));
    QFile txt(dir.filePath("auto.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QString content = QString::fromLatin1(txt.readAll());
    EXPECT_TRUE(content.contains(QString::asprintf("ElapsedTime : %03d", c.elapsed))) << content.toStdString();
    EXPECT_TRUE(content.contains(QString::asprintf("8000\t%02d.000000", c.result)));
    EXPECT_TRUE(QFile::exists(dir.filePath("auto.dgs")));
    recorder_.frames.clear();
  }
}

TEST_F(AutoWindowTest, AnswersCountOncePerWindowAndFlashTheLamp) {
  Activate();
  const int64_t t0 = clock_->NowMs();
  Click(C::IDC_BTN_START);
  // An answer before the first tone counts for the first tone; the second is ignored.
  Click(C::IDC_BTN_SOUND_HEAR);
  EXPECT_EQ(dlg_->Lamp()->GetState(), 1u);
  clock_->Advance(400);
  EXPECT_EQ(dlg_->Lamp()->GetState(), 0u);
  PressEnter();
  EXPECT_EQ(dlg_->Lamp()->GetState(), 0u);
  clock_->Advance(2600 + 1500);  // first tone at 3000, its window ends at 4500
  ASSERT_GE(recorder_.frames.size(), 3u);
  EXPECT_EQ(ToneOf(recorder_.frames.back()).level, 36);  // heard at 40: down by 4
  EXPECT_TRUE(dlg_->IsOpen());  // Enter never closes the window

  // A double tap 300 ms apart across a window's end is one answer: heard at 36 (down to 32),
  // then nothing at 32, whose reversal (34) ends the search and moves to the right ear.
  clock_->Advance(t0 + 5800 - clock_->NowMs());  // late in the window of 36
  Tap(Qt::Key_Return);
  EXPECT_EQ(dlg_->Lamp()->GetState(), 1u);
  clock_->Advance(t0 + 6100 - clock_->NowMs());  // the window of 32 began at 6000
  EXPECT_EQ(ToneOf(recorder_.frames.back()).level, 32);
  Tap(Qt::Key_Return);
  clock_->Advance(t0 + 6300 - clock_->NowMs());
  EXPECT_EQ(dlg_->Lamp()->GetState(), 0u);  // the second tap lit nothing
  clock_->Advance(t0 + 7500 - clock_->NowMs());
  const Tone next = ToneOf(recorder_.frames.back());
  EXPECT_EQ(next.ear, 1);
  EXPECT_EQ(next.level, 40);
  EXPECT_EQ(dlg_->Procedure().Ear(0).level[3], 34);
}

// While a test runs no key but Enter acts, whether START was clicked or pressed with Space: a
// Space must neither stop the test with no question nor start it again. The first window of
// the test (40, not heard) ends 4500 ms after START, and the next tone, 44, is all that follows.
// STOP stays a click away.
TEST_F(AutoWindowTest, ASpaceLeavesARunningTestRunning) {
  Activate();
  ASSERT_TRUE(ActivateWindow(dlg_.get()));  // keys go where the focus is
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "started with Space" : "started with the mouse");
    QWidget *start = dlg_->GetDlgItem(C::IDC_BTN_START);
    if (byKey) {
      dlg_->SetFocusItem(C::IDC_BTN_START);
      ASSERT_EQ(KeyTarget(dlg_.get()), start);
      Tap(Qt::Key_Space);
    } else {
      MouseClick(start, start->rect().center());
    }
    ASSERT_TRUE(dlg_->Procedure().Running());
    const int64_t started = clock_->NowMs();
    clock_->Advance(3500);
    const size_t before = recorder_.frames.size();
    Tap(Qt::Key_Space);
    clock_->Advance(started + 4630 - clock_->NowMs());
    EXPECT_TRUE(dlg_->Procedure().Running());
    EXPECT_TRUE(Visible(C::IDC_BTN_STOP));
    const std::vector<Frame> since(recorder_.frames.begin() + static_cast<std::ptrdiff_t>(before),
                                   recorder_.frames.end());
    ASSERT_EQ(since.size(), 1u);
    EXPECT_EQ(ToneOf(since[0]).level, 44);
    QWidget *stop = dlg_->GetDlgItem(C::IDC_BTN_STOP);
    MouseClick(stop, stop->rect().center());
    EXPECT_FALSE(dlg_->Procedure().Running());
    clock_->Advance(1000);  // the countdown's tick
  }
}

// A click on SOUND HEAR (the client's answer by mouse) leaves the focus off the buttons: a
// Space in the next presentation, more than 500 ms later, answers nothing.
TEST_F(AutoWindowTest, ASpaceAfterAClickOnSoundHearAnswersNothing) {
  Activate();
  ASSERT_TRUE(ActivateWindow(dlg_.get()));
  const int64_t t0 = clock_->NowMs();
  Click(C::IDC_BTN_START);
  clock_->Advance(3300);  // in the first presentation (3000 to 4500)
  QWidget *hear = dlg_->GetDlgItem(C::IDC_BTN_SOUND_HEAR);
  QTest::mouseClick(dlg_->windowHandle(), Qt::LeftButton, Qt::NoModifier, hear->mapTo(dlg_.get(), hear->rect().center()));
  EXPECT_EQ(dlg_->Lamp()->GetState(), 1u);
  clock_->Advance(t0 + 4700 - clock_->NowMs());  // the second presentation
  ASSERT_EQ(dlg_->Lamp()->GetState(), 0u);
  Tap(Qt::Key_Space);
  EXPECT_EQ(dlg_->Lamp()->GetState(), 0u);
  EXPECT_TRUE(dlg_->Procedure().Running());
}

// A click on STOP leaves the focus off the buttons too. STOP hides itself, and a focus it had
// taken would pass on to START, shown in its place: a Space then (the client's, or the
// operator's reaching for Enter) would start a test with nobody ready for it.
TEST_F(AutoWindowTest, ASpaceAfterAClickOnStopStartsNothing) {
  Activate();
  ASSERT_TRUE(ActivateWindow(dlg_.get()));
  Click(C::IDC_BTN_START);
  clock_->Advance(3300);
  QWidget *stop = dlg_->GetDlgItem(C::IDC_BTN_STOP);
  QTest::mouseClick(dlg_->windowHandle(), Qt::LeftButton, Qt::NoModifier, stop->mapTo(dlg_.get(), stop->rect().center()));
  ASSERT_FALSE(dlg_->Procedure().Running());
  ASSERT_TRUE(Visible(C::IDC_BTN_START));
  EXPECT_NE(KeyTarget(dlg_.get()), dlg_->GetDlgItem(C::IDC_BTN_START));
  EXPECT_NE(KeyTarget(dlg_.get()), stop);
  recorder_.frames.clear();
  Tap(Qt::Key_Space);
  clock_->Advance(5000);
  EXPECT_FALSE(dlg_->Procedure().Running());
  EXPECT_TRUE(recorder_.frames.empty());
}

// A client who holds Enter down over four presentations answers once, however the window
// system repeats the key: heard at 40 (down to 36), then nothing at 36, which reverses to 38
// and moves on to the right ear's 250 Hz, climbing from 40.
TEST_F(AutoWindowTest, EnterHeldOverFourPresentationsIsOneAnswer) {
  Activate();
  const int64_t t0 = clock_->NowMs();
  Click(C::IDC_BTN_START);  // presentations from 3000 ms on, 1500 ms each
  clock_->Advance(3300);
  timed_keys::Hold(clock_.clock(), dlg_.get(), Qt::Key_Return, 4500);  // up to 7800, in the fourth
  clock_->Advance(t0 + 9100 - clock_->NowMs());
  std::vector<std::pair<int, int>> tones;
  for (const Frame &f : recorder_.frames)
    if (IsTone(f)) tones.emplace_back(ToneOf(f).ear, ToneOf(f).level);
  EXPECT_EQ(tones, (std::vector<std::pair<int, int>>{{0, 40}, {0, 36}, {1, 40}, {1, 44}, {1, 48}}));
  EXPECT_EQ(dlg_->Procedure().Ear(0).level[3], 38);
}

TEST_F(AutoWindowTest, StopKillsEveryTimerSoNoToneFollows) {
  Activate();
  Click(C::IDC_BTN_START);
  clock_->Advance(1000);
  Click(C::IDC_BTN_STOP);  // before the first tone
  EXPECT_EQ(recorder_.frames.back(), kStopFrame);
  recorder_.frames.clear();
  clock_->Advance(10000);
  EXPECT_TRUE(recorder_.frames.empty());
  EXPECT_FALSE(dlg_->Procedure().Running());
  EXPECT_TRUE(Visible(C::IDC_BTN_START));
  EXPECT_FALSE(Visible(C::IDC_BTN_SAVE));
  EXPECT_FALSE(dlg_->ChartState().curvesShown);

  // During a presentation with the lamp lit.
  Click(C::IDC_BTN_START);
  clock_->Advance(3500);
  Click(C::IDC_BTN_SOUND_HEAR);
  Click(C::IDC_BTN_STOP);
  EXPECT_EQ(dlg_->Lamp()->GetState(), 0u);
  EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerPresentation));
  EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerLamp));
  recorder_.frames.clear();
  clock_->Advance(10000);
  EXPECT_TRUE(recorder_.frames.empty());
}

TEST_F(AutoWindowTest, AWriteFailureStopsTheTestWithoutResultsAndSaysWhy) {
  Activate();
  Click(C::IDC_BTN_START);
  clock_->Advance(3000 + 1500 * 5);
  recorder_.fail = true;  // the port fails: the latch is set at the next write
  clock_->Advance(1500);
  EXPECT_TRUE(g_bTxError);
  EXPECT_FALSE(dlg_->Procedure().Running());
  EXPECT_FALSE(dlg_->Unsaved());
  EXPECT_FALSE(dlg_->ChartState().curvesShown);
  EXPECT_FALSE(Visible(C::IDC_BTN_SAVE));
  EXPECT_FALSE(Visible(C::IDC_BTN_SOUND_HEAR));
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().caption, "Error Occurred");
  EXPECT_EQ(g_bWriteFailureTold, 1);  // the watchdog adds no second message for this loss
  // Nothing runs on: no tone is attempted and the test never "ends" with 103 everywhere.
  const size_t attempts = recorder_.frames.size();
  clock_->Advance(400000);
  EXPECT_EQ(recorder_.frames.size(), attempts);
  EXPECT_FALSE(dlg_->Unsaved());

  // START with the latch set refuses to begin, and says so as the one message of the loss.
  g_bWriteFailureTold = 0;
  Click(C::IDC_BTN_START);
  EXPECT_FALSE(dlg_->Procedure().Running());
  EXPECT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(g_bWriteFailureTold, 1);
}

TEST_F(AutoWindowTest, SaveFailureKeepsTheResultsAndAbortsARestart) {
  Activate();
  RunTest([](const Tone &) { return false; });
  ASSERT_TRUE(dlg_->Unsaved());
  clock_->Advance(11000);
  // START, "save and measure again?" Yes, and the save fails: the old results stay.
  boxes_.Push(IDYES);
  files_.Push("/nonexistent-dir-for-ridiri/x/auto");
  boxes_.Push(IDOK);
  Click(C::IDC_BTN_START);
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Records()[1].caption, "File error!");
  EXPECT_TRUE(dlg_->Unsaved());
  EXPECT_FALSE(dlg_->Procedure().Running());
  EXPECT_TRUE(dlg_->ChartState().curvesShown);
  EXPECT_EQ(dlg_->Procedure().SixBandLevels()[0], 103);

  // Saving over existing files asks first; No keeps everything as it was.
  QTemporaryDir dir;
  QFile(dir.filePath("auto.dgs")).open(QIODevice::WriteOnly);
  files_.Push(dir.filePath("auto"));
  boxes_.Push(IDNO);
  Click(C::IDC_BTN_SAVE);
  EXPECT_TRUE(dlg_->Unsaved());
  EXPECT_FALSE(QFile::exists(dir.filePath("auto.txt")));

  // A folder under a target's name is reported before any question, and nothing is written.
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.dgs"));
  files_.Push(dir.filePath("folder"));
  const int before = boxes_.Count();
  Click(C::IDC_BTN_SAVE);
  ASSERT_EQ(boxes_.Count(), before + 1);
  EXPECT_EQ(boxes_.Last().caption, "File error!");
  EXPECT_TRUE(boxes_.Last().text.contains("folder")) << boxes_.Last().text.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("folder.txt")));
  EXPECT_TRUE(dlg_->Unsaved());

  // Cancel in the restart prompt changes nothing.
  boxes_.Push(IDCANCEL);
  Click(C::IDC_BTN_START);
  EXPECT_TRUE(dlg_->ChartState().curvesShown);
  EXPECT_FALSE(dlg_->Procedure().Running());
}

TEST_F(AutoWindowTest, LinkTroubleStopsARunningTestWithAStopFrameButKeepsAFinishedOne) {
  Activate();
  Click(C::IDC_BTN_START);
  clock_->Advance(5000);
  g_bRxCheckError = 1;
  recorder_.frames.clear();
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->Procedure().Running());
  ASSERT_FALSE(recorder_.frames.empty());
  EXPECT_EQ(recorder_.frames.back(), kStopFrame);
  for (int id : {C::IDC_BTN_START, C::IDC_BTN_STOP, C::IDC_BTN_SOUND_HEAR, C::IDC_BTN_SAVE})
    EXPECT_FALSE(Visible(id)) << id;
  recorder_.frames.clear();
  clock_->Advance(10000);
  EXPECT_TRUE(recorder_.frames.empty());
  g_bRxCheckError = 0;
  clock_->Advance(1000);
  EXPECT_TRUE(Visible(C::IDC_BTN_START));

  // A finished, unsaved test survives errors and a lost device, and can still be saved.
  RunTest([](const Tone &t) { return t.level >= 30; });
  ASSERT_TRUE(dlg_->Unsaved());
  g_bRxCheckError = 1;
  clock_->Advance(1000);
  g_bDeviceSeen = 0;
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->ChartState().curvesShown);
  EXPECT_TRUE(Visible(C::IDC_BTN_SAVE));
  EXPECT_FALSE(Visible(C::IDC_BTN_START));
  QTemporaryDir dir;
  files_.Push(dir.filePath("kept"));
  Click(C::IDC_BTN_SAVE);
  EXPECT_FALSE(dlg_->Unsaved());
  EXPECT_TRUE(QFile::exists(dir.filePath("kept.txt")));
}

// Damaged replies that end a running test are told once, over the window, in plain words: why
// it stopped and that nothing was kept. Nothing is told when no test ran, when the test had
// finished (its results stay), or when the device is gone too (the main window tells that).
TEST_F(AutoWindowTest, DamagedRepliesThatEndARunningTestAreToldOnce) {
  const QString told = QStringLiteral(
      "The audiometer's replies arrived damaged, so the test has stopped and its results were not kept.\r\n"
      "Please check the connection and restart the test.");
  struct Case {
    const char *name;
    std::function<void()> before;
    bool deviceLost;
    int boxes;
  };
  const auto running = [&] {
    Click(C::IDC_BTN_START);
    clock_->Advance(5000);
    ASSERT_TRUE(dlg_->Procedure().Running());
  };
  const Case cases[] = {
      {"a running test", running, false, 1},
      {"no test", [] {}, false, 0},
      {"a finished test", [&] { RunTest([](const Tone &t) { return t.level >= 30; }); }, false, 0},
      {"a running test, the device lost", running, true, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Activate();
    c.before();
    boxes_.Clear();
    g_bRxCheckError = 1;
    if (c.deviceLost) g_bDeviceSeen = 0;
    clock_->Advance(5000);  // five ticks of the link watch
    EXPECT_FALSE(dlg_->Procedure().Running());
    ASSERT_EQ(boxes_.Count(), c.boxes);
    if (c.boxes > 0) {
      EXPECT_EQ(boxes_.Last().text, told);
      EXPECT_EQ(boxes_.Last().caption, "Error Occurred");
      EXPECT_EQ(boxes_.Last().parent, dlg_.get());
      EXPECT_EQ(boxes_.Last().icon, MbIcon::Error);
      EXPECT_TRUE(boxes_.Last().alert) << "the client's next Enter could close it unread";
    }
    g_bRxCheckError = 0;
    g_bDeviceSeen = 1;
  }
  // Once per failure: START comes back when the errors clear, and the next test they end is
  // told again.
  TearDown();
  SetUp();
  Activate();
  boxes_.Clear();
  for (int failure = 1; failure <= 2; ++failure) {
    SCOPED_TRACE(failure);
    running();
    g_bRxCheckError = 1;
    clock_->Advance(3000);
    EXPECT_EQ(boxes_.Count(), failure);
    g_bRxCheckError = 0;
    clock_->Advance(1000);
    ASSERT_TRUE(Visible(C::IDC_BTN_START));
  }
}

// The chart keeps the tag of the transducer the test ran with when a lost device resets the
// process's transducer, through the redraws that can follow the reset: a click that reads a
// finished test's point, and the link watch ending a test it finds still running with the
// device gone. Each shows "H/P", not the reset's "E/P".
TEST_F(AutoWindowTest, ChartKeepsTheTransducerItOpenedWith) {
  for (const bool finished : {true, false}) {
    SCOPED_TRACE(finished ? "finished test, chart click" : "running test, link watch");
    TearDown();
    SetUp();
    dlg_->SendClose();
    g_nTransducer = 1;  // HEAD PHONE
    ASSERT_TRUE(dlg_->Open());
    ActivateWindow(dlg_.get());  // as the window system does: the client's Enter reaches it
    Activate();
    if (finished) {
      RunTest([](const Tone &t) { return t.level >= 30; });
      ASSERT_TRUE(dlg_->ChartState().curvesShown);
      // As the connection gives the device up: the windows are silenced, then the link dropped.
      SilenceDevice();
    } else {
      Click(C::IDC_BTN_START);
      clock_->Advance(5000);
      ASSERT_TRUE(dlg_->Procedure().Running());
    }
    g_nTransducer = 0;
    g_bDeviceSeen = 0;
    clock_->Advance(1000);  // the link watch finds the device gone
    ASSERT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
    EXPECT_FALSE(dlg_->Procedure().Running());
    if (finished) {
      MouseClick(dlg_->ChartWidget(), QPoint(200, 150));
      ASSERT_TRUE(dlg_->ChartState().cursor.shown) << "the click did not redraw the chart";
    }
    EXPECT_EQ(dlg_->ChartState().transducer, 1u);
    const QString shot = finished ? QStringLiteral("automeasure_lost_finished.png") : QStringLiteral("automeasure_lost_running.png");
    EXPECT_TRUE(ShowsTransducerTag(GrabShot(*dlg_->ChartWidget(), shot), 1));
  }
}

TEST_F(AutoWindowTest, ClockCountsMinutesAndSeconds) {
  Activate();
  Click(C::IDC_BTN_START);
  clock_->Advance(61000);
  EXPECT_EQ(dlg_->Clock()->Text(), "00:01:01");
  EXPECT_EQ(dlg_->Clock()->Value(), 0.0f);  // the bar stays empty
}

TEST_F(AutoWindowTest, ChartClickReadsThePointOnlyAfterATest) {
  Activate();
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 150), QPointF(200, 150), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(dlg_->ChartWidget(), &press);
  EXPECT_FALSE(dlg_->ChartState().cursor.shown);

  RunTest([](const Tone &t) { return t.level >= 30; });
  QApplication::sendEvent(dlg_->ChartWidget(), &press);
  EXPECT_TRUE(dlg_->ChartState().cursor.shown);
  EXPECT_EQ(dlg_->ChartState().cursor.paneOffset, 0);
  EXPECT_EQ(dlg_->ChartState().cursor.levelCode, LevelCodeAtY(150));
  SaveWindowShot(*dlg_, "automeasure_after_run.png");
  EXPECT_EQ(ClippedCaptions(*dlg_).join(QLatin1Char('\n')).toStdString(), "");

  QMouseEvent above(QEvent::MouseButtonPress, QPointF(200, 30), QPointF(200, 30), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(dlg_->ChartWidget(), &above);
  EXPECT_FALSE(dlg_->ChartState().cursor.shown);
}

TEST_F(AutoWindowTest, ReportButtonFillsTheHandOverFromTheSixSlots) {
  Activate();
  RunTest([](const Tone &t) { return t.level >= 30; });
  int opened = 0;
  dlg_->SetReportOpener([&] { ++opened; });
  g_bPrint72Band = 1;
  Click(C::IDC_BTN_REPORT);  // hidden, but its handler is what the report relies on
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(g_bPrint72Band, 0);
  for (uint8_t level : g_print6BandLevel) EXPECT_EQ(level, 29);
  EXPECT_EQ(g_strPrintName, "KIM");
}

TEST_F(AutoWindowTest, ReportButtonRunsItsOwnReportWindow) {
  Activate();
  RunTest([](const Tone &t) { return t.level >= 30; });
  QString avg;
  QTimer::singleShot(0, [&] {
    CPREVIEW2_PRINT &report = dlg_->Report();
    if (!report.IsOpen()) return;
    report.grab();  // a paint fills the cache from the hand-over
    avg = g_reportPaintCache.avgLeft;
    report.SendClose();
  });
  Click(C::IDC_BTN_REPORT);
  EXPECT_EQ(avg, "24");  // 29 - 5 dB HL at every band
  EXPECT_TRUE(dlg_->IsOpen());
}

// The two questions that offer to save unsaved results first (closing, and START again),
// answered every way, with the save that Yes opens ending every way. Only a save that wrote
// both files, or No, lets the results go; otherwise the window, its results and its device
// stay as they were.
class AutoSaveQuestionTest : public AutoWindowTest {
 protected:
  enum class SaveEnd { None, Saved, DialogCancelled, WriteFails, ReplaceDeclined };
  struct Case {
    const char *name;
    int answer;     // to the question
    SaveEnd save;   // of the save that Yes runs
    bool goesOn;    // the window closes, or the new test starts
  };
  static constexpr Case kCases[] = {
      {"yes saves", IDYES, SaveEnd::Saved, true},
      {"yes, save dialog cancelled", IDYES, SaveEnd::DialogCancelled, false},
      {"yes, the files cannot be written", IDYES, SaveEnd::WriteFails, false},
      {"yes, no to replacing the existing file", IDYES, SaveEnd::ReplaceDeclined, false},
      {"no lets the results go", IDNO, SaveEnd::None, true},
      {"cancel", IDCANCEL, SaveEnd::None, false},
  };

  void SetUp() override {
    AutoWindowTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
  }
  QString Base(const QString &name) const { return dir_.filePath(name); }
  static QByteArray Bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // A freshly opened window with a finished, unsaved test whose ears differ, START usable.
  void FinishUnsavedTest() {
    if (dlg_->IsOpen()) {
      if (dlg_->Unsaved()) boxes_.Push(IDNO);
      dlg_->SendClose();
    }
    ASSERT_TRUE(dlg_->Open());
    ActivateWindow(dlg_.get());  // as the window system does: the client's Enter reaches it
    Activate();
    RunTest([](const Tone &t) { return t.level >= (t.ear ? 50 : 30); });
    ASSERT_TRUE(dlg_->Unsaved());
    clock_->Advance(11000);  // the countdown is over
    ASSERT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_START));
    boxes_.Clear();
    recorder_.frames.clear();
    levels_ = dlg_->Procedure().SixBandLevels();
    elapsed_ = dlg_->ElapsedSeconds();
    ASSERT_NE(levels_[0], levels_[6]);
    dialogsBefore_ = files_.Count();
  }

  // Scripts the save dialog and the boxes that follow the answer to the question.
  void ScriptSave(const Case &c, const QString &base) {
    switch (c.save) {
      case SaveEnd::None: break;
      case SaveEnd::Saved: files_.Push(base); break;
      case SaveEnd::DialogCancelled: files_.Push(QString()); break;
      case SaveEnd::WriteFails:
        files_.Push(Base("missing-folder/result"));
        boxes_.Push(IDOK);
        break;
      case SaveEnd::ReplaceDeclined: {
        QFile earlier(base + ".dgs");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(kEarlierFile);
        files_.Push(base);
        boxes_.Push(IDNO);
        break;
      }
    }
  }

  // What the question and the save showed, and what reached the disk.
  void ExpectQuestionAndSave(const Case &c, const QString &base, const QString &text, const QString &caption) {
    ASSERT_GE(boxes_.Count(), 1);
    EXPECT_EQ(boxes_.Records()[0].text, text);
    EXPECT_EQ(boxes_.Records()[0].caption, caption);
    EXPECT_EQ(boxes_.Records()[0].buttons, MbButtons::YesNoCancel);
    EXPECT_EQ(boxes_.Records()[0].icon, MbIcon::Warning);
    EXPECT_EQ(files_.Count() - dialogsBefore_, c.answer == IDYES ? 1 : 0);
    switch (c.save) {
      case SaveEnd::None:
      case SaveEnd::DialogCancelled: EXPECT_EQ(boxes_.Count(), 1); break;
      case SaveEnd::Saved: {
        EXPECT_EQ(boxes_.Count(), 1);
        ExpectFileHoldsTheResults(base);
        break;
      }
      case SaveEnd::WriteFails:
        ASSERT_EQ(boxes_.Count(), 2);
        EXPECT_EQ(boxes_.Last().caption, "File error!");
        break;
      case SaveEnd::ReplaceDeclined:
        ASSERT_EQ(boxes_.Count(), 2);
        EXPECT_TRUE(boxes_.Last().text.startsWith(kReplacePrompt));
        EXPECT_EQ(Bytes(base + ".dgs"), kEarlierFile);  // untouched
        EXPECT_FALSE(QFile::exists(base + ".txt"));
        break;
    }
  }

  void ExpectFileHoldsTheResults(const QString &base) {
    MeasurementData data;
    ASSERT_TRUE(ReadMeasurementFile(base + ".txt", &data)) << Bytes(base + ".txt").toStdString();
    for (size_t i = 0; i < levels_.size(); ++i) EXPECT_EQ(data.levels[i], levels_[i]) << i;
    EXPECT_EQ(data.elapsedSeconds, elapsed_);
    EXPECT_TRUE(QFile::exists(base + ".dgs"));
  }

  // The window as the end of the test left it: results drawn and unsaved, nothing running,
  // nothing sent, then or later; SAVE still writes the same results.
  void ExpectResultsKept(const QString &base) {
    ASSERT_TRUE(dlg_->IsOpen());
    EXPECT_TRUE(dlg_->Unsaved());
    EXPECT_FALSE(dlg_->Procedure().Running());
    EXPECT_TRUE(dlg_->Procedure().BothFinished());
    EXPECT_EQ(dlg_->Procedure().SixBandLevels(), levels_);
    EXPECT_TRUE(dlg_->ChartState().curvesShown);
    EXPECT_EQ(dlg_->ChartState().levels, levels_);
    EXPECT_EQ(dlg_->ElapsedSeconds(), elapsed_);
    EXPECT_TRUE(Visible(C::IDC_BTN_SAVE));
    EXPECT_TRUE(Visible(C::IDC_BTN_START));
    EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_START));
    EXPECT_FALSE(Visible(C::IDC_BTN_STOP));
    EXPECT_FALSE(Visible(C::IDC_BTN_SOUND_HEAR));
    EXPECT_TRUE(recorder_.frames.empty());
    clock_->Advance(10000);
    EXPECT_TRUE(recorder_.frames.empty());
    EXPECT_FALSE(dlg_->Procedure().Running());

    files_.Push(base + "-later");
    Click(C::IDC_BTN_SAVE);
    EXPECT_FALSE(dlg_->Unsaved());
    ExpectFileHoldsTheResults(base + "-later");
  }

  static inline const QByteArray kEarlierFile = "an earlier result\n";
  QTemporaryDir dir_;
  std::array<uint8_t, 12> levels_{};
  int elapsed_ = 0;
  int dialogsBefore_ = 0;
};

TEST_F(AutoSaveQuestionTest, ClosingWithUnsavedResults) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FinishUnsavedTest());
    const QString base = Base(QStringLiteral("close %1").arg(c.name));
    boxes_.Push(c.answer);
    ScriptSave(c, base);
    g_bButtonsDirty = 0;
    g_bTestDialogOpen = 1;
    dlg_->SendClose();

    ExpectQuestionAndSave(c, base,
                          "측정 된 데이터를 저장하고 종료 하시겠습니까?\r\nDo you want to save the measured data and exit?",
                          "EXIT");
    if (c.goesOn) {
      // Closed: the tone switched off, the main window told.
      EXPECT_FALSE(dlg_->IsOpen());
      EXPECT_EQ(recorder_.frames, std::vector<Frame>{kStopFrame});
      EXPECT_EQ(g_bButtonsDirty, 1);
      EXPECT_EQ(g_bTestDialogOpen, 0);
    } else {
      EXPECT_EQ(g_bButtonsDirty, 0);
      EXPECT_EQ(g_bTestDialogOpen, 1);
      ExpectResultsKept(base);
    }
  }
}

TEST_F(AutoSaveQuestionTest, StartingAgainWithUnsavedResults) {
  const Frame firstTone = {0xA5, 0xA1, 0x04, 0x28, 0x00, 0x00, 0x01, 0x2D};  // left 1000 Hz at 40
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(FinishUnsavedTest());
    const QString base = Base(QStringLiteral("start %1").arg(c.name));
    boxes_.Push(c.answer);
    ScriptSave(c, base);
    Click(C::IDC_BTN_START);

    ExpectQuestionAndSave(c, base,
                          "측정 된 데이터를 저장하고 다시 측정합니까?\r\nDo you store the measured data and measure again?",
                          "Measurement");
    if (c.goesOn) {
      // A new test: the stop frame at once, the first tone 3 s later, the old curves gone.
      EXPECT_TRUE(dlg_->Procedure().Running());
      EXPECT_FALSE(dlg_->Unsaved());
      EXPECT_FALSE(dlg_->ChartState().curvesShown);
      EXPECT_FALSE(Visible(C::IDC_BTN_SAVE));
      EXPECT_TRUE(Visible(C::IDC_BTN_STOP));
      EXPECT_EQ(recorder_.frames, std::vector<Frame>{kStopFrame});
      clock_->Advance(3000);
      EXPECT_EQ(recorder_.frames, (std::vector<Frame>{kStopFrame, firstTone}));
      Click(C::IDC_BTN_STOP);
    } else {
      ExpectResultsKept(base);
    }
  }
}

}  // namespace
