// The program's one key door: what crosses windows. Keys are sent as a window system sends
// them, each with its server timestamp, to the window (or box) that has the focus then.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/key_door.h"
#include "platform/message_box.h"
#include "platform/window_focus.h"
#include "support/when_shown.h"

namespace {

const DialogTemplate kDoorTemplate = {
    910,
    "Door",
    {9, "MS Shell Dlg"},
    160,
    70,
    kDsNone,
    {
        {1001, ControlKind::StaticText, "Answer with Enter", 7, 7, 100, 10},
        {1002, ControlKind::PushButton, "Go", 7, 22, 50, 14},
        {1003, ControlKind::Edit, "", 7, 42, 100, 14},
    }};

// A window that steps once per Enter press, as the test windows do, and writes what its key
// hook sees: P press, R release, with the key's letter (E Enter, S Space).
class DoorWindow : public CDialogBase {
 public:
  DoorWindow() : CDialogBase(kDoorTemplate) {}
  int steps = 0;
  std::string seen;
  bool answersUnderWay = false;
  std::function<void()> onGo;

 protected:
  bool OnInitDialog() override {
    OnClicked(1002, [this] {
      if (onGo) onGo();
    });
    SetFocusItem(1001);
    return false;
  }
  void OnOK() override {
    if (m_latch.Held()) return;
    m_latch.Set();
    ++steps;
  }
  bool PreTranslateKey(QKeyEvent *e) override {
    seen += e->type() == QEvent::KeyPress ? 'P' : 'R';
    seen += e->key() == Qt::Key_Space ? 'S' : e->key() == Qt::Key_Return ? 'E' : '?';
    return false;
  }
  bool ClientAnswersUnderWay() const override { return answersUnderWay; }

 private:
  CPressLatch m_latch;
};

QString KeyText(int key) {
  if (key == Qt::Key_Return) return QStringLiteral("\r");
  if (key == Qt::Key_Space) return QStringLiteral(" ");
  if (key == Qt::Key_Backspace) return QStringLiteral("\b");
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return QString(QChar('0' + key - Qt::Key_0));
  return QString();
}

void Send(QWidget *to, char type, int key, quint64 at, bool marked = false) {
  QKeyEvent ev(type == 'P' ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, KeyText(key), marked);
  ev.setTimestamp(at);
  QApplication::sendEvent(to, &ev);
}

// A key with the scan code of its physical key, as X11 delivers it.
void SendScan(QWidget *to, char type, int key, quint32 scan, quint64 at, const QString &text = QString()) {
  QKeyEvent ev(type == 'P' ? QEvent::KeyPress : QEvent::KeyRelease, key, Qt::NoModifier, scan, 0, 0, text);
  ev.setTimestamp(at);
  QApplication::sendEvent(to, &ev);
}

// Widgets whose key handler deletes them, or their window.
class SelfDeleting : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void keyPressEvent(QKeyEvent *) override { delete this; }
};
class WindowDeleting : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void keyPressEvent(QKeyEvent *) override { delete window(); }
};

QWidget *BoxKeyTarget(QMessageBox *box) { return box->focusWidget() ? box->focusWidget() : box; }

}  // namespace

