#include "platform/window_focus.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace {

// When each window last appeared: the window shown last is the one in front.
const char *const kShownOrder = "ridiriShownOrder";

// The window that owns `w` (its transient parent), if any.
QWidget *Owner(const QWidget *w) {
  QWidget *p = w->parentWidget();
  return p ? p->window() : nullptr;
}

// Whether `modal` blocks `w`: an application-modal window blocks every window but its own, a
// window-modal one the windows that own it.
bool Blocks(const QWidget *modal, const QWidget *w) {
  if (!modal || modal == w || !modal->isWindow() || !modal->isVisible()) return false;
  switch (modal->windowModality()) {
    case Qt::ApplicationModal: return !IsOwnedBy(w, modal);
    case Qt::WindowModal: return IsOwnedBy(modal, w);
    case Qt::NonModal: break;
  }
  return false;
}

qulonglong ShownOrder(const QWidget *w) { return w->property(kShownOrder).toULongLong(); }

void RaiseAndActivate(QWidget *w) {
  // A minimised window in front cannot take the keys: it comes back (a run in it has stopped
  // and says so).
  if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->raise();
  w->activateWindow();
}

class FocusKeeper : public QObject {
 public:
  FocusKeeper() : QObject(qApp) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    const QEvent::Type type = event->type();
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
      // After the show, once the window exists on the screen: the window manager may give the
      // focus to whichever window it likes (the one that had it, or the owner of one closing).
      Later(w, [](QWidget *shown) {
        if (shown->isVisible() && !IsBlockedByModal(shown)) RaiseAndActivate(shown);
      });
    } else if (type == QEvent::Hide && !event->spontaneous()) {
      // The active window closes: the window manager picks the next, perhaps none, perhaps one
      // that is blocked. The keys go to the front window of its owner.
      const bool wasActive = QApplication::activeWindow() == w || m_pLostOnHide == w;
      m_pLostOnHide = nullptr;
      if (!wasActive) return false;
      QWidget *owner = Owner(w);
      if (!owner) return false;
      Later(owner, [](QWidget *o) {
        QWidget *active = QApplication::activeWindow();
        if (active && active->isVisible()) return;  // someone has the keys; a blocked one hands them on
        if (!o->isVisible()) return;
        RaiseAndActivate(FrontWindow(o));
      });
    } else if (type == QEvent::WindowActivate) {
      m_pLostOnHide = nullptr;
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

  qulonglong m_nShown = 0;
  QPointer<QWidget> m_pLostOnHide;  // deactivated because it was being hidden
};

}  // namespace

void WatchWindowFocus() {
  static QPointer<FocusKeeper> keeper;
  if (!keeper && qApp) keeper = new FocusKeeper;
}

bool IsBlockedByModal(const QWidget *window) {
  if (!window) return false;
  for (QWidget *m : QApplication::topLevelWidgets())
    if (Blocks(m, window)) return true;
  return false;
}

QWidget *FrontWindow(QWidget *window) {
  if (!window) return nullptr;
  QWidget *front = window;
  // Each step moves to a window that blocks the last: the last shown of those that nothing
  // blocks, else the last shown of them all. Bounded, whatever the windows' modality.
  for (int guard = 0; guard < 16; ++guard) {
    QWidget *free = nullptr;
    QWidget *any = nullptr;
    for (QWidget *m : QApplication::topLevelWidgets()) {
      if (!Blocks(m, front)) continue;
      if (!any || ShownOrder(m) > ShownOrder(any)) any = m;
      if (!IsBlockedByModal(m) && (!free || ShownOrder(m) > ShownOrder(free))) free = m;
    }
    if (free) return free;
    if (!any) return front;
    front = any;
  }
  return front;
}

// A window-modal message box is a sheet.
bool IsKeyWindow(const QWidget *w) {
  if (!w || !w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet) return false;
  return !(w->windowFlags() & Qt::WindowDoesNotAcceptFocus) && !w->testAttribute(Qt::WA_ShowWithoutActivating);
}

bool IsOwnedBy(const QWidget *w, const QWidget *owner) {
  int guard = 0;
  for (const QWidget *o = Owner(w); o && guard < 64; o = Owner(o), ++guard)
    if (o == owner) return true;
  return false;
}

// ---- CKeysLostWatch ----

CKeysLostWatch::CKeysLostWatch(QWidget *window, std::function<bool()> active, std::function<void()> stop,
                               std::function<void()> tell)
    : m_pWindow(window), m_active(std::move(active)), m_stop(std::move(stop)), m_tell(std::move(tell)) {
  // Every window's comings and goings: while the watched window is off the screen, another
  // window of ours that can take the keys still carries the client's Enter to it.
  qApp->installEventFilter(this);
}

CKeysLostWatch::~CKeysLostWatch() { qApp->removeEventFilter(this); }

bool CKeysLostWatch::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::WindowStateChange && type != QEvent::Hide && type != QEvent::Show) return false;
  if (!m_pWindow) return false;
  if (watched != m_pWindow) {
    // Another window left the screen: perhaps the last one that could take the keys.
    if (m_bOffScreen && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow() &&
        (type == QEvent::Hide || type == QEvent::WindowStateChange))
      OffScreen();
    return false;
  }
  switch (type) {
    case QEvent::WindowStateChange:
      if (m_pWindow->isMinimized()) {
        m_bOffScreen = true;
        OffScreen();
      } else {
        BackOnScreen();
      }
      break;
    case QEvent::Hide:
      // Spontaneous: the window system took the window away (minimised, unmapped). Otherwise
      // the program hid it, as it closes: nothing is left to tell.
      if (event->spontaneous()) {
        m_bOffScreen = true;
        OffScreen();
      } else {
        m_bOffScreen = false;
        m_bPending = false;
      }
      break;
    case QEvent::Show:
      if (event->spontaneous()) BackOnScreen();
      break;
    default: break;
  }
  return false;
}

// Whether a window of ours other than the watched one is on the screen and not blocked: the
// client's Enter typed there still reaches the test.
bool CKeysLostWatch::OtherWindowTakesKeys() const {
  for (QWidget *w : QApplication::topLevelWidgets()) {
    if (w == m_pWindow || !IsKeyWindow(w) || !w->isVisible() || w->isMinimized()) continue;
    if (!IsBlockedByModal(w)) return true;
  }
  return false;
}

void CKeysLostWatch::OffScreen() {
  if (m_bPending || !m_active || !m_active()) return;
  if (OtherWindowTakesKeys()) return;
  m_bPending = true;
  if (m_stop) m_stop();
}

void CKeysLostWatch::BackOnScreen() {
  m_bOffScreen = false;
  if (!m_bPending || m_bTellQueued) return;
  m_bTellQueued = true;
  // Not inside the window system's event: the message runs a loop of its own.
  QMetaObject::invokeMethod(
      this,
      [this] {
        m_bTellQueued = false;
        if (!m_bPending || !m_pWindow || !m_pWindow->isVisible() || m_pWindow->isMinimized()) return;
        m_bPending = false;
        if (m_tell) m_tell();
      },
      Qt::QueuedConnection);
}
