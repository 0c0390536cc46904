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
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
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

class WindowFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = std::make_unique<CDialogBase>(kMainTpl);
    ASSERT_TRUE(main_->Create());
    Settle();
  }
  void TearDown() override {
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
// `start` opens the first of them. Polls on a timer of the real clock: events only.
struct Step {
  std::function<bool()> ready;
  std::function<void()> act;
};
void RunSteps(QObject *context, const std::function<void()> &start, std::vector<Step> steps) {
  size_t next = 0;
  bool live = true;
  std::function<void()> poll = [&] {
    if (!live || next >= steps.size()) return;
    QTimer::singleShot(1, context, poll);
    if (!steps[next].ready()) return;
    Step &s = steps[next++];
    s.act();
  };
  QTimer::singleShot(1, context, poll);
  start();
  live = false;
  EXPECT_EQ(next, steps.size()) << "step " << next << " never got ready";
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
      main_.get(),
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
  const auto setKeyboard = [](bool has) {
    emit static_cast<QGuiApplication *>(qApp)->applicationStateChanged(has ? Qt::ApplicationActive
                                                                            : Qt::ApplicationInactive);
  };
  setKeyboard(false);
  QMessageBox *waiting = nullptr;
  bool quiet = false, testFree = false, shownFirst = false, modalAfter = false, testBlockedAfter = false;
  QWidget *activeAfter = nullptr;
  RunSteps(
      main_.get(), [&] { PlatformAlertBox(main_.get(), "Invalid connection!", "Error"); },
      {{[&] { return ShownMessageBox() != nullptr; },
        [&] {
          waiting = ShownMessageBox();
          quiet = waiting->windowModality() == Qt::NonModal && waiting->testAttribute(Qt::WA_ShowWithoutActivating);
          testFree = !IsBlockedByModal(&test);
          // The operator turns to the program: a click on the test window gives it the keyboard.
          MouseClick(stop, stop->rect().center());
          test.activateWindow();
          Settle();
          setKeyboard(true);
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

}  // namespace
