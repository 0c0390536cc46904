// Keys through a real X server. The faults live in the server's own events: a held key comes
// as release/press pairs with one timestamp, and Qt marks a pair as a repeat only when it finds
// the press already queued as it reads the release; a typing tool or a stalled server gives a
// doubled character's release and press one timestamp too. The tests start Xvfb, run windows
// of ours on Qt's xcb platform and send the server's key events with Xlib. The server and the
// QApplication are made in a test environment, so that listing the tests starts nothing.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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
  bool answering = false;
  int presses = 0;
  int releases = 0;

 protected:
  bool OnInitDialog() override {
    SetFocusItem(1001);
    return false;
  }
  void OnOK() override { ++answers; }
  bool ClientAnswersUnderWay() const override { return answering; }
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

namespace {

// Where the server sends the keys: an open pop-up (a name field's completion list) holds the
// keyboard, else the window.
unsigned long KeyWindow(QWidget *window) {
  QWidget *popup = QApplication::activePopupWidget();
  if (popup && popup->isVisible()) return popup->winId();
  // A key's release after its press closed the window goes where the focus went.
  if (!window->isVisible() && QGuiApplication::focusWindow()) return QGuiApplication::focusWindow()->winId();
  return window->winId();
}

// Types `text` into what has the focus in `window`, one key every `gapMs`. "_" is Shift and the
// minus key, with Shift let go before the key, so the key goes up as "-".
void TypeText(QWidget *window, const std::string &text, unsigned long &at, int gapMs) {
  for (char ch : text) {
    const bool underscore = ch == '_';
    X11Keys key(underscore ? 0x2d : static_cast<unsigned long>(ch));  // 0x2d: minus
    ASSERT_TRUE(key.Ok());
    key.Send(KeyWindow(window), true, at, underscore);
    QTest::qWait(gapMs / 2);
    key.Send(KeyWindow(window), false, at += gapMs / 2);
    QTest::qWait(gapMs / 2);
    at += gapMs / 2;
  }
}

// Closes a dialog that a failed check left open, so that its loop ends.
struct CloseWhenDone {
  QDialog *dialog;
  ~CloseWhenDone() {
    if (dialog->isVisible()) QTimer::singleShot(0, dialog, [d = dialog] { d->reject(); });
  }
};

// The file dialog's name field, once the dialog is on the screen and the field has the keys.
QLineEdit *NameField(QFileDialog *dlg) {
  if (!QTest::qWaitForWindowExposed(dlg)) return nullptr;
  auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
  if (name && !QTest::qWaitFor([&] { return name->hasFocus(); }, 5000)) return nullptr;
  return name;
}

void FillFolder(const QString &dir, const QStringList &names) {
  for (const QString &name : names) {
    QFile f(dir + QLatin1Char('/') + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
}

}  // namespace

// A name typed into the save dialog while its completion list is up arrives whole: "_" typed
// twice within a second, each time with Shift let go before the minus key.
TEST(KeysOnX11, UnderscoresTypedIntoACompletingNameFieldAllArrive) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FillFolder(dir.path(), {QStringLiteral("lee_2026.txt"), QStringLiteral("lee_2025.txt")});
  AnswerWindow window;
  ASSERT_TRUE(window.Open());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (int gapMs : {60, 150}) {
    std::string typedName;
    WhenShown<QFileDialog>([&](QFileDialog *dlg) {
      CloseWhenDone closer{dlg};
      QLineEdit *name = NameField(dlg);
      ASSERT_NE(name, nullptr) << "the name field never had the keys";
      name->clear();
      unsigned long at = X11Keys(0x2d).ServerTime();
      TypeText(dlg, "lee_2026_e", at, gapMs);
      QTest::qWait(200);
      typedName = name->text().toStdString();
      static_cast<QDialog *>(dlg)->accept();
    });
    FileDialogRequest request;
    request.parent = &window;
    request.save = true;
    request.initialDir = dir.path();
    request.filter = QStringLiteral("Text Files (*.txt)|*.txt||");
    request.defaultExt = QStringLiteral("txt");
    const QString path = PlatformFileDialog(request);
    EXPECT_EQ(typedName, "lee_2026_e") << gapMs << " ms a key";
    EXPECT_EQ(QFileInfo(path).fileName().toStdString(), "lee_2026_e.txt") << gapMs << " ms a key";
  }
  EXPECT_EQ(window.answers, 0);
  window.EndDialog(IDOK);
}

// A held Down runs down a file dialog's list, as anywhere on the desktop.
TEST(KeysOnX11, AHeldDownRunsDownAFileList) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList names;
  for (int i = 0; i < 40; ++i) names << QStringLiteral("result_%1.txt").arg(i, 2, 10, QLatin1Char('0'));
  FillFolder(dir.path(), names);
  AnswerWindow window;
  ASSERT_TRUE(window.Open());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  int moved = -1;
  WhenShown<QFileDialog>([&](QFileDialog *dlg) {
    CloseWhenDone closer{dlg};
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    // The list or the detail view, whichever the dialog shows.
    QAbstractItemView *list = nullptr;
    for (const char *name : {"listView", "treeView"})
      if (auto *view = dlg->findChild<QAbstractItemView *>(QLatin1String(name)); view && view->isVisible()) list = view;
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 40; }, 5000));
    list->setCurrentIndex(list->model()->index(0, 0, list->rootIndex()));
    ASSERT_TRUE(QTest::qWaitFor([&] {
      list->setFocus();
      return list->hasFocus();
    }, 5000)) << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    X11Keys down(0xff54);  // Down
    ASSERT_TRUE(down.Ok());
    unsigned long at = down.ServerTime();
    down.Send(dlg->winId(), true, at);
    QTest::qWait(500);
    at += 500;
    for (int pair = 0; pair < 1000 / 40; ++pair, at += 40) {
      down.Send(dlg->winId(), false, at);
      QTest::qWait(20);
      down.Send(dlg->winId(), true, at);
      QTest::qWait(20);
    }
    down.Send(dlg->winId(), false, at);
    QTest::qWait(300);
    moved = list->currentIndex().row();
    dlg->reject();
  });
  FileDialogRequest request;
  request.parent = &window;
  request.initialDir = dir.path();
  PlatformFileDialog(request);
  EXPECT_GT(moved, 10) << "a second of repeats moved the selection " << moved << " rows";
  window.EndDialog(IDOK);
}

