// Start-up: the single-instance lock (in-process and across two real processes), the
// splash window and its factory, and the application object's refusals.
#include "app/app_main.h"
#include "app/main_dlg.h"
#include "app/single_instance.h"
#include "app/splash.h"
#include "platform/message_box.h"
#include "shared/globals.h"
#include "support/window_shot.h"
#include "program_runs.h"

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
#include <functional>
#include <iostream>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A lock name of this test alone, so that tests never meet a copy of the program that a
// user or another test runs; its file goes with the test.
class ScopedLockName {
 public:
  ScopedLockName() : m_name(QStringLiteral("ridiri-test-%1-%2").arg(::getpid()).arg(++s_count)) { Remove(); }
  ~ScopedLockName() { Remove(); }
  QString name() const { return m_name; }
  QString path() const { return SingleInstanceLockPath(m_name); }

 private:
  void Remove() const { ::unlink(QFile::encodeName(path()).constData()); }
  static inline int s_count = 0;
  QString m_name;
};

// Sets or unsets one environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
    if (value) qputenv(name, value);
    else qunsetenv(name);
  }
  ~ScopedEnv() {
    if (m_had) qputenv(m_name, m_old);
    else qunsetenv(m_name);
  }

 private:
  const char *m_name;
  bool m_had;
  QByteArray m_old;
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
  ScopedLockName name;
  auto first = std::make_unique<CSingleInstanceLock>(name.name());
  ASSERT_TRUE(first->Acquire());
  EXPECT_EQ(first->Path(), QStringLiteral("/tmp/%1-%2.lock").arg(name.name()).arg(::geteuid()));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(first->Path()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "only its user may open it";

  CSingleInstanceLock second(name.name());
  EXPECT_FALSE(second.Acquire());
  EXPECT_TRUE(second.AlreadyRunning());

  first.reset();
  EXPECT_TRUE(second.Acquire());
  EXPECT_FALSE(second.AlreadyRunning());
}

// One lock per user whatever the environment: a copy started without a runtime folder, or
// with another runtime or temporary folder, meets the lock of the first.
TEST(SingleInstanceLock, TheEnvironmentDoesNotMoveIt) {
  ScopedLockName name;
  QTemporaryDir runtime, temp;
  ASSERT_TRUE(runtime.isValid() && temp.isValid());
  const QByteArray runtimePath = runtime.path().toLocal8Bit(), tempPath = temp.path().toLocal8Bit();
  std::unique_ptr<CSingleInstanceLock> first;
  {
    ScopedEnv xdg("XDG_RUNTIME_DIR", runtimePath.constData());
    first = std::make_unique<CSingleInstanceLock>(name.name());
    ASSERT_TRUE(first->Acquire());
  }
  struct Env {
    const char *what;
    const char *xdg;  // nullptr: unset
    const char *tmp;
  } envs[] = {
      {"no runtime folder", nullptr, nullptr},
      {"another runtime folder", "/nonexistent/runtime", nullptr},
      {"the same runtime folder", runtimePath.constData(), nullptr},
      {"another temporary folder", nullptr, tempPath.constData()},
  };
  for (const Env &e : envs) {
    SCOPED_TRACE(e.what);
    ScopedEnv xdg("XDG_RUNTIME_DIR", e.xdg);
    ScopedEnv tmp("TMPDIR", e.tmp);
    CSingleInstanceLock other(name.name());
    EXPECT_EQ(other.Path(), first->Path());
    EXPECT_FALSE(other.Acquire());
    EXPECT_TRUE(other.AlreadyRunning());
  }
}

// The lock's folder is everybody's. What another user may have put at the lock's name is
// neither followed nor used, nor taken for a running copy: a link, a folder, a FIFO, a file
// with a second name, a file of another user.
TEST(SingleInstanceLock, WhatOthersPutAtItsNameIsNotUsed) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(elsewhere.isValid());
  const QString target = elsewhere.filePath(QStringLiteral("precious"));
  struct Case {
    const char *what;
    std::function<bool(const QByteArray &path)> plant;
  } cases[] = {
      {"link to a file of ours",
       [&](const QByteArray &path) {
         QFile f(target);
         if (!f.open(QIODevice::WriteOnly) || f.write("keep") != 4) return false;
         f.close();
         return ::symlink(QFile::encodeName(target).constData(), path.constData()) == 0;
       }},
      {"link to nothing",
       [&](const QByteArray &path) {
         return ::symlink(QFile::encodeName(elsewhere.filePath(QStringLiteral("new"))).constData(), path.constData()) == 0;
       }},
      {"folder", [](const QByteArray &path) { return ::mkdir(path.constData(), 0700) == 0; }},
      {"FIFO", [](const QByteArray &path) { return ::mkfifo(path.constData(), 0600) == 0; }},
      {"file with a second name",
       [&](const QByteArray &path) {
         const QByteArray other = QFile::encodeName(elsewhere.filePath(QStringLiteral("second")));
         const int fd = ::open(other.constData(), O_RDWR | O_CREAT, 0600);
         if (fd < 0) return false;
         ::close(fd);
         return ::link(other.constData(), path.constData()) == 0;
       }},
      {"file of another user",
       [](const QByteArray &path) {
         const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0666);
         if (fd < 0) return false;
         ::close(fd);
         // Only the superuser can give a file away; others meet this case in real use only.
         return ::geteuid() == 0 && ::chown(path.constData(), 65534, 65534) == 0;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ScopedLockName name;
    const QByteArray path = QFile::encodeName(name.path());
    if (!c.plant(path)) {
      std::cout << "[ SKIPPED  ] case \"" << c.what << "\": cannot be set up here\n";
      ::rmdir(path.constData());
      continue;
    }
    CSingleInstanceLock lock(name.name());
    EXPECT_FALSE(lock.Acquire());
    EXPECT_FALSE(lock.AlreadyRunning()) << "not a running copy: the program still starts";
    ::rmdir(path.constData());
  }
  // The link's target was neither emptied nor made; nothing was created beside it.
  QFile kept(target);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray("keep"));
  EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("new"))));
}

