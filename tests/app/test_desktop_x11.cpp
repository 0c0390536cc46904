// The program on a desktop: a real X server (Xvfb) with a real window manager (Debian's
// openbox, default settings, click to focus) deciding focus, stacking and minimising, the
// program on Qt's xcb platform, and the simulated audiometer on a pseudo-terminal logging
// every frame. The server and the window manager start for the tests (in the environment, so
// that listing the tests starts nothing); the program's timers run on the virtual clock,
// moved on from inside the windows' own loops, while the window system's events come in real
// time and are waited for with generous deadlines.
#include "app/main_dlg.h"
#include "app/device_picture.h"
#include "audiometry/semi_test.h"
#include "audiometry/tx_semi_chk.h"
#include "audiometry/unheard_stop.h"
#include "app/connection.h"
#include "platform/message_box.h"
#include "platform/window_focus.h"
#include "devsim/sim_device.h"
#include "platform/fonts.h"
#include "reports/print_form.h"
#include "support/main_window_pty.h"
#include "support/test_frames.h"
#include "support/window_shot.h"
#include "support/xvfb.h"
#include "x11_desktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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
  // Returns the name of a stage that never got ready (with where the keys were then), the
  // reason a stage gave up the play (Abandon), or an empty string.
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
    m_abandoned.clear();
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
      if (!m_abandoned.empty()) {
        failed = m_abandoned;
        next = stages.size();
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
        failed = s.name + " (" + WhereTheKeysAre() + ")";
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

  // Ends the play from a stage's act: what the later stages wait for will not come. `why` is
  // the play's failure.
  void Abandon(const std::string &why) { m_abandoned = why; }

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

  // The run's stop frame is among the device's frames from the `from`th on, and no tone
  // follows it.
  static void ExpectNothingPlayedAfterTheStop(const devsim::SimDevice &device, size_t from) {
    const auto f = FramesFrom(device, from);
    const long at = StopIndex(f);
    ASSERT_GE(at, 0) << "no stop frame after the run's first tone";
    for (size_t i = static_cast<size_t>(at) + 1; i < f.size(); ++i)
      EXPECT_FALSE(test_frames::IsToneOn(f[i])) << "a tone after the stop frame, frame " << i;
  }

  // The program's message on the screen, if one is.
  static QMessageBox *ShownMessage() {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *b = qobject_cast<QMessageBox *>(w); b && b->isVisible()) return b;
    return nullptr;
  }

  // Where the keys are, for a failure's message: the window with the server's focus, Qt's
  // active window and its focus widget (with the widgets it sits in).
  static std::string WhereTheKeysAre() {
    const auto name = [](const QWidget *w) {
      if (!w) return QStringLiteral("none");
      QString n = QString::fromLatin1(w->metaObject()->className());
      if (w->isWindow() && !w->windowTitle().isEmpty()) n += QStringLiteral(" \"%1\"").arg(w->windowTitle());
      return n;
    };
    const unsigned long focus = g_desktop->FocusedWindow();
    QString x = focus <= 1 ? QStringLiteral("none") : QStringLiteral("another program's window");
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->internalWinId() == focus) x = name(w);
    QString widget = QStringLiteral("none");
    if (const QWidget *f = QApplication::focusWidget()) {
      widget = name(f);
      for (const QWidget *p = f->parentWidget(); p; p = p->parentWidget()) widget += QStringLiteral(" in ") + name(p);
    }
    return QStringLiteral("X focus: %1; Qt's active window: %2; Qt's focus widget: %3")
        .arg(x, name(QApplication::activeWindow()), widget)
        .toStdString();
  }

  // A click, through the window manager, at `at` in `w`.
  static void ClickAt(const QWidget *w, QPoint at) {
    const QPoint p = w->mapToGlobal(at);
    g_desktop->Click(p.x(), p.y());
  }

  // A click on the middle of a window's body, where no control is.
  static void ClickBody(QWidget *window) {
    const QPoint middle = window->rect().center();
    EXPECT_EQ(window->childAt(middle), nullptr) << "a control in the middle of the window";
    ClickAt(window, middle);
  }

  // A click on the middle of a window's title bar: the window manager activates the window,
  // nothing in it is pressed.
  static void ClickTitleBar(const QWidget *window) {
    const QRect frame = window->frameGeometry();
    g_desktop->Click(frame.center().x(), (frame.top() + window->geometry().top()) / 2);
  }

  pid_t m_client = 0;  // another program's window
  bool m_bPlayed = false;
  std::string m_abandoned;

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
  // Waits for the program's message to be the modal window with the keys; its text then.
  static Stage MessageUpWithTheKeys(QString *text) {
    return {"the message is up with the keys",
            [text] {
              auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
              if (!box || !HasKeys(box)) return false;
              *text = box->text();
              return true;
            },
            {}, false};
  }
  // A picture of the whole screen, kept as `file` (RIDIRI_GRAB_DIR).
  static Stage ScreenPicture(const QString &file) {
    return {"a picture of the screen", [] { return true; },
            [file] {
              if (QScreen *screen = QGuiApplication::primaryScreen())
                SaveImageShot(screen->grabWindow(0).toImage(), file);
            },
            false};
  }
  // Waits `ms` of real time from the moment the stage begins; the run's time moves on
  // meanwhile when `timeRuns`.
  static Stage RealWait(const std::string &name, int ms, bool timeRuns = false) {
    auto from = std::make_shared<std::optional<Clock::time_point>>();
    return {name, [from, ms] {
              if (!*from) *from = Clock::now();
              return Clock::now() - **from >= std::chrono::milliseconds(ms);
            },
            {}, timeRuns};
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
  int64_t startedAt = 0, minimisedAt = 0, stoppedAt = -1;
  size_t framesAtStart = 0;
  Clock::time_point minimisedReal;
  double stopLatencyMs = -1;
  QString boxText;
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
         if (StopIndex(FramesFrom(device, framesAtStart)) < 0) return false;
         stoppedAt = m_clock->NowMs();
         stopLatencyMs = std::chrono::duration<double, std::milli>(Clock::now() - minimisedReal).count();
         return true;
       },
       {}, true},
      {"5 s more of the run's time", [&] { return m_clock->NowMs() - stoppedAt >= 5000; }, {}, true},
      RealWait("frames on their way arrive", 300),
      {"minimised still", [] { return true; }, [&] { g_desktop->Activate(semi.winId()); }, false},
      MessageUpWithTheKeys(&boxText),
      RealWait("the message is painted", 300),
      ScreenPicture(QStringLiteral("desktop_run_stopped_message.png")),
  });
  ASSERT_EQ(failed, "");
  std::printf("stop frame %.0f ms (real) after the minimise request\n", stopLatencyMs);
  EXPECT_LE(stoppedAt - minimisedAt, kKeysLostGraceMs + 1000) << "the run's time moved on before it stopped";
  ExpectNothingPlayedAfterTheStop(device, framesAtStart);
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
         saidWhileAway = ShownMessage() != nullptr;
         GetParam().back();
         g_desktop->Activate(semi.winId());
       },
       false},
      MessageUpWithTheKeys(&boxText),
      RealWait("the message is painted", 300),
      ScreenPicture(QStringLiteral("desktop_keys_lost_%1.png").arg(QString::fromStdString(GetParam().name))),
  });
  ASSERT_EQ(failed, "");
  std::printf("%s: stopped %lld ms (run's time) after the keyboard went\n", GetParam().name.c_str(),
              static_cast<long long>(stoppedAt - lostAt));
  EXPECT_LE(stoppedAt - lostAt, kKeysLostGraceMs + 1000);
  ExpectNothingPlayedAfterTheStop(device, framesAtStart);
  EXPECT_FALSE(saidWhileAway) << "the message came up while the program was away";
  EXPECT_EQ(boxText, PlatformText(kRunUnheardText));
  EXPECT_FALSE(semi.AhlRunning());
}

