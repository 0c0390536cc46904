// A run or test that can no longer hear the client stops as its STOP stops it, and the window
// says why, once, when a window of the program has the keys again: at once when the window
// system takes its window off the screen (minimised) and no other window can take the keys,
// and after the grace when the program loses the keyboard (another program took it, the
// desktop was switched or shown). Each of the three windows is played from the same start on
// the virtual clock, once to a click on STOP and once to the loss of the keys timed to stop
// it at the same moment: the frames that follow (with their times), the levels and the
// buttons must be the same. The application state is Qt's applicationStateChanged, emitted
// here as the window system would have Qt emit it.
#include "audiometry/automeasure.h"
#include "audiometry/semi_test.h"
#include "audiometry/tx_full_chk.h"
#include "audiometry/tx_semi_chk.h"
#include "audiometry/unheard_stop.h"
#include "platform/window_focus.h"
#include "results/band_tables.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"
#include "support/test_frames.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using test_frames::IsToneOn;

// One window's part in the table: how it is made and its run started, how STOP is pressed,
// whether the run is under way, and what it has measured.
struct UnheardCase {
  std::string name;
  std::function<std::unique_ptr<CDialogBase>()> make;
  std::function<void(CDialogBase &)> start;
  std::function<void(CDialogBase &)> pressStop;
  std::function<bool(CDialogBase &)> running;
  std::function<std::vector<int>(CDialogBase &)> levels;
  QString message;
  // When STOP is pressed (or the window minimised), from START.
  std::vector<int> moments;
};

void PrintTo(const UnheardCase &c, std::ostream *os) { *os << c.name; }

CTX_SEMI_CHK &Semi(CDialogBase &d) { return static_cast<CTX_SEMI_CHK &>(d); }
CTX_FULL_CHK &Full(CDialogBase &d) { return static_cast<CTX_FULL_CHK &>(d); }
CAUTOMEASURE &Auto(CDialogBase &d) { return static_cast<CAUTOMEASURE &>(d); }

const UnheardCase kCases[] = {
    {"SixBandRun", [] { return std::make_unique<CTX_SEMI_CHK>(); },
     [](CDialogBase &d) { d.Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click(); },
     [](CDialogBase &d) { d.Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click(); },
     [](CDialogBase &d) { return Semi(d).Run().Active(); },
     [](CDialogBase &) { return std::vector<int>(std::begin(g_semiLevel), std::end(g_semiLevel)); }, kRunUnheardText, {1000, 4500}},
    {"BandRun", [] { return std::make_unique<CTX_FULL_CHK>(); },
     [](CDialogBase &d) {
       d.CheckDlgButton(CTX_FULL_CHK::AhlBoxId(0), true);
       d.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
     },
     [](CDialogBase &d) { d.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click(); },
     [](CDialogBase &d) { return Full(d).Run().Active(); },
     [](CDialogBase &) { return std::vector<int>(g_bandLevel.begin(), g_bandLevel.end()); }, kRunUnheardText, {1000, 4500}},
    {"AutomaticTest", [] { return std::make_unique<CAUTOMEASURE>(); },
     [](CDialogBase &d) { d.Button(CAUTOMEASURE::IDC_BTN_START)->click(); },
     [](CDialogBase &d) { d.Button(CAUTOMEASURE::IDC_BTN_STOP)->click(); },
     [](CDialogBase &d) { return Auto(d).Procedure().Running(); },
     [](CDialogBase &d) {
       const auto six = Auto(d).Procedure().SixBandLevels();
       std::vector<int> v(six.begin(), six.end());
       v.push_back(Auto(d).ResultsShown());
       v.push_back(d.IsItemVisible(CAUTOMEASURE::IDC_BTN_START));
       v.push_back(d.IsItemVisible(CAUTOMEASURE::IDC_BTN_STOP));
       return v;
     },
     kAutoTestUnheardText, {1000, 4500}},
};

// What followed the stop: the frames with their times from the stop on, and the state after.
struct Outcome {
  std::vector<std::pair<int64_t, Frame>> frames;
  std::vector<int> levels;
  bool running = true;
  bool toneAfter = false;
};

