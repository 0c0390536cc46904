// Windows built from templates: dialog units, the opening/closing cycle, notifications
// only for user actions, key pre-translation, window modality.
#include <gtest/gtest.h>
#include "support/window_shot.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog.h"
#include "support/wheel_events.h"

namespace {

// A click through the window system, where modality is enforced.
void WindowClick(QWidget *w) {
  // Sends the click to the top-level QWindow rather than to the widget, so the control's centre is
  // first converted into the top-level window's coordinates.
  QWidget *top = w->window();
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    w->mapTo(top, w->rect().center()));
}

// Delivers pending DeferredDelete events, so objects queued with deleteLater are really destroyed.
// Without this, QPointer checks such as the one after the first close would still see the
// controls, and one case's widgets could outlive it into the next.
void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// One control of each kind the tests drive. 1003 carries kGroup and starts a radio group that 1004
// joins; 1005 carries kGroup again and starts a second group. 1011 starts hidden. 1009's text uses
// "\r\n", which the dialog hands back as "\n". Only the point size varies, so the same units can
// be checked at both scales.
DialogTemplate SampleTemplate(int pointSize) {
  return DialogTemplate{
      900,
      "Sample",
      {pointSize, "MS Shell Dlg"},
      220,
      130,
      kDsNone,
      {
          {1001, ControlKind::PushButton, "Go", 7, 7, 50, 14},
          {1002, ControlKind::CheckBox, "Check", 7, 25, 50, 10},
          {1003, ControlKind::RadioButton, "A", 7, 40, 30, 10, kGroup},
          {1004, ControlKind::RadioButton, "B", 40, 40, 30, 10},
          {1005, ControlKind::RadioButton, "C", 80, 40, 30, 10, kGroup},
          {1006, ControlKind::Edit, "", 7, 55, 50, 14, kNumber},
          {1007, ControlKind::ComboDropList, "", 60, 55, 50, 40, kNoStyle, {"MALE", "FEMALE"}},
          {1008, ControlKind::Slider, "", 180, 7, 20, 100, kVertical},
          {1009, ControlKind::StaticText, "Level\r\n0 dB", 120, 7, 50, 16, kCenter},
          {1011, ControlKind::PushButton, "Hidden", 120, 30, 50, 14, kHidden},
          {IDC_STATIC, ControlKind::GroupBox, "Group", 115, 50, 60, 60},
          {1012, ControlKind::Edit, "multi", 120, 60, 50, 30, kMultiline},
      }};
}

// One recorded notification. sliderPos is filled only for the slider 1008 and is 0 for every other
// control, so vectors of events compare exactly.
struct Event {
  int id;
  Notify n;
  int sliderPos;
  bool operator==(const Event &o) const { return id == o.id && n == o.n && sliderPos == o.sliderPos; }
};

// A type of its own, so the factory-hook test can prove with dynamic_cast that its slider came
// from CreateControl and not from the base factory.
class CustomSlider : public QSlider {
 public:
  using QSlider::QSlider;
};

class SampleDialog : public CDialogBase {
 public:
  // Handlers are registered once, in the constructor, yet they must still fire after each
  // reopening rebuilds the controls. 1011 gets a click handler too, although it starts hidden.
  explicit SampleDialog(int pointSize = 9, QWidget *parent = nullptr)
      : CDialogBase(SampleTemplate(pointSize), parent) {
    for (int id : {1001, 1002, 1003, 1004, 1005, 1011})
      OnClicked(id, [this, id] { Record(id, Notify::Clicked); });
    OnNotify(1006, Notify::EditChange, [this] { Record(1006, Notify::EditChange); });
    OnNotify(1007, Notify::SelChange, [this] { Record(1007, Notify::SelChange); });
    OnNotify(1008, Notify::Scroll, [this] { Record(1008, Notify::Scroll); });
    OnNotify(1012, Notify::EditChange, [this] { Record(1012, Notify::EditChange); });
  }

  // Reads the slider position inside the handler. The expected 51 after Key_Down therefore shows
  // that the new position is already set when the notification runs.
  void Record(int id, Notify n) { events.push_back({id, n, id == 1008 ? SliderGetPos(1008) : 0}); }

  std::vector<Event> events;
  int inits = 0;
  int destroys = 0;
  int oks = 0;
  int cancels = 0;
  int openingsSeenByMember = 0;  // a member that outlives the controls
  bool controlsAliveInDestroy = false;
  std::vector<std::pair<QEvent::Type, int>> keys;
  int swallowKey = 0;
  bool substituteSlider = false;

 protected:
  // Consulted at each opening, so substituteSlider must be set before Open. Returning the bare
  // CustomSlider leaves geometry, orientation and appearance to the dialog, and the factory-hook
  // test checks exactly those.
  QWidget *CreateControl(const ControlTemplate &t) override {
    if (substituteSlider && t.id == 1008) return new CustomSlider(this);
    return CDialogBase::CreateControl(t);
  }
  // Runs at every opening. Because the controls are rebuilt from the template each time, range
  // 0..103 and position 50 must be set here and not in the constructor.
  bool OnInitDialog() override {
    ++inits;
    ++openingsSeenByMember;
    SliderSetRange(1008, 0, 103);
    SliderSetPos(1008, 50);
    return true;
  }
  // Records whether control 1001 can still be found. The lifecycle test uses this to prove
  // OnDestroy runs before the controls are removed.
  void OnDestroy() override {
    ++destroys;
    controlsAliveInDestroy = GetDlgItem(1001) != nullptr;
  }
  void OnOK() override {
    ++oks;
    CDialogBase::OnOK();
  }
  void OnCancel() override {
    ++cancels;
    CDialogBase::OnCancel();
  }
  // Logs every key event the hook sees, in order. It swallows only the key equal to swallowKey,
  // and a swallowKey of 0 swallows nothing.
  bool PreTranslateKey(QKeyEvent *e) override {
    keys.emplace_back(e->type(), e->key());
    return swallowKey != 0 && e->key() == swallowKey;
  }
};

// Only Return carries text ("\r"); every other key is sent with empty text. The autoRepeat flag is
// passed through unchanged, so callers can build X11-style held-key sequences.
void SendKey(QWidget *to, QEvent::Type type, int key, bool autoRepeat) {
  const QString text = key == Qt::Key_Return ? QStringLiteral("\r") : QString();
  QKeyEvent ev(type, key, Qt::NoModifier, text, autoRepeat);
  QApplication::sendEvent(to, &ev);
}

}  // namespace