INSTANTIATE_TEST_SUITE_P(Desktop, KeysLostOnDesktopTest, ::testing::ValuesIn(kKeysLostCases),
                         [](const auto &info) { return info.param.name; });

// 2 s into a 6-band run with Graph View on the screen, the operator clicks once into Graph
// View's printer box and types nothing: the program keeps the keyboard, but the client's Enter
// would now edit the box. The run stops as STOP stops it once the grace has passed, plays
// nothing more and keeps no level. Nothing is said while the keys are in the box, a click on
// Graph View's body included (the box keeps Qt's focus); the window says why once the operator
// is back on it, and only once.
TEST_F(DesktopTest, AClickIntoGraphViewsPrinterBoxStopsTheRun) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = Connect(device);
  dlg.Button(kBtnGraphView)->click();
  CPRINT_FORM *form = dlg.GraphForm();
  ASSERT_TRUE(form && form->IsOpen());
  QComboBox *printers = form->Combo(PrintFormIds::kPrinterCombo);
  QLineEdit *printerBox = printers->lineEdit();
  ASSERT_NE(printerBox, nullptr) << "the printer box takes no typing";
  CTX_SEMI_CHK &semi = *dlg.m_dlgSemi;
  // The combo box holds Qt's focus for its text box.
  const auto inPrinterBox = [&] {
    const QWidget *f = QApplication::focusWidget();
    return HasKeys(form) && (f == printers || f == printerBox);
  };
  const auto clickPrinterBox = [&] { ClickAt(printerBox, printerBox->rect().center()); };
  int64_t startedAt = 0, clickedAt = 0, stoppedAt = -1;
  size_t framesAtStart = 0;
  std::array<uint8_t, kSemiLevels> levelsBefore{};
  // Whether the message was up, and the keys in the box, after the stop and after the click on
  // Graph View's body.
  bool saidInBox[2] = {}, inBox[2] = {};
  bool saidAgain = false;
  int messagesUp = 0;
  QString caption, boxText;
  const std::string failed = Play(kBtn6Band, {
      TestWindowUp(),
      {"the test window has the keys", [&] { return HasKeys(&semi); },
       [&] { form->move(semi.frameGeometry().right() + 20, 0); }, false},
      {"Graph View stands beside the test window",
       [&] { return form->frameGeometry().left() > semi.frameGeometry().right(); },
       [&] { std::copy(std::begin(g_semiLevel), std::end(g_semiLevel), levelsBefore.begin()); }, false},
      RunStartedWithTheKeys(device, &framesAtStart, &startedAt),
      {"2 s into the run", [&] { return m_clock->NowMs() - startedAt >= 2000; },
       [&] {
         clickedAt = m_clock->NowMs();
         clickPrinterBox();
       },
       true},
      // The window system's news takes real time; the run's time waits for it.
      {"the printer box has the keys", inPrinterBox, {}, false},
      // A run that climbs on is given a few seconds more than it may take, then given up on.
      {"the run stops",
       [&] { return !semi.AhlRunning() || m_clock->NowMs() - clickedAt > kKeysLostGraceMs + 4000; },
       [&] {
         stoppedAt = m_clock->NowMs();
         if (!semi.AhlRunning()) return;
         const auto f = FramesFrom(device, framesAtStart);
         const auto tone = std::find_if(f.rbegin(), f.rend(), test_frames::IsToneOn);
         Abandon("the run still climbs " + std::to_string(stoppedAt - clickedAt) +
                 " ms (run's time) after the click into the printer box, its tone now at level code " +
                 (tone != f.rend() ? std::to_string((*tone)[3]) : std::string("?")) + "; " + WhereTheKeysAre());
       },
       true},
      {"the stop frame reaches the device", [&] { return StopIndex(FramesFrom(device, framesAtStart)) >= 0; }, {},
       false},
      {"5 s more of the run's time", [&] { return m_clock->NowMs() - stoppedAt >= 5000; }, {}, true},
      RealWait("frames on their way arrive", 300),
      {"the keys are in the printer box still", [] { return true; },
       [&] {
         saidInBox[0] = ShownMessage() != nullptr;
         inBox[0] = inPrinterBox();
       },
       false},
      ScreenPicture(QStringLiteral("desktop_printer_box_run_stopped.png")),
      {"the operator clicks Graph View's body", [] { return true; }, [&] { ClickBody(form); }, false},
      RealWait("a second passes", 1000, true),
      {"checked after the click on the body", [] { return true; },
       [&] {
         saidInBox[1] = ShownMessage() != nullptr;
         inBox[1] = inPrinterBox();
         ClickTitleBar(&semi);
       },
       false},
      MessageUpWithTheKeys(&boxText),
      RealWait("the message is painted", 300),
      ScreenPicture(QStringLiteral("desktop_printer_box_message.png")),
      // Once: closed, it does not come back as the keys go into the box and out again.
      {"the message is read", [] { return true; },
       [&] {
         for (QWidget *w : QApplication::topLevelWidgets())
           messagesUp += qobject_cast<QMessageBox *>(w) && w->isVisible();
         QMessageBox *box = ShownMessage();
         caption = box->windowTitle();
         QAbstractButton *ok = box->buttons().value(0);
         ClickAt(ok, ok->rect().center());
       },
       false},
      {"the message has closed", [] { return !ShownMessage(); }, clickPrinterBox, false},
      {"the printer box has the keys again", inPrinterBox, [&] { ClickTitleBar(&semi); }, false},
      {"the test window has the keys again", [&] { return HasKeys(&semi); }, {}, false},
      RealWait("a second passes", 1000, true),
      {"checked", [] { return true; }, [&] { saidAgain = ShownMessage() != nullptr; }, false},
  });
  ASSERT_EQ(failed, "");
  std::printf("stopped %lld ms (run's time) after the click into the printer box\n",
              static_cast<long long>(stoppedAt - clickedAt));
  EXPECT_LE(stoppedAt - clickedAt, kKeysLostGraceMs + 1000);
  ExpectNothingPlayedAfterTheStop(device, framesAtStart);
  // As STOP: no answer came, so no level of the run is kept.
  EXPECT_TRUE(std::equal(levelsBefore.begin(), levelsBefore.end(), std::begin(g_semiLevel)))
      << "the stopped run changed the levels";
  EXPECT_TRUE(inBox[0]) << "the keys left the printer box by themselves";
  EXPECT_FALSE(saidInBox[0]) << "the message came up while the keys were in the printer box";
  EXPECT_TRUE(inBox[1]) << "the click on Graph View's body took the keys from the printer box";
  EXPECT_FALSE(saidInBox[1]) << "the message came up on a click on Graph View's body, the keys in the printer box";
  EXPECT_EQ(caption, kUnheardCaption);
  EXPECT_EQ(messagesUp, 1);
  EXPECT_FALSE(saidAgain) << "the message came up a second time";
  EXPECT_FALSE(semi.AhlRunning());
}

// The operator types in another program when the device is lost: the message comes up above the
// main window without the keys, asks for attention, and the keys typed meanwhile stay with the
// other program. When the operator turns to the program (a taskbar's click on the main window),
// the message has the keys.
TEST_F(DesktopTest, AMessageRaisedWhileAnotherProgramHasTheKeysLeavesThemThere) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = Connect(device);
  QMessageBox *box = nullptr;
  bool otherKeptKeys = false, boxOnScreen = false, attention = false, aboveMain = false, boxTookKeys = false;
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
         box = ShownMessage();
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
         boxOnScreen = ShownMessage() == box && box->isVisible();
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
         QMessageBox *now = ShownMessage();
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
