#include "platform/window_focus.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// When each window last appeared: the window shown last is the one in front.
const char *const kShownOrder = "ridiriShownOrder";
// On a QWindow: Qt blocks it for a modal window (its last WindowBlocked/WindowUnblocked).
const char *const kBlocked = "ridiriBlocked";
// On a QWindow: the window system took it off the screen without minimising it (another
// desktop, the desktop shown).
const char *const kUnexposed = "ridiriUnexposed";

// The window that owns `w` (its transient parent), if any.
QWidget *Owner(const QWidget *w) {
  QWidget *p = w->parentWidget();
  return p ? p->window() : nullptr;
}

// The first owner of `w`'s chain of owners.
const QWidget *Root(const QWidget *w) {
  int guard = 0;
  for (const QWidget *o = Owner(w); o && guard < 64; o = Owner(o), ++guard) w = o;
  return w;
}

qulonglong ShownOrder(const QWidget *w) { return w->property(kShownOrder).toULongLong(); }

// Keeps what the window system and Qt said of a window on its QWindow, as the focus keeper's
// filter sees the event; a filter installed later runs before it and must ask again after the
// event.
void NoteWindowState(QObject *watched, const QEvent *event) {
  if (!watched->isWindowType()) return;
  switch (event->type()) {
    case QEvent::WindowBlocked: watched->setProperty(kBlocked, true); break;
    case QEvent::WindowUnblocked: watched->setProperty(kBlocked, false); break;
    case QEvent::Expose: watched->setProperty(kUnexposed, !static_cast<QWindow *>(watched)->isExposed()); break;
    default: break;
  }
}

bool Unexposed(const QWidget *w) {
  const QWindow *handle = w->windowHandle();
  return handle && handle->property(kUnexposed).toBool();
}

// On the screen for the operator to type in: shown, not minimised, not unmapped.
bool OnScreen(const QWidget *w) { return w->isVisible() && !w->isMinimized() && !Unexposed(w); }

void RaiseAndActivate(QWidget *w) {
  // A minimised window in front cannot take the keys: it comes back (a run in it has stopped
  // and says so).
  if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->raise();
  w->activateWindow();
}

class FocusKeeper : public QObject {
 public:
  FocusKeeper() : QObject(qApp) {
    m_bAppActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    // Connected before any watch's own connection (they install the keeper first), so that
    // every watch reads the new state.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_bAppActive = state == Qt::ApplicationActive; });
    qApp->installEventFilter(this);
  }