TEST(DialogUnits, BothTemplateFontsMapToTheirPixelScale) {
  struct Case {
    int pointSize;
    QRect units;
    QRect pixels;
  };
  const Case cases[] = {
      {9, {7, 7, 50, 14}, {12, 12, 88, 25}},  // 1.75 both ways, edges rounded on their own
      {8, {7, 7, 50, 14}, {11, 11, 75, 23}},  // 1.5 across, 1.625 down
      {9, {0, 0, 1, 1}, {0, 0, 2, 2}},
      {8, {2, 8, 2, 8}, {3, 13, 3, 13}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(MapDialogRect(c.units, DialogFont{c.pointSize, "MS Shell Dlg"}), c.pixels)
        << c.pointSize << "pt " << c.units.x() << "," << c.units.y();
  }
  // The controls of an opened window land there too, and the client area is mapped alike.
  for (int pt : {9, 8}) {
    // A fresh dialog per size, since the template font is fixed at construction.
    SampleDialog dlg(pt);
    ASSERT_TRUE(dlg.Open());
    // The font name is passed empty here. The equality therefore holds only if the mapping depends
    // on the point size alone.
    EXPECT_EQ(dlg.ItemRect(1001), MapDialogRect(QRect(7, 7, 50, 14), DialogFont{pt, ""}));
    EXPECT_EQ(dlg.size(), MapDialogSize(220, 130, DialogFont{pt, ""}));
    dlg.EndDialog(IDOK);
  }
  FlushDeletes();
}

TEST(DialogLifecycle, EachOpeningRebuildsControlsAndKeepsMembers) {
  SampleDialog dlg;
  ASSERT_TRUE(dlg.Open());
  EXPECT_TRUE(dlg.IsOpen());
  EXPECT_EQ(dlg.inits, 1);
  QPointer<QWidget> firstButton = dlg.GetDlgItem(1001);
  ASSERT_TRUE(firstButton);
  // Open refuses while already open, and DoModal on an open dialog returns -1 instead of starting
  // a second loop.
  EXPECT_FALSE(dlg.Open()) << "a second opening while open";
  EXPECT_EQ(dlg.DoModal(), -1);

  // Changes made during the first opening...
  dlg.ShowItem(1011, true);
  // These changes apply to this opening's controls only; the reopening below must not show them.
  dlg.SetDlgItemText(1001, "Changed");
  dlg.EnableItem(1002, false);
  dlg.EndDialog(7);
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(dlg.EndCode(), 7);
  EXPECT_EQ(dlg.destroys, 1);
  EXPECT_TRUE(dlg.controlsAliveInDestroy) << "OnDestroy runs before the controls go";
  // Right after EndDialog the dialog no longer returns the control, yet the widget object survives
  // until the deferred deletes are flushed on the next line.
  EXPECT_EQ(dlg.GetDlgItem(1001), nullptr);
  FlushDeletes();
  EXPECT_TRUE(firstButton.isNull()) << "controls are destroyed at close";

  // ...are gone at the next: the template is the starting point again.
  ASSERT_TRUE(dlg.Open());
  EXPECT_EQ(dlg.inits, 2);
  EXPECT_EQ(dlg.openingsSeenByMember, 2);
  EXPECT_NE(dlg.GetDlgItem(1001), nullptr);
  EXPECT_EQ(dlg.GetDlgItemText(1001), "Go");
  EXPECT_FALSE(dlg.IsItemVisible(1011));
  EXPECT_TRUE(dlg.IsItemEnabled(1002));
  EXPECT_EQ(dlg.GetDlgItemText(1009), "Level\n0 dB");
  dlg.EndDialog(IDCANCEL);
  FlushDeletes();
}

// EndDialog inside a click handler only marks the end. The label stays reachable and IsOpen stays
// true until the handler returns, and only then does the dialog close with code 5 and run
// OnDestroy once.
TEST(DialogLifecycle, EndDialogInsideAHandlerTakesEffectWhenItReturns) {
  struct Dlg : SampleDialog {
    bool labelAliveAfterEnd = false;
    Dlg() {
      OnClicked(1001, [this] {
        EndDialog(5);
        SetDlgItemText(1009, "after");
        labelAliveAfterEnd = GetDlgItem(1009) != nullptr && IsOpen();
      });
    }
  } dlg;
  ASSERT_TRUE(dlg.Open());
  dlg.Button(1001)->click();
  EXPECT_TRUE(dlg.labelAliveAfterEnd);
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(dlg.EndCode(), 5);
  EXPECT_EQ(dlg.destroys, 1);
  FlushDeletes();
}

// When OnCreate returns false, no window is opened and DoModal reports -1.
TEST(DialogLifecycle, RefusedCreationAndEndInsideInit) {
  struct Refusing : CDialogBase {
    Refusing() : CDialogBase(SampleTemplate(9)) {}
    bool OnCreate() override { return false; }
  } refusing;
  EXPECT_EQ(refusing.DoModal(), -1);
  EXPECT_FALSE(refusing.IsOpen());

  // Ending inside OnInitDialog makes DoModal return the end code without entering its loop, still
  // runs OnDestroy once, and leaves the window hidden.
  struct EndsAtInit : CDialogBase {
    int destroys = 0;
    EndsAtInit() : CDialogBase(SampleTemplate(9)) {}
    bool OnInitDialog() override {
      EndDialog(3);
      return true;
    }
    void OnDestroy() override { ++destroys; }
  } ends;
  EXPECT_EQ(ends.DoModal(), 3) << "returns without a loop";
  EXPECT_EQ(ends.destroys, 1);
  EXPECT_FALSE(ends.isVisible());
  FlushDeletes();
}

// Every setter here changes state in code, so none may emit a notification. The checks after the
// empty-events assertion prove each change really took effect.
TEST(DialogNotify, ProgrammaticChangesNotifyNothing) {
  SampleDialog dlg;
  ASSERT_TRUE(dlg.Open());
  dlg.SetDlgItemText(1006, "42");
  dlg.SetDlgItemText(1012, "several\r\nlines");
  dlg.ComboSetCurSel(1007, 1);
  dlg.ComboAddString(1007, "OTHER");
  dlg.SliderSetPos(1008, 10);
  dlg.CheckDlgButton(1002, true);
  // The first and last ids bound the group; 1004 is checked and 1003 cleared.
  dlg.CheckRadioButton(1003, 1004, 1004);
  // An integer set on a label; no notification is expected from it.
  dlg.SetDlgItemInt(1009, 12);
  EXPECT_TRUE(dlg.events.empty());
  // and the changes took
  EXPECT_EQ(dlg.GetDlgItemInt(1006), 42);
  EXPECT_EQ(dlg.GetDlgItemText(1012), "several\nlines");
  EXPECT_EQ(dlg.GetDlgItemText(1007), "FEMALE");
  EXPECT_EQ(dlg.SliderGetPos(1008), 10);
  EXPECT_TRUE(dlg.IsDlgButtonChecked(1002));
  EXPECT_TRUE(dlg.IsDlgButtonChecked(1004));
  dlg.EndDialog(IDOK);
  FlushDeletes();
}

// Each user action gives exactly one event, in order. For the number edit, only the accepted '7'
// counts; the refused 'a' adds nothing.
TEST(DialogNotify, UserActionsNotifyWithTheNewStateInPlace) {
  SampleDialog dlg;
  ASSERT_TRUE(dlg.Open());
  dlg.Button(1001)->click();
  QTest::mouseClick(dlg.Button(1002), Qt::LeftButton);
  EXPECT_TRUE(dlg.IsDlgButtonChecked(1002));
  QTest::keyClicks(dlg.Edit(1006), "7a");  // digits only: 'a' is refused
  EXPECT_EQ(dlg.GetDlgItemText(1006), "7");
  QTest::keyClick(dlg.Combo(1007), Qt::Key_Down);
  // Starting from 50, Down on the inverted vertical slider moves the position to 51. The Scroll
  // event records 51, so the move is already in place when the handler reads it.
  QTest::keyClick(dlg.Slider(1008), Qt::Key_Down);  // vertical: Down moves away from 0
  const std::vector<Event> want = {{1001, Notify::Clicked, 0},
                                   {1002, Notify::Clicked, 0},
                                   {1006, Notify::EditChange, 0},
                                   {1007, Notify::SelChange, 0},
                                   {1008, Notify::Scroll, 51}};
  EXPECT_EQ(dlg.events, want);
  dlg.EndDialog(IDOK);
  FlushDeletes();
}

// Exclusivity follows the kGroup marks. Clicking 1004 clears 1003 but leaves 1005, which belongs
// to the second group, checked.
TEST(DialogNotify, RadioButtonsAreExclusivePerTemplateGroup) {
  SampleDialog dlg;
  ASSERT_TRUE(dlg.Open());
  dlg.CheckDlgButton(1003, true);
  dlg.CheckDlgButton(1005, true);  // another group
  QTest::mouseClick(dlg.Button(1004), Qt::LeftButton);
  EXPECT_FALSE(dlg.IsDlgButtonChecked(1003));
  EXPECT_TRUE(dlg.IsDlgButtonChecked(1004));
  EXPECT_TRUE(dlg.IsDlgButtonChecked(1005));
  QTest::mouseClick(dlg.Button(1004), Qt::LeftButton);
  EXPECT_TRUE(dlg.IsDlgButtonChecked(1004)) << "a second click keeps it checked";
  // and code can clear a whole group, which Qt's exclusive groups refuse
  dlg.CheckDlgButton(1004, false);
  EXPECT_FALSE(dlg.IsDlgButtonChecked(1003) || dlg.IsDlgButtonChecked(1004));
  dlg.EndDialog(IDOK);
  FlushDeletes();
}

// The hook's widget must get the same treatment as a built-in slider: the dialog as parent, the
// mapped rectangle, vertical orientation and an inverted appearance. Key_Up then moves 50 to 49
// and notifies once.
TEST(DialogControls, FactoryHookSubstitutesTheSlider) {
  SampleDialog dlg;
  dlg.substituteSlider = true;
  ASSERT_TRUE(dlg.Open());
  auto *custom = dynamic_cast<CustomSlider *>(dlg.Slider(1008));
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->parentWidget(), &dlg);
  EXPECT_EQ(custom->geometry(), MapDialogRect(QRect(180, 7, 20, 100), DialogFont{9, ""}));
  EXPECT_EQ(custom->orientation(), Qt::Vertical);
  EXPECT_TRUE(custom->invertedAppearance()) << "position 0 at the top";
  QTest::keyClick(custom, Qt::Key_Up);
  ASSERT_EQ(dlg.events.size(), 1u);
  EXPECT_EQ(dlg.events[0].sliderPos, 49);
  dlg.EndDialog(IDOK);
  FlushDeletes();
}

