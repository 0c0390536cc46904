// One main for every test executable: a QApplication on the offscreen platform, so that
// window tests run in-process without a display. Built twice: for the folders that may use
// platform it also puts in the program's fonts; the folders below it get the main alone.
#ifdef RIDIRI_TEST_PROGRAM_FONTS
#include "platform/fonts.h"
#endif

#include <QApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Qt keeps state such as the file dialog's last folder in the user's configuration folder,
  // and sockets go to the runtime folder: the tests' go to folders of their own (inherited by
  // the programs they start) that go with the run.
  QTemporaryDir config, runtime;
  if (config.isValid()) setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  if (runtime.isValid()) setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
#ifdef RIDIRI_TEST_PROGRAM_FONTS
  UseProgramFonts();  // the windows look the same whatever fonts the machine has
#endif
#if defined(__SANITIZE_THREAD__)
  // Qt's pool threads take tasks from one queue under Qt's own mutex, which ThreadSanitizer
  // cannot see; with one pool thread there is no second one to misreport. Our code never
  // uses the pool.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
