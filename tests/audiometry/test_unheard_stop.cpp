// A run or test goes on only while the client's Enter, typed now, would reach it; otherwise,
// once the keys have been away for the grace in all, it stops as its STOP stops it, and the
// window says why once the client's Enter would reach it again. Each of the three windows is
// played from the same start on the virtual clock, once to a click on STOP and once to each way
// the keys can go (the window minimised, another program, Graph View's printer box, its open
// list, a context menu, a file dialog, a box of Graph View) timed to stop it at the same moment:
// the frames that follow (with their times), the levels and the buttons must be the same. The
// application state is Qt's applicationStateChanged, emitted here as the window system would
// have Qt emit it.
#include "audiometry/automeasure.h"
#include "audiometry/semi_test.h"
#include "audiometry/tx_full_chk.h"
#include "audiometry/tx_semi_chk.h"
#include "audiometry/unheard_stop.h"
#include "platform/key_door.h"
#include "platform/window_focus.h"
#include "reports/print_form.h"
#include "results/band_tables.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/input_events.h"
#include "support/process_state.h"
#include "support/test_frames.h"
#include "support/timed_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using test_frames::IsToneOn;

// A tone switched on by a threshold run (0xA3) or presented by the automatic test (0xA1).
bool IsTonePresented(const Frame &f) { return f.size() == 8 && (f[1] == 0xA3 || f[1] == 0xA1) && f[6] == 1; }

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

// Where the keys go, or STOP.
enum class Way { Stop, Minimise, AnotherProgram, PrinterBox, PrinterList, ContextMenu, FileDialog, GraphViewBox };

const char *WayName(Way way) {
  switch (way) {
    case Way::Stop: return "STOP";
    case Way::Minimise: return "test window minimised";
    case Way::AnotherProgram: return "another program";
    case Way::PrinterBox: return "Graph View's printer box";
    case Way::PrinterList: return "the printer box's open list";
    case Way::ContextMenu: return "a context menu";
    case Way::FileDialog: return "a file dialog of Graph View";
    case Way::GraphViewBox: return "a message box of Graph View";
  }
  return "";
}

const Way kLossWays[] = {Way::Minimise,    Way::AnotherProgram, Way::PrinterBox,  Way::PrinterList,
                         Way::ContextMenu, Way::FileDialog,     Way::GraphViewBox};

// The application state as Qt reports it.
void SetProgramHasKeyboard(bool has) {
  emit static_cast<QGuiApplication *>(qApp)->applicationStateChanged(has ? Qt::ApplicationActive
                                                                          : Qt::ApplicationInactive);
}

void Settle() {
  QApplication::processEvents();
  QApplication::processEvents();
}

const DialogTemplate kMainTpl = {1, "Main", {9, "MS Shell Dlg"}, 160, 80, kDsAppWindow,
                                 {{1001, ControlKind::PushButton, "Test", 10, 10, 50, 14}}};

// The test window with Graph View open beside it, and whatever holds the keys away from both.
struct Scene {
  std::unique_ptr<CDialogBase> dlg;
  std::unique_ptr<CPRINT_FORM> graph;
  std::unique_ptr<QMenu> menu;
  std::unique_ptr<QFileDialog> files;
  std::unique_ptr<QMessageBox> box;
  std::unique_ptr<QTemporaryDir> dir;

  QComboBox *PrinterBox() const { return graph->Combo(PrintFormIds::kPrinterCombo); }

  // The operator puts the keys where the client's Enter does not reach the run.
  void TakeKeys(Way way) {
    switch (way) {
      case Way::Stop: return;
      case Way::Minimise: dlg->showMinimized(); break;
      case Way::AnotherProgram: SetProgramHasKeyboard(false); break;
      case Way::PrinterBox:
      case Way::PrinterList:
        ActivateWindow(graph.get());
        PrinterBox()->setFocus();
        if (way == Way::PrinterList) {
          if (PrinterBox()->count() == 0) PrinterBox()->addItem(QStringLiteral("RIDIRI-PDF,PDF printer"));
          PrinterBox()->showPopup();
        }
        break;
      case Way::ContextMenu:
        ActivateWindow(graph.get());
        menu = std::make_unique<QMenu>(graph.get());
        menu->addAction(QStringLiteral("Copy"));
        menu->popup(graph->mapToGlobal(QPoint(40, 40)));
        break;
      case Way::FileDialog:
        ActivateWindow(graph.get());
        dir = std::make_unique<QTemporaryDir>();
        files = std::make_unique<QFileDialog>(graph.get(), QStringLiteral("Open"), dir->path());
        files->setOption(QFileDialog::DontUseNativeDialog);
        files->setWindowModality(Qt::WindowModal);
        files->show();
        break;
      case Way::GraphViewBox:
        ActivateWindow(graph.get());
        box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Graph View"),
                                            QStringLiteral("Replace?"), QMessageBox::Yes | QMessageBox::No,
                                            graph.get());
        box->setWindowModality(Qt::WindowModal);
        box->show();
        break;
    }
    Settle();
  }

  // Back where the client's Enter reaches the run: the test window with the keys.
  void GiveKeysBack(Way way) {
    switch (way) {
      case Way::Minimise: dlg->showNormal(); break;
      case Way::AnotherProgram: SetProgramHasKeyboard(true); break;
      case Way::PrinterList: PrinterBox()->hidePopup(); break;
      case Way::ContextMenu: menu->close(); break;
      case Way::FileDialog: files->reject(); break;
      case Way::GraphViewBox: box->close(); break;
      default: break;
    }
    Settle();
    ActivateWindow(dlg.get());
    Settle();
  }
};

