// The program's entry: application object, single instance, splash and main window.
// This folder uses audiometry, reports, fitting, controls, platform, link and shared (the USES
// list of its CMakeLists).
#pragma once

#include "app/single_instance.h"
#include "app/splash.h"

#include <memory>

// The application object. InitInstance does the whole run: it returns once the main
// window has closed (or the program was refused), and always returns false, so that no
// message loop of its own follows.
class RORIROVOzi {
 public:
  RORIROVOzi();
  virtual ~RORIROVOzi();
  RORIROVOzi(const RORIROVOzi &) = delete;
  RORIROVOzi &operator=(const RORIROVOzi &) = delete;

  virtual bool InitInstance();

  // How the last InitInstance ended.
  enum class Outcome { NotRun, AlreadyRunning, SplashFailed, MainWindowClosed };
  Outcome LastOutcome() const { return m_outcome; }

  // The splash window to create (this program's picture unless a test sets another).
  CSplashThread::WindowClass m_splashClass = MySplashWindowClass();
  // The single-instance lock's name (the program's own unless a test sets another, so that
  // it never meets a copy of the program that runs beside the tests).
  QString m_strInstanceName = QString::fromLatin1(kSingleInstanceName);

 private:
  // Held until the object (and with it the process) ends.
  std::unique_ptr<CSingleInstanceLock> m_pInstanceLock;
  Outcome m_outcome = Outcome::NotRun;
};

inline const QString kAlreadyRunningText =
    QStringLiteral("RIDIRI 프로그램이 이미 실행 중입니다.\r\nThe RIDIRI program is already running.");
inline const QString kSplashFailedText = QStringLiteral("Failed to create splash screen");

int RunRidiri(int argc, char **argv);
