// Who holds the keys on a desktop, where a window manager decides focus and stacking.
//
// The window in front holds the keys: every window and box of ours takes the focus when it
// appears (raised and activated), and a window that Qt blocks for a modal window of ours (a
// test window over the main window, a box or file dialog over a test window, or a box raised
// on the main window while a test window is open) hands an activation on at once to the modal
// window in front, so a click on the window behind, or a window manager that gives the focus
// back to it when another window closes, leaves the keys where they can act. When a window
// closes, the keys go back to the window that had them before it took them (a file dialog, a
// window with a text box), or else to the front window of its owner. Another application
// taking the focus is left alone, and a box shown without activation (a message raised while
// another program has the keyboard) is not pushed to the front.
//
// Which windows are blocked is Qt's to say: each window's WindowBlocked and WindowUnblocked
// events are followed, so the focus rules and Qt's modality never disagree.
//
// Installed once, from the places where our windows and boxes appear (WatchWindowFocus);
// it is an application event filter.
//
// CKeysLostWatch is for windows whose activity needs the client's keys (a threshold run, the
// automatic test): when no window of ours can take the client's Enter, the activity stops, and
// the window says why once a window of ours has the keys again and it is back on the screen.
// The keys are gone when the program as a whole has lost the keyboard (Qt's application state
// is no longer Active: another program has it, the desktop was switched or shown), or when the
// watched window is off the screen (minimised, hidden or unmapped by the window system) and no
// other window of ours is on the screen, unblocked, to take them. A window minimised or taken
// off the screen stops the activity at once; a loss of the keyboard only after
// kKeysLostGraceMs, so that a moment's flicker of the focus stops nothing.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "platform/platform_clock.h"

class QWidget;

// Installs the focus keeper if it is not installed yet; cheap to call again.
void WatchWindowFocus();

// The window that can act for `window`: the modal window in front of it (the last shown of
// those that block it, and so on up to one that nothing blocks), or `window` itself.
QWidget *FrontWindow(QWidget *window);

// Whether Qt blocks `window` (its top-level window) for a modal window: Qt's own answer, as
// its last WindowBlocked or WindowUnblocked event gave it.
bool IsBlockedByModal(const QWidget *window);

// Whether the program has the keyboard: Qt's application state is Active, as its last
// applicationStateChanged said.
bool ProgramHasKeyboard();

// How long the program may be without the keyboard before a run that needs the client's keys
// stops: longer than the focus takes to move between two windows.
inline constexpr int kKeysLostGraceMs = 500;

// Windows one types into (a window, a dialog, a window-modal message box); not menus, lists'
// pop-ups, tool tips or the splash.
bool IsKeyWindow(const QWidget *w);

// Whether `w` was opened by `owner`: a box or dialog of that window, or of one of its own.
bool IsOwnedBy(const QWidget *w, const QWidget *owner);

class CKeysLostWatch : public QObject {
 public:
  // `active`: whether something that needs the client's keys is under way. `stop`: stops it,
  // as its own STOP would. `tell`: says why it stopped; runs outside the event that brought
  // the keys back, at most once per stop.
  CKeysLostWatch(QWidget *window, std::function<bool()> active, std::function<void()> stop,
                 std::function<void()> tell);
  ~CKeysLostWatch() override;
  CKeysLostWatch(const CKeysLostWatch &) = delete;
  CKeysLostWatch &operator=(const CKeysLostWatch &) = delete;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Check();
  void Stop();
  void QueueTell();
  bool WatchedOnScreen() const;
  bool OtherWindowTakesKeys() const;
  bool KeysReachUs() const;

  QPointer<QWidget> m_pWindow;
  std::function<bool()> m_active;
  std::function<void()> m_stop;
  std::function<void()> m_tell;
  CPlatformTimer m_grace;
  bool m_bPending = false;    // stopped; the message has not been shown yet
  bool m_bTellQueued = false;
  bool m_bOffScreen = false;  // the window system minimised or unmapped the watched window
};
