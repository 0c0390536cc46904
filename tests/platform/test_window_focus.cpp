// The window in front holds the keys: an activation of a window that a modal window of ours
// blocks (a click on it, or the window manager's choice when another window closes) goes on
// to the modal window in front, whether that is a window of ours, a message box or a file
// dialog, and to the front of a chain of them. On the offscreen platform an activation comes
// from activateWindow, as the window system's would.
#include "platform/dialog.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/window_focus.h"
#include "support/input_events.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const DialogTemplate kMainTpl = {1, "Main", {9, "MS Shell Dlg"}, 160, 80, kDsAppWindow,
                                 {{1001, ControlKind::PushButton, "Test", 10, 10, 50, 14}}};
const DialogTemplate kTestTpl = {2, "Test", {9, "MS Shell Dlg"}, 120, 60, kDsNone,
                                 {{2001, ControlKind::StaticText, "", 10, 10, 50, 10}}};

QWidget *Active() { return QApplication::activeWindow(); }

void Settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A click on `blocked` as the window system reports it: the window is activated.
QWidget *ActivateAndSettle(QWidget *blocked) {
  blocked->activateWindow();
  Settle();
  return Active();
}

// Qt's word that the program has the keyboard, or that another program has it.
void TellKeyboard(bool has) {
  emit static_cast<QGuiApplication *>(qApp)->applicationStateChanged(has ? Qt::ApplicationActive
                                                                          : Qt::ApplicationInactive);
}

// The operator turns to the program: his click on `window` gives it the keyboard.
void OperatorIsBack(QWidget *window) {
  window->activateWindow();
  Settle();
  TellKeyboard(true);
}

// Input as the window system delivers it: at the widget's window first, which hands it on.
void ClickAtWindow(QWidget *w) {
  QWidget *top = w->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}
// A tap of `key`, stamped on the clock seam (never 0); returns once its release is delivered.
void TapAtWindow(VirtualClock &clock, QWidget *window, int key) {
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QKeyEvent e(type, key, Qt::NoModifier, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    e.setTimestamp(static_cast<quint64>(clock.NowMs()) + 1);
    QApplication::sendEvent(window->windowHandle(), &e);
    clock.Advance(type == QEvent::KeyPress ? 80 : kHeldKeyPairMs);
  }
}

class WindowFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = std::make_unique<CDialogBase>(kMainTpl);
    ASSERT_TRUE(main_->Create());
    Settle();
  }
  void TearDown() override {
    TellKeyboard(true);
    if (test_ && test_->IsOpen()) test_->DestroyWindow();
    test_.reset();
    main_->DestroyWindow();
  }
  // A test window modal to the main window.
  CDialogBase &OpenTest() {
    test_ = std::make_unique<CDialogBase>(kTestTpl, main_.get());
    EXPECT_TRUE(test_->Open());
    Settle();
    return *test_;
  }
  // Runs `inside` once `box` (a modal box run by `open`) is up, then closes it.
  void WithBox(const std::function<void()> &open, const std::function<void(QWidget *box)> &inside) {
    bool done = false;
    std::function<void()> poll = [&] {
      QWidget *box = QApplication::activeModalWidget();
      if (!qobject_cast<QMessageBox *>(box) && !qobject_cast<QFileDialog *>(box)) {
        QTimer::singleShot(1, main_.get(), poll);
        return;
      }
      Settle();
      inside(box);
      done = true;
      box->close();
    };
    QTimer::singleShot(1, main_.get(), poll);
    open();
    EXPECT_TRUE(done) << "the box never came up";
  }

  std::unique_ptr<CDialogBase> main_;
  std::unique_ptr<CDialogBase> test_;
  ScopedVirtualClock clock_;
};

