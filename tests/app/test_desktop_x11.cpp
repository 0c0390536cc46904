// The program on a desktop: a real X server (Xvfb) with a real window manager (Debian's
// openbox, default settings, click to focus) deciding focus, stacking and minimising, the
// program on Qt's xcb platform, and the simulated audiometer on a pseudo-terminal logging
// every frame. The server and the window manager start for the tests (in the environment, so
// that listing the tests starts nothing); the program's timers run on the virtual clock,
// moved on from inside the windows' own loops, while the window system's events come in real
// time and are waited for with generous deadlines.
#include "app/main_dlg.h"
#include "app/device_picture.h"
#include "audiometry/tx_semi_chk.h"
#include "audiometry/unheard_stop.h"
#include "app/connection.h"
#include "platform/message_box.h"
#include "platform/window_focus.h"
#include "devsim/sim_device.h"
#include "platform/fonts.h"
#include "support/main_window_pty.h"
#include "support/test_frames.h"
#include "support/window_shot.h"
#include "support/xvfb.h"
#include "x11_desktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace MainIds;

namespace {

X11Desktop *g_desktop = nullptr;

class DesktopEnvironment : public ::testing::Environment {
 public:
  DesktopEnvironment(int &argc, char **argv) : m_argc(argc), m_argv(argv) {}

  void SetUp() override {
    // Qt's settings and sockets, and openbox's, go to folders of the run.
    m_config = std::make_unique<QTemporaryDir>();
    m_runtime = std::make_unique<QTemporaryDir>();
    if (m_config->isValid()) setenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit().constData(), 1);
    if (m_runtime->isValid()) setenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit().constData(), 1);
    m_desktop = std::make_unique<X11Desktop>();
    std::string error;
    ASSERT_TRUE(m_desktop->Start(&error)) << error;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    m_app = std::make_unique<QApplication>(m_argc, m_argv);
    UseProgramFonts();
    g_desktop = m_desktop.get();
  }

  void TearDown() override {
    g_desktop = nullptr;
    m_app.reset();
    m_desktop.reset();
  }

 private:
  int &m_argc;
  char **m_argv;
  std::unique_ptr<QTemporaryDir> m_config, m_runtime;
  std::unique_ptr<X11Desktop> m_desktop;
  std::unique_ptr<QApplication> m_app;
};

using Clock = std::chrono::steady_clock;
using S = CTX_SEMI_CHK;

// One stage of what the operator does inside the test window's loop: it waits until `ready`
// holds (virtual time moving on meanwhile when `timeRuns`), then `act` runs once.
struct Stage {
  std::string name;
  std::function<bool()> ready;
  std::function<void()> act;
  bool timeRuns = false;
};

class DesktopTest : public MainWindowPtyTest {
 protected:
  void SetUp() override {
    MainWindowPtyTest::SetUp();
    ASSERT_NE(g_desktop, nullptr);
  }