// How the run is stopped: by its STOP, by a minimise, by the program losing the keyboard.
enum class Way { Stop, Minimise, KeyboardLost };

// The application state as Qt reports it.
void SetProgramHasKeyboard(bool has) {
  emit static_cast<QGuiApplication *>(qApp)->applicationStateChanged(has ? Qt::ApplicationActive
                                                                          : Qt::ApplicationInactive);
}

const DialogTemplate kMainTpl = {1, "Main", {9, "MS Shell Dlg"}, 160, 80, kDsAppWindow,
                                 {{1001, ControlKind::PushButton, "Test", 10, 10, 50, 14}}};

class UnheardStopTest : public ::testing::TestWithParam<UnheardCase> {
 protected:
  void TearDown() override { SetProgramHasKeyboard(true); }

  // Opens a fresh window, starts its run, and stops it `playMs` into the run, by `way`; then
  // plays on for 10 s. The keyboard is lost kKeysLostGraceMs before that moment.
  Outcome Play(Way way, int playMs) {
    const UnheardCase &c = GetParam();
    ScopedVirtualClock clock;
    TimedFrameRecorder rec;
    std::unique_ptr<CDialogBase> dlg = OpenFresh();
    EXPECT_TRUE(dlg->IsOpen());
    clock->Advance(1000);  // the link watch brings the controls alive
    c.start(*dlg);
    // Each way acts at the same moment and in the same order among the timers due then: STOP
    // and the minimise from a timer started as the keyboard would be lost, the loss's stop
    // from the grace timer that starts just after it.
    clock->Advance(playMs - kKeysLostGraceMs);
    size_t from = 0;
    CPlatformTimer act;
    act.Start(kKeysLostGraceMs, [&] {
      act.Stop();
      from = rec.sent.size();
      if (way == Way::Minimise) dlg->showMinimized();
      if (way == Way::Stop) c.pressStop(*dlg);
    });
    if (way == Way::KeyboardLost) SetProgramHasKeyboard(false);
    clock->Advance(kKeysLostGraceMs - 1);
    EXPECT_TRUE(c.running(*dlg)) << "stopped before its moment";
    clock->Advance(1);
    const int64_t at = clock->NowMs();
    Outcome o;
    o.running = c.running(*dlg);
    o.levels = c.levels(*dlg);
    const size_t stopped = rec.sent.size();
    clock->Advance(10000);
    QApplication::processEvents();
    for (size_t i = from; i < rec.sent.size(); ++i) {
      o.frames.emplace_back(rec.sent[i].at - at, rec.sent[i].frame);
      if (i >= stopped && IsToneOn(rec.sent[i].frame)) o.toneAfter = true;
    }
    EXPECT_EQ(boxes_.Count(), 0) << "a message while no window has the keys";
    if (way == Way::Minimise) dlg->showNormal();
    if (way == Way::KeyboardLost) SetProgramHasKeyboard(true);
    QApplication::processEvents();
    QApplication::processEvents();
    if (dlg->IsOpen()) dlg->DestroyWindow();
    return o;
  }

  // A new window of the case's kind, open on a connected device's state, its levels at 40.
  std::unique_ptr<CDialogBase> OpenFresh() {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_nTransducer = 2;
    g_nDeviceEdition = kEditionRudovu;
    for (auto &l : g_semiLevel) l = 40;
    std::unique_ptr<CDialogBase> dlg = GetParam().make();
    dlg->Open();
    // The window system's activation: the program has the keyboard.
    QApplication::processEvents();
    EXPECT_TRUE(ProgramHasKeyboard());
    return dlg;
  }

  // Opens a fresh window and starts its run; 3 s into it.
  std::unique_ptr<CDialogBase> StartRun(VirtualClock &clock) {
    std::unique_ptr<CDialogBase> dlg = OpenFresh();
    EXPECT_TRUE(dlg->IsOpen());
    clock.Advance(1000);
    GetParam().start(*dlg);
    clock.Advance(3000);
    EXPECT_TRUE(GetParam().running(*dlg));
    return dlg;
  }

  static void Settle() {
    QApplication::processEvents();
    QApplication::processEvents();
  }

  ScriptedMessageBoxes boxes_;
};