TEST_F(WindowFocusTest, AClickOnTheMainWindowGoesOnToTheTestWindowInFront) {
  CDialogBase &test = OpenTest();
  ASSERT_EQ(Active(), &test);
  EXPECT_EQ(ActivateAndSettle(main_.get()), &test);
  EXPECT_EQ(ActivateAndSettle(main_.get()), &test);  // every time, not once
  // Closed, it no longer stands in front.
  test.DestroyWindow();
  EXPECT_EQ(ActivateAndSettle(main_.get()), main_.get());
}

// A box over the test window over the main window: a click on either window behind goes to
// the box; the test window is not left with the keys.
TEST_F(WindowFocusTest, AClickBehindAMessageBoxGoesOnToTheBox) {
  OpenTest();
  QWidget *afterTest = nullptr, *afterMain = nullptr, *box = nullptr;
  WithBox([&] { PlatformMessageBox(test_.get(), "Error", "Error Occurred"); },
          [&](QWidget *b) {
            box = b;
            afterTest = ActivateAndSettle(test_.get());
            afterMain = ActivateAndSettle(main_.get());
          });
  EXPECT_EQ(afterTest, box);
  EXPECT_EQ(afterMain, box);
  Settle();
  EXPECT_EQ(Active(), test_.get()) << "the box's window has the keys back";
}

// A message raised on the main window while a test window is open: Qt blocks the test window
// too (it shares the box's owner), so the keys cannot stay with it; a click on it goes on to
// the box, and when the box closes the test window has the keys back.
TEST_F(WindowFocusTest, ABoxOnTheMainWindowTakesTheKeysFromTheTestWindow) {
  CDialogBase &test = OpenTest();
  QWidget *box = nullptr, *activeWithBox = nullptr, *afterClick = nullptr;
  bool testBlocked = false;
  WithBox([&] { PlatformAlertBox(main_.get(), "Invalid connection!", "Error"); },
          [&](QWidget *b) {
            box = b;
            testBlocked = IsBlockedByModal(&test);
            activeWithBox = Active();
            afterClick = ActivateAndSettle(&test);
          });
  EXPECT_TRUE(testBlocked);
  EXPECT_EQ(activeWithBox, box);
  EXPECT_EQ(afterClick, box);
  Settle();
  EXPECT_EQ(Active(), &test);
  EXPECT_FALSE(IsBlockedByModal(&test));
}

TEST_F(WindowFocusTest, AClickBehindAFileDialogGoesOnToTheDialog) {
  OpenTest();
  QWidget *after = nullptr, *dialog = nullptr;
  WithBox(
      [&] {
        FileDialogRequest r;
        r.parent = test_.get();
        r.save = true;
        PlatformFileDialog(r);
      },
      [&](QWidget *d) {
        dialog = d;
        after = ActivateAndSettle(test_.get());
      });
  EXPECT_EQ(after, dialog);
}

// The device picture stays open under the test window for a moment, both modal to the main
// window: Qt blocks the picture for the test window (they share their owner), so an activation
// of the picture goes on to the test window; and when the picture closes and the window manager
// gives the focus back to its owner, the test window keeps the keys.
TEST_F(WindowFocusTest, AWindowClosingBesideTheTestWindowLeavesItTheKeys) {
  CDialogBase picture(kTestTpl, main_.get());
  ASSERT_TRUE(picture.Open());
  Settle();
  CDialogBase &test = OpenTest();
  EXPECT_TRUE(IsBlockedByModal(&picture));
  EXPECT_EQ(ActivateAndSettle(&picture), &test);
  picture.DestroyWindow();
  Settle();
  main_->activateWindow();  // the window manager's choice
  Settle();
  EXPECT_EQ(Active(), &test);
}

// A visible message box of ours, modal or not.
QMessageBox *ShownMessageBox() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) return box;
  return nullptr;
}