// kSort places entries case-insensitively: com1 < COM10 < COM2 < COM3. ComboAddString returns the
// sorted insertion index, so "COM2" lands at 2. A new combo starts with no selection (-1), and the
// drop-down kind keeps typed text.
TEST(DialogControls, SortedComboAndInitialSelection) {
  DialogTemplate t = SampleTemplate(9);
  t.controls = {{1, ControlKind::ComboDropDown, "", 0, 0, 50, 40, kSort, {"COM3", "COM10", "com1"}}};
  CDialogBase dlg(t);
  ASSERT_TRUE(dlg.Open());
  EXPECT_EQ(dlg.ComboGetCurSel(1), -1);
  EXPECT_EQ(dlg.ComboAddString(1, "COM2"), 2);
  QStringList items;
  for (int i = 0; i < dlg.ComboGetCount(1); ++i) items << dlg.ComboGetText(1, i);
  EXPECT_EQ(items, QStringList({"com1", "COM10", "COM2", "COM3"}));
  dlg.SetDlgItemText(1, "typed");
  EXPECT_EQ(dlg.GetDlgItemText(1), "typed");
  dlg.EndDialog(IDOK);
  FlushDeletes();
}

// Each case opens a fresh dialog with focus on the number edit. Enter and Escape reach OnOK or
// OnCancel only when not swallowed. Key_Enter follows the Enter flag, not the Escape one.
TEST(DialogKeys, EnterAndEscapeFollowTheSwallowFlags) {
  struct Case {
    bool swallowEnter, swallowEscape;
    int key;
    bool staysOpen;
    int oks, cancels;
  };
  const Case cases[] = {
      {false, false, Qt::Key_Return, false, 1, 0},
      {false, false, Qt::Key_Escape, false, 0, 1},
      {true, true, Qt::Key_Return, true, 0, 0},
      {true, true, Qt::Key_Escape, true, 0, 0},
      {false, true, Qt::Key_Escape, true, 0, 0},
      {false, true, Qt::Key_Enter, false, 1, 0},
  };
  // A new dialog each round, so the oks, cancels and keys counters start at zero.
  for (const Case &c : cases) {
    SampleDialog dlg;
    dlg.SwallowEnter(c.swallowEnter);
    dlg.SwallowEscape(c.swallowEscape);
    ASSERT_TRUE(dlg.Open());
    dlg.SetFocusItem(1006);
    QTest::keyClick(dlg.Edit(1006), static_cast<Qt::Key>(c.key));
    EXPECT_EQ(dlg.IsOpen(), c.staysOpen) << c.key;
    EXPECT_EQ(dlg.oks, c.oks) << c.key;
    EXPECT_EQ(dlg.cancels, c.cancels) << c.key;
    // The hook sees the press, swallowed or not, and the release when the window is still open.
    EXPECT_EQ(dlg.keys.size(), c.staysOpen ? 2u : 1u) << c.key;
    if (dlg.IsOpen()) dlg.EndDialog(IDOK);
    FlushDeletes();
  }
}