class UnheardStopTest : public ::testing::TestWithParam<UnheardCase> {
 protected:
  void TearDown() override { SetProgramHasKeyboard(true); }

  // A new window of the case's kind, open on a connected device's state, its levels at 40.
  std::unique_ptr<CDialogBase> OpenFresh() {
    ResetProcessState();
    CKeyDoor::Instance().Reset();
    g_bDeviceSeen = 1;
    g_nTransducer = 2;
    g_nDeviceEdition = kEditionRudovu;
    for (auto &l : g_semiLevel) l = 40;
    std::unique_ptr<CDialogBase> dlg = GetParam().make();
    dlg->Open();
    // The window system's activation: the program has the keyboard.
    Settle();
    EXPECT_TRUE(ProgramHasKeyboard());
    return dlg;
  }

  // The test window, then Graph View beside it (modeless, owned by no window); the keys back
  // on the test window.
  Scene OpenScene() {
    Scene scene;
    scene.dlg = OpenFresh();
    EXPECT_TRUE(scene.dlg->IsOpen());
    scene.graph = std::make_unique<CPRINT_FORM>();
    EXPECT_TRUE(scene.graph->Create());
    Settle();
    EXPECT_TRUE(ActivateWindow(scene.dlg.get()));
    return scene;
  }

  // Opens the scene and starts the run; 3 s into it.
  Scene StartRun(VirtualClock &clock) {
    Scene scene = OpenScene();
    clock.Advance(1000);
    GetParam().start(*scene.dlg);
    clock.Advance(3000);
    EXPECT_TRUE(GetParam().running(*scene.dlg));
    return scene;
  }

  static void Close(Scene &scene) {
    if (scene.graph && scene.graph->IsOpen()) scene.graph->DestroyWindow();
    if (scene.dlg->IsOpen()) scene.dlg->DestroyWindow();
    Settle();
  }

  // Opens a fresh scene, starts its run, and stops it `playMs` into the run, by `way`: STOP at
  // that moment, any other way taking the keys kKeysLostGraceMs before it. Then plays on for
  // 10 s, gives the keys back, and closes.
  Outcome Play(Way way, int playMs) {
    const UnheardCase &c = GetParam();
    ScopedVirtualClock clock;
    TimedFrameRecorder rec;
    Scene scene = OpenScene();
    CDialogBase &dlg = *scene.dlg;
    clock->Advance(1000);  // the link watch brings the controls alive
    c.start(dlg);
    // STOP acts from a timer started as the keys would go, so that it runs at the same moment
    // and in the same order among the timers due then as the grace's stop.
    clock->Advance(playMs - kKeysLostGraceMs);
    size_t from = 0;
    CPlatformTimer act;
    act.Start(kKeysLostGraceMs, [&] {
      act.Stop();
      from = rec.sent.size();
      if (way == Way::Stop) c.pressStop(dlg);
    });
    scene.TakeKeys(way);
    clock->Advance(kKeysLostGraceMs - 1);
    EXPECT_TRUE(c.running(dlg)) << "stopped before its moment";
    clock->Advance(1);
    const int64_t at = clock->NowMs();
    Outcome o;
    o.running = c.running(dlg);
    o.levels = c.levels(dlg);
    const size_t stopped = rec.sent.size();
    clock->Advance(10000);
    Settle();
    for (size_t i = from; i < rec.sent.size(); ++i) {
      o.frames.emplace_back(rec.sent[i].at - at, rec.sent[i].frame);
      if (i >= stopped && IsToneOn(rec.sent[i].frame)) o.toneAfter = true;
    }
    EXPECT_EQ(boxes_.Count(), 0) << "a message while the client's Enter cannot reach the test";
    scene.GiveKeysBack(way);
    Close(scene);
    return o;
  }

