// Platform layer: our own small dialog framework on Qt Widgets (windows built from
// templates, numbered timers, key pre-translation, message boxes, file dialogs, the clock
// seam) plus profile and text files. This folder depends on Qt (Core, Gui, Widgets,
// PrintSupport) and the standard library only.
//
// Usage:
//
//   static const DialogTemplate kSemiTemplate = {
//       163, "", {9, "MS Shell Dlg"}, 565, 290, kDsNone,
//       {
//           {1054, ControlKind::PushButton, "250Hz", 10, 200, 40, 30},
//           {1177, ControlKind::RadioButton, "LEFT", 10, 240, 40, 12, kGroup},
//           {1178, ControlKind::RadioButton, "RIGHT", 55, 240, 40, 12},
//           {1081, ControlKind::Slider, "", 500, 40, 20, 200, kVertical},
//           {1082, ControlKind::StaticText, "", 480, 250, 40, 12, kCenter},
//           {1010, ControlKind::PushButton, "Load", 10, 270, 40, 14, kHidden},
//           {1003, ControlKind::ComboDropList, "", 438, 123, 43, 30, kNoStyle, {"MALE", "FEMALE"}},
//       }};
//
//   class CTX_SEMI_CHK : public CDialogBase {
//    public:
//     explicit CTX_SEMI_CHK(QWidget *parent = nullptr) : CDialogBase(kSemiTemplate, parent) {
//       SwallowEscape(true);                       // Enter still reaches OnOK
//       OnClicked(1054, [this] { OnBnClicked250Hz(); });
//       OnNotify(1081, Notify::Scroll, [this] { OnVScrollLevel(); });
//     }
//    protected:
//     QWidget *CreateControl(const ControlTemplate &t) override {
//       if (t.id == 1081) return new CMacSliderCtrl(this);  // own QSlider subclass
//       return CDialogBase::CreateControl(t);
//     }
//     bool OnInitDialog() override {
//       SetWindowText(g_strTitlePrefix + g_strTitleSuffix);
//       SliderSetRange(1081, 0, 103);
//       SliderSetPos(1081, 98);                     // programmatic: no notification
//       SetTimer(1, 1000);
//       return true;
//     }
//     void OnTimer(int id) override { if (id == 1) CheckLink(); }
//     void OnOK() override { /* Enter: next frequency; the window stays open */ }
//     void OnClose() override {                     // title-bar X
//       int r = PlatformMessageBox(this, "...\r\nDo you want ...?", "EXIT",
//                                  MbButtons::YesNoCancel, MbIcon::Warning);
//       if (r != IDCANCEL) EndDialog(IDCANCEL);
//     }
//     void OnDestroy() override { /* controls still exist here; timers stop after */ }
//     bool PreTranslateKey(QKeyEvent *e) override { return false; /* true = swallowed */ }
//     void paintEvent(QPaintEvent *) override { QPainter p(this); /* charts */ }
//   };
//
//   CTX_SEMI_CHK dlg(mainWindow);   // lives as long as its owner
//   int code = dlg.DoModal();       // OnInitDialog ... OnDestroy, controls rebuilt each time
//
// Wheel: a drop-down list or a slider takes the wheel only while it has the keyboard focus;
// over any other list or slider the wheel changes nothing, notifies nothing and goes no
// further. The wheel never gives the focus.
//
// Keys: PreTranslateKey sees every key first. Enter then belongs to the window, never to
// a push button: it runs the template's default push button's command if there is one
// (nothing while that button is disabled or hidden), else OnOK (or a handler registered for
// IDOK). A push button with the focus does not take Enter; Space or a click presses it.
// SwallowEnter(true) makes Enter do nothing (PreTranslateKey still sees it); in a
// multi-line edit Enter breaks the line. Escape runs OnCancel unless swallowed.
//
// In tests: dlg.Open() shows the window without a nested loop; clicks (QAbstractButton::
// click, QTest::mouseClick) dispatch at once; EndDialog(code) closes it when the handler
// that called it returns (at once when called from outside any handler). Timers run on the
// clock seam (platform_clock.h): install a ScopedVirtualClock and Advance it.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/dialog_ids.h"
#include "platform/dialog_template.h"
#include "platform/file_dialog.h"
#include "platform/key_door.h"
#include "platform/message_box.h"
#include "platform/platform_clock.h"

class QAbstractButton;
class QAbstractSlider;
class QCalendarWidget;
class QComboBox;
class QEventLoop;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPixmap;
class QPlainTextEdit;
class QPushButton;

// What a control reports. Only user actions notify: code that changes a control through
// the dialog's setters (or a QSignalBlocker around direct widget calls) notifies nothing.
enum class Notify {
  Clicked,        // buttons, check boxes, radio buttons (mouse, Space; Enter: see Keys above)
  SelChange,      // combo box entry chosen by the user, calendar day clicked
  EditChange,     // text typed into an edit or an editable combo
  SetFocus,       // the control received the focus (by any means: key, click or code)
  KillFocus,
  Scroll,         // slider moved by mouse, wheel (focused) or keys; the new position is already set
  LinkClick,      // link label clicked
};