// Enter belongs to the window: a push button holding the focus (clicked last, or handed
// the focus when the focused control was disabled) never takes it. Space still presses it.
TEST(DialogKeys, EnterNeverPressesTheFocusedPushButtonAndTheHookSeesEachKeyOnce) {
  // In both rounds Enter on a focused push button never fires its click (events stay empty).
  // Without swallowing, Enter runs OnOK and closes the window; with swallowing, nothing happens.
  for (bool swallow : {false, true}) {
    SampleDialog dlg;
    dlg.SwallowEnter(swallow);
    ASSERT_TRUE(dlg.Open());
    dlg.SetFocusItem(1001);
    QTest::keyClick(dlg.Button(1001), Qt::Key_Return);
    EXPECT_TRUE(dlg.events.empty()) << swallow;
    EXPECT_EQ(dlg.oks, swallow ? 0 : 1) << swallow;
    EXPECT_EQ(dlg.IsOpen(), swallow) << swallow;
    if (dlg.IsOpen()) dlg.EndDialog(IDOK);
    FlushDeletes();
  }
  // Space presses the button; the window's OnOK stays untouched.
  SampleDialog dlg;
  ASSERT_TRUE(dlg.Open());
  dlg.SetFocusItem(1001);
  // Space clicks the focused button exactly once and leaves OnOK alone, so the window stays open.
  QTest::keyClick(dlg.Button(1001), Qt::Key_Space);
  ASSERT_EQ(dlg.events.size(), 1u);
  EXPECT_EQ(dlg.events[0].id, 1001);
  EXPECT_EQ(dlg.oks, 0);
  EXPECT_TRUE(dlg.IsOpen());

  // F5 is ignored by the edit and climbs to the dialog: still one call of the hook.
  dlg.keys.clear();
  // Two entries means press and release, each logged once even though the event passes from the
  // edit up to the dialog.
  QTest::keyClick(dlg.Edit(1006), Qt::Key_F5);
  EXPECT_EQ(dlg.keys.size(), 2u);

  // A key the hook swallows never reaches the control.
  dlg.swallowKey = Qt::Key_5;
  // The swallowed '5' never reaches the edit. Events remain at the single earlier Space click, so
  // no EditChange fired either.
  QTest::keyClick(dlg.Edit(1006), Qt::Key_5);
  EXPECT_EQ(dlg.GetDlgItemText(1006), "");
  EXPECT_EQ(dlg.events.size(), 1u);
  dlg.EndDialog(IDOK);
  FlushDeletes();
}

// Focus sits on the label so key events land on the dialog. The expected log always keeps the
// first press and the final unflagged release. Repeat presses appear only when allowed; flagged
// releases are dropped in both modes.
TEST(DialogKeys, AutoRepeatIsDroppedUnlessAsked) {
  using T = QEvent::Type;
  for (bool allow : {false, true}) {
    SampleDialog dlg;
    dlg.SwallowEnter(false);
    dlg.AllowKeyRepeat(allow);
    ASSERT_TRUE(dlg.Open());
    dlg.SetFocusItem(1009);  // a label: Enter goes to OnOK, which we count
    QWidget *to = dlg.GetDlgItem(1009);
    // X11's held key: press, then release/press pairs flagged auto-repeat, then release.
    SendKey(to, T::KeyPress, Qt::Key_A, false);
    SendKey(to, T::KeyRelease, Qt::Key_A, true);
    SendKey(to, T::KeyPress, Qt::Key_A, true);
    SendKey(to, T::KeyRelease, Qt::Key_A, true);
    SendKey(to, T::KeyPress, Qt::Key_A, true);
    SendKey(to, T::KeyRelease, Qt::Key_A, false);
    std::vector<std::pair<QEvent::Type, int>> want = {{T::KeyPress, Qt::Key_A}};
    if (allow) want.insert(want.end(), {{T::KeyPress, Qt::Key_A}, {T::KeyPress, Qt::Key_A}});
    want.push_back({T::KeyRelease, Qt::Key_A});
    EXPECT_EQ(dlg.keys, want) << "allow=" << allow;
    dlg.EndDialog(IDOK);
    FlushDeletes();
  }
  // A held Enter ends the window once, not once per repeat.
  SampleDialog dlg;
  ASSERT_TRUE(dlg.Open());
  QWidget *to = dlg.GetDlgItem(1006);
  dlg.SwallowEnter(true);
  SendKey(to, T::KeyPress, Qt::Key_Return, true);
  EXPECT_TRUE(dlg.IsOpen());
  // The flagged press is dropped before the hook, so the window stays open and the log stays
  // empty.
  EXPECT_TRUE(dlg.keys.empty());
  dlg.EndDialog(IDOK);
  FlushDeletes();
}