  // The main window at the top left, connected to the device, the head phone chosen.
  CRIDIRIDlg &Connect(devsim::SimDevice &device) {
    CRIDIRIDlg &dlg = OpenWindow(&device);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg, 10000));
    dlg.move(0, 0);
    dlg.Button(kBtnConnect)->click();
    Run(1800);
    EXPECT_TRUE(g_bDeviceSeen != 0) << "the audiometer did not answer";
    dlg.Button(kBtnHeadPhone)->click();
    Run(200);
    return dlg;
  }

  // Whether `w` has the keys: Qt's active window and the server's focus.
  static bool HasKeys(QWidget *w) {
    return w && QApplication::activeWindow() == w && g_desktop->FocusedWindow() == w->winId();
  }

  void TearDown() override {
    StopChild(m_client);
    MainWindowPtyTest::TearDown();
  }

  // Whether the server's focus is on a window of another program.
  static bool OtherProgramHasKeys() {
    const unsigned long focus = g_desktop->FocusedWindow();
    if (focus <= 1) return false;  // None or PointerRoot
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->internalWinId() == focus) return false;
    return true;
  }

  // Presses `button` and plays `stages` from inside the loops of the windows it opens; then
  // closes the test window, so that the press returns. Each stage gets 20 s of real time.
  // Returns the name of a stage that never got ready, or an empty string.
  std::string Play(int button, const std::vector<Stage> &stages) {
    return PlayFrom([this, button] { m_dlg->Button(button)->click(); }, stages);
  }

  // As Play, from the main window's own loop: for stages that open what they need themselves.
  std::string PlayInMainWindow(const std::vector<Stage> &stages) {
    return PlayFrom([&] { WaitUntil([&] { return m_bPlayed; }, 120000); }, stages);
  }

  std::string PlayFrom(const std::function<void()> &start, const std::vector<Stage> &stages) {
    CRIDIRIDlg &dlg = *m_dlg;
    size_t next = 0;
    bool pumping = true;
    std::string failed;
    m_bPlayed = false;
    Clock::time_point stageStart = Clock::now();
    const auto closeAll = [&] {
      for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(w) && w->isVisible()) w->close();
      if (dlg.m_dlgSemi->IsOpen()) dlg.m_dlgSemi->DestroyWindow();
      if (dlg.m_dlgPicture->IsOpen()) dlg.m_dlgPicture->DestroyWindow();
      m_bPlayed = true;
    };
    std::function<void()> tick = [&] {
      if (!pumping) return;
      QTimer::singleShot(1, &dlg, tick);
      if (next >= stages.size()) {
        closeAll();
        return;
      }
      const Stage &s = stages[next];
      if (s.ready()) {
        if (s.act) s.act();
        ++next;
        stageStart = Clock::now();
        return;
      }
      if (Clock::now() - stageStart > std::chrono::seconds(20)) {
        failed = s.name;
        next = stages.size();
        return;
      }
      // A loaded machine may starve the device's thread: time waits for its reply.
      if (s.timeRuns && dlg.Connection().WatchdogCount() < 2) m_clock->Advance(10);
    };
    QTimer::singleShot(1, &dlg, tick);
    start();  // returns when the test window has closed
    pumping = false;
    WaitUntil([] { return false; }, 20);  // the last armed tick finds pumping off
    if (next < stages.size() && failed.empty()) failed = stages[next].name + " (the window closed first)";
    return failed;
  }

  // The first stop frame after the run's first tone in `frames`, or -1.
  static long StopIndex(const std::vector<std::vector<uint8_t>> &frames) {
    const std::vector<uint8_t> stop = test_frames::Ahl();
    bool toneSeen = false;
    for (size_t i = 0; i < frames.size(); ++i) {
      toneSeen |= test_frames::IsToneOn(frames[i]);
      if (toneSeen && frames[i] == stop) return static_cast<long>(i);
    }
    return -1L;
  }

  // The device's frames from the `from`th on.
  static std::vector<std::vector<uint8_t>> FramesFrom(const devsim::SimDevice &device, size_t from) {
    std::vector<std::vector<uint8_t>> out;
    const auto all = device.ReceivedFrames();
    for (size_t i = from; i < all.size(); ++i) out.emplace_back(all[i].begin(), all[i].end());
    return out;
  }

  pid_t m_client = 0;  // another program's window
  bool m_bPlayed = false;

  // The stage that waits for the test window to be up and the device picture gone.
  Stage TestWindowUp() {
    return {"the test window opens and the picture closes",
            [this] { return m_dlg->m_dlgSemi->IsOpen() && !m_dlg->m_dlgPicture->isVisible() &&
                            m_dlg->m_dlgSemi->IsItemEnabled(S::IDC_BTN_AHL); },
            {}, true};
  }
  // Once the test window has the keys, START: the device's frame count and the clock then.
  Stage RunStartedWithTheKeys(const devsim::SimDevice &device, size_t *framesAtStart, int64_t *startedAt) {
    return {"the test window has the keys", [this] { return HasKeys(m_dlg->m_dlgSemi.get()); },
            [this, &device, framesAtStart, startedAt] {
              *framesAtStart = device.ReceivedFrames().size();
              m_dlg->m_dlgSemi->Button(S::IDC_BTN_AHL)->click();
              *startedAt = m_clock->NowMs();
            },
            false};
  }
  // Waits `ms` of real time from the moment the stage begins.
  static Stage RealWait(const std::string &name, int ms) {
    auto from = std::make_shared<std::optional<Clock::time_point>>();
    return {name, [from, ms] {
              if (!*from) *from = Clock::now();
              return Clock::now() - **from >= std::chrono::milliseconds(ms);
            },
            {}, false};
  }
};

// Each opening of the 6-band window, with the device picture closing under it 1.2 s later,
// leaves the keys with the test window.
TEST_F(DesktopTest, TheTestWindowHoldsTheKeysAtEveryOpening) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = Connect(device);
  for (int opening = 0; opening < 10; ++opening) {
    SCOPED_TRACE(opening);
    bool held = false;
    const std::string failed = Play(kBtn6Band, {
        TestWindowUp(),
        {"the test window has the keys", [&] { return HasKeys(dlg.m_dlgSemi.get()); }, {}, false},
        RealWait("a moment passes", 300),
        {"checked", [] { return true; }, [&] { held = HasKeys(dlg.m_dlgSemi.get()); }, false},
    });
    ASSERT_EQ(failed, "");
    EXPECT_TRUE(held) << "the test window lost the keys";
    Run(300);  // the main window's buttons come back
  }
}

