// Start-up: the single-instance lock (in-process and across two real processes), the
// splash window and its factory, and the application object's refusals.
#include "app/app_main.h"
#include "app/main_dlg.h"
#include "app/single_instance.h"
#include "app/splash.h"
#include "platform/message_box.h"
#include "shared/globals.h"
#include "support/window_shot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>

namespace {

// Points the lock at a private directory for the test's lifetime, so tests never meet a
// copy of the program that a user or another test runs.
class ScopedRuntimeDir {
 public:
  ScopedRuntimeDir() : m_old(qgetenv("XDG_RUNTIME_DIR")), m_had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
    qputenv("XDG_RUNTIME_DIR", m_dir.path().toLocal8Bit());
  }
  ~ScopedRuntimeDir() {
    if (m_had) qputenv("XDG_RUNTIME_DIR", m_old);
    else qunsetenv("XDG_RUNTIME_DIR");
  }
  QString path() const { return m_dir.path(); }

 private:
  QTemporaryDir m_dir;
  QByteArray m_old;
  bool m_had;
};

// A splash whose picture file does not exist.
class MissingPictureSplash : public CSplashWnd {
 public:
  MissingPictureSplash() {
    m_bFromFile = 1;
    m_strFileName = QStringLiteral("/nonexistent/splash.png");
  }
};

CSplashThread::WindowClass MissingPictureClass() {
  return [] { return static_cast<CSplashWnd *>(new MissingPictureSplash); };
}

bool AnySplashVisible() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (dynamic_cast<CSplashWnd *>(w) && w->isVisible()) return true;
  return false;
}

void SendMouse(QWidget *w, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
  const QPointF local = w->mapFromGlobal(global);
  QMouseEvent ev(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &ev);
}

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  ScopedRuntimeDir dir;
  auto first = std::make_unique<CSingleInstanceLock>(QString::fromLatin1(kSingleInstanceName));
  ASSERT_TRUE(first->Acquire());
  EXPECT_TRUE(first->Path().startsWith(dir.path()));
  EXPECT_TRUE(first->Path().endsWith(QStringLiteral("mtx_running_test_app.lock")));

  CSingleInstanceLock second(QString::fromLatin1(kSingleInstanceName));
  EXPECT_FALSE(second.Acquire());
  EXPECT_TRUE(second.AlreadyRunning());

  first.reset();
  EXPECT_TRUE(second.Acquire());
  EXPECT_FALSE(second.AlreadyRunning());
}

TEST(Splash, ComesUpCentredTranslucentOnTopAndIgnoresCloseRequests) {
  CSplashFactory factory;
  ASSERT_TRUE(factory.Create(MySplashWindowClass()));
  CSplashWnd *wnd = factory.Window();
  ASSERT_NE(wnd, nullptr);
  EXPECT_TRUE(wnd->isVisible());
  EXPECT_FALSE(wnd->Image().isNull());
  EXPECT_EQ(wnd->size(), wnd->Image().size());
  EXPECT_NEAR(wnd->windowOpacity(), 224.0 / 255.0, 0.01);
  EXPECT_TRUE(wnd->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(wnd->windowFlags() & Qt::FramelessWindowHint);

  // Alt+F4 or the window manager's close: the picture stays.
  QCloseEvent closeRequest;
  QApplication::sendEvent(wnd, &closeRequest);
  EXPECT_FALSE(closeRequest.isAccepted());
  EXPECT_TRUE(wnd->isVisible());

  // Dragged anywhere on the picture, it follows the mouse.
  const QPoint start = wnd->pos();
  const QPoint grabAt = wnd->mapToGlobal(QPoint(40, 30));
  SendMouse(wnd, QEvent::MouseButtonPress, grabAt, Qt::LeftButton);
  SendMouse(wnd, QEvent::MouseMove, grabAt + QPoint(50, 20), Qt::LeftButton);
  SendMouse(wnd, QEvent::MouseButtonRelease, grabAt + QPoint(50, 20), Qt::NoButton);
  EXPECT_EQ(wnd->pos(), start + QPoint(50, 20));

  SaveWindowShot(*wnd, QStringLiteral("splash.png"));

  EXPECT_TRUE(factory.Close());
  EXPECT_EQ(factory.Window(), nullptr);
  EXPECT_FALSE(AnySplashVisible());
  // A second close (the application's, after the main window's) does nothing.
  EXPECT_FALSE(factory.Close());
}

TEST(Splash, FailedCreationIsReportedAndClosingItReturnsAtOnce) {
  CSplashFactory factory;
  EXPECT_FALSE(factory.Create(MissingPictureClass()));
  EXPECT_EQ(factory.Window(), nullptr);
  EXPECT_FALSE(AnySplashVisible());
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(factory.Close());
  EXPECT_FALSE(factory.Close());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));  // loose: a loaded machine stalls
}