// A client's held key, as X11 delivers it, whether or not Qt marked the repeats. Each step
// is one key event with the X server's timestamp, sent after `waitMs` on the clock. What the
// window sees is written P (press), p (press marked as a repeat), R (release); the window
// counts Enter's OnOK and the push button's clicks (Space presses it on its release). Enter and
// Space are one press even in a window that takes other keys' repeats.
TEST(DialogKeys, AHeldKeyIsOnePressHoweverItsRepeatsAreMarked) {
  // `at` is the X-server timestamp stamped on the event. `waitMs` is how far the virtual clock
  // advances before it is sent, which decides whether a release is still held back waiting for a
  // partner press.
  struct Step {
    char type;  // 'P' press, 'R' release
    int key;
    quint64 at;
    bool flagged = false;
    int waitMs = 0;
  };
  const int A = Qt::Key_A, B = Qt::Key_B, Ret = Qt::Key_Return, Sp = Qt::Key_Space;
  struct Case {
    const char *what;
    int focus;  // 1009 a label, 1001 a push button
    std::vector<Step> steps;
    const char *seen;         // repeats dropped
    const char *seenAllowed;  // AllowKeyRepeat(true)
    int oks, oksAllowed, clicks;
  };
  // The 20 ms cases pair and the 80 ms case does not, so the pairing wait lies between them. In
  // the third case the release is delivered after 80 ms; the press with the same 600 timestamp is
  // then still seen as a repeat, which gives PRR, or PRpR when repeats are allowed.
  const std::vector<Case> cases = {
      {"pairs Qt marked", 1009,
       {{'P', A, 100}, {'R', A, 600, true, 500}, {'P', A, 600, true}, {'R', A, 640, true, 40},
        {'P', A, 640, true}, {'R', A, 900, false, 260}},
       "PR", "PppR", 0, 0, 0},
      {"unmarked pairs, each press 20 ms after its release", 1009,
       {{'P', A, 100}, {'R', A, 600, false, 500}, {'P', A, 600, false, 20}, {'R', A, 640, false, 20},
        {'P', A, 640, false, 20}, {'R', A, 900, false, 260}},
       "PR", "PppR", 0, 0, 0},
      {"a pair's press later than the wait: the release got through, the press does not", 1009,
       {{'P', A, 100}, {'R', A, 600, false, 500}, {'P', A, 600, false, 80}, {'R', A, 900, false, 300}},
       "PRR", "PRpR", 0, 0, 0},
      {"release and press 20 ms apart: two presses", 1009,
       {{'P', A, 100}, {'R', A, 600, false, 500}, {'P', A, 620, false, 20}, {'R', A, 700, false, 80}},
       "PRPR", "PRPR", 0, 0, 0},
      {"another key between: its press comes after the first key's release", 1009,
       {{'P', A, 100}, {'R', A, 600, false, 500}, {'P', B, 610, false, 10}, {'R', B, 700, false, 90},
        {'P', A, 800, false, 100}, {'R', A, 900, false, 100}},
       "PRPRPR", "PRPRPR", 0, 0, 0},
      {"a held Enter answers once", 1009,
       {{'P', Ret, 100}, {'R', Ret, 600, false, 500}, {'P', Ret, 600, false, 20}, {'R', Ret, 640, false, 20},
        {'P', Ret, 640, false, 20}, {'R', Ret, 2100, false, 1460}},
       "PR", "PR", 1, 1, 0},
      {"a held Space presses the focused button once, at the real release", 1001,
       {{'P', Sp, 100}, {'R', Sp, 600, false, 500}, {'P', Sp, 600, false, 20}, {'R', Sp, 640, false, 20},
        {'P', Sp, 640, false, 20}, {'R', Sp, 900, false, 260}},
       "PR", "PR", 0, 0, 1},
  };
  for (const Case &c : cases) {
    for (bool allow : {false, true}) {
      // A virtual clock per run, so held-back releases come out only when the test advances time.
      ScopedVirtualClock clock;
      struct Counting : SampleDialog {
        int answers = 0;
        std::string seen;
        void OnOK() override { ++answers; }
        bool PreTranslateKey(QKeyEvent *e) override {
          // Classifies each event as the hook sees it: R for release, p for a press flagged
          // auto-repeat, P otherwise.
          seen += e->type() == QEvent::KeyRelease ? 'R' : e->isAutoRepeat() ? 'p' : 'P';
          return false;
        }
      } dlg;
      dlg.AllowKeyRepeat(allow);
      ASSERT_TRUE(dlg.Open());
      dlg.SetFocusItem(c.focus);
      QWidget *to = dlg.GetDlgItem(c.focus);
      std::string seenBeforeLastWait;
      for (const Step &s : c.steps) {
        // Advances before sending. Any release still held back can then come through before this
        // step's event is judged.
        clock->Advance(s.waitMs);
        const QString text = s.key == Ret ? QStringLiteral("\r") : s.key == Sp ? QStringLiteral(" ") : QString();
        QKeyEvent ev(s.type == 'P' ? QEvent::KeyPress : QEvent::KeyRelease, s.key, Qt::NoModifier, text, s.flagged);
        // The timestamp, not the clock, is what pairs a release with the press that follows it.
        ev.setTimestamp(s.at);
        QApplication::sendEvent(to, &ev);
      }
      // The last release waits for a press that would pair with it, then comes through.
      seenBeforeLastWait = dlg.seen;
      // Waiting one full pairing period flushes the final release that is still held back.
      clock->Advance(kHeldKeyPairMs);
      EXPECT_EQ(dlg.seen, allow ? c.seenAllowed : c.seen) << c.what << " allow=" << allow;
      // Proves the final release was held back until this wait and was the only thing delivered by
      // it.
      EXPECT_EQ(seenBeforeLastWait + "R", dlg.seen) << c.what << " allow=" << allow;
      EXPECT_EQ(dlg.answers, allow ? c.oksAllowed : c.oks) << c.what << " allow=" << allow;
      // Counts the push button's clicks among the recorded events. Only the Space case expects
      // one.
      const long clicks = std::count_if(dlg.events.begin(), dlg.events.end(), [](const Event &e) { return e.id == 1001; });
      EXPECT_EQ(clicks, c.clicks) << c.what << " allow=" << allow;
      dlg.EndDialog(IDOK);
      FlushDeletes();
    }
  }
}