// A click on the main window behind the test window: the test window keeps the keys, and the
// client's Enter still reaches it (the next band's tone goes out).
TEST_F(DesktopTest, AClickOnTheMainWindowLeavesTheKeysWithTheTestWindow) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = Connect(device);
  CTX_SEMI_CHK &semi = *dlg.m_dlgSemi;
  QPoint clickAt;
  size_t framesBefore = 0;
  bool keptAfterClick = false;
  const std::string failed = Play(kBtn6Band, {
      TestWindowUp(),
      {"the test window has the keys", [&] { return HasKeys(&semi); },
       [&] { semi.move(dlg.frameGeometry().right() + 40, 300); }, false},
      {"the test window stands beside the main window",
       [&] { return semi.frameGeometry().left() > dlg.frameGeometry().right(); },
       [&] {
         clickAt = dlg.mapToGlobal(QPoint(dlg.width() / 2, dlg.height() - 10));
         framesBefore = device.ReceivedFrames().size();
         g_desktop->Click(clickAt.x(), clickAt.y());
       },
       false},
      RealWait("the window manager handles the click", 500),
      {"checked", [] { return true; },
       [&] {
         keptAfterClick = HasKeys(&semi);
         g_desktop->Key(0xff0d);  // Return
       },
       false},
      {"Enter plays the next band",
       [&] {
         const auto frames = device.ReceivedFrames();
         for (size_t i = framesBefore; i < frames.size(); ++i)
           if (test_frames::IsToneOn(std::vector<uint8_t>(frames[i].begin(), frames[i].end()))) return true;
         return false;
       },
       {}, false},
  });
  EXPECT_EQ(failed, "");
  EXPECT_TRUE(keptAfterClick) << "the click on (" << clickAt.x() << ", " << clickAt.y()
                              << ") took the keys from the test window";
}

// 2 s into a 6-band run the operator minimises the test window (openbox minimises the whole
// program): the run stops within the grace, as STOP stops it, and plays nothing more; back on
// the screen, the window says why.
TEST_F(DesktopTest, AMinimisedRunStopsAndSaysWhyWhenBack) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = Connect(device);
  CTX_SEMI_CHK &semi = *dlg.m_dlgSemi;
  const std::vector<uint8_t> stop = test_frames::Ahl();
  const auto frames = [&] {
    std::vector<std::vector<uint8_t>> out;
    for (const auto &f : device.ReceivedFrames()) out.emplace_back(f.begin(), f.end());
    return out;
  };
  // The first stop frame after the run's first tone, or -1.
  const auto stopIndex = [&](const std::vector<std::vector<uint8_t>> &f) {
    bool toneSeen = false;
    for (size_t i = 0; i < f.size(); ++i) {
      toneSeen |= test_frames::IsToneOn(f[i]);
      if (toneSeen && f[i] == stop) return static_cast<long>(i);
    }
    return -1L;
  };
  int64_t startedAt = 0, minimisedAt = 0, stoppedAt = -1;
  size_t framesAtStart = 0;
  Clock::time_point minimisedReal;
  double stopLatencyMs = -1;
  QString boxText;
  bool boxHasKeys = false;
  const std::string failed = Play(kBtn6Band, {
      TestWindowUp(),
      RunStartedWithTheKeys(device, &framesAtStart, &startedAt),
      {"2 s into the run", [&] { return m_clock->NowMs() - startedAt >= 2000; },
       [&] {
         minimisedAt = m_clock->NowMs();
         minimisedReal = Clock::now();
         g_desktop->Iconify(semi.winId());
       },
       true},
      {"the stop frame reaches the device",
       [&] {
         auto f = frames();
         f.erase(f.begin(), f.begin() + static_cast<long>(std::min(framesAtStart, f.size())));
         if (stopIndex(f) < 0) return false;
         stoppedAt = m_clock->NowMs();
         stopLatencyMs = std::chrono::duration<double, std::milli>(Clock::now() - minimisedReal).count();
         return true;
       },
       {}, true},
      {"5 s more of the run's time", [&] { return m_clock->NowMs() - stoppedAt >= 5000; }, {}, true},
      RealWait("frames on their way arrive", 300),
      {"minimised still", [] { return true; }, [&] { g_desktop->Activate(semi.winId()); }, false},
      {"back, the message is up",
       [&] {
         auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
         if (!box || !HasKeys(box)) return false;
         boxText = box->text();
         boxHasKeys = true;
         return true;
       },
       {}, false},
      RealWait("the message is painted", 300),
      {"a picture of the screen", [] { return true; },
       [] {
         if (QScreen *screen = QGuiApplication::primaryScreen())
           SaveImageShot(screen->grabWindow(0).toImage(), QStringLiteral("desktop_run_stopped_message.png"));
       },
       false},
  });
  ASSERT_EQ(failed, "");
  std::printf("stop frame %.0f ms (real) after the minimise request\n", stopLatencyMs);
  EXPECT_LE(stoppedAt - minimisedAt, kKeysLostGraceMs + 1000) << "the run's time moved on before it stopped";
  auto f = frames();
  f.erase(f.begin(), f.begin() + static_cast<long>(std::min(framesAtStart, f.size())));
  const long at = stopIndex(f);
  ASSERT_GE(at, 0);
  for (size_t i = static_cast<size_t>(at) + 1; i < f.size(); ++i)
    EXPECT_FALSE(test_frames::IsToneOn(f[i])) << "a tone after the stop frame, frame " << i;
  EXPECT_TRUE(boxHasKeys);
  EXPECT_EQ(boxText, PlatformText(kRunUnheardText));
  EXPECT_FALSE(semi.AhlRunning());
}

