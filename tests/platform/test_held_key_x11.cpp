// A held Enter through a real X server. The fault lives in the server's own events: a held
// key comes as release/press pairs with one timestamp, and Qt marks a pair as a repeat only
// when it finds the press already queued as it reads the release. This test starts Xvfb, runs
// a window of ours on Qt's xcb platform and holds Enter over it for 2 s the way a loaded
// server delivers it: each press some 20 ms after its release. Its own main: the display must
// exist before the QApplication.
#include <QApplication>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dialog.h"
#include "platform/fonts.h"
#include "x11_keys.h"

namespace {

const DialogTemplate kHoldTemplate = {
    901,
    "Hold",
    {9, "MS Shell Dlg"},
    160,
    60,
    kDsNone,
    {
        {1001, ControlKind::StaticText, "Answer with Enter", 7, 7, 100, 10},
        {1002, ControlKind::PushButton, "STOP", 7, 25, 50, 14},
    }};

// A window that takes Enter as the client's answer, as the test windows do.
class AnswerWindow : public CDialogBase {
 public:
  AnswerWindow() : CDialogBase(kHoldTemplate) {}
  int answers = 0;
  int presses = 0;
  int releases = 0;

 protected:
  bool OnInitDialog() override {
    SetFocusItem(1001);
    return false;
  }
  void OnOK() override { ++answers; }
  bool PreTranslateKey(QKeyEvent *e) override {
    if (e->key() != Qt::Key_Return) return false;
    ++(e->type() == QEvent::KeyPress ? presses : releases);
    return false;
  }
};

pid_t g_xvfb = 0;

// Starts Xvfb on a free display and points DISPLAY at it; false when it cannot.
bool StartXvfb() {
  int fds[2];
  if (pipe(fds) != 0) return false;
  g_xvfb = fork();
  if (g_xvfb < 0) return false;
  if (g_xvfb == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
           static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string display;
  char c = 0;
  while (read(fds[0], &c, 1) == 1 && c != '\n') display += c;
  close(fds[0]);
  if (display.empty()) return false;
  setenv("DISPLAY", (":" + display).c_str(), 1);
  return true;
}

void StopXvfb() {
  if (g_xvfb <= 0) return;
  kill(g_xvfb, SIGTERM);
  waitpid(g_xvfb, nullptr, 0);
}

}  // namespace

TEST(HeldKeyOnX11, EnterHeldForTwoSecondsIsOnePress) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  AnswerWindow window;
  ASSERT_TRUE(window.Open());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  X11Keys keys(0xff0d);  // Return
  ASSERT_TRUE(keys.Ok());
  const unsigned long win = window.winId();

  unsigned long at = 100000;
  keys.Send(win, true, at);
  QTest::qWait(500);  // the server's delay before it repeats
  ASSERT_EQ(window.presses, 1) << "the press did not reach the window";
  at += 500;
  for (int pair = 0; pair < 2000 / 40; ++pair, at += 40) {
    keys.Send(win, false, at);
    QTest::qWait(20);
    keys.Send(win, true, at);
    QTest::qWait(20);
  }
  keys.Send(win, false, at);
  QTest::qWait(300);

  EXPECT_EQ(window.presses, 1);
  EXPECT_EQ(window.answers, 1);
  EXPECT_GE(window.releases, 1) << "the real release never reached the window";
  window.EndDialog(IDOK);
}

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!StartXvfb()) {
    std::fprintf(stderr, "Xvfb could not be started (scripts/install-deps.sh installs it)\n");
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  int result = 1;
  {
    QTemporaryDir runtime;  // Qt's sockets go with the run
    if (runtime.isValid()) setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    UseProgramFonts();
    result = RUN_ALL_TESTS();
  }
  StopXvfb();
  return result;
}