// The title-bar close only calls OnClose. This override calls the base version only when
// allowClose is set, so the first close keeps the window open. The base version then ends the
// dialog through OnCancel with IDCANCEL.
TEST(DialogClose, ClosingBoxRunsOnCloseWhichMayKeepTheWindow) {
  struct Dlg : SampleDialog {
    int closes = 0;
    bool allowClose = false;
    void OnClose() override {
      ++closes;
      if (allowClose) SampleDialog::OnClose();
    }
  } dlg;
  ASSERT_TRUE(dlg.Open());
  dlg.close();  // the title-bar X
  EXPECT_EQ(dlg.closes, 1);
  EXPECT_TRUE(dlg.IsOpen());
  dlg.allowClose = true;
  dlg.SendClose();
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(dlg.EndCode(), IDCANCEL);
  EXPECT_EQ(dlg.cancels, 1);
  FlushDeletes();
}

// Form and Owner are opened modeless with Create. Modal is parented to Owner, and the clicks are
// sent from its timer while its own loop runs. The expected counts show that window modality
// blocks only the parent, not the unrelated Form.
TEST(DialogModal, WindowModalLeavesAModelessFormUsable) {
  static const DialogTemplate kFormTpl = {
      149, "Form", {9, "MS Shell Dlg"}, 100, 50, kDsNone, {{2001, ControlKind::PushButton, "Load", 10, 10, 50, 14}}};
  struct Form : CDialogBase {
    int clicks = 0;
    Form() : CDialogBase(kFormTpl) { OnClicked(2001, [this] { ++clicks; }); }
  } form;
  ASSERT_TRUE(form.Create());
  EXPECT_EQ(form.windowModality(), Qt::NonModal);

  struct Owner : CDialogBase {
    int clicks = 0;
    Owner() : CDialogBase(kFormTpl) { OnClicked(2001, [this] { ++clicks; }); }
  } owner;
  ASSERT_TRUE(owner.Create());

  struct Modal : CDialogBase {
    Form *form = nullptr;
    Owner *owner = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    explicit Modal(QWidget *parent) : CDialogBase(SampleTemplate(9), parent) {}
    bool OnInitDialog() override {
      SetTimer(1, 100);
      return true;
    }
    void OnTimer(int) override {
      modality = windowModality();
      WindowClick(form->PushButton(2001));
      WindowClick(owner->PushButton(2001));  // blocked
      EndDialog(42);
    }
  } modal(&owner);
  modal.form = &form;
  modal.owner = &owner;

  // The single-shot timer fires once DoModal's loop is running and advances the virtual clock by
  // 100 ms. This makes Modal's 100 ms timer due without any real waiting.
  ScopedVirtualClock clock;
  QTimer::singleShot(0, [&] { clock->Advance(100); });
  EXPECT_EQ(modal.DoModal(), 42);
  EXPECT_EQ(modal.modality, Qt::WindowModal);
  EXPECT_EQ(form.clicks, 1) << "the modeless form takes input while the modal runs";
  EXPECT_EQ(owner.clicks, 0) << "the owner's window is blocked";
  EXPECT_FALSE(modal.isVisible());
  // and once the modal is gone, the owner takes input again
  WindowClick(owner.PushButton(2001));
  EXPECT_EQ(owner.clicks, 1);
  form.DestroyWindow();
  owner.DestroyWindow();
  FlushDeletes();
}

// No virtual clock is installed, so the 5 ms timer must fire on real time, and the dialog ends
// itself on the second tick.
TEST(DialogModal, DoModalRunsOnTheRealClock) {
  struct Quick : CDialogBase {
    int ticks = 0;
    Quick() : CDialogBase(SampleTemplate(8)) {}
    bool OnInitDialog() override {
      // Reset here because OnInitDialog runs again in the second DoModal while the member keeps
      // its old value.
      ticks = 0;
      SetTimer(9, 5);
      return true;
    }
    void OnTimer(int id) override {
      if (id == 9 && ++ticks == 2) EndDialog(IDOK);
    }
  } dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.ticks, 2);
  // The timer is stopped when the dialog ends.
  EXPECT_FALSE(dlg.IsTimerRunning(9));
  EXPECT_EQ(dlg.DoModal(), IDOK) << "a second run works the same";
}

// At either template font size every shown control is drawn, its caption fits its rectangle (a
// dialog-unit conversion that is off would clip it), and a hidden control leaves no trace.
TEST(DialogLook, ControlsAreDrawnAndTheirCaptionsFit) {
  // More than two distinct colours in a control's rectangle counts as drawn. The hidden button's
  // rectangle must be one plain colour.
  for (int pt : {9, 8}) {
    SCOPED_TRACE(pt);
    SampleDialog dlg(pt);
    ASSERT_TRUE(dlg.Open());
    dlg.SetDlgItemText(1006, "123");
    dlg.ComboSetCurSel(1007, 0);
    dlg.CheckDlgButton(1003, true);
    dlg.AddToolTip(1001, "Connect a TX series.");
    dlg.SetItemFont(1001, PlatformFont("Arial", 18, 8));
    const QImage shown = GrabShot(dlg, QStringLiteral("dialog_%1pt.png").arg(pt));
    for (int id : {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1012})
      EXPECT_GT(DistinctColours(shown, dlg.ItemRect(id)), 2) << id;
    EXPECT_EQ(DistinctColours(shown, dlg.ItemRect(1011)), 1) << "the hidden button";

    struct Caption {
      int id;
      QStringList lines;
      int indicator;  // room a check box or radio button takes before its text
    };
    // The indicator and its label spacing come before the text, so they count against the
    // rectangle's width.
    const int box = dlg.style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                    dlg.style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    const int round = dlg.style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                      dlg.style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    const Caption captions[] = {{1001, {"Go"}, 0},          {1002, {"Check"}, box}, {1003, {"A"}, round},
                                {1004, {"B"}, round},       {1005, {"C"}, round},  {1009, {"Level", "0 dB"}, 0},
                                {1007, {"FEMALE"}, 0}};
    // Each caption line's advance plus indicator must fit the mapped width, and the line count
    // times the font height must fit the mapped height.
    for (const Caption &c : captions) {
      const QRect r = dlg.ItemRect(c.id);
      const QFontMetrics fm(dlg.GetDlgItem(c.id)->font());
      for (const QString &line : c.lines)
        EXPECT_LE(c.indicator + fm.horizontalAdvance(line), r.width()) << c.id << " " << line.toStdString();
      EXPECT_LE(fm.height() * c.lines.size(), r.height()) << c.id;
    }
    dlg.EndDialog(IDOK);
  }
  FlushDeletes();
}