// How the program loses the keyboard in the middle of a run, and how the operator comes back.
struct KeysLostCase {
  std::string name;
  std::function<void(pid_t &client)> lose;
  std::function<void()> back;
};

void PrintTo(const KeysLostCase &c, std::ostream *os) { *os << c.name; }

const KeysLostCase kKeysLostCases[] = {
    {"DesktopSwitched", [](pid_t &) { g_desktop->SwitchDesktop(1); }, [] { g_desktop->SwitchDesktop(0); }},
    {"DesktopShown", [](pid_t &) { g_desktop->ShowDesktop(true); }, [] { g_desktop->ShowDesktop(false); }},
    // Another program's window opens and takes the keys (openbox focuses new windows).
    {"OtherProgram",
     [](pid_t &client) {
       client = X11Desktop::StartClient({"xmessage", "-geometry", "+900+600", "Another program"});
     },
     [] {}},
};

class KeysLostOnDesktopTest : public DesktopTest, public ::testing::WithParamInterface<KeysLostCase> {};

// 2 s into a 6-band run the program loses the keyboard: the run stops as STOP stops it, once the
// grace has passed, and plays nothing more; nothing is said while the program is away, and once
// the operator is back in the test window (a taskbar's click) it says why.
TEST_P(KeysLostOnDesktopTest, TheRunStopsAndSaysWhyWhenTheOperatorIsBack) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = Connect(device);
  CTX_SEMI_CHK &semi = *dlg.m_dlgSemi;
  int64_t startedAt = 0, lostAt = 0, stoppedAt = -1;
  size_t framesAtStart = 0;
  bool saidWhileAway = false;
  QString boxText;
  const std::string failed = Play(kBtn6Band, {
      TestWindowUp(),
      RunStartedWithTheKeys(device, &framesAtStart, &startedAt),
      {"2 s into the run", [&] { return m_clock->NowMs() - startedAt >= 2000; },
       [&] {
         lostAt = m_clock->NowMs();
         GetParam().lose(m_client);
       },
       true},
      // The window system's news takes real time; the run's time waits for it.
      {"the program has lost the keyboard", [] { return !ProgramHasKeyboard(); }, {}, false},
      {"the run stops", [&] { return !semi.AhlRunning(); }, [&] { stoppedAt = m_clock->NowMs(); }, true},
      {"the stop frame reaches the device", [&] { return StopIndex(FramesFrom(device, framesAtStart)) >= 0; }, {},
       false},
      {"5 s more of the run's time", [&] { return m_clock->NowMs() - stoppedAt >= 5000; }, {}, true},
      RealWait("frames on their way arrive", 300),
      {"still away", [] { return true; },
       [&] {
         for (QWidget *w : QApplication::topLevelWidgets())
           saidWhileAway |= qobject_cast<QMessageBox *>(w) && w->isVisible();
         GetParam().back();
         g_desktop->Activate(semi.winId());
       },
       false},
      {"back, the message is up with the keys",
       [&] {
         auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
         if (!box || !HasKeys(box)) return false;
         boxText = box->text();
         return true;
       },
       {}, false},
      RealWait("the message is painted", 300),
      {"a picture of the screen", [] { return true; },
       [] {
         if (QScreen *screen = QGuiApplication::primaryScreen())
           SaveImageShot(screen->grabWindow(0).toImage(),
                         QStringLiteral("desktop_keys_lost_%1.png").arg(QString::fromStdString(GetParam().name)));
       },
       false},
  });
  ASSERT_EQ(failed, "");
  std::printf("%s: stopped %lld ms (run's time) after the keyboard went\n", GetParam().name.c_str(),
              static_cast<long long>(stoppedAt - lostAt));
  EXPECT_LE(stoppedAt - lostAt, kKeysLostGraceMs + 1000);
  const auto f = FramesFrom(device, framesAtStart);
  const long at = StopIndex(f);
  ASSERT_GE(at, 0);
  for (size_t i = static_cast<size_t>(at) + 1; i < f.size(); ++i)
    EXPECT_FALSE(test_frames::IsToneOn(f[i])) << "a tone after the stop frame, frame " << i;
  EXPECT_FALSE(saidWhileAway) << "the message came up while the program was away";
  EXPECT_EQ(boxText, PlatformText(kRunUnheardText));
  EXPECT_FALSE(semi.AhlRunning());
}