  ScriptedMessageBoxes boxes_;
};

TEST_P(UnheardStopTest, KeysAwayStopTheRunAsStopDoesAndItIsToldOnceWhenBack) {
  // In the start delay (the threshold runs' 1.6 s, before the automatic test's first tone)
  // and well into the run.
  for (int playMs : GetParam().moments) {
    const Outcome stopped = Play(Way::Stop, playMs);
    ASSERT_EQ(boxes_.Count(), 0);
    for (Way way : kLossWays) {
      SCOPED_TRACE(testing::Message() << playMs << " ms, " << WayName(way));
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

// The keys on Graph View itself or on a button of it: the client's Enter typed there reaches the
// run, which goes on, and it answers exactly as the same Enter on the test window would.
TEST_P(UnheardStopTest, OnGraphViewsBodyOrAButtonTheRunGoesOnAndEnterAnswers) {
  const UnheardCase &c = GetParam();
  enum class Where { Nowhere, TestWindow, GraphBody, GraphButton };
  // The frames of a run left alone, and when its first tone after 2.5 s came on.
  std::vector<std::vector<std::pair<int64_t, Frame>>> played;
  int64_t pressAt = 0;
  for (Where where : {Where::Nowhere, Where::TestWindow, Where::GraphBody, Where::GraphButton}) {
    SCOPED_TRACE(static_cast<int>(where));
    ScopedVirtualClock clock;
    TimedFrameRecorder rec;
    Scene scene = OpenScene();
    clock->Advance(1000);
    const int64_t start = clock->NowMs();
    c.start(*scene.dlg);
    QWidget *typedIn = scene.dlg.get();
    if (where == Where::GraphBody || where == Where::GraphButton) {
      ASSERT_TRUE(ActivateWindow(scene.graph.get()));
      typedIn = scene.graph.get();
      if (where == Where::GraphButton) scene.graph->Button(PrintFormIds::kPrint)->setFocus();
      else scene.graph->setFocus();
      Settle();
    }
    if (where == Where::Nowhere) {
      clock->Advance(8000);
      for (const TimedFrame &f : rec.sent)
        if (pressAt == 0 && f.at - start >= 2500 && IsTonePresented(f.frame)) pressAt = f.at - start + 300;
      ASSERT_NE(pressAt, 0);
    } else {
      clock->Advance(pressAt - (clock->NowMs() - start));
      timed_keys::Tap(clock.clock(), typedIn, Qt::Key_Return);
      clock->Advance(8000 - (clock->NowMs() - start));
    }
    EXPECT_TRUE(c.running(*scene.dlg)) << "stopped while the client's Enter could reach the run";
    Settle();
    EXPECT_EQ(boxes_.Count(), 0);
    std::vector<std::pair<int64_t, Frame>> frames;
    for (const TimedFrame &f : rec.sent) frames.emplace_back(f.at - start, f.frame);
    played.push_back(std::move(frames));
    Close(scene);
  }
  EXPECT_NE(played[1], played[0]) << "the Enter on the test window changed nothing";
  EXPECT_EQ(played[2], played[1]) << "Enter on Graph View's body";
  EXPECT_EQ(played[3], played[1]) << "Enter on a button of Graph View";
}

// The time away counts in all: a return shorter than a second does not reset it, so short
// losses add up to a stop; a single flicker shorter than the grace, or losses a second apart,
// change nothing: the run plays exactly as it would undisturbed.
TEST_P(UnheardStopTest, ShortLossesAddUpAndAFlickerChangesNothing) {
  const UnheardCase &c = GetParam();
  struct Pattern {
    const char *name;
    int awayMs;
    int backMs;
    int times;
    int stopsAfterMs;  // from the first loss; 0: no stop
  };
  const Pattern patterns[] = {
      {"one 0.2 s flicker", 200, 0, 1, 0},
      {"0.45 s away, back for a second, four times", 450, 1000, 4, 0},
      // 0.4 s away, 0.15 s back, then the third tenth of a second of the second loss.
      {"0.4 s away, 0.15 s back, again and again", 400, 150, 20, 400 + 150 + 100},
  };
  std::vector<std::pair<int64_t, Frame>> undisturbed;
  {
    ScopedVirtualClock clock;
    TimedFrameRecorder rec;
    Scene scene = StartRun(clock.clock());
    clock->Advance(8000);
    for (const TimedFrame &f : rec.sent) undisturbed.emplace_back(f.at, f.frame);
    Close(scene);
  }
  for (const Pattern &p : patterns) {
    SCOPED_TRACE(p.name);
    ScopedVirtualClock clock;
    TimedFrameRecorder rec;
    Scene scene = StartRun(clock.clock());
    const int64_t first = clock->NowMs();
    int64_t stoppedAt = 0;
    for (int i = 0; i < p.times && !stoppedAt; ++i) {
      SetProgramHasKeyboard(false);
      for (int ms = 0; ms < p.awayMs && !stoppedAt; ++ms) {
        // The moment the stop came, not the end of the pauses between its frames.
        const int64_t at = clock->NowMs() + 1;
        clock->Advance(1);
        if (!c.running(*scene.dlg)) stoppedAt = at - first;
      }
      SetProgramHasKeyboard(true);
      clock->Advance(p.backMs);
    }
    clock->Advance(8000 - (clock->NowMs() - first) + 3000);
    EXPECT_EQ(stoppedAt, p.stopsAfterMs);
    if (p.stopsAfterMs == 0) {
      std::vector<std::pair<int64_t, Frame>> frames;
      for (const TimedFrame &f : rec.sent)
        if (f.at < first + 8000 - 3000) frames.emplace_back(f.at, f.frame);
      std::vector<std::pair<int64_t, Frame>> expected;
      for (const auto &f : undisturbed)
        if (f.first < first + 8000 - 3000) expected.push_back(f);
      EXPECT_EQ(frames, expected);
      EXPECT_EQ(boxes_.Count(), 0);
    } else {
      Settle();
      EXPECT_EQ(boxes_.Count(), 1);
    }
    boxes_.Clear();
    Close(scene);
  }
}

// The device given up while the keys are away, before or after the grace has stopped the run:
// the device's message is the one the operator reads; nothing asks him to start the test again
// while the device is gone.
TEST_P(UnheardStopTest, ADeviceLostWhileTheKeysAreAwayLeavesItsOwnMessageAlone) {
  const UnheardCase &c = GetParam();
  for (int lostAfterMs : {200, kKeysLostGraceMs + 300}) {
    SCOPED_TRACE(lostAfterMs);
    ScopedVirtualClock clock;
    TimedFrameRecorder rec;
    Scene scene = StartRun(clock.clock());
    SetProgramHasKeyboard(false);
    clock->Advance(lostAfterMs);
    SilenceDevice();
    clock->Advance(3000);
    EXPECT_FALSE(c.running(*scene.dlg));
    SetProgramHasKeyboard(true);
    ActivateWindow(scene.dlg.get());
    Settle();
    clock->Advance(1000);
    Settle();
    EXPECT_EQ(boxes_.Count(), 0) << "\"Test stopped\" over the lost device";
    boxes_.Clear();
    Close(scene);
  }
}

// Minimised and back again with no run under way: no stop, no message. A window minimised
// during a run, restored and minimised again: one message. A window closed while minimised has
// nothing left to say when it opens again.
TEST_P(UnheardStopTest, OnlyARunUnderWayIsStoppedAndToldOnce) {
  const UnheardCase &c = GetParam();
  ScopedVirtualClock clock;
  TimedFrameRecorder rec;
  std::unique_ptr<CDialogBase> dlg = OpenFresh();
  ASSERT_TRUE(dlg->IsOpen());
  clock->Advance(1000);
  rec.sent.clear();
  dlg->showMinimized();
  clock->Advance(2000);
  dlg->showNormal();
  Settle();
  EXPECT_TRUE(rec.sent.empty());
  EXPECT_EQ(boxes_.Count(), 0);

  c.start(*dlg);
  clock->Advance(3000);
  dlg->showMinimized();
  clock->Advance(kKeysLostGraceMs);
  EXPECT_FALSE(c.running(*dlg));
  dlg->showNormal();
  Settle();
  dlg->showMinimized();
  clock->Advance(2000);
  dlg->showNormal();
  Settle();
  EXPECT_EQ(boxes_.Count(), 1);

  // Stopped while minimised in the start delay, then closed before it came back: the next
  // opening says nothing.
  boxes_.Clear();
  c.start(*dlg);
  clock->Advance(1000);
  ASSERT_TRUE(c.running(*dlg));
  rec.sent.clear();
  dlg->showMinimized();
  clock->Advance(kKeysLostGraceMs);
  EXPECT_FALSE(c.running(*dlg));
  clock->Advance(10000);
  for (const TimedFrame &f : rec.sent) EXPECT_FALSE(IsToneOn(f.frame));
  dlg->DestroyWindow();
  ASSERT_TRUE(dlg->Open());
  dlg->showNormal();
  Settle();
  clock->Advance(1000);
  Settle();
  EXPECT_EQ(boxes_.Count(), 0);
  dlg->DestroyWindow();
}

// The test window minimised while Graph View, on the screen and unblocked, takes the keys: the
// client's Enter typed there still reaches the run, which goes on. Once Graph View goes too,
// nothing can take the client's Enter and the run stops after the grace.
TEST_P(UnheardStopTest, ARunGoesOnWhileGraphViewHasTheKeys) {
  const UnheardCase &c = GetParam();
  ScopedVirtualClock clock;
  TimedFrameRecorder rec;
  Scene scene = StartRun(clock.clock());
  scene.dlg->showMinimized();
  ASSERT_TRUE(ActivateWindow(scene.graph.get()));
  clock->Advance(3000);
  EXPECT_TRUE(c.running(*scene.dlg)) << "stopped while Graph View could still take the client's Enter";
  scene.graph->showMinimized();
  Settle();
  clock->Advance(kKeysLostGraceMs);
  EXPECT_FALSE(c.running(*scene.dlg));
  rec.sent.clear();
  clock->Advance(5000);
  for (const TimedFrame &f : rec.sent) EXPECT_FALSE(IsToneOn(f.frame));
  EXPECT_EQ(boxes_.Count(), 0);
  scene.graph->showNormal();
  scene.dlg->showNormal();
  ActivateWindow(scene.dlg.get());
  Settle();
  EXPECT_EQ(boxes_.Count(), 1);
  Close(scene);
}

// The test window minimised alone (a window manager that minimises one window, not the whole
// program) while the main window it belongs to stays on the screen: Qt blocks the main window
// for the test window, so no key typed there reaches the run, and the run stops.
TEST_P(UnheardStopTest, MinimisedAloneBesideItsBlockedOwnerTheRunStops) {
  const UnheardCase &c = GetParam();
  ScopedVirtualClock clock;
  TimedFrameRecorder rec;
  CDialogBase main(kMainTpl);
  ASSERT_TRUE(main.Create());
  Settle();
  std::unique_ptr<CDialogBase> dlg = OpenFresh();  // opens over the active main window
  ASSERT_TRUE(IsOwnedBy(dlg.get(), &main));
  ASSERT_TRUE(IsBlockedByModal(&main));
  clock->Advance(1000);
  c.start(*dlg);
  clock->Advance(3000);
  ASSERT_TRUE(c.running(*dlg));
  dlg->showMinimized();
  Settle();
  EXPECT_FALSE(main.isMinimized());
  clock->Advance(kKeysLostGraceMs);
  EXPECT_FALSE(c.running(*dlg));
  Settle();
  EXPECT_EQ(boxes_.Count(), 0);
  dlg->showNormal();
  ActivateWindow(dlg.get());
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
    Scene scene = StartRun(clock.clock());
    CDialogBase *dlg = scene.dlg.get();
    if (keyboardLost) {
      SetProgramHasKeyboard(false);
      clock->Advance(kKeysLostGraceMs);
      EXPECT_FALSE(c.running(*dlg));
      dlg->showMinimized();
      SetProgramHasKeyboard(true);  // the operator is back in another window of ours
    } else {
      dlg->showMinimized();
      clock->Advance(kKeysLostGraceMs);
      EXPECT_FALSE(c.running(*dlg));
      dlg->showNormal();     // the message is on its way ...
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
    Close(scene);
  }
}

// The keys already in Graph View's printer box when START is clicked (a click leaves them
// there): the run stops after the grace counted from its start.
TEST_P(UnheardStopTest, KeysAwayWhenTheRunStartsStopItAfterTheGrace) {
  const UnheardCase &c = GetParam();
  ScopedVirtualClock clock;
  TimedFrameRecorder rec;
  Scene scene = OpenScene();
  clock->Advance(1000);
  scene.TakeKeys(Way::PrinterBox);
  c.start(*scene.dlg);  // a click: the keys stay in the printer box
  clock->Advance(kKeysLostGraceMs - 1);
  EXPECT_TRUE(c.running(*scene.dlg));
  clock->Advance(1);
  EXPECT_FALSE(c.running(*scene.dlg));
  Settle();
  EXPECT_EQ(boxes_.Count(), 0) << "told while the operator types in a box";
  scene.GiveKeysBack(Way::PrinterBox);
  EXPECT_EQ(boxes_.Count(), 1);
  Close(scene);
}

INSTANTIATE_TEST_SUITE_P(Windows, UnheardStopTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return info.param.name; });

}  // namespace