// The layout check that every window's grab test runs: one small window per fault it must
// find, and the same controls placed well, which it must pass.
TEST(DialogLook, LayoutCheckFindsEachFault) {
  using K = ControlKind;
  // Each case opens a 200x100 window with only the listed controls and runs ClippedCaptions. A
  // case passes when the joined report contains the expected fragment; the well-placed layout must
  // report nothing.
  struct Case {
    const char *fault;
    std::vector<ControlTemplate> controls;
    QString expected;  // part of the report; empty: no fault
  };
  // At 9pt the NAME label's 10,10 19x8 units become x 17.5 → 18. Its right edge 29 × 1.75 = 50.75
  // → 51 gives width 33, and its bottom 31.5 → 32 gives height 14, hence "18,18 33x14".
  const Case cases[] = {
      {"a label narrower than its text", {{IDC_STATIC, K::StaticText, "NAME", 10, 10, 19, 8}}, "QLabel at 18,18 33x14: NAME"},
      {"a label that cuts the descent of its line",
       {{IDC_STATIC, K::StaticText, "Weight", 10, 10, 40, 7}},
       "QLabel at 18,18 70x12 (height): Weight"},
      {"a label's second line cut",
       {{IDC_STATIC, K::StaticText, "Is it on?\nPlease try again", 10, 10, 100, 15}},
       "(height): Is it on?|Please try again"},
      {"a radio button on its group box's title and top line",
       {{IDC_STATIC, K::GroupBox, "Wave mode", 10, 10, 100, 25}, {1, K::RadioButton, "PURE", 16, 12, 30, 10}},
       "inside \"Wave mode\" box: on its title or top line"},
      {"a label's text touching its edit",
       {{IDC_STATIC, K::StaticText, "NAME", 10, 10, 22, 8}, {1, K::Edit, "", 31, 7, 50, 15}},
       "text \"NAME\" touches QLineEdit"},
      {"a label above the middle of its row",
       {{IDC_STATIC, K::StaticText, "Kidney", 10, 10, 30, 8, kRight}, {1, K::RadioButton, "No", 42, 10, 40, 14}},
       "text \"Kidney\" sits 5 px above the middle of QRadioButton"},
      {"the same controls placed well",
       {{IDC_STATIC, K::StaticText, "NAME", 10, 10, 22, 8},
        {1, K::Edit, "", 32, 7, 50, 15},
        {IDC_STATIC, K::StaticText, "Weight", 10, 30, 40, 8},
        {IDC_STATIC, K::StaticText, "Is it on?\nPlease try again", 10, 45, 100, 16},
        {IDC_STATIC, K::GroupBox, "Wave mode", 10, 70, 100, 25},
        {2, K::RadioButton, "PURE", 16, 79, 30, 10},
        {IDC_STATIC, K::StaticText, "Kidney", 120, 13, 30, 8, kRight},
        {3, K::RadioButton, "No", 152, 10, 40, 14}},
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fault);
    CDialogBase dlg(DialogTemplate{901, "Layout", {9, "MS Shell Dlg"}, 200, 100, kDsNone, c.controls});
    ASSERT_TRUE(dlg.Open());
    const QString report = ClippedCaptions(dlg).join(QLatin1Char('\n'));
    if (c.expected.isEmpty())
      EXPECT_EQ(report.toStdString(), "");
    else
      EXPECT_TRUE(report.contains(c.expected)) << report.toStdString();
    dlg.EndDialog(IDOK);
  }
  FlushDeletes();
}

// A titled group box is drawn as the templates place it: the title on the box's top edge
// and the top line through the title's middle, so a control just below the title is clear.
TEST(DialogLook, GroupBoxLineRunsThroughItsTitle) {
  for (int pt : {9, 8}) {
    SCOPED_TRACE(pt);
    SampleDialog dlg(pt);
    ASSERT_TRUE(dlg.Open());
    // The template has only one group box, so findChild finds it.
    QGroupBox *box = dlg.findChild<QGroupBox *>();
    ASSERT_NE(box, nullptr);
    const QImage shown = GrabShot(dlg, QStringLiteral("dialog_group_%1pt.png").arg(pt));
    const QColor back = dlg.palette().color(QPalette::Window);
    // Ten pixels in from the right edge the title's text is absent, so the first non-background
    // pixel scanning down from the box's top is the top line.
    const int x = box->geometry().right() - 10;  // right of the title
    int line = -1;
    for (int y = box->y(); y < box->geometry().bottom() && line < 0; ++y)
      if (shown.pixelColor(x, y) != back) line = y;
    // The line must cross half the font height below the box's top, through the middle of the
    // title.
    EXPECT_EQ(line, box->y() + box->fontMetrics().height() / 2);
    dlg.EndDialog(IDOK);
  }
  FlushDeletes();
}

TEST(DialogFonts, CellHeightFontFits) {
  for (int h : {12, 18, 24}) {
    // With the fourth argument true, h is treated as a cell height: the resulting font must be
    // bold, with a metrics height between h-3 and h.
    const QFont f = PlatformFont("Arial", h, 0, true);
    EXPECT_LE(QFontMetrics(f).height(), h);
    EXPECT_GE(QFontMetrics(f).height(), h - 3);
    EXPECT_TRUE(f.bold());
  }
}

TEST(DialogKeys, OkAndCancelButtonsAndTheDefaultButton) {
  static const DialogTemplate kAboutTpl = {
      100, "About", {9, "MS Shell Dlg"}, 170, 62, kDsNone,
      {{IDC_STATIC, ControlKind::StaticText, "RIDIRI", 35, 14, 100, 8},
       {1, ControlKind::DefPushButton, "확인", 113, 41, 50, 14},
       {IDCANCEL, ControlKind::PushButton, "Cancel", 60, 41, 50, 14}}};
  // The default push button has id 1, and pressing Enter is expected to end the dialog with IDOK.
  CDialogBase about(kAboutTpl);
  ASSERT_TRUE(about.Open());
  // A push button with id IDCANCEL ends the dialog with that code.
  about.Button(IDCANCEL)->click();
  EXPECT_EQ(about.EndCode(), IDCANCEL);
  EXPECT_FALSE(about.IsOpen());

  // Enter runs the default button's command, also while another push button has the focus.
  for (int focus : {IDC_STATIC, IDCANCEL}) {
    ASSERT_TRUE(about.Open());
    about.SetFocusItem(focus);
    // When a static label gets the focus, focusWidget may be null, so the key then goes to the
    // dialog itself.
    QTest::keyClick(about.focusWidget() ? about.focusWidget() : static_cast<QWidget *>(&about), Qt::Key_Return);
    EXPECT_EQ(about.EndCode(), IDOK) << focus;
    EXPECT_FALSE(about.IsOpen()) << focus;
  }

  ASSERT_TRUE(about.Open());
  // With the default button disabled, Enter neither ends the dialog nor changes anything.
  about.EnableItem(IDOK, false);
  about.setFocus();
  QTest::keyClick(&about, Qt::Key_Return);  // a disabled default button takes nothing
  EXPECT_TRUE(about.IsOpen());
  about.EndDialog(IDOK);
  FlushDeletes();
}