// Runs `steps` in order from inside whatever loops are running, each once its `ready` holds;
// `start` opens the first of them and must return once the last has acted. Polls on a timer of
// the real clock: events only. A program that waits kStuckMs for a step that never gets ready,
// or stays inside `start` that long after the last, is stuck: every box is closed and told the
// program has the keyboard, again and again until `start` returns, so the test fails, not hangs.
struct Step {
  std::function<bool()> ready;
  std::function<void()> act;
};
constexpr int kStuckMs = 10000;
void Unstick() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if ((qobject_cast<QMessageBox *>(w) || qobject_cast<QFileDialog *>(w)) && w->isVisible())
      static_cast<QDialog *>(w)->reject();
  TellKeyboard(true);
}
void RunSteps(const std::function<void()> &start, std::vector<Step> steps) {
  QObject poller;  // its timers go with it
  size_t next = 0;
  bool live = true, stuck = false;
  QElapsedTimer since;
  since.start();
  std::function<void()> poll = [&] {
    if (!live) return;
    QTimer::singleShot(1, &poller, poll);
    if (since.elapsed() > kStuckMs) {
      stuck = true;
      Unstick();
      return;
    }
    if (next >= steps.size() || !steps[next].ready()) return;
    Step &s = steps[next++];
    since.restart();
    s.act();
  };
  QTimer::singleShot(1, &poller, poll);
  start();
  live = false;
  EXPECT_EQ(next, steps.size()) << "step " << next << " never got ready";
  EXPECT_FALSE(stuck) << "the program was stuck after step " << next;
  Settle();
}

// Typing in a file dialog of another window of ours (Graph View's), the operator gets a message
// raised on the main window while a test window is open: it takes the keys, and when it closes
// they go back to the file dialog's text box, not to the test window.
TEST_F(WindowFocusTest, AClosingBoxGivesTheKeysBackToTheWindowThatHadThem) {
  OpenTest();
  CDialogBase graph(kMainTpl);  // a window of its own, owned by none
  ASSERT_TRUE(graph.Create());
  Settle();
  QWidget *dialog = nullptr, *typingIn = nullptr, *withBox = nullptr, *after = nullptr, *focusAfter = nullptr;
  RunSteps(
      [&] {
        FileDialogRequest r;
        r.parent = &graph;
        r.save = true;
        PlatformFileDialog(r);
      },
      {{[&] { return qobject_cast<QFileDialog *>(Active()) != nullptr; },
        [&] {
          dialog = Active();
          typingIn = QApplication::focusWidget();
          QTimer::singleShot(0, main_.get(), [&] { PlatformAlertBox(main_.get(), "Invalid connection!", "Error"); });
        }},
       {[&] { return ShownMessageBox() && Active() == ShownMessageBox(); },
        [&] {
          withBox = Active();
          ShownMessageBox()->close();
        }},
       {[&] { return !ShownMessageBox() && Active() && Active() != withBox; },
        [&] {
          Settle();
          after = Active();
          focusAfter = QApplication::focusWidget();
          dialog->close();
        }}});
  EXPECT_NE(withBox, nullptr);
  EXPECT_EQ(after, dialog);
  EXPECT_NE(after, test_.get());
  EXPECT_EQ(focusAfter, typingIn);
  graph.DestroyWindow();
}