// Two windows of the program, A and B: keys that cross from one to the other. Each step is one
// key event with its server timestamp, sent after `waitMs` on the clock to the label of A or B.
TEST(KeyDoor, AHeldKeyIsOnePressAcrossWindows) {
  struct Step {
    char window;  // 'A' or 'B'
    char type;    // 'P' or 'R'
    int key;
    quint64 at;
    int waitMs = 0;
  };
  const int E = Qt::Key_Return, S = Qt::Key_Space;
  struct Case {
    const char *what;
    std::vector<Step> steps;
    const char *seenA, *seenB;
    int stepsA, stepsB;
  };
  const std::vector<Case> cases = {
      {"a held Enter's pairs split across the windows: the focus moved to B while it was held",
       {{'A', 'P', E, 100},
        {'A', 'R', E, 600, 500},
        {'B', 'P', E, 600, 20},
        {'B', 'R', E, 640, 20},
        {'B', 'P', E, 640, 20},
        {'B', 'R', E, 900, 260},
        {'B', 'P', E, 1500, 600},
        {'B', 'R', E, 1580, 80}},
       "PE", "REPERE", 1, 1},
      {"a pair's press that comes to B after its release's wait is known by its timestamp",
       {{'A', 'P', E, 100}, {'A', 'R', E, 600, 500}, {'B', 'P', E, 600, 80}, {'B', 'R', E, 900, 300}},
       "PERE", "RE", 1, 0},
      {"a release of one key and a press of another with one timestamp are both delivered",
       {{'A', 'P', E, 100}, {'A', 'R', E, 600, 500}, {'B', 'P', S, 600, 20}, {'B', 'R', S, 680, 80}},
       "PERE", "PSRS", 1, 0},
      {"a key still down, pressed again without a release, is its repeat",
       {{'A', 'P', E, 100}, {'B', 'P', E, 140, 40}, {'B', 'R', E, 500, 360}, {'B', 'P', E, 900, 400},
        {'B', 'R', E, 980, 80}},
       "PE", "REPERE", 1, 1},
  };
  for (const Case &c : cases) {
    ScopedVirtualClock clock;
    CKeyDoor::Instance().Reset();
    DoorWindow a, b;
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    for (const Step &s : c.steps) {
      clock->Advance(s.waitMs);
      DoorWindow &w = s.window == 'A' ? a : b;
      Send(w.GetDlgItem(1001), s.type, s.key, s.at);
    }
    clock->Advance(kHeldKeyPairMs);
    EXPECT_EQ(a.seen, c.seenA) << c.what;
    EXPECT_EQ(b.seen, c.seenB) << c.what;
    EXPECT_EQ(a.steps, c.stepsA) << c.what;
    EXPECT_EQ(b.steps, c.stepsB) << c.what;
    a.DestroyWindow();
    b.DestroyWindow();
  }
}

// Which keys are down follows the physical keys, however the window system delivers one hold:
// each step is a key to the window's label with its scan code (36 Enter, 104 keypad Enter, 20
// the minus key) after `waitMs`; `downAfter` checks, after that step, whether the key is down.
TEST(KeyDoor, TheDownRecordFollowsThePhysicalKey) {
  struct Step {
    char type;
    int key;
    quint32 scan;
    quint64 at;
    int waitMs = 0;
  };
  const int E = Qt::Key_Return, K = Qt::Key_Enter, U = Qt::Key_Underscore, M = Qt::Key_Minus;
  struct Case {
    const char *what;
    std::vector<Step> steps;
    const char *seen;
    int steps_;
    int downAfter = -1;  // step index, -1 none
    int downKey = 0;
  };
  const std::vector<Case> cases = {
      {"held past the first delay, repeated with presses alone",
       {{'P', E, 36, 100}, {'P', E, 36, 700, 600}, {'P', E, 36, 730, 30}, {'P', E, 36, 760, 30}, {'R', E, 36, 900, 140}},
       "PERE", 1, 3, E},
      {"a pair's press later than the wait on a loaded server keeps the key down",
       {{'P', E, 36, 100}, {'R', E, 36, 600, 500}, {'P', E, 36, 600, 80}, {'P', E, 36, 640, 40}, {'R', E, 36, 900, 260}},
       "PERERE", 1, 3, E},
      {"Shift let go first: \"_\" goes up as \"-\", and the next \"_\" is a new press",
       {{'P', U, 20, 100}, {'R', M, 20, 180, 80}, {'P', U, 20, 400, 220}, {'R', U, 20, 480, 80}},
       "P?R?P?R?", 0, 2, U},
      {"Enter still down after a second's silence (its release went to another program): a new press",
       {{'P', E, 36, 100}, {'P', E, 36, 1500, 1400}, {'R', E, 36, 1580, 80}}, "PEPERE", 2},
      {"the same with keypad Enter", {{'P', K, 104, 100}, {'P', K, 104, 1500, 1400}, {'R', K, 104, 1580, 80}},
       "P?P?R?", 2},
  };
  for (const Case &c : cases) {
    ScopedVirtualClock clock;
    CKeyDoor::Instance().Reset();
    DoorWindow window;
    ASSERT_TRUE(window.Create());
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step &s = c.steps[i];
      clock->Advance(s.waitMs);
      SendScan(window.GetDlgItem(1001), s.type, s.key, s.scan, s.at, s.key == E ? QStringLiteral("\r") : QString());
      if (static_cast<int>(i) == c.downAfter) {
        clock->Advance(kHeldKeyPairMs);
        EXPECT_NE(CKeyDoor::Instance().DownPress(c.downKey), 0u) << c.what;
      }
    }
    clock->Advance(kHeldKeyPairMs);
    EXPECT_EQ(window.seen, c.seen) << c.what;
    EXPECT_EQ(window.steps, c.steps_) << c.what;
    for (int key : {E, K, U, M}) EXPECT_EQ(CKeyDoor::Instance().DownPress(key), 0u) << c.what;
    window.DestroyWindow();
  }
}

