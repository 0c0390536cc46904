// The program's one key door: what crosses windows. Keys are sent as a window system sends
// them, each with its server timestamp, to the window (or box) that has the focus then.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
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
  std::function<void()> onDestroy;  // runs while the window is being torn down

 protected:
  bool OnInitDialog() override {
    OnClicked(1002, [this] {
      if (onGo) onGo();
    });
    SetFocusItem(1001);
    return false;
  }
  void OnDestroy() override {
    if (onDestroy) onDestroy();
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
  if (key == Qt::Key_Return || key == Qt::Key_Enter) return QStringLiteral("\r");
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

// A key with the scan code of its physical key, as X11 delivers it, to a widget or to the window
// it arrives at.
void SendScan(QObject *to, char type, int key, quint32 scan, quint64 at, const QString &text = QString(),
              Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent ev(type == 'P' ? QEvent::KeyPress : QEvent::KeyRelease, key, mods, scan, 0, 0, text);
  ev.setTimestamp(at);
  QApplication::sendEvent(to, &ev);
}

// A key held from `from` past the first delay, its repeats 40 ms apart as a window system sends
// them: X11's release/press pairs with one timestamp, or presses alone. Then its release.
void HoldKey(ScopedVirtualClock &clock, QObject *to, int key, quint32 scan, quint64 from, bool pairs,
             const QString &text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier, int repeats = 5) {
  SendScan(to, 'P', key, scan, from, text, mods);
  quint64 at = from + 500;
  clock->Advance(500);
  for (int i = 0; i < repeats; ++i, at += 40) {
    if (pairs) SendScan(to, 'R', key, scan, at, text, mods);
    clock->Advance(20);
    SendScan(to, 'P', key, scan, at, text, mods);
    clock->Advance(20);
  }
  SendScan(to, 'R', key, scan, at + 10, text, mods);
  clock->Advance(kHeldKeyPairMs);
}

// A list that counts the presses of each key it takes.
class CountingList : public QListWidget {
 public:
  using QListWidget::QListWidget;
  std::map<int, int> presses;

 protected:
  void keyPressEvent(QKeyEvent *e) override {
    ++presses[e->key()];
    QListWidget::keyPressEvent(e);
  }
};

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
  // Enter held from 100 until `until`, repeated with presses alone every 30 ms after the first
  // delay, then released.
  auto heldByPresses = [=](quint64 until) {
    std::vector<Step> s = {{'P', E, 36, 100}};
    for (quint64 at = 700; at <= until; at += 30) s.push_back({'P', E, 36, at, at == 700 ? 600 : 30});
    s.push_back({'R', E, 36, until + 100, 100});
    return s;
  };
  const std::vector<Step> heldTwoSeconds = heldByPresses(2100);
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
      {"held for two seconds, repeated with presses alone: each repeat keeps it the one press",
       heldTwoSeconds, "PERE", 1, static_cast<int>(heldTwoSeconds.size()) - 2, E},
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

// How many presses of a held key reach a list in a window that is not ours (a list alone, or one
// in a dialog such as a file dialog), held with five repeats sent as X11 pairs or as presses
// alone: page keys run on as arrows do; Enter and Space are one press.
TEST(KeyDoor, HeldPageKeysRepeatInListsOutsideOurWindowsButEnterAndSpaceDoNot) {
  struct Case {
    const char *what;
    bool inDialog;
    int key;
    quint32 scan;
    int presses;
  };
  const std::vector<Case> cases = {
      {"Page Down in a dialog's list", true, Qt::Key_PageDown, 117, 6},
      {"Page Up in a dialog's list", true, Qt::Key_PageUp, 112, 6},
      {"Page Down in a list alone", false, Qt::Key_PageDown, 117, 6},
      {"Page Up in a list alone", false, Qt::Key_PageUp, 112, 6},
      {"Down in a list alone", false, Qt::Key_Down, 116, 6},
      {"Enter in a dialog's list", true, Qt::Key_Return, 36, 1},
      {"Enter in a list alone", false, Qt::Key_Return, 36, 1},
      {"Space in a dialog's list", true, Qt::Key_Space, 65, 1},
  };
  for (bool pairs : {true, false}) {
    for (const Case &c : cases) {
      ScopedVirtualClock clock;
      CKeyDoor::Instance().Reset();
      std::unique_ptr<QWidget> top;
      CountingList *list = nullptr;
      if (c.inDialog) {
        top = std::make_unique<QDialog>();
        list = new CountingList(top.get());
      } else {
        list = new CountingList;
        top.reset(list);
      }
      for (int i = 0; i < 300; ++i) list->addItem(QString::number(i));
      list->setCurrentRow(150);
      top->show();
      list->setFocus();
      HoldKey(clock, list, c.key, c.scan, 100, pairs, KeyText(c.key));
      EXPECT_EQ(list->presses[c.key], c.presses) << c.what << (pairs ? ", X11 pairs" : ", presses alone");
    }
  }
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

// A window that stepped on an Enter press (either Enter key) ignores Enter while that press is
// down; once it has really been released, wherever the release landed (a box, another window),
// the next press steps again.
TEST(KeyDoor, AWindowsEnterLatchClearsWhereverTheReleaseLands) {
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
    ScopedVirtualClock clock;
    CKeyDoor::Instance().Reset();
    DoorWindow window, other;
    ASSERT_TRUE(window.Create());
    ASSERT_TRUE(other.Create());
    QWidget *label = window.GetDlgItem(1001);
    Send(label, 'P', key, 100);
    EXPECT_EQ(window.steps, 1) << key;
    CPressLatch latch;
    latch.Set();
    EXPECT_TRUE(latch.Held()) << key << ": set while the key is down";
    clock->Advance(300);
    Send(other.GetDlgItem(1001), 'R', key, 400);
    EXPECT_TRUE(latch.Held()) << key << ": its release is still waiting for a pair";
    clock->Advance(kHeldKeyPairMs);
    EXPECT_EQ(CKeyDoor::Instance().DownPress(key), 0u) << key;
    EXPECT_FALSE(latch.Held()) << key;
    clock->Advance(500);
    Send(label, 'P', key, 950);
    EXPECT_EQ(window.steps, 2) << key << ": the release in the other window left the window's latch set";
    window.DestroyWindow();
    other.DestroyWindow();
  }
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

// A text box's completion list is that text box for typing: keys that reach the list, a part
// of it or its window arrive in the box as typed, a doubled character twice and a held one
// repeating.
TEST(KeyDoor, TypingInACompletionListIsTypingInItsTextBox) {
  ScopedVirtualClock clock;
  CKeyDoor::Instance().Reset();
  DoorWindow window;
  ASSERT_TRUE(window.Create());
  QLineEdit *edit = window.Edit(1003);
  ASSERT_NE(edit, nullptr);
  // Completions that go on matching whatever number of ones is typed, so the list stays open.
  edit->setCompleter(new QCompleter(QStringList{QString(40, '1'), QString(39, '1') + '2'}, edit));
  QApplication::setActiveWindow(&window);  // the completer closes its list when the box lacks the focus
  edit->setFocus();
  QAbstractItemView *popup = edit->completer()->popup();
  struct Case {
    const char *what;
    QObject *(*to)(QAbstractItemView *);
  };
  const std::vector<Case> cases = {
      {"the list", [](QAbstractItemView *p) -> QObject * { return p; }},
      {"its viewport", [](QAbstractItemView *p) -> QObject * { return p->viewport(); }},
      {"its scroll bar", [](QAbstractItemView *p) -> QObject * { return p->verticalScrollBar(); }},
      {"its window", [](QAbstractItemView *p) -> QObject * { return p->windowHandle(); }},
  };
  const QString one = QStringLiteral("1");
  quint64 at = 100;
  for (const Case &c : cases) {
    edit->clear();
    SendScan(edit, 'P', Qt::Key_1, 10, at, one);
    SendScan(edit, 'R', Qt::Key_1, 10, at + 60, one);
    clock->Advance(kHeldKeyPairMs);
    ASSERT_TRUE(popup->isVisible()) << c.what;
    QObject *to = c.to(popup);
    ASSERT_NE(to, nullptr) << c.what;
    at += 1000;
    for (int i = 0; i < 2; ++i) {  // "11" in one server millisecond
      SendScan(to, 'P', Qt::Key_1, 10, at, one);
      SendScan(to, 'R', Qt::Key_1, 10, at, one);
    }
    clock->Advance(kHeldKeyPairMs);
    EXPECT_EQ(edit->text(), QStringLiteral("111")) << c.what << ": a doubled character";
    at += 1000;
    HoldKey(clock, to, Qt::Key_1, 10, at, true, one, Qt::NoModifier, 3);
    EXPECT_EQ(edit->text(), QStringLiteral("1111111")) << c.what << ": a held character, one press and three repeats";
    EXPECT_TRUE(popup->isVisible()) << c.what;
    at += 2000;
  }
  window.DestroyWindow();
}

// Ctrl and Alt chords in a text box are commands, not typing: each held with X11's pairs is one
// press for the window, while a held character repeats. The texts are those X11 gives.
TEST(KeyDoor, AHeldChordInATextBoxIsOnePress) {
  struct Case {
    const char *what;
    int key;
    quint32 scan;
    Qt::KeyboardModifiers mods;
    QString text;
    long presses;
  };
  const std::vector<Case> cases = {
      {"Ctrl+Z", Qt::Key_Z, 52, Qt::ControlModifier, QString(QChar(0x1a)), 1},
      {"Ctrl+1", Qt::Key_1, 10, Qt::ControlModifier, QStringLiteral("1"), 1},
      {"Alt+F", Qt::Key_F, 41, Qt::AltModifier, QStringLiteral("f"), 1},
      {"the character 1", Qt::Key_1, 10, Qt::NoModifier, QStringLiteral("1"), 6},
  };
  for (const Case &c : cases) {
    ScopedVirtualClock clock;
    CKeyDoor::Instance().Reset();
    DoorWindow window;
    ASSERT_TRUE(window.Create());
    QLineEdit *edit = window.Edit(1003);
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    HoldKey(clock, edit, c.key, c.scan, 100, true, c.text, c.mods);
    EXPECT_EQ(std::count(window.seen.begin(), window.seen.end(), 'P'), c.presses) << c.what << ": " << window.seen;
    window.DestroyWindow();
  }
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

// While a test takes the client's answers, Enter typed in another window's list, in the list's
// viewport, or in the text of an editable combo box is the operator's: that window acts on it.
TEST(KeyDoor, ListsAndComboTextKeepTheirEnterDuringARun) {
  struct Case {
    const char *what;
    QWidget *(*at)(QListWidget *, QComboBox *);
  };
  const std::vector<Case> cases = {
      {"a list", [](QListWidget *l, QComboBox *) -> QWidget * { return l; }},
      {"a list's viewport", [](QListWidget *l, QComboBox *) -> QWidget * { return l->viewport(); }},
      {"an editable combo box's text", [](QListWidget *, QComboBox *c) -> QWidget * { return c->lineEdit(); }},
  };
  for (const Case &c : cases) {
    ScopedVirtualClock clock;
    CKeyDoor::Instance().Reset();
    DoorWindow test, other;
    ASSERT_TRUE(test.Create());
    ASSERT_TRUE(other.Create());
    test.answersUnderWay = true;
    auto *list = new QListWidget(&other);
    list->addItems({QStringLiteral("a"), QStringLiteral("b")});
    list->show();
    auto *combo = new QComboBox(&other);
    combo->setEditable(true);
    combo->show();
    QWidget *to = c.at(list, combo);
    ASSERT_NE(to, nullptr) << c.what;
    to->setFocus();
    SendScan(to, 'P', Qt::Key_Return, 36, 100, QStringLiteral("\r"));
    clock->Advance(80);
    SendScan(to, 'R', Qt::Key_Return, 36, 180, QStringLiteral("\r"));
    clock->Advance(kHeldKeyPairMs);
    EXPECT_EQ(test.steps, 0) << c.what << ": the operator's Enter was taken as the client's answer";
    EXPECT_EQ(other.steps, 1) << c.what;
    test.DestroyWindow();
    other.DestroyWindow();
  }
}

// A key arrives at a window and goes on as Qt's widget window hands it: to a widget that grabs
// the keyboard, wherever that is, even while a pop-up is open. It is typing or Enter for that
// widget's window (its key rules when it is ours), neither the arrival window's nor the
// pop-up's, nor during a run the client's answer.
TEST(KeyDoor, AKeyboardGrabberTakesTheKeysArrivingAtAnotherWindow) {
  struct Case {
    const char *what;
    bool ours;  // the grabber is a text box of a window of ours, else of a dialog not ours
    bool menuOpen;
  };
  const std::vector<Case> cases = {
      {"a grabber in a dialog not ours", false, false},
      {"a grabber in a dialog not ours, a menu open", false, true},
      {"a grabber in a window of ours", true, false},
      {"a grabber in a window of ours, a menu open", true, true},
  };
  for (const Case &c : cases) {
    ScopedVirtualClock clock;
    CKeyDoor::Instance().Reset();
    DoorWindow test, other, holder;
    ASSERT_TRUE(test.Create());
    ASSERT_TRUE(other.Create());
    test.answersUnderWay = true;
    QDialog plain;
    QLineEdit *grabber = nullptr;
    if (c.ours) {
      ASSERT_TRUE(holder.Create());
      grabber = holder.Edit(1003);
    } else {
      grabber = new QLineEdit(&plain);
      plain.show();
    }
    QMenu menu(&other);
    int chosen = 0;
    QObject::connect(menu.addAction(QStringLiteral("Load")), &QAction::triggered, [&] { ++chosen; });
    if (c.menuOpen) {
      menu.popup(other.mapToGlobal(QPoint(10, 10)));
      menu.setActiveAction(menu.actions().first());
    }
    int returns = 0;
    QObject::connect(grabber, &QLineEdit::returnPressed, [&] { ++returns; });
    grabber->grabKeyboard();
    const auto ungrab = qScopeGuard([grabber = QPointer<QLineEdit>(grabber)] {
      if (grabber) grabber->releaseKeyboard();
    });
    ASSERT_EQ(QApplication::activePopupWidget(), c.menuOpen ? &menu : nullptr) << c.what;
    QWindow *arrival = other.windowHandle();
    ASSERT_NE(arrival, nullptr);
    SendScan(arrival, 'P', Qt::Key_7, 16, 100, QStringLiteral("7"));
    clock->Advance(60);
    SendScan(arrival, 'R', Qt::Key_7, 16, 160, QStringLiteral("7"));
    clock->Advance(1000);
    SendScan(arrival, 'P', Qt::Key_Return, 36, 1200, QStringLiteral("\r"));
    clock->Advance(80);
    SendScan(arrival, 'R', Qt::Key_Return, 36, 1280, QStringLiteral("\r"));
    clock->Advance(kHeldKeyPairMs);
    EXPECT_EQ(grabber->text(), QStringLiteral("7")) << c.what;
    // Enter in a window of ours is its window's (its rules step), never a text box's own.
    EXPECT_EQ(returns, c.ours ? 0 : 1) << c.what;
    EXPECT_EQ(holder.seen, c.ours ? "P?R?PERE" : "") << c.what << ": the grabber's window's key rules";
    EXPECT_EQ(holder.steps, c.ours ? 1 : 0) << c.what;
    EXPECT_EQ(chosen, 0) << c.what << ": the menu took a key of the grabber's";
    EXPECT_EQ(other.seen, "") << c.what << ": the window the keys arrived at applied its key rules";
    EXPECT_EQ(test.steps, 0) << c.what << ": Enter for the grabber was taken as the client's answer";
    menu.close();
    test.DestroyWindow();
    other.DestroyWindow();
    holder.DestroyWindow();
  }
}

// While a pop-up is open (a menu, a combo box's list), the keys that arrive at the window it
// belongs to are the pop-up's, as Qt's widget window hands them: Enter there chooses in the
// pop-up and is not the client's answer to a test taking them.
TEST(KeyDoor, AnOpenPopupTakesTheKeysArrivingAtItsWindow) {
  struct Case {
    const char *what;
    bool menu;
  };
  for (const Case &c : {Case{"a menu", true}, Case{"a combo box's list", false}}) {
    ScopedVirtualClock clock;
    CKeyDoor::Instance().Reset();
    DoorWindow test, other;
    ASSERT_TRUE(test.Create());
    ASSERT_TRUE(other.Create());
    test.answersUnderWay = true;
    int chosen = 0;
    QMenu menu(&other);
    QAction *action = menu.addAction(QStringLiteral("Load"));
    QObject::connect(action, &QAction::triggered, [&] { ++chosen; });
    auto *combo = new QComboBox(&other);
    combo->addItems({QStringLiteral("LEFT"), QStringLiteral("RIGHT")});
    combo->show();
    QObject::connect(combo, &QComboBox::activated, [&] { ++chosen; });
    if (c.menu) {
      menu.popup(other.mapToGlobal(QPoint(10, 10)));
      menu.setActiveAction(action);
    } else {
      combo->showPopup();
    }
    ASSERT_NE(QApplication::activePopupWidget(), nullptr) << c.what;
    ASSERT_EQ(QWidget::keyboardGrabber(), nullptr) << c.what;
    SendScan(other.windowHandle(), 'P', Qt::Key_Return, 36, 100, QStringLiteral("\r"));
    clock->Advance(80);
    SendScan(other.windowHandle(), 'R', Qt::Key_Return, 36, 180, QStringLiteral("\r"));
    clock->Advance(kHeldKeyPairMs);
    EXPECT_EQ(test.steps, 0) << c.what << ": Enter in the pop-up was taken as the client's answer";
    EXPECT_EQ(chosen, 1) << c.what << ": the pop-up did not get its Enter";
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << c.what;
    if (QWidget *open = QApplication::activePopupWidget()) open->close();
    test.DestroyWindow();
    other.DestroyWindow();
  }
}

// A window being torn down keeps no key rules of its own: its rules no longer act on the keys
// typed in it, Enter typed there is no client's answer, and a test being closed takes no
// answers from Enter typed elsewhere, while another test taking them still does.
TEST(KeyDoor, AWindowBeingClosedTakesNoKeys) {
  struct Case {
    const char *what;
    bool closingTest;  // else the window the Enter is typed in is closing
    bool secondRun;    // another test, opened after the first, takes answers too
    int otherSteps;
    const char *otherSeen;
  };
  const std::vector<Case> cases = {
      {"Enter typed in a window being closed", false, false, 0, ""},
      {"Enter typed while the test taking answers is being closed", true, false, 1, "PERE"},
      {"Enter typed while one test is being closed and another takes answers", true, true, 0, ""},
  };
  for (const Case &c : cases) {
    ScopedVirtualClock clock;
    CKeyDoor::Instance().Reset();
    DoorWindow test, other, second;
    ASSERT_TRUE(test.Create());
    ASSERT_TRUE(other.Create());
    test.answersUnderWay = true;
    if (c.secondRun) {
      ASSERT_TRUE(second.Create());
      second.answersUnderWay = true;
    }
    DoorWindow &closing = c.closingTest ? test : other;
    closing.onDestroy = [&] {
      QWidget *label = other.GetDlgItem(1001);
      Send(label, 'P', Qt::Key_Return, 100);
      clock->Advance(80);
      Send(label, 'R', Qt::Key_Return, 180);
      clock->Advance(kHeldKeyPairMs);
    };
    closing.DestroyWindow();
    EXPECT_EQ(test.steps, 0) << c.what;
    EXPECT_EQ(second.steps, c.secondRun ? 1 : 0) << c.what;
    EXPECT_EQ(other.steps, c.otherSteps) << c.what;
    EXPECT_EQ(other.seen, c.otherSeen) << c.what;
    test.DestroyWindow();
    other.DestroyWindow();
    second.DestroyWindow();
  }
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

// A key that arrives at a window which a waiting release's handler then deletes (a floating tool
// window) is dropped, though it would have gone on to a widget that lives (a keyboard grabber in
// another window): it was meant for a screen that is gone. A dropped press leaves its key up, and
// a dropped release lets it up at once.
TEST(KeyDoor, AKeyArrivingAtAWindowThatWentIsDropped) {
  for (bool release : {false, true}) {
    ScopedVirtualClock clock;
    CKeyDoor::Instance().Reset();
    DoorWindow test, window;
    ASSERT_TRUE(test.Create());
    ASSERT_TRUE(window.Create());
    test.answersUnderWay = true;
    QPointer<QWidget> palette = new QWidget(nullptr, Qt::Tool);
    const auto cleanup = qScopeGuard([&] { delete palette.data(); });
    palette->show();
    QWindow *arrival = palette->windowHandle();
    ASSERT_NE(arrival, nullptr);
    window.onGo = [&] { delete palette.data(); };
    QWidget *grabber = window.GetDlgItem(1001);
    grabber->grabKeyboard();
    const auto ungrab = qScopeGuard([grabber = QPointer<QWidget>(grabber)] {
      if (grabber) grabber->releaseKeyboard();
    });
    if (release) {
      SendScan(arrival, 'P', Qt::Key_Return, 36, 50, QStringLiteral("\r"));
      ASSERT_EQ(test.steps, 1) << "the client's answer through the grabber";
      ASSERT_NE(CKeyDoor::Instance().DownPress(Qt::Key_Return), 0u);
    }
    QWidget *go = window.GetDlgItem(1002);
    Send(go, 'P', Qt::Key_Space, 100);
    clock->Advance(80);
    Send(go, 'R', Qt::Key_Space, 180);  // waits for a pair; the Enter below delivers it first
    clock->Advance(5);
    SendScan(arrival, release ? 'R' : 'P', Qt::Key_Return, 36, 185, QStringLiteral("\r"));
    EXPECT_TRUE(palette.isNull()) << "release=" << release;
    EXPECT_EQ(CKeyDoor::Instance().DownPress(Qt::Key_Return), 0u) << "release=" << release;
    clock->Advance(kHeldKeyPairMs);
    EXPECT_EQ(test.steps, release ? 1 : 0) << "release=" << release;
    EXPECT_EQ(test.seen, release ? "PE" : "") << "release=" << release;
    EXPECT_EQ(window.seen, "PSRS") << "release=" << release;
    test.DestroyWindow();
    window.DestroyWindow();
  }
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
