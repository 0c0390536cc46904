#include "app/app_main.h"

#include "app/main_dlg.h"
#include "platform/fonts.h"
#include "platform/message_box.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QThreadPool>

namespace {
// For runs without an operator (the tests of the built program): with RIDIRI_MESSAGE_LOG
// naming a file, every message box is appended to it as "caption|text" on one line
// ("\r\n" and "\n" written as "\\n") and answered with its first button, so a box can
// never leave a run waiting.
class LoggedMessageBoxes : public IMessageBoxPresenter {
 public:
  explicit LoggedMessageBoxes(QString path) : m_strPath(std::move(path)) {}
  int Show(const MessageBoxRequest &request) override {
    QFile file(m_strPath);
    if (file.open(QIODevice::Append | QIODevice::Text)) {
      QString text = request.text;
      text.replace(QLatin1String("\r\n"), QLatin1String("\\n")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
      QTextStream(&file) << request.caption << '|' << text << '\n';
    }
    return FirstButtonAnswer(request.buttons);
  }

 private:
  QString m_strPath;
};
}  // namespace

RORIROVOzi::RORIROVOzi() = default;
RORIROVOzi::~RORIROVOzi() = default;

bool RORIROVOzi::InitInstance() {
  // One copy at a time; the lock goes with the process, never released by hand.
  m_pInstanceLock = std::make_unique<CSingleInstanceLock>(m_strInstanceName);
  if (!m_pInstanceLock->Acquire() && m_pInstanceLock->AlreadyRunning()) {
    m_pInstanceLock.reset();
    PlatformMessageBox(nullptr, kAlreadyRunningText, QString(), MbButtons::Ok, MbIcon::None);
    m_outcome = Outcome::AlreadyRunning;
    return false;
  }
  // A lock that cannot be taken for another reason (no writable directory) does not stop
  // the program: the operator would have no way to start it at all.

  CSplashFactory splash;
  if (!splash.Create(m_splashClass)) {
    PlatformMessageBox(nullptr, kSplashFailedText, QString(), MbButtons::Ok, MbIcon::Error);
    splash.Close();
    m_outcome = Outcome::SplashFailed;
    return false;
  }

  {
    CRIDIRIDlg dlg;
    dlg.m_pSplash = &splash;
    dlg.DoModal();
    // A main window once closed refuses to be opened again (g_bMainDialogClosed), so a
    // second opening returns at once without a window.
    CRIDIRIDlg second;
    second.DoModal();
  }
  splash.Close();
  m_outcome = Outcome::MainWindowClosed;
  return false;
}

int RunRidiri(int argc, char **argv) {
  QApplication app(argc, argv);
  UseProgramFonts();
#if defined(__SANITIZE_THREAD__)
  // ThreadSanitizer builds only: Qt's pool threads take tasks from one queue under Qt's own
  // mutex, which the sanitizer cannot see; with one pool thread there is no second one to
  // misreport. Nothing of ours runs on the pool.
  QThreadPool::globalInstance()->setMaxThreadCount(1);
#endif
  // The windows are dialogs run one inside another; the last one closing must not end
  // the run before InitInstance returns.
  QApplication::setQuitOnLastWindowClosed(false);
  std::unique_ptr<LoggedMessageBoxes> logged;
  if (const QString log = qEnvironmentVariable("RIDIRI_MESSAGE_LOG"); !log.isEmpty()) {
    logged = std::make_unique<LoggedMessageBoxes>(log);
    SetMessageBoxPresenter(logged.get());
  }
  RORIROVOzi theApp;
  theApp.InitInstance();
  SetMessageBoxPresenter(nullptr);
  return 0;
}