// A message the program raises while another program has the keyboard: it comes up without
// blocking or taking anything (a modal window would be activated as it is shown), and once the
// program has the keyboard again it is the window-modal box in front, with the keys. Meanwhile
// the click that brings the operator back presses nothing behind it.
TEST_F(WindowFocusTest, AMessageRaisedWithoutTheKeyboardWaitsForTheOperator) {
  CDialogBase &test = OpenTest();
  auto *stop = new QPushButton(QStringLiteral("STOP"), &test);
  stop->show();
  int stops = 0;
  QObject::connect(stop, &QPushButton::clicked, [&] { ++stops; });
  TellKeyboard(false);
  QMessageBox *waiting = nullptr;
  bool quiet = false, testFree = false, shownFirst = false, modalAfter = false, testBlockedAfter = false;
  QWidget *activeAfter = nullptr;
  RunSteps(
      [&] { PlatformAlertBox(main_.get(), "Invalid connection!", "Error"); },
      {{[&] { return ShownMessageBox() != nullptr; },
        [&] {
          waiting = ShownMessageBox();
          quiet = waiting->windowModality() == Qt::NonModal && waiting->testAttribute(Qt::WA_ShowWithoutActivating);
          testFree = !IsBlockedByModal(&test);
          // The operator turns to the program: a click on the test window gives it the keyboard.
          MouseClick(stop, stop->rect().center());
          OperatorIsBack(&test);
        }},
       {[&] { return ShownMessageBox() && ShownMessageBox()->windowModality() != Qt::NonModal; },
        [&] {
          Settle();
          shownFirst = ShownMessageBox() == waiting;
          modalAfter = waiting->windowModality() == Qt::WindowModal;
          testBlockedAfter = IsBlockedByModal(&test);
          activeAfter = Active();
          waiting->close();
        }}});
  EXPECT_TRUE(quiet) << "shown modal or activating";
  EXPECT_TRUE(testFree);
  EXPECT_EQ(stops, 0) << "a click behind the waiting message pressed a button";
  EXPECT_TRUE(shownFirst) << "another box came up";
  EXPECT_TRUE(modalAfter);
  EXPECT_TRUE(testBlockedAfter);
  EXPECT_EQ(activeAfter, waiting);
  EXPECT_EQ(Active(), &test);
}

// The message of the program's own with `text`, shown.
QMessageBox *ShownBox(const QString &text) {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible() && box->text() == text) return box;
  return nullptr;
}
// That message once it is up for the operator: window-modal, with the keys.
QMessageBox *BoxUpFront(const QString &text) {
  QMessageBox *box = ShownBox(text);
  return box && box->windowModality() == Qt::WindowModal && Active() == box ? box : nullptr;
}

// Two messages raised one after the other while another program has the keyboard: a run's
// failure, and inside its wait the lost device. While they wait, a click on the test window
// behind presses nothing. The second is answered while both wait, or once the operator is back
// and it has come up modal inside the first's wait; then the first, which comes up after it.
// Each takes its click or, after the deafness every message of the program has as it takes the
// keys, its Enter: the first's hold on the windows behind it holds none in front of it.
TEST_F(WindowFocusTest, TwoMessagesRaisedWithoutTheKeyboardAreBothAnswered) {
  enum class By { Click, Enter };
  struct Case {
    const char *name;
    bool secondWhileWaiting;  // answered before the program has the keyboard again
    By second, first;
  };
  const Case cases[] = {
      {"second clicked once back, first by Enter", false, By::Click, By::Enter},
      {"second by Enter once back, first clicked", false, By::Enter, By::Click},
      {"second clicked while both wait, first by Enter", true, By::Click, By::Enter},
  };
  const QString failed = QStringLiteral("The level was not recorded.");
  const QString lost = QStringLiteral("The device was lost.");
  const auto answer = [this](QMessageBox *box, By by) {
    if (by == By::Click) {
      ClickAtWindow(box->button(QMessageBox::Ok));
    } else {
      clock_->Advance(kAlertKeyDeafMs);
      TapAtWindow(clock_.clock(), box, Qt::Key_Return);
    }
    return !box->isVisible();
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CDialogBase &test = OpenTest();
    auto *stop = new QPushButton(QStringLiteral("STOP"), &test);
    stop->show();
    int stops = 0;
    QObject::connect(stop, &QPushButton::clicked, [&] { ++stops; });
    TellKeyboard(false);
    bool secondReturned = false, secondAnswered = false, firstAnswered = false;
    std::vector<Step> steps = {
        {[&] { return ShownBox(failed) != nullptr; },
         [&] {
           ClickAtWindow(stop);
           QTimer::singleShot(0, main_.get(), [&] {
             PlatformAlertBox(&test, lost, "Error Occurred");
             secondReturned = true;
           });
         }},
        {[&] { return ShownBox(lost) != nullptr; },
         [&] {
           ClickAtWindow(stop);
           if (c.secondWhileWaiting)
             secondAnswered = answer(ShownBox(lost), c.second);
           else
             OperatorIsBack(&test);
         }}};
    if (c.secondWhileWaiting)
      steps.push_back({[&] { return secondReturned; }, [&] { OperatorIsBack(&test); }});
    else
      steps.push_back({[&] { return BoxUpFront(lost) != nullptr; },
                       [&] { secondAnswered = answer(BoxUpFront(lost), c.second); }});
    steps.push_back({[&] { return BoxUpFront(failed) != nullptr; },
                     [&] { firstAnswered = answer(BoxUpFront(failed), c.first); }});
    RunSteps([&] { PlatformAlertBox(&test, failed, "Error Occurred"); }, steps);
    EXPECT_EQ(stops, 0) << "a click behind the waiting messages pressed a button";
    EXPECT_TRUE(secondAnswered) << "the second message did not take its answer";
    EXPECT_TRUE(firstAnswered) << "the first message did not take its answer";
    test.DestroyWindow();
  }
}

