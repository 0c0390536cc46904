// One main for every test executable: a QApplication on the offscreen platform, so that
// window tests run in-process without a display. Built twice: for the folders that may use
// platform it also puts in the program's fonts; the folders below it get the main alone.
#ifdef RIDIRI_TEST_PROGRAM_FONTS
#include "platform/fonts.h"
#include "platform/key_door.h"
#endif

#include <QApplication>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>
#include <cstdlib>

#ifdef RIDIRI_TEST_PROGRAM_FONTS
// The key door is the program's one key state: each test starts with no key down and no
// release waiting, as a freshly started program does.
class FreshKeyDoor : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override { CKeyDoor::Instance().Reset(); }
};
#endif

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
#ifdef RIDIRI_TEST_PROGRAM_FONTS
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshKeyDoor);
#endif
  return RUN_ALL_TESTS();
}