// Qt builds each key in the same place: two keys in a row, the first climbing from a label to
// its window and the second sent to that window, are still two keys, each through the door.
TEST(KeyDoor, EachKeyIsSeenOnceWhereverItLies) {
  ScopedVirtualClock clock;
  CKeyDoor::Instance().Reset();
  DoorWindow test, other;
  ASSERT_TRUE(test.Create());
  ASSERT_TRUE(other.Create());
  test.answersUnderWay = true;
  Send(other.GetDlgItem(1001), 'P', Qt::Key_Space, 100);
  Send(&other, 'P', Qt::Key_Return, 110);
  EXPECT_EQ(other.seen, "PS");
  EXPECT_EQ(other.steps, 0);
  EXPECT_EQ(test.steps, 1) << "the Enter after the Space passed the door unseen";
  test.DestroyWindow();
  other.DestroyWindow();
}

// Held arrows and page keys run down a list in a window that is not ours (a file dialog, a
// list's pop-up), as on any desktop; in our windows (a test window's spin box) a held key is one
// step, and Enter is one press everywhere.
TEST(KeyDoor, HeldArrowsRunDownListsOutsideOurWindows) {
  ScopedVirtualClock clock;
  CKeyDoor::Instance().Reset();
  QDialog plain;
  auto *list = new QListWidget(&plain);
  for (int i = 0; i < 30; ++i) list->addItem(QString::number(i));
  list->setCurrentRow(0);
  plain.show();
  list->setFocus();
  int accepted = 0;
  QObject::connect(&plain, &QDialog::accepted, [&] { ++accepted; });
  DoorWindow ours;
  ASSERT_TRUE(ours.Create());
  auto *spin = new QSpinBox(&ours);
  spin->setRange(0, 100);
  spin->show();

  auto hold = [&](QWidget *to, int key, quint32 scan, quint64 from) {
    SendScan(to, 'P', key, scan, from);
    quint64 at = from + 500;
    clock->Advance(500);
    for (int i = 0; i < 5; ++i, at += 40) {  // five repeats as X11 sends them
      SendScan(to, 'R', key, scan, at);
      clock->Advance(20);
      SendScan(to, 'P', key, scan, at);
      clock->Advance(20);
    }
    SendScan(to, 'R', key, scan, at + 10);
    clock->Advance(kHeldKeyPairMs);
  };
  hold(list, Qt::Key_Down, 116, 100);
  EXPECT_EQ(list->currentRow(), 6) << "one press and five repeats";
  hold(list, Qt::Key_PageDown, 117, 2000);
  EXPECT_GT(list->currentRow(), 6 + 5);
  hold(spin, Qt::Key_Up, 111, 4000);
  EXPECT_EQ(spin->value(), 1) << "a held key in our window";
  hold(list, Qt::Key_Return, 36, 6000);
  EXPECT_LE(accepted, 1) << "a held Enter in a list";
  ours.DestroyWindow();
}