// Only the program's own messages wait for the operator: a box raised on his click or key comes
// up window-modal at once, whoever has the keyboard just then.
TEST_F(WindowFocusTest, AnOperatorsBoxRaisedWithoutTheKeyboardIsModalAtOnce) {
  CDialogBase &test = OpenTest();
  TellKeyboard(false);
  Qt::WindowModality modality = Qt::NonModal;
  bool testBlocked = false;
  int answer = 0;
  RunSteps(
      [&] { answer = PlatformMessageBox(&test, "Save the results?", "Question", MbButtons::YesNo); },
      {{[&] { return ShownMessageBox() != nullptr; },
        [&] {
          QMessageBox *box = ShownMessageBox();
          modality = box->windowModality();
          testBlocked = IsBlockedByModal(&test);
          ClickAtWindow(box->button(QMessageBox::Yes));
        }}});
  EXPECT_EQ(modality, Qt::WindowModal);
  EXPECT_TRUE(testBlocked);
  EXPECT_EQ(answer, IDYES);
}

// A message that waited is deaf again as it takes the keys, however long it waited: the client,
// with the operator back at the program, may still be pressing Enter for a tone.
TEST_F(WindowFocusTest, AWaitingMessageIsDeafAgainWhenItTakesTheKeys) {
  CDialogBase &test = OpenTest();
  TellKeyboard(false);
  const QString lost = QStringLiteral("The device was lost.");
  bool openAfterEarlyEnter = false, closedByLaterEnter = false;
  RunSteps([&] { PlatformAlertBox(&test, lost, "Error Occurred"); },
           {{[&] { return ShownBox(lost) != nullptr; },
             [&] {
               clock_->Advance(kAlertKeyDeafMs + 1000);  // the operator comes back long after
               OperatorIsBack(&test);
             }},
            {[&] { return BoxUpFront(lost) != nullptr; },
             [&] {
               QMessageBox *box = BoxUpFront(lost);
               clock_->Advance(kAlertKeyDeafMs - 200);
               TapAtWindow(clock_.clock(), box, Qt::Key_Return);
               openAfterEarlyEnter = box->isVisible();
               clock_->Advance(200);
               TapAtWindow(clock_.clock(), box, Qt::Key_Return);
               closedByLaterEnter = !box->isVisible();
             }}});
  EXPECT_TRUE(openAfterEarlyEnter) << "Enter answered the message as it took the keys";
  EXPECT_TRUE(closedByLaterEnter);
}

