// Who holds the keys on a desktop, where a window manager decides focus and stacking.
//
// The window in front holds the keys: every window and box of ours takes the focus when it
// appears (raised and activated), and a window that is blocked by a modal window of ours (a
// test window over the main window, a box or file dialog over a test window) hands an
// activation on at once to the modal window in front of it, so a click on the window behind,
// or a window manager that gives the focus back to it when another window closes, leaves the
// keys where they can act. Another application taking the focus is left alone.
//
// Installed once, from the places where our windows and boxes appear (WatchWindowFocus);
// it is an application event filter that looks at Show, Hide and WindowActivate only.
//
// CKeysLostWatch is for windows whose activity needs the client's keys (a threshold run, the
// automatic test): when the window system takes such a window off the screen (minimised, or
// hidden by the window manager) and no other window of ours can take the keys either, no key
// can reach it, so the activity stops, and the window says why once it is back.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Installs the focus keeper if it is not installed yet; cheap to call again.
void WatchWindowFocus();

// The window that can act for `window`: the modal window in front of it (the last shown of
// those that block it, and so on up to one that nothing blocks), or `window` itself.
QWidget *FrontWindow(QWidget *window);

// Whether one of our visible windows blocks `window`, as Qt's window modality counts it.
bool IsBlockedByModal(const QWidget *window);

// Windows one types into (a window, a dialog, a window-modal message box); not menus, lists'
// pop-ups, tool tips or the splash.
bool IsKeyWindow(const QWidget *w);

// Whether `w` was opened by `owner`: a box or dialog of that window, or of one of its own.
bool IsOwnedBy(const QWidget *w, const QWidget *owner);

class CKeysLostWatch : public QObject {
 public:
  // `active`: whether something that needs the client's keys is under way. `stop`: stops it,
  // as its own STOP would. `tell`: says why it stopped; runs after the event that brought the
  // window back, outside it, at most once per stop.
  CKeysLostWatch(QWidget *window, std::function<bool()> active, std::function<void()> stop,
                 std::function<void()> tell);
  ~CKeysLostWatch() override;
  CKeysLostWatch(const CKeysLostWatch &) = delete;
  CKeysLostWatch &operator=(const CKeysLostWatch &) = delete;

  // A stop whose message has not been shown yet.
  bool TellPending() const { return m_bPending; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void OffScreen();
  void BackOnScreen();
  bool OtherWindowTakesKeys() const;

  QPointer<QWidget> m_pWindow;
  std::function<bool()> m_active;
  std::function<void()> m_stop;
  std::function<void()> m_tell;
  bool m_bPending = false;
  bool m_bTellQueued = false;
  bool m_bOffScreen = false;  // the window system took the watched window away
};