// A box that opens between a held Enter's release and the pair's press (a run's failure, say)
// is not answered by that press, marked or not; the client's next real press answers it.
TEST(KeyDoor, ABoxOpenedInsideARepeatPairStaysOpen) {
  for (bool marked : {false, true}) {
    ScopedVirtualClock clock;
    CKeyDoor::Instance().Reset();
    DoorWindow window;
    ASSERT_TRUE(window.Create());
    QWidget *label = window.GetDlgItem(1001);
    Send(label, 'P', Qt::Key_Return, 100);
    clock->Advance(500);
    Send(label, 'R', Qt::Key_Return, 600, marked);  // held back by the door
    bool openThroughTheHold = false;
    bool closedByTheFreshPress = false;
    WhenShown<QMessageBox>([&](QMessageBox *box) {
      quint64 at = 600;
      Send(BoxKeyTarget(box), 'P', Qt::Key_Return, at, marked);  // the pair's press
      for (at += 40; at < 1400; at += 40) {
        clock->Advance(20);
        Send(BoxKeyTarget(box), 'R', Qt::Key_Return, at, marked);
        clock->Advance(20);
        Send(BoxKeyTarget(box), 'P', Qt::Key_Return, at, marked);
      }
      openThroughTheHold = box->isVisible();
      Send(BoxKeyTarget(box), 'R', Qt::Key_Return, 1400);
      clock->Advance(kHeldKeyPairMs);
      Send(BoxKeyTarget(box), 'P', Qt::Key_Return, 2000);
      closedByTheFreshPress = !box->isVisible();
      if (box->isVisible()) QTimer::singleShot(0, box, [box] { box->reject(); });  // never hang
    });
    EXPECT_EQ(PlatformMessageBox(&window, "The level was not recorded.", "Error Occurred", MbButtons::OkCancel), IDOK);
    EXPECT_TRUE(openThroughTheHold) << "marked=" << marked;
    EXPECT_TRUE(closedByTheFreshPress) << "marked=" << marked;
    EXPECT_EQ(window.steps, 1) << "marked=" << marked;
    window.DestroyWindow();
  }
}

// A window that stepped on an Enter press ignores Enter while that press is down; once it has
// really been released, wherever the release landed (a box, another window), the next press
// steps again.
TEST(KeyDoor, AWindowsEnterLatchClearsWhereverTheReleaseLands) {
  ScopedVirtualClock clock;
  DoorWindow window, other;
  ASSERT_TRUE(window.Create());
  ASSERT_TRUE(other.Create());
  QWidget *label = window.GetDlgItem(1001);
  Send(label, 'P', Qt::Key_Return, 100);
  EXPECT_EQ(window.steps, 1);
  clock->Advance(300);
  Send(other.GetDlgItem(1001), 'R', Qt::Key_Return, 400);
  clock->Advance(kHeldKeyPairMs);
  EXPECT_EQ(CKeyDoor::Instance().DownPress(Qt::Key_Return), 0u);
  clock->Advance(500);
  Send(label, 'P', Qt::Key_Return, 950);
  EXPECT_EQ(window.steps, 2) << "the release in the other window left the window's latch set";
  window.DestroyWindow();
  other.DestroyWindow();
}