TEST_P(UnheardStopTest, LosingTheKeysStopsTheRunAsStopDoesAndTellsOnceWhenBack) {
  // In the start delay (the threshold runs' 1.6 s, before the automatic test's first tone)
  // and well into the run.
  for (int playMs : GetParam().moments) {
    const Outcome stopped = Play(Way::Stop, playMs);
    ASSERT_EQ(boxes_.Count(), 0);
    for (Way way : {Way::Minimise, Way::KeyboardLost}) {
      SCOPED_TRACE(testing::Message() << playMs << " ms, " << (way == Way::Minimise ? "minimised" : "keyboard lost"));
      const Outcome lost = Play(way, playMs);
      EXPECT_FALSE(lost.running);
      EXPECT_FALSE(lost.toneAfter) << "a tone after the stop";
      EXPECT_EQ(lost.frames, stopped.frames);
      EXPECT_EQ(lost.levels, stopped.levels);
      // One message, raised by the program itself, once the keys were back.
      ASSERT_EQ(boxes_.Count(), 1);
      EXPECT_EQ(boxes_.Last().text, GetParam().message);
      EXPECT_EQ(boxes_.Last().caption, kUnheardCaption);
      EXPECT_TRUE(boxes_.Last().alert);
      boxes_.Clear();
    }
  }
}

// The keyboard gone for less than the grace, again and again (the focus passing between
// windows, a pop-up of another program): the run plays on exactly as it would undisturbed.
TEST_P(UnheardStopTest, AFlickerOfTheKeyboardStopsNothing) {
  const UnheardCase &c = GetParam();
  std::vector<std::vector<std::pair<int64_t, Frame>>> played;
  for (bool flicker : {false, true}) {
    ScopedVirtualClock clock;
    TimedFrameRecorder rec;
    std::unique_ptr<CDialogBase> dlg = StartRun(clock.clock());
    for (int i = 0; i < 4; ++i) {
      if (flicker) SetProgramHasKeyboard(false);
      clock->Advance(kKeysLostGraceMs - 50);
      if (flicker) SetProgramHasKeyboard(true);
      clock->Advance(300);
    }
    EXPECT_TRUE(c.running(*dlg));
    Settle();
    EXPECT_EQ(boxes_.Count(), 0);
    std::vector<std::pair<int64_t, Frame>> frames;
    for (const TimedFrame &f : rec.sent) frames.emplace_back(f.at, f.frame);
    played.push_back(std::move(frames));
    dlg->DestroyWindow();
  }
  EXPECT_EQ(played[0], played[1]);
}

// Minimised and back again with no run under way, or twice while stopped: no stop, no second
// message. A window closed while minimised has nothing left to say when it opens again.
TEST_P(UnheardStopTest, OnlyARunUnderWayIsStoppedAndToldOnce) {
  const UnheardCase &c = GetParam();
  ScopedVirtualClock clock;
  TimedFrameRecorder rec;
  std::unique_ptr<CDialogBase> dlg = OpenFresh();
  ASSERT_TRUE(dlg->IsOpen());
  clock->Advance(1000);
  rec.sent.clear();
  dlg->showMinimized();
  dlg->showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(rec.sent.empty());
  EXPECT_EQ(boxes_.Count(), 0);

  c.start(*dlg);
  clock->Advance(3000);
  dlg->showMinimized();
  dlg->showNormal();
  dlg->showMinimized();
  dlg->showNormal();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_FALSE(c.running(*dlg));
  EXPECT_EQ(boxes_.Count(), 1);

  // Stopped by a minimise in the start delay, then closed before it came back: the next
  // opening says nothing.
  boxes_.Clear();
  c.start(*dlg);
  clock->Advance(1000);
  ASSERT_TRUE(c.running(*dlg));
  rec.sent.clear();
  dlg->showMinimized();
  EXPECT_FALSE(c.running(*dlg));
  clock->Advance(10000);
  for (const TimedFrame &f : rec.sent) EXPECT_FALSE(IsToneOn(f.frame));
  dlg->DestroyWindow();
  ASSERT_TRUE(dlg->Open());
  dlg->showNormal();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(boxes_.Count(), 0);
  dlg->DestroyWindow();
}