// A font by cell height in pixels (ascent + descent, as the windows give it) and average
// character width in pixels (0: the face's own), e.g. PlatformFont("Arial", 18, 8) for the
// controls of most windows. A width narrower than the face's own is made by narrowing the
// glyphs, so the captions keep the room they were laid out for.
QFont PlatformFont(const QString &face, int cellHeightPx, int avgWidthPx, bool bold = false);
// Turns "\r\n" into the "\n" that Qt widgets break lines on.
QString PlatformText(const QString &text);

class CDialogBase : public QDialog, private IKeyWindow {
  Q_OBJECT

 public:
  explicit CDialogBase(const DialogTemplate &tpl, QWidget *parent = nullptr);
  ~CDialogBase() override;

  // ---- Running the window ----
  // Builds the controls, runs OnInitDialog, shows the window modal to its owner's window
  // and runs a local event loop until EndDialog. Window-modal, not application-modal, so
  // that the modeless comparison form stays usable while test windows run. Returns the
  // end code, or -1 when the window could not be opened (already open, OnCreate refused).
  // The owner is the parent given at construction, else the active modal or active window.
  int DoModal();
  // As DoModal without the nested loop: the window is open (and window-modal) on return.
  bool Open();
  // Modeless opening (the comparison form): not modal, no loop.
  bool Create();
  // Ends the window with `code`. Inside a handler of this window, the window closes when
  // that handler returns, so the handler may still use its controls; OnDestroy runs then.
  // A window run by DoModal leaves the screen at once, even while another window's modal
  // run above it keeps DoModal from returning until that run ends.
  void EndDialog(int code);
  // Closes a modeless window (or any open window) with IDCANCEL at once.
  void DestroyWindow();
  // The closing box: runs OnClose, as if the operator had clicked X.
  void SendClose();
  bool IsOpen() const { return m_bOpen; }
  int EndCode() const { return m_nEndCode; }
  const DialogTemplate &Template() const { return m_tpl; }

  // ---- Controls ----
  QWidget *GetDlgItem(int id) const;
  QAbstractButton *Button(int id) const;
  QPushButton *PushButton(int id) const;
  QLineEdit *Edit(int id) const;              // one-line edits
  QPlainTextEdit *MultiEdit(int id) const;    // kMultiline edits
  QComboBox *Combo(int id) const;
  QAbstractSlider *Slider(int id) const;
  QLabel *Label(int id) const;                // StaticText, Picture, Link
  QCalendarWidget *Calendar(int id) const;

  // Texts: buttons, labels, group boxes, edits, combos (the edit field or the selection).
  void SetDlgItemText(int id, const QString &text);
  QString GetDlgItemText(int id) const;
  void SetDlgItemInt(int id, int value);
  int GetDlgItemInt(int id, bool *ok = nullptr) const;
  void SetWindowText(const QString &title);
  QString GetWindowText() const;

  void CheckDlgButton(int id, bool checked);
  bool IsDlgButtonChecked(int id) const;
  // Checks `checkId` and unchecks the other buttons with ids first..last.
  void CheckRadioButton(int firstId, int lastId, int checkId);

  void ShowItem(int id, bool show);
  void EnableItem(int id, bool enable);
  bool IsItemVisible(int id) const;   // not hidden (true even while the window is hidden)
  bool IsItemEnabled(int id) const;
  // Places a control in client pixels (controls moved at start-up).
  void MoveItem(int id, int x, int y, int cx, int cy);
  QRect ItemRect(int id) const;       // client pixels
  void SetFocusItem(int id);
  void SetItemFont(int id, const QFont &font);
  void SetItemPixmap(int id, const QPixmap &pixmap, bool resizeToPixmap = false);
  void SetItemIcon(int id, const QPixmap &pixmap, int cx, int cy);  // push buttons
  // Tooltip shown for `showMs` (default 20 s); "\r\n" breaks lines.
  void AddToolTip(int id, const QString &text, int showMs = 20000);

  // Combo boxes (return -1 when there is no such control or entry).
  int ComboAddString(int id, const QString &text);   // sorted when kSort
  void ComboResetContent(int id);
  void ComboSetCurSel(int id, int index);             // -1 clears the selection
  int ComboGetCurSel(int id) const;
  int ComboGetCount(int id) const;
  QString ComboGetText(int id, int index) const;
  // Sliders.
  void SliderSetRange(int id, int min, int max);
  void SliderSetPos(int id, int pos);
  int SliderGetPos(int id) const;
  void SliderSetPageSize(int id, int page);