// In a text box keys arrive as typed however fast: a typing tool sends a doubled character as a
// release and a press with one timestamp, which is no held key there. A held Backspace repeats
// as in any text box. Enter in the same box keeps its one-press rule.
TEST(KeyDoor, TypingInATextBoxIsNeverPaired) {
  ScopedVirtualClock clock;
  DoorWindow window;
  ASSERT_TRUE(window.Create());
  QLineEdit *edit = window.Edit(1003);
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  const QString typed = QStringLiteral("1122330099");
  const quint64 at = 500;  // the whole burst in one server millisecond
  for (QChar ch : typed) {
    const int key = Qt::Key_0 + (ch.unicode() - '0');
    Send(edit, 'P', key, at);
    Send(edit, 'R', key, at);
  }
  clock->Advance(kHeldKeyPairMs);
  EXPECT_EQ(edit->text(), typed);

  quint64 t = 1000;
  Send(edit, 'P', Qt::Key_Backspace, t);
  for (t += 500; t < 1620; t += 40) {  // three repeats as X11 sends them
    Send(edit, 'R', Qt::Key_Backspace, t);
    Send(edit, 'P', Qt::Key_Backspace, t);
  }
  Send(edit, 'R', Qt::Key_Backspace, t);
  clock->Advance(kHeldKeyPairMs);
  EXPECT_EQ(edit->text(), typed.left(6)) << "one press and three repeats delete four";

  Send(edit, 'P', Qt::Key_Return, 3000);
  for (quint64 r = 3500; r < 3700; r += 40) {
    Send(edit, 'R', Qt::Key_Return, r);
    Send(edit, 'P', Qt::Key_Return, r);
  }
  Send(edit, 'R', Qt::Key_Return, 3800);
  clock->Advance(kHeldKeyPairMs);
  EXPECT_EQ(window.steps, 1) << "a held Enter in a text box";
  window.DestroyWindow();
}

// While a window takes the client's answers, Enter typed on another window of the program, or
// on a button of it, reaches it and does nothing where it was typed. A text box and a box of
// the other window keep their Enter for the operator; a box in front of the answering window
// keeps its own keys, and while it is up the client's Enter from elsewhere reaches neither.
// With no answers under way, Enter stays where it was typed.
TEST(KeyDoor, EnterFromAnyWindowReachesTheTestTakingAnswers) {
  ScopedVirtualClock clock;
  DoorWindow test, other;
  ASSERT_TRUE(test.Create());
  ASSERT_TRUE(other.Create());
  quint64 at = 100;
  auto tap = [&](QWidget *to) {
    Send(to, 'P', Qt::Key_Return, at);
    clock->Advance(80);
    Send(to, 'R', Qt::Key_Return, at + 80);
    clock->Advance(kHeldKeyPairMs);
    at += 1000;
  };
  tap(other.GetDlgItem(1001));
  EXPECT_EQ(other.steps, 1);
  EXPECT_EQ(test.steps, 0);

  test.answersUnderWay = true;
  tap(other.GetDlgItem(1001));
  tap(other.GetDlgItem(1002));
  tap(&other);
  EXPECT_EQ(other.steps, 1) << "Enter acted in the window it was typed in";
  EXPECT_EQ(test.steps, 3);
  EXPECT_EQ(test.seen, "PEREPEREPERE");

  tap(other.Edit(1003));
  EXPECT_EQ(other.steps, 2) << "the operator's Enter in a text box went elsewhere";
  EXPECT_EQ(test.steps, 3);

  WhenShown<QMessageBox>([&](QMessageBox *box) {
    tap(BoxKeyTarget(box));
    if (box->isVisible()) QTimer::singleShot(0, box, [box] { box->reject(); });
  });
  EXPECT_EQ(PlatformMessageBox(&other, "Load?", "Question", MbButtons::OkCancel), IDOK)
      << "the other window's box lost its Enter";
  EXPECT_EQ(test.steps, 3);

  {
    // A box opened while no window of ours is active has no owner, and is a box all the same.
    QApplication::setActiveWindow(nullptr);
    DoorWindow box;
    ASSERT_TRUE(box.Open());
    ASSERT_EQ(box.parentWidget(), nullptr);
    tap(box.GetDlgItem(1001));
    EXPECT_EQ(box.steps, 1) << "the operator's Enter in an ownerless box went to the test";
    EXPECT_EQ(test.steps, 3);
    box.DestroyWindow();
  }

  int answer = 0;
  WhenShown<QMessageBox>([&](QMessageBox *box) {
    tap(other.GetDlgItem(1001));  // the client, while the operator's question is up
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(test.steps, 3) << "Enter reached the test behind its own box";
    tap(BoxKeyTarget(box));
    if (box->isVisible()) QTimer::singleShot(0, box, [box] { box->reject(); });
  });
  answer = PlatformMessageBox(&test, "Save?", "Question", MbButtons::OkCancel);
  EXPECT_EQ(answer, IDOK) << "the box in front of the test lost its Enter";
  EXPECT_EQ(test.steps, 3);
  test.DestroyWindow();
  other.DestroyWindow();
}