// The test window minimised while another window of the program stays on the screen, unblocked
// (Graph View): the client's Enter typed there still reaches the run, which goes on. Once that
// window goes too, nothing can take the keys and the run stops.
TEST_P(UnheardStopTest, ARunGoesOnWhileAnotherWindowCanTakeTheKeys) {
  const UnheardCase &c = GetParam();
  ScopedVirtualClock clock;
  TimedFrameRecorder rec;
  std::unique_ptr<CDialogBase> dlg = OpenFresh();
  ASSERT_TRUE(dlg->IsOpen());
  QWidget graphView;
  graphView.setWindowTitle(QStringLiteral("Graph View"));
  graphView.show();
  clock->Advance(1000);
  c.start(*dlg);
  clock->Advance(3000);
  dlg->showMinimized();
  clock->Advance(1000);
  EXPECT_TRUE(c.running(*dlg)) << "stopped while Graph View could still take the client's Enter";
  graphView.showMinimized();
  EXPECT_FALSE(c.running(*dlg));
  rec.sent.clear();
  clock->Advance(5000);
  for (const TimedFrame &f : rec.sent) EXPECT_FALSE(IsToneOn(f.frame));
  EXPECT_EQ(boxes_.Count(), 0);
  dlg->showNormal();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(boxes_.Count(), 1);
  dlg->DestroyWindow();
}

// The test window minimised alone (a window manager that minimises one window, not the whole
// program) while the main window it belongs to stays on the screen: Qt blocks the main window
// for the test window, so no key typed there reaches the run, and the run stops at once.
TEST_P(UnheardStopTest, MinimisedAloneBesideItsBlockedOwnerTheRunStops) {
  const UnheardCase &c = GetParam();
  ScopedVirtualClock clock;
  TimedFrameRecorder rec;
  CDialogBase main(kMainTpl);
  ASSERT_TRUE(main.Create());
  Settle();
  std::unique_ptr<CDialogBase> dlg = StartRun(clock.clock());  // opens over the active main window
  ASSERT_TRUE(IsOwnedBy(dlg.get(), &main));
  ASSERT_TRUE(IsBlockedByModal(&main));
  dlg->showMinimized();
  EXPECT_FALSE(main.isMinimized());
  EXPECT_FALSE(c.running(*dlg));
  Settle();
  EXPECT_EQ(boxes_.Count(), 0);
  dlg->showNormal();
  Settle();
  EXPECT_EQ(boxes_.Count(), 1);
  dlg->DestroyWindow();
  main.DestroyWindow();
}

// The message waits for its window: back on the screen and minimised again before the message
// came up, or the keyboard back while the window is still minimised, it says nothing until
// the window is on the screen with the keys; then it says it once.
TEST_P(UnheardStopTest, TheMessageWaitsWhileItsWindowIsOffTheScreen) {
  const UnheardCase &c = GetParam();
  for (bool keyboardLost : {false, true}) {
    SCOPED_TRACE(keyboardLost ? "keyboard lost, then minimised" : "minimised");
    ScopedVirtualClock clock;
    TimedFrameRecorder rec;
    std::unique_ptr<CDialogBase> dlg = StartRun(clock.clock());
    if (keyboardLost) {
      SetProgramHasKeyboard(false);
      clock->Advance(kKeysLostGraceMs);
      EXPECT_FALSE(c.running(*dlg));
      dlg->showMinimized();
      SetProgramHasKeyboard(true);  // the operator is back in another window of ours
    } else {
      dlg->showMinimized();
      EXPECT_FALSE(c.running(*dlg));
      dlg->showNormal();  // the message is on its way ...
      dlg->showMinimized();  // ... and the window goes again before it is up
    }
    Settle();
    clock->Advance(5000);
    Settle();
    EXPECT_EQ(boxes_.Count(), 0) << "a message while its window is minimised";
    dlg->showNormal();
    Settle();
    EXPECT_EQ(boxes_.Count(), 1);
    dlg->showMinimized();
    dlg->showNormal();
    Settle();
    EXPECT_EQ(boxes_.Count(), 1) << "said twice";
    boxes_.Clear();
    dlg->DestroyWindow();
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, UnheardStopTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return info.param.name; });

}  // namespace