  // ---- Notifications ----
  // Handlers live with the object (register them once, e.g. in the constructor) and run
  // for every opening. A later registration for the same id and notification replaces it.
  void OnClicked(int id, std::function<void()> handler);
  void OnNotify(int id, Notify n, std::function<void()> handler);

  // ---- Timers (numbered, per window, on the clock seam) ----
  // A running id restarts with the new interval. Returns false while the window is closed.
  bool SetTimer(int id, int ms);
  void KillTimer(int id);
  bool IsTimerRunning(int id) const;

  // ---- Keys ----
  // Enter and Escape then neither close the window nor reach OnOK/OnCancel.
  void SwallowEnter(bool on) { m_bSwallowEnter = on; }
  void SwallowEscape(bool on) { m_bSwallowEscape = on; }
  // A held key is one press, however the window system marks its repeats (key_door.h): by
  // default repeats are dropped before anything sees them; with repeats allowed, repeated
  // presses go on marked as repeats (a held arrow key keeps stepping) and only their releases
  // are dropped.
  void AllowKeyRepeat(bool on) { m_bAllowKeyRepeat = on; }

 protected:
  // Creates the widget for one template control. Override to substitute own classes for
  // some ids and call the base for the rest. The layer then parents, places, labels and
  // wires whatever comes back by its Qt type (QAbstractButton, QAbstractSlider, ...).
  virtual QWidget *CreateControl(const ControlTemplate &t);
  // false refuses the opening (DoModal returns -1).
  virtual bool OnCreate() { return true; }
  // After the controls exist, before the window shows. true = focus the first tab stop.
  virtual bool OnInitDialog() { return true; }
  // At every close, before the timers stop and while the controls still exist.
  virtual void OnDestroy() {}
  virtual void OnTimer(int id) { (void)id; }
  // Enter (not swallowed, no default push button), or a click on a button with id IDOK.
  virtual void OnOK() { EndDialog(IDOK); }
  // Escape (not swallowed), a click on a button with id IDCANCEL; default of OnClose.
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // The closing box (title-bar X) or SendClose.
  virtual void OnClose() { OnCancel(); }
  // Every notification; the base runs the registered handler, else turns IDOK/IDCANCEL
  // clicks into OnOK/OnCancel.
  virtual void OnCommand(int id, Notify n);
  // Key presses and releases for this window and all its controls, before anything else
  // (auto-repeat filtered as above). Return true to swallow the key.
  virtual bool PreTranslateKey(QKeyEvent *event) { (void)event; return false; }
  // true while the window takes the client's answers (a threshold run, an automatic test): Enter
  // typed on another window of the program that is no box, or on a button of it, then reaches
  // this window (key_door.h).
  bool ClientAnswersUnderWay() const override { return false; }

  // Runs `fn` as a handler of this window: an EndDialog inside it takes effect after it.
  void Dispatch(const std::function<void()> &fn);

  // Qt plumbing.
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 public:
  // QDialog entry points, routed through the windows' handlers.
  void accept() override { Dispatch([this] { OnOK(); }); }
  void reject() override { Dispatch([this] { OnCancel(); }); }
  void done(int code) override { EndDialog(code); }

 private:
  struct Control {
    const ControlTemplate *tpl = nullptr;
    QPointer<QWidget> widget;
    int group = 0;
  };

  bool OpenInternal(bool modal);
  void BuildControls();
  void WireControl(Control &c);
  void Teardown(bool deleteNow);
  void HandleEnter();
  void HideEnded();
  // The key door's view of the window.
  QWidget *KeyWindowWidget() override { return this; }
  bool TakesWindowKeys() const override { return m_bOpen && !m_bTearingDown; }
  bool AllowsKeyRepeat() const override { return m_bAllowKeyRepeat; }
  bool IsModalBox() const override { return m_bOpenedModal && !(m_tpl.style & kDsAppWindow); }
  bool FilterKey(QKeyEvent *event) override;
  bool TakesWheel(const QWidget *receiver) const;
  void ApplyRadioClick(int id);
  Control *Find(int id);
  const Control *Find(int id) const;

  DialogTemplate m_tpl;
  QWidget *m_pConstructParent = nullptr;
  bool m_bReparented = false;
  std::vector<Control> m_controls;
  std::map<std::pair<int, int>, std::function<void()>> m_handlers;
  std::map<int, std::unique_ptr<CPlatformTimer>> m_timers;
  QEventLoop *m_pLoop = nullptr;
  bool m_bOpen = false;
  bool m_bEndPending = false;
  bool m_bTearingDown = false;
  int m_nDispatchDepth = 0;
  int m_nEndCode = 0;
  int m_nSilent = 0;  // >0 while setters change controls
  bool m_bSwallowEnter = false;
  bool m_bSwallowEscape = false;
  bool m_bAllowKeyRepeat = false;
  bool m_bOpenedModal = false;  // by DoModal or Open, not Create
};