// A message the program raised by itself takes no key in its first 2 s, so the client's
// presses aimed at a test cannot close it unread; then Enter answers it, and a click closes it
// at once.
TEST(KeyDoor, AnAlertTakesNoKeyForTwoSecondsButAClickAtOnce) {
  for (bool click : {false, true}) {
    ScopedVirtualClock clock;
    bool openAfterKeys = false, closedAfterTwoSeconds = false;
    WhenShown<QMessageBox>([&](QMessageBox *box) {
      quint64 at = 100;
      for (int key : {int(Qt::Key_Return), int(Qt::Key_Space), int(Qt::Key_Escape), int(Qt::Key_Enter)}) {
        Send(BoxKeyTarget(box), 'P', key, at);
        clock->Advance(80);
        Send(BoxKeyTarget(box), 'R', key, at + 80);
        clock->Advance(300);
        at += 400;
      }
      openAfterKeys = box->isVisible();
      if (click) {
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        return;
      }
      clock->Advance(kAlertKeyDeafMs);
      Send(BoxKeyTarget(box), 'P', Qt::Key_Return, at + 2000);
      closedAfterTwoSeconds = !box->isVisible();
      if (box->isVisible()) QTimer::singleShot(0, box, [box] { box->reject(); });
    });
    EXPECT_EQ(PlatformAlertBox(nullptr, "The device was lost.", "Error Occurred"), IDOK);
    EXPECT_TRUE(openAfterKeys) << "click=" << click;
    if (!click) {
      EXPECT_TRUE(closedAfterTwoSeconds);
    }
  }
}

// A waiting release runs its handlers before the next key is filtered. When they open a box,
// or end the window, the key that was pressed before never reaches the window afterwards.
TEST(KeyDoor, AKeyPressedBeforeTheScreenChangedIsDropped) {
  for (bool endsWindow : {false, true}) {
    ScopedVirtualClock clock;
    DoorWindow window;
    ASSERT_TRUE(window.Create());
    window.onGo = [&] {
      if (endsWindow) {
        window.EndDialog(IDOK);
        return;
      }
      WhenShown<QMessageBox>([](QMessageBox *box) { QTimer::singleShot(0, box, [box] { box->reject(); }); });
      PlatformMessageBox(&window, "Saved.", "Save");
    };
    QWidget *go = window.GetDlgItem(1002);
    go->setFocus();
    Send(go, 'P', Qt::Key_Space, 100);
    clock->Advance(80);
    Send(go, 'R', Qt::Key_Space, 180);  // waits for a pair; Enter below delivers it first
    clock->Advance(10);
    Send(go, 'P', Qt::Key_Return, 190);
    EXPECT_EQ(window.steps, 0) << "endsWindow=" << endsWindow;
    EXPECT_EQ(window.seen, "PSRS") << "endsWindow=" << endsWindow;
    window.DestroyWindow();
  }
}