// Outer's 2 ms timer starts Inner's modal loop from inside its own handler. Inner is ownerless and
// must be reparented to Outer while it runs, then handed back a null parent.
TEST(DialogModal, NestedModalRunsAndOwnerIsRestored) {
  static const DialogTemplate kSmall = {1, "", {8, "MS Shell Dlg"}, 60, 30, kDsNone, {}};
  struct Inner : CDialogBase {
    QWidget *ownerWhileOpen = nullptr;
    Inner() : CDialogBase(kSmall) {}
    bool OnInitDialog() override {
      ownerWhileOpen = parentWidget();
      SetTimer(1, 3);
      return true;
    }
    void OnTimer(int) override { EndDialog(11); }
  } inner;
  struct Outer : CDialogBase {
    Inner *inner = nullptr;
    int innerResult = 0;
    bool running = false;
    explicit Outer(QWidget *parent) : CDialogBase(kSmall, parent) {}
    bool OnInitDialog() override {
      SetTimer(1, 2);
      return true;
    }
    void OnTimer(int) override {
      // Outer's timer keeps firing during Inner's loop; the flag stops a second nested DoModal.
      if (running) return;  // the outer window's timers go on under the inner loop
      running = true;
      innerResult = inner->DoModal();
      running = false;
      EndDialog(22);
    }
  };
  // A shown top-level window serves as Outer's parent.
  QWidget top;
  top.show();
  Outer outer(&top);
  outer.inner = &inner;
  EXPECT_EQ(outer.DoModal(), 22);
  EXPECT_EQ(outer.innerResult, 11);
  EXPECT_EQ(inner.ownerWhileOpen, &outer) << "an ownerless modal is owned by the active modal window";
  EXPECT_EQ(inner.parentWidget(), nullptr) << "and given back its own parent afterwards";
}

// The wheel turns a list or a slider only while it holds the keyboard focus. Over any other
// list or slider it changes nothing, notifies nothing, moves no focus and goes no further up
// (the window does not see it either). Every case turns the wheel through the window system.
TEST(DialogWheel, OnlyTheFocusedListOrSliderTakesTheWheel) {
  // One list, one slider and two focus holders that do not take the wheel (a button and an edit).
  const DialogTemplate t{
      901, "Wheel", {9, "MS Shell Dlg"}, 220, 130, kDsNone,
      {
          {1001, ControlKind::PushButton, "Go", 7, 7, 50, 14},
          {1007, ControlKind::ComboDropList, "", 7, 30, 50, 40, kNoStyle, {"0", "-1", "-2", "-3"}},
          {1008, ControlKind::Slider, "", 180, 7, 20, 100, kVertical},
          {1006, ControlKind::Edit, "", 70, 30, 50, 14},
      }};
  struct Case {
    const char *what;
    int over;   // control under the pointer
    int focus;  // control holding the focus
    int notches;
    bool takes;
  } const cases[] = {
      {"list, focus on a button", 1007, 1001, -3, false},
      {"list, focus on the slider", 1007, 1008, -1, false},
      {"list, focus on an edit", 1007, 1006, -2, false},
      {"slider, focus on a list", 1008, 1007, 2, false},
      {"slider, focus on a button", 1008, 1001, -1, false},
      {"focused list", 1007, 1007, -3, true},
      {"focused slider", 1008, 1008, -1, true},
  };
  // Installed on the dialog itself, so it counts only wheel events that reach the window, for
  // example by propagating up from a control that ignored them.
  struct WheelProbe : QObject {
    int seen = 0;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Wheel) ++seen;
      return false;
    }
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CDialogBase dlg(t);
    std::vector<std::pair<int, Notify>> events;
    dlg.OnNotify(1007, Notify::SelChange, [&events] { events.emplace_back(1007, Notify::SelChange); });
    dlg.OnNotify(1008, Notify::Scroll, [&events] { events.emplace_back(1008, Notify::Scroll); });
    ASSERT_TRUE(dlg.Open());
    dlg.ComboSetCurSel(1007, 0);
    dlg.SliderSetRange(1008, 0, 103);
    dlg.SliderSetPos(1008, 50);
    // The window must be active, or SetFocusItem would not give a control real keyboard focus and
    // the focus checks would fail.
    ASSERT_TRUE(ActivateWindow(&dlg));
    dlg.SetFocusItem(c.focus);
    QWidget *focused = dlg.GetDlgItem(c.focus);
    ASSERT_TRUE(focused->hasFocus());
    WheelProbe probe;
    dlg.installEventFilter(&probe);

    // For the focused list, -3 notches move the selection from 0 to 3 with three SelChange events.
    // For the focused slider, -1 notch moves the position above 50.
    WheelOver(dlg.GetDlgItem(c.over), c.notches);

    const bool moved = dlg.ComboGetCurSel(1007) != 0 || dlg.SliderGetPos(1008) != 50;
    EXPECT_EQ(moved, c.takes);
    if (c.takes) {
      EXPECT_EQ(events.size(), static_cast<size_t>(std::abs(c.notches)));
      for (const auto &e : events) EXPECT_EQ(e.first, c.over);
      // Down moves away from the first entry and from 0 at the top, as the keys do.
      if (c.over == 1008) EXPECT_GT(dlg.SliderGetPos(1008), 50);
      else EXPECT_EQ(dlg.ComboGetCurSel(c.over), -c.notches);
    } else {
      EXPECT_TRUE(events.empty());
      EXPECT_EQ(probe.seen, 0);
    }
    EXPECT_EQ(QApplication::focusWidget(), focused) << "the wheel never moves the focus";
    dlg.EndDialog(IDOK);
    FlushDeletes();
  }
}