INSTANTIATE_TEST_SUITE_P(Desktop, KeysLostOnDesktopTest, ::testing::ValuesIn(kKeysLostCases),
                         [](const auto &info) { return info.param.name; });

// The operator types in another program when the device is lost: the message comes up above the
// main window without the keys, asks for attention, and the keys typed meanwhile stay with the
// other program. When the operator turns to the program (a taskbar's click on the main window),
// the message has the keys.
TEST_F(DesktopTest, AMessageRaisedWhileAnotherProgramHasTheKeysLeavesThemThere) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = Connect(device);
  QMessageBox *box = nullptr;
  bool otherKeptKeys = false, boxOnScreen = false, attention = false, aboveMain = false, boxTookKeys = false;
  const auto findBox = [] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) return b;
    return static_cast<QMessageBox *>(nullptr);
  };
  const std::string failed = PlayInMainWindow({
      {"the main window has the keys", [&] { return HasKeys(&dlg); },
       [&] { m_client = X11Desktop::StartClient({"xmessage", "-geometry", "+900+600", "Another program"}); }, false},
      {"the other program has the keys", [] { return OtherProgramHasKeys() && !ProgramHasKeyboard(); },
       [&] {
         // As the watchdog raises it when the device stops answering.
         QTimer::singleShot(0, &dlg, [&] {
           PlatformAlertBox(&dlg, kConnectionLostText, kConnectionLostCaption, MbIcon::None);
         });
       },
       false},
      {"the message is on the screen",
       [&] {
         box = findBox();
         return box && box->windowHandle() && box->windowHandle()->isExposed();
       },
       [&] {
         for (unsigned long key : {0x61UL, 0x62UL, 0xff0dUL, 0x63UL}) g_desktop->Key(key);  // a, b, Return, c
       },
       false},
      RealWait("the keys and the window manager's choices land", 800),
      {"checked", [] { return true; },
       [&] {
         otherKeptKeys = OtherProgramHasKeys() && !ProgramHasKeyboard();
         boxOnScreen = findBox() == box && box->isVisible();
         attention = g_desktop->DemandsAttention(box->winId());
         const auto stack = g_desktop->Stacking();
         const auto boxAt = std::find(stack.begin(), stack.end(), box->winId());
         const auto mainAt = std::find(stack.begin(), stack.end(), dlg.winId());
         aboveMain = boxAt != stack.end() && mainAt != stack.end() && boxAt > mainAt;
         if (QScreen *screen = QGuiApplication::primaryScreen())
           SaveImageShot(screen->grabWindow(0).toImage(), QStringLiteral("desktop_message_waits.png"));
         g_desktop->Activate(dlg.winId());
       },
       false},
      {"the operator is back: the message has the keys",
       [&] {
         QMessageBox *now = findBox();
         return now && HasKeys(now);
       },
       [&] { boxTookKeys = true; }, false},
  });
  ASSERT_EQ(failed, "");
  EXPECT_TRUE(otherKeptKeys) << "the message took the keys from the other program";
  EXPECT_TRUE(boxOnScreen) << "the message was closed by keys typed elsewhere, or never shown";
  EXPECT_TRUE(attention) << "the message did not ask for attention";
  EXPECT_TRUE(aboveMain) << "the message is not above the main window";
  EXPECT_TRUE(boxTookKeys);
}

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new DesktopEnvironment(argc, argv));
  return RUN_ALL_TESTS();
}