// The key after a waiting release is dropped when that release's handlers took away what it
// was aimed at, and a dropped release still lets its key up.
TEST(KeyDoor, AKeyWhoseTargetWentIsDroppedAndItsKeyIsUp) {
  ScopedVirtualClock clock;
  CKeyDoor::Instance().Reset();
  DoorWindow window;
  ASSERT_TRUE(window.Create());
  QPointer<QLineEdit> extra = new QLineEdit(&window);
  extra->show();
  window.onGo = [&] { delete extra; };
  QWidget *go = window.GetDlgItem(1002);
  go->setFocus();
  Send(go, 'P', Qt::Key_Space, 100);
  clock->Advance(80);
  Send(go, 'R', Qt::Key_Space, 180);
  clock->Advance(5);
  Send(extra, 'P', Qt::Key_1, 185);  // the click deletes the text box first
  EXPECT_TRUE(extra.isNull());
  EXPECT_EQ(window.seen, "PSRS");

  // Enter down, then a click that opens a box: the Enter release that follows is dropped.
  window.onGo = [&] {
    WhenShown<QMessageBox>([](QMessageBox *box) { QTimer::singleShot(0, box, [box] { box->reject(); }); });
    PlatformMessageBox(&window, "Saved.", "Save");
  };
  SendScan(window.GetDlgItem(1001), 'P', Qt::Key_Return, 36, 1000, QStringLiteral("\r"));
  EXPECT_EQ(window.steps, 1);
  clock->Advance(100);
  Send(go, 'P', Qt::Key_Space, 1100);
  clock->Advance(80);
  Send(go, 'R', Qt::Key_Space, 1180);
  clock->Advance(5);
  SendScan(go, 'R', Qt::Key_Return, 36, 1185);
  EXPECT_EQ(CKeyDoor::Instance().DownPress(Qt::Key_Return), 0u) << "a dropped release left Enter down";
  window.DestroyWindow();
}

// A key's handler may delete what the key went to, as Qt allows: sent straight to a widget, or
// arriving at its window as real input does.
TEST(KeyDoor, AKeyWhoseHandlerDeletesItsReceiverEndsThere) {
  CKeyDoor::Instance().Reset();
  QWidget top;
  QPointer<QWidget> self = new SelfDeleting(&top);
  top.show();
  QKeyEvent ev(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(self, &ev);
  EXPECT_TRUE(self.isNull());

  CKeyDoor::Instance().Reset();  // that A was never released
  QPointer<QWidget> window = new QWidget;
  auto *child = new WindowDeleting(window);
  child->setFocusPolicy(Qt::StrongFocus);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  child->setFocus();
  QTest::keyPress(window->windowHandle(), Qt::Key_A);
  EXPECT_TRUE(window.isNull());
}

// A message waiting for the operator (raised while another program had the keyboard) holds the
// keys that arrive at the windows behind it, as real input does, at their window: neither the
// window's own key rules nor a test taking answers get them.
TEST(KeyDoor, KeysBehindAWaitingMessageReachNothing) {
  for (bool underWay : {false, true}) {
    ScopedVirtualClock clock;
    CKeyDoor::Instance().Reset();
    DoorWindow other, test;
    ASSERT_TRUE(other.Create());
    ASSERT_TRUE(test.Create());
    test.answersUnderWay = underWay;
    QApplication::processEvents();
    emit static_cast<QGuiApplication *>(qApp)->applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_FALSE(ProgramHasKeyboard());
    bool waiting = false;
    WhenShown<QMessageBox>([&](QMessageBox *box) {
      waiting = box->windowModality() == Qt::NonModal;
      QTest::keyPress(other.windowHandle(), Qt::Key_Return);
      QTest::keyRelease(other.windowHandle(), Qt::Key_Return);
      clock->Advance(kHeldKeyPairMs);
      QTimer::singleShot(0, box, [box] { box->reject(); });
    });
    PlatformAlertBox(&test, "The device was lost.", "Error Occurred");
    emit static_cast<QGuiApplication *>(qApp)->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(waiting) << "underWay=" << underWay;
    EXPECT_EQ(other.seen, "") << "underWay=" << underWay << ": the window behind the message saw the key";
    EXPECT_EQ(other.steps, 0) << "underWay=" << underWay;
    EXPECT_EQ(test.steps, 0) << "underWay=" << underWay << ": the test took an answer behind an unread message";
    other.DestroyWindow();
    test.DestroyWindow();
  }
}