// The tests' own lock for their copies of the program is one per user, as the program's is:
// another user's test run, with its own file, is not in the way; the same user's is.
TEST(ProgramRunsLock, OnePerUserAndHeldByOneTestAtATime) {
  auto first = std::make_unique<ProgramRunsLock>();
  ASSERT_TRUE(first->Held()) << "other tests' copies of the program did not end";
  EXPECT_EQ(first->Path(), QStringLiteral("/tmp/ridiri-tests-program-runs-%1.lock").arg(::geteuid()));
  EXPECT_EQ(first->Path(), SingleInstanceLockPath(QString::fromLatin1(kProgramRunsLockName)));

  ProgramRunsLock waiting(100);
  EXPECT_FALSE(waiting.Held()) << "a second test went ahead while the first's copies run";
  first.reset();
  ProgramRunsLock next;
  EXPECT_TRUE(next.Held());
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
  ScopedLockName name;
  ScriptedMessageBoxes boxes;
  g_bMainDialogClosed = 0;
  RORIROVOzi app;
  app.m_strInstanceName = name.name();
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
  ScopedLockName name;
  CSingleInstanceLock other(name.name());
  ASSERT_TRUE(other.Acquire());
  ScriptedMessageBoxes boxes;
  RORIROVOzi app;
  app.m_strInstanceName = name.name();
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

// Two copies of the real program: the second is refused and ends, whatever its environment
// says of runtime and temporary folders; the first runs on, and its lock goes with it even
// when it is killed.
TEST(Application, SecondProcessIsRefusedWhileTheFirstRunsOn) {
  ProgramRunsLock runs;
  ASSERT_TRUE(runs.Held()) << "other tests' copies of the program did not end";
  if (ProgramRunsLock::ProgramRunsOutsideTheTests()) GTEST_SKIP() << "a copy of the program runs for this user";
  QTemporaryDir dir, otherRuntime, otherTemp;
  ASSERT_TRUE(dir.isValid() && otherRuntime.isValid() && otherTemp.isValid());
  auto environment = [&](const QString &log) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("RIDIRI_MESSAGE_LOG"), dir.filePath(log));
    env.insert(QStringLiteral("RIDIRI_PORTS"), QString());
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return env;
  };

  QProcess first;
  first.setProcessEnvironment(environment(QStringLiteral("first.log")));
  first.start(QStringLiteral(RIDIRI_APP), {});
  ASSERT_TRUE(first.waitForStarted(5000));
  QDeadlineTimer deadline(10000);
  while (!ProgramRunsLock::ProgramRunsOutsideTheTests() && !deadline.hasExpired()) QThread::msleep(20);
  ASSERT_TRUE(ProgramRunsLock::ProgramRunsOutsideTheTests()) << "the first copy never took the lock";

  struct Second {
    const char *what;
    std::function<void(QProcessEnvironment &)> change;
  } seconds[] = {
      {"the same environment", [](QProcessEnvironment &) {}},
      {"no runtime folder", [](QProcessEnvironment &env) { env.remove(QStringLiteral("XDG_RUNTIME_DIR")); }},
      {"another runtime folder",
       [&](QProcessEnvironment &env) { env.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path()); }},
      {"another temporary folder, no runtime folder",
       [&](QProcessEnvironment &env) {
         env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
         env.insert(QStringLiteral("TMPDIR"), otherTemp.path());
       }},
  };
  int n = 0;
  for (const Second &c : seconds) {
    SCOPED_TRACE(c.what);
    const QString log = QStringLiteral("second%1.log").arg(++n);
    QProcessEnvironment env = environment(log);
    c.change(env);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(RIDIRI_APP), {});
    ASSERT_TRUE(second.waitForFinished(15000)) << "the second copy did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    QFile secondLog(dir.filePath(log));
    ASSERT_TRUE(secondLog.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(secondLog.readAll()).trimmed(),
              QStringLiteral("ridiri|RIDIRI 프로그램이 이미 실행 중입니다.\\nThe RIDIRI program is already running."));
  }

  EXPECT_EQ(first.state(), QProcess::Running);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("first.log"))));

  first.kill();  // no chance to clean up: the lock must go with the process anyway
  ASSERT_TRUE(first.waitForFinished(5000));
  EXPECT_FALSE(ProgramRunsLock::ProgramRunsOutsideTheTests());
}

}  // namespace