// A waiting message that something other than its buttons takes off the screen ends its wait
// as a close does: the call returns at once, with the answer of a box closed without a button,
// and the box does not come back when the program has the keyboard again.
TEST_F(WindowFocusTest, AWaitingMessageTakenOffTheScreenEndsItsWait) {
  CDialogBase &test = OpenTest();
  TellKeyboard(false);
  int answer = 0;
  bool returnedWithoutKeyboard = false;
  RunSteps(
      [&] {
        answer = PlatformAlertBox(&test, "The device was lost.", "Error Occurred");
        returnedWithoutKeyboard = !ProgramHasKeyboard();
      },
      {{[&] { return ShownMessageBox() != nullptr; }, [&] { ShownMessageBox()->hide(); }}});
  EXPECT_TRUE(returnedWithoutKeyboard) << "the wait went on until the program had the keyboard";
  EXPECT_EQ(answer, IDOK);
  TellKeyboard(true);
  Settle();
  EXPECT_EQ(ShownMessageBox(), nullptr);
}

// The test window minimised by itself (the window manager did it): a click on the main window
// behind it brings it back, with the keys, since no other window can take them.
TEST_F(WindowFocusTest, AClickBehindAMinimisedWindowBringsItBack) {
  CDialogBase &test = OpenTest();
  test.showMinimized();
  Settle();
  ASSERT_TRUE(test.isMinimized());
  ASSERT_TRUE(IsBlockedByModal(main_.get()));
  EXPECT_EQ(ActivateAndSettle(main_.get()), &test);
  EXPECT_FALSE(test.isMinimized());
}

TEST(FrontWindow, IsTheLastShownModalWindowThatNothingBlocks) {
  CDialogBase main(kMainTpl);
  ASSERT_TRUE(main.Create());
  EXPECT_EQ(FrontWindow(&main), &main);
  CDialogBase first(kTestTpl, &main), second(kTestTpl, &main), inner(kTestTpl, &first);
  ASSERT_TRUE(first.Open());
  ASSERT_TRUE(second.Open());
  EXPECT_EQ(FrontWindow(&main), &second);
  // Two windows modal to one owner: Qt blocks the first for the second.
  EXPECT_TRUE(IsBlockedByModal(&first));
  EXPECT_EQ(FrontWindow(&first), &second);
  ASSERT_TRUE(inner.Open());
  EXPECT_TRUE(IsBlockedByModal(&first));
  EXPECT_EQ(FrontWindow(&first), &inner);
  EXPECT_EQ(FrontWindow(&main), &inner);  // shown last, and nothing blocks it
  second.DestroyWindow();
  EXPECT_EQ(FrontWindow(&main), &inner);
  inner.DestroyWindow();
  EXPECT_EQ(FrontWindow(&main), &first);
  first.DestroyWindow();
  EXPECT_FALSE(IsBlockedByModal(&main));
  main.DestroyWindow();
}

// Two families of windows, each with a modal window of its own: the main window's test window,
// and a dialog of a window owned by none (Graph View's). Whichever came up last, each blocked
// window's front is the modal window of its own family, and a click on it goes there.
TEST(FrontWindow, IsTheModalWindowOfTheBlockedWindowsOwnFamily) {
  for (bool graphsFirst : {false, true}) {
    SCOPED_TRACE(graphsFirst ? "Graph View's dialog shown first" : "the test window shown first");
    CDialogBase main(kMainTpl), graph(kMainTpl);
    ASSERT_TRUE(main.Create());
    ASSERT_TRUE(graph.Create());
    CDialogBase test(kTestTpl, &main), dialog(kTestTpl, &graph);
    ASSERT_TRUE(graphsFirst ? dialog.Open() : test.Open());
    ASSERT_TRUE(graphsFirst ? test.Open() : dialog.Open());
    Settle();
    ASSERT_TRUE(IsBlockedByModal(&main));
    ASSERT_TRUE(IsBlockedByModal(&graph));
    EXPECT_EQ(FrontWindow(&main), &test);
    EXPECT_EQ(FrontWindow(&graph), &dialog);
    EXPECT_EQ(ActivateAndSettle(&main), &test);
    EXPECT_EQ(ActivateAndSettle(&graph), &dialog);
    dialog.DestroyWindow();
    test.DestroyWindow();
    graph.DestroyWindow();
    main.DestroyWindow();
  }
}

}  // namespace