  bool AppActive() const { return m_bAppActive; }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::WindowBlocked || type == QEvent::WindowUnblocked || type == QEvent::Expose) {
      NoteWindowState(watched, event);
      if (type == QEvent::WindowBlocked && watched->isWindowType()) KeysLeaveBlocked(static_cast<QWindow *>(watched));
      return false;
    }
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::WindowActivate &&
        type != QEvent::WindowDeactivate)
      return false;
    if (!watched->isWidgetType()) return false;
    auto *w = static_cast<QWidget *>(watched);
    if (!IsKeyWindow(w)) return false;
    if (type == QEvent::WindowDeactivate) {
      // Some platforms take the activation away as the window goes, before its Hide.
      m_pLostOnHide = w->isHidden() ? w : nullptr;
      return false;
    }
    if (type == QEvent::Show && !event->spontaneous()) {
      w->setProperty(kShownOrder, ++m_nShown);
      if (std::find(m_firstActivation.begin(), m_firstActivation.end(), w) == m_firstActivation.end())
        m_firstActivation.emplace_back(w);
      // After the show, once the window exists on the screen: the window manager may give the
      // focus to whichever window it likes (the one that had it, or the owner of one closing).
      Later(w, [](QWidget *shown) {
        if (shown->isVisible() && !IsBlockedByModal(shown)) RaiseAndActivate(shown);
      });
    } else if (type == QEvent::Hide && !event->spontaneous()) {
      // The active window closes: the window manager picks the next, perhaps none, perhaps one
      // that is blocked, perhaps another window of ours. The keys go back to the window that had
      // them before this one took them, else to the front window of its owner.
      const bool wasActive = QApplication::activeWindow() == w || m_pLostOnHide == w;
      m_pLostOnHide = nullptr;
      QPointer<QWidget> before = TakeKeysBefore(w);
      if (!wasActive) return false;
      QPointer<QWidget> owner = Owner(w);
      QMetaObject::invokeMethod(
          this,
          [before, owner] {
            if (before && OnScreen(before) && IsKeyWindow(before)) {
              QWidget *front = FrontWindow(before);
              if (QApplication::activeWindow() != front) RaiseAndActivate(front);
              return;
            }
            QWidget *active = QApplication::activeWindow();
            if (active && active->isVisible()) return;  // someone has the keys; a blocked one hands them on
            if (!owner || !owner->isVisible()) return;
            RaiseAndActivate(FrontWindow(owner));
          },
          Qt::QueuedConnection);
    } else if (type == QEvent::WindowActivate) {
      m_pLostOnHide = nullptr;
      NoteFirstActivation(w);
      m_pLastActive = w;
      // A click on a blocked window, or the window manager's choice, activated it: the
      // modal window in front takes the activation over.
      Later(w, [](QWidget *activated) {
        if (QApplication::activeWindow() != activated) return;
        QWidget *front = FrontWindow(activated);
        if (front != activated) RaiseAndActivate(front);
      });
    }
    return false;
  }

 private:
  // After the event in hand, outside Qt's activation and show handling.
  void Later(QWidget *w, void (*fn)(QWidget *)) {
    QPointer<QWidget> target(w);
    QMetaObject::invokeMethod(
        this, [target, fn] {
          if (target) fn(target);
        },
        Qt::QueuedConnection);
  }

  // Qt blocked the window that has the keys (a box raised on its owner): they go on to the
  // modal window in front rather than rest where Qt drops them.
  void KeysLeaveBlocked(QWindow *window) {
    QWidget *active = QApplication::activeWindow();
    if (!active || active->windowHandle() != window) return;
    Later(active, [](QWidget *blocked) {
      if (QApplication::activeWindow() != blocked || !IsBlockedByModal(blocked)) return;
      QWidget *front = FrontWindow(blocked);
      if (front != blocked) RaiseAndActivate(front);
    });
  }

  // The first activation of a window since it was shown: the window that had the keys until
  // then gets them back when it closes.
  void NoteFirstActivation(QWidget *w) {
    for (auto it = m_firstActivation.begin(); it != m_firstActivation.end();) {
      if (!*it) {
        it = m_firstActivation.erase(it);
      } else if (*it == w) {
        m_firstActivation.erase(it);
        if (m_pLastActive && m_pLastActive != w) m_keysBefore.emplace_back(w, m_pLastActive);
        return;
      } else {
        ++it;
      }
    }
  }

  QPointer<QWidget> TakeKeysBefore(QWidget *w) {
    QPointer<QWidget> before;
    for (auto it = m_keysBefore.begin(); it != m_keysBefore.end();) {
      if (!it->first || it->first == w) {
        if (it->first == w) before = it->second;
        it = m_keysBefore.erase(it);
      } else {
        ++it;
      }
    }
    return before;
  }

  qulonglong m_nShown = 0;
  bool m_bAppActive = false;
  QPointer<QWidget> m_pLostOnHide;  // deactivated because it was being hidden
  QPointer<QWidget> m_pLastActive;  // the window of ours that had the keys last
  std::vector<QPointer<QWidget>> m_firstActivation;  // shown, not activated yet
  std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> m_keysBefore;  // window, who had the keys
};

QPointer<FocusKeeper> &Keeper() {
  static QPointer<FocusKeeper> keeper;
  return keeper;
}

}  // namespace

void WatchWindowFocus() {
  if (!Keeper() && qApp) Keeper() = new FocusKeeper;
}

bool ProgramHasKeyboard() {
  WatchWindowFocus();
  if (const FocusKeeper *keeper = Keeper()) return keeper->AppActive();
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

bool IsOnScreen(const QWidget *window) { return window && OnScreen(window->window()); }

bool IsBlockedByModal(const QWidget *window) {
  if (!window) return false;
  const QWindow *handle = window->window()->windowHandle();
  return handle && handle->property(kBlocked).toBool();
}

// Qt says which windows it blocks, not for which modal window: the one in front is the last
// shown modal window that nothing blocks, one with the same first owner (or application-modal)
// before one of another family of windows.
QWidget *FrontWindow(QWidget *window) {
  if (!window || !IsBlockedByModal(window)) return window;
  const QWidget *root = Root(window);
  QWidget *family = nullptr;
  QWidget *any = nullptr;
  for (QWidget *m : QApplication::topLevelWidgets()) {
    if (m == window || !m->isVisible() || m->windowModality() == Qt::NonModal || !IsKeyWindow(m) ||
        IsBlockedByModal(m))
      continue;
    if (!any || ShownOrder(m) > ShownOrder(any)) any = m;
    const bool related = m->windowModality() == Qt::ApplicationModal || Root(m) == root;
    if (related && (!family || ShownOrder(m) > ShownOrder(family))) family = m;
  }
  if (family) return family;
  return any ? any : window;
}

// A window-modal message box is a sheet.
bool IsKeyWindow(const QWidget *w) {
  if (!w || !w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet) return false;
  return !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus) && !w->testAttribute(Qt::WA_ShowWithoutActivating);
}

QWidget *WidgetOfWindow(const QWindow *window) {
  if (!window) return nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->windowHandle() == window) return w;
  return nullptr;
}

bool IsOwnedBy(const QWidget *w, const QWidget *owner) {
  int guard = 0;
  for (const QWidget *o = Owner(w); o && guard < 64; o = Owner(o), ++guard)
    if (o == owner) return true;
  return false;
}
