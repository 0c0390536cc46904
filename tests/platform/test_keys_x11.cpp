// Keys through a real X server. The faults live in the server's own events: a held key comes
// as release/press pairs with one timestamp, and Qt marks a pair as a repeat only when it finds
// the press already queued as it reads the release; a typing tool or a stalled server gives a
// doubled character's release and press one timestamp too. The tests start Xvfb, run windows
// of ours on Qt's xcb platform and send the server's key events with Xlib. The server and the
// QApplication are made in a test environment, so that listing the tests starts nothing.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/dialog.h"
#include "platform/fonts.h"
#include "support/xvfb.h"
#include "x11_keys.h"
#include "support/when_shown.h"

namespace {

const DialogTemplate kHoldTemplate = {
    901,
    "Hold",
    {9, "MS Shell Dlg"},
    160,
    64,
    kDsNone,
    {
        {1001, ControlKind::StaticText, "Answer with Enter", 7, 7, 100, 10},
        {1002, ControlKind::PushButton, "STOP", 7, 25, 50, 14},
        {1003, ControlKind::Edit, "", 7, 42, 140, 14},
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

class XServer : public ::testing::Environment {
 public:
  XServer(int argc, char **argv) : m_argc(argc), m_argv(argv) {}
  void SetUp() override {
    m_xvfb = StartXvfb("800x600x24");
    ASSERT_NE(m_xvfb, 0) << "Xvfb could not be started (scripts/install-deps.sh installs it)";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    m_runtime = std::make_unique<QTemporaryDir>();  // Qt's sockets go with the run
    if (m_runtime->isValid()) setenv("XDG_RUNTIME_DIR", m_runtime->path().toLocal8Bit().constData(), 1);
    m_app = std::make_unique<QApplication>(m_argc, m_argv);
    UseProgramFonts();
  }
  void TearDown() override {
    m_app.reset();
    m_runtime.reset();
    StopChild(m_xvfb);
  }

 private:
  int m_argc;
  char **m_argv;
  pid_t m_xvfb = 0;
  std::unique_ptr<QTemporaryDir> m_runtime;
  std::unique_ptr<QApplication> m_app;
};


}  // namespace

TEST(KeysOnX11, EnterHeldForTwoSecondsIsOnePress) {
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

// "1122330099" as a typing tool sends it: every release and press in one server millisecond.
// Each doubled character is a key's release and its next press with one timestamp, which is a
// held key's repeat anywhere but in a text box.
TEST(KeysOnX11, DoubledCharactersTypedInOneMillisecondAllArrive) {
  AnswerWindow window;
  ASSERT_TRUE(window.Open());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QLineEdit *edit = window.Edit(1003);
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 5000));
  const std::string typed = "1122330099";
  const unsigned long win = window.winId();
  const unsigned long at = 200000;
  for (char ch : typed) {
    X11Keys key(static_cast<unsigned long>(ch));  // a digit's keysym is its character
    ASSERT_TRUE(key.Ok());
    key.Send(win, true, at);
    key.Send(win, false, at);
  }
  EXPECT_TRUE(QTest::qWaitFor([&] { return edit->text().size() >= int(typed.size()); }, 5000));
  QTest::qWait(200);
  EXPECT_EQ(edit->text().toStdString(), typed);
  EXPECT_EQ(window.answers, 0);
  window.EndDialog(IDOK);
}

// A failure box that opens between a held Enter's release and the pair's press (the run's end
// on the client's answer) stays open through the hold; the client's next real press answers it.
TEST(KeysOnX11, ABoxOpenedInTheMiddleOfAHoldStaysOpen) {
  AnswerWindow window;
  ASSERT_TRUE(window.Open());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  X11Keys keys(0xff0d);  // Return
  ASSERT_TRUE(keys.Ok());
  unsigned long at = 300000;
  keys.Send(window.winId(), true, at);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.answers == 1; }, 5000));
  at += 500;
  keys.Send(window.winId(), false, at);
  QTest::qWait(5);
  bool openThroughTheHold = false, closedByAFreshPress = false;
  WhenShown<QMessageBox>([&](QMessageBox *box) {
    const unsigned long to = box->winId();
    keys.Send(to, true, at);  // the pair's press
    for (int pair = 0; pair < 1000 / 40; ++pair) {
      at += 40;
      QTest::qWait(20);
      keys.Send(to, false, at);
      QTest::qWait(20);
      keys.Send(to, true, at);
    }
    QTest::qWait(300);
    openThroughTheHold = box->isVisible();
    keys.Send(to, false, at + 40);
    QTest::qWait(300);
    keys.Send(to, true, at + 800);
    closedByAFreshPress = QTest::qWaitFor([&] { return !box->isVisible(); }, 5000);
    if (box->isVisible()) QTimer::singleShot(0, box, [box] { box->reject(); });  // never hang
  });
  EXPECT_EQ(PlatformMessageBox(&window, "The level was not recorded.", "Error Occurred", MbButtons::OkCancel), IDOK);
  EXPECT_TRUE(openThroughTheHold);
  EXPECT_TRUE(closedByAFreshPress);
  EXPECT_EQ(window.answers, 1);
  window.EndDialog(IDOK);
}

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new XServer(argc, argv));
  return RUN_ALL_TESTS();
}
