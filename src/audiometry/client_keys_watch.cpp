#include "audiometry/client_keys_watch.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

#include "platform/key_door.h"
#include "platform/window_focus.h"

namespace {

// A change the watch has no event for (a box turning modal, a control turning editable) is
// seen within this.
constexpr int kPollMs = 100;

}  // namespace

void CClientKeysWatch::Start(QWidget *window, std::function<bool()> active, std::function<void()> stop,
                             std::function<void()> tell) {
  if (!window) return;
  // A message still waiting from a run before would speak of a run that is over.
  Forget(window);
  auto *watch = new CClientKeysWatch(window, std::move(active), std::move(stop), std::move(tell));
  // Already away when the run starts: the time counts from now.
  watch->Check();
}

void CClientKeysWatch::Forget(QWidget *window) {
  if (!window) return;
  for (CClientKeysWatch *watch : window->findChildren<CClientKeysWatch *>(Qt::FindDirectChildrenOnly))
    watch->Done();
}

CClientKeysWatch::CClientKeysWatch(QWidget *window, std::function<bool()> active, std::function<void()> stop,
                                   std::function<void()> tell)
    : QObject(window),
      m_pWindow(window),
      m_active(std::move(active)),
      m_stop(std::move(stop)),
      m_tell(std::move(tell)) {
  // The focus keeper hears of the application's state first (it is connected first), so the
  // door's answer is current when this watch asks.
  WatchWindowFocus();
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { Check(); });
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { Check(); });
  connect(qApp, &QApplication::focusChanged, this, [this] { Check(); });
  qApp->installEventFilter(this);
  m_poll.Start(kPollMs, [this] { Check(); });
}

CClientKeysWatch::~CClientKeysWatch() { qApp->removeEventFilter(this); }

bool CClientKeysWatch::eventFilter(QObject *watched, QEvent *event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::Expose:
    case QEvent::WindowBlocked:
    case QEvent::WindowUnblocked:
      break;
    default:
      return false;
  }
  const bool window = watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow());
  if (!window) return false;
  // Now, for the moment it happened; and again once the event is through, when every filter
  // (the focus keeper's record of blocked and unexposed windows among them) has read it.
  Check();
  QueueCheck();
  return false;
}

int64_t CClientKeysWatch::AwayMs(int64_t now) const {
  return m_nAwayBeforeMs + (m_awaySince ? now - *m_awaySince : 0);
}

void CClientKeysWatch::Check() {
  if (m_bDone) return;
  if (!m_pWindow) {
    Done();
    return;
  }
  const bool reaches = CKeyDoor::Instance().EnterReaches(m_pWindow);
  if (m_bStopped) {
    if (reaches && IsOnScreen(m_pWindow)) QueueTell();
    return;
  }
  if (!m_active || !m_active()) {
    Done();  // over by its own rules: nothing to watch, nothing to say
    return;
  }
  const int64_t now = PlatformTickMs();
  if (m_backSince && now - *m_backSince >= kKeysBackMs) {
    m_nAwayBeforeMs = 0;  // back long enough: earlier losses no longer count
    m_backSince.reset();
  }
  if (reaches) {
    if (m_awaySince) {
      m_nAwayBeforeMs += now - *m_awaySince;
      m_awaySince.reset();
      m_backSince = now;
      m_grace.Stop();
    }
    return;
  }
  if (!m_awaySince) {
    m_backSince.reset();
    m_awaySince = now;
  }
  if (!m_grace.IsActive()) {
    const int64_t left = std::max<int64_t>(1, kKeysLostGraceMs - AwayMs(now));
    m_grace.Start(static_cast<int>(left), [this] { GraceOver(); });
  }
}

void CClientKeysWatch::GraceOver() {
  Check();  // a return that came without an event is counted first
  if (m_bDone || m_bStopped || !m_awaySince || AwayMs(PlatformTickMs()) < kKeysLostGraceMs) return;
  m_grace.Stop();
  m_bStopped = true;
  if (m_stop) m_stop();
}

void CClientKeysWatch::Queue(bool &queued, std::function<void()> fn) {
  if (queued) return;
  queued = true;
  QMetaObject::invokeMethod(
      this,
      [&queued, fn = std::move(fn)] {
        queued = false;
        fn();
      },
      Qt::QueuedConnection);
}

void CClientKeysWatch::QueueCheck() {
  Queue(m_bCheckQueued, [this] { Check(); });
}

void CClientKeysWatch::QueueTell() {
  // Not inside the window system's event: the message runs a loop of its own.
  Queue(m_bTellQueued, [this] {
    if (m_bDone || !m_bStopped || !m_pWindow) return;
    if (!CKeyDoor::Instance().EnterReaches(m_pWindow) || !IsOnScreen(m_pWindow)) return;
    const std::function<void()> tell = m_tell;
    Done();
    if (tell) tell();
  });
}

void CClientKeysWatch::Done() {
  if (m_bDone) return;
  m_bDone = true;
  m_grace.Stop();
  m_poll.Stop();
  qApp->removeEventFilter(this);
  disconnect(qApp, nullptr, this, nullptr);
  deleteLater();
}