// While a run takes the client's answers, the operator's Enter in a file dialog opened from
// another of our windows opens the file there and answers nothing; Enter on that window itself
// answers the run.
TEST(KeysOnX11, EnterInAnotherWindowsFileDialogOpensTheFileAndAnswersNothing) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  FillFolder(dir.path(), {QStringLiteral("hong.txt")});
  AnswerWindow test, form;
  ASSERT_TRUE(form.Create());
  ASSERT_TRUE(test.Create());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&test));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  test.answering = true;
  X11Keys enter(0xff0d);
  ASSERT_TRUE(enter.Ok());
  unsigned long at = enter.ServerTime();
  QString opened;
  WhenShown<QFileDialog>([&](QFileDialog *dlg) {
    CloseWhenDone closer{dlg};
    ASSERT_NE(NameField(dlg), nullptr) << "the name field never had the keys";
    TypeText(dlg, "hong.txt", at, 40);
    enter.Send(KeyWindow(dlg), true, at += 40);
    QTest::qWait(40);
    enter.Send(KeyWindow(dlg), false, at += 40);
    QTest::qWait(100);
    if (!QTest::qWaitFor([&] { return !dlg->isVisible(); }, 5000)) dlg->reject();  // never hang
  });
  FileDialogRequest request;
  request.parent = &form;
  request.initialDir = dir.path();
  opened = PlatformFileDialog(request);
  EXPECT_EQ(QFileInfo(opened).fileName(), QStringLiteral("hong.txt"));
  EXPECT_EQ(test.answers, 0) << "the operator's Enter answered the run";
  EXPECT_EQ(form.answers, 0);

  // Without a window manager the server keeps the focus nowhere once the dialog is gone: the
  // key goes to the window it is sent to.
  at = enter.ServerTime();
  enter.Send(form.winId(), true, at);
  QTest::qWait(40);
  enter.Send(form.winId(), false, at += 40);
  EXPECT_TRUE(QTest::qWaitFor([&] { return test.answers == 1; }, 5000))
      << "test " << test.presses << " form " << form.presses << " focus "
      << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title().toStdString() : "none");
  EXPECT_EQ(form.answers, 0);
  test.DestroyWindow();
  form.DestroyWindow();
}

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new XServer(argc, argv));
  return RUN_ALL_TESTS();
}