TEST(Application, SplashFailureShowsTheErrorAndNoMainWindow) {
  ScopedRuntimeDir dir;
  ScriptedMessageBoxes boxes;
  g_bMainDialogClosed = 0;
  RORIROVOzi app;
  app.m_splashClass = MissingPictureClass();
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.LastOutcome(), RORIROVOzi::Outcome::SplashFailed);
  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_EQ(boxes.Last().text, QStringLiteral("Failed to create splash screen"));
  EXPECT_EQ(boxes.Last().icon, MbIcon::Error);
  // No main window ran: it would have marked itself closed.
  EXPECT_EQ(g_bMainDialogClosed, 0);
}

TEST(Application, RefusedWhileAnotherCopyHoldsTheLock) {
  ScopedRuntimeDir dir;
  CSingleInstanceLock other(QString::fromLatin1(kSingleInstanceName));
  ASSERT_TRUE(other.Acquire());
  ScriptedMessageBoxes boxes;
  RORIROVOzi app;
  EXPECT_FALSE(app.InitInstance());
  EXPECT_EQ(app.LastOutcome(), RORIROVOzi::Outcome::AlreadyRunning);
  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_EQ(boxes.Last().text,
            QStringLiteral("RIDIRI 프로그램이 이미 실행 중입니다.\r\nThe RIDIRI program is already running."));
  EXPECT_EQ(boxes.Last().icon, MbIcon::None);
  EXPECT_EQ(boxes.Last().buttons, MbButtons::Ok);
  EXPECT_FALSE(AnySplashVisible());
}

TEST(Application, MainWindowOnceClosedRefusesToOpenAgain) {
  ScopedVirtualClock clock;
  ScriptedMessageBoxes boxes;
  g_bMainDialogClosed = 0;
  {
    CRIDIRIDlg first;
    ASSERT_TRUE(first.Open());
    first.DestroyWindow();
  }
  EXPECT_EQ(g_bMainDialogClosed, 1);
  CRIDIRIDlg second;
  EXPECT_EQ(second.DoModal(), -1);
  EXPECT_FALSE(second.IsOpen());
  g_bMainDialogClosed = 0;
}

// Two copies of the real program: the second is refused and ends; the first runs on, and
// its lock goes with it even when it is killed.
TEST(Application, SecondProcessIsRefusedWhileTheFirstRunsOn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto environment = [&](const QString &log) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("RIDIRI_MESSAGE_LOG"), dir.filePath(log));
    env.insert(QStringLiteral("RIDIRI_PORTS"), QString());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return env;
  };
  auto lockHeldElsewhere = [&] {
    const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    CSingleInstanceLock probe(QString::fromLatin1(kSingleInstanceName));
    const bool held = !probe.Acquire() && probe.AlreadyRunning();
    qputenv("XDG_RUNTIME_DIR", old);
    return held;
  };

  QProcess first;
  first.setProcessEnvironment(environment(QStringLiteral("first.log")));
  first.start(QStringLiteral(RIDIRI_APP), {});
  ASSERT_TRUE(first.waitForStarted(5000));
  QDeadlineTimer deadline(10000);
  while (!lockHeldElsewhere() && !deadline.hasExpired()) QThread::msleep(20);
  ASSERT_TRUE(lockHeldElsewhere()) << "the first copy never took the lock";

  QProcess second;
  second.setProcessEnvironment(environment(QStringLiteral("second.log")));
  second.start(QStringLiteral(RIDIRI_APP), {});
  ASSERT_TRUE(second.waitForFinished(15000)) << "the second copy did not end";
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  QFile secondLog(dir.filePath(QStringLiteral("second.log")));
  ASSERT_TRUE(secondLog.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(secondLog.readAll()).trimmed(),
            QStringLiteral("ridiri|RIDIRI 프로그램이 이미 실행 중입니다.\\nThe RIDIRI program is already running."));

  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("first.log"))));

  first.kill();  // no chance to clean up: the lock must go with the process anyway
  ASSERT_TRUE(first.waitForFinished(5000));
  EXPECT_FALSE(lockHeldElsewhere());
}

}  // namespace
