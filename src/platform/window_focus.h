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
// Whether the client's Enter can reach a run is the key door's answer (CKeyDoor::EnterReaches),
// which asks these rules where the keys are now.
#pragma once

class QWidget;
class QWindow;

// Installs the focus keeper if it is not installed yet; cheap to call again.
void WatchWindowFocus();

// The window that can act for `window`: the modal window in front of it (the last shown of
// those that block it, and so on up to one that nothing blocks), or `window` itself.
QWidget *FrontWindow(QWidget *window);

// Whether Qt blocks `window` (its top-level window) for a modal window: Qt's own answer, as
// its last WindowBlocked or WindowUnblocked event gave it.
bool IsBlockedByModal(const QWidget *window);

// Whether `window` (its top-level window) is on the screen for the operator to type in: shown,
// not minimised, and not taken off the screen by the window system (another desktop shown).
bool IsOnScreen(const QWidget *window);

// Whether the program has the keyboard: Qt's application state is Active, as its last
// applicationStateChanged said.
bool ProgramHasKeyboard();

// Windows one types into (a window, a dialog, a window-modal message box); not menus, lists'
// pop-ups, tool tips or the splash.
bool IsKeyWindow(const QWidget *w);

// The top-level widget that `window` is the window of, if any.
QWidget *WidgetOfWindow(const QWindow *window);

// Whether `w` was opened by `owner`: a box or dialog of that window, or of one of its own.
bool IsOwnedBy(const QWidget *w, const QWidget *owner);
