// The built program on a virtual X display against the simulated audiometer: it starts,
// shows no message and stays up.
#include "devsim/sim_device.h"
#include "program_runs.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <unistd.h>

TEST(Smoke, ProgramStartsAndStaysUpOnAVirtualDisplay) {
  const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
  if (xvfbRun.isEmpty()) GTEST_SKIP() << "xvfb-run is not installed";
  ProgramRunsLock runs;
  ASSERT_TRUE(runs.Held()) << "other tests' copies of the program did not end";
  if (ProgramRunsLock::ProgramRunsOutsideTheTests()) GTEST_SKIP() << "a copy of the program runs for this user";

  devsim::SimDevice device;
  ASSERT_TRUE(device.Start()) << device.LastError();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the real X platform on the virtual display
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
  env.insert(QStringLiteral("RIDIRI_PORTS"), QString::fromStdString(device.SlavePath()));
  env.insert(QStringLiteral("RIDIRI_MESSAGE_LOG"), dir.filePath(QStringLiteral("boxes.log")));
  env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));

  QProcess app;
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::MergedChannels);
  // Its own process group, so that the program and the X server end together.
  app.setChildProcessModifier([] { ::setpgid(0, 0); });
  // -a takes the first free display from -n on; starting from a number of this process's own
  // keeps runs side by side from racing for the same free display.
  const QString firstDisplay = QString::number(100 + ::getpid() % 30000);
  app.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-n"), firstDisplay, QStringLiteral(RIDIRI_APP)});
  ASSERT_TRUE(app.waitForStarted(5000));

  // Past the 3.5 s start-up wait with the splash, and on for a while.
  QDeadlineTimer upFor(6000);
  while (!upFor.hasExpired() && app.state() == QProcess::Running) app.waitForFinished(200);
  const bool stillRunning = app.state() == QProcess::Running;
  const QByteArray output = app.readAll();

  if (stillRunning) {
    ::kill(-static_cast<pid_t>(app.processId()), SIGTERM);
    if (!app.waitForFinished(5000)) {
      ::kill(-static_cast<pid_t>(app.processId()), SIGKILL);
      app.waitForFinished(5000);
    }
  }
  // xvfb-run has ended, but the program in its group may still be going down; the next test
  // that starts the program must not meet its lock (it would take it for a user's copy).
  QDeadlineTimer lockFreed(10000);
  while (ProgramRunsLock::ProgramRunsOutsideTheTests() && !lockFreed.hasExpired()) QThread::msleep(20);
  EXPECT_FALSE(ProgramRunsLock::ProgramRunsOutsideTheTests()) << "the program outlived its display";
  EXPECT_TRUE(stillRunning) << "the program ended early (exit code " << app.exitCode() << "):\n"
                            << output.toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("boxes.log")))) << "a message box was shown";
  // Nobody pressed Connect: nothing went to the device.
  EXPECT_EQ(device.ReceivedCount(), 0u);
}
