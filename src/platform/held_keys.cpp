#include "platform/held_keys.h"

#include <QKeyEvent>
#include <QWidget>

namespace {
// Which physical key: the scan code tells keys apart that share a Qt key.
std::pair<int, quint32> KeyOf(const QKeyEvent *e) { return {e->key(), e->nativeScanCode()}; }

std::unique_ptr<QKeyEvent> CopyKey(const QKeyEvent *e, QEvent::Type type, bool autoRepeat) {
  auto copy = std::make_unique<QKeyEvent>(type, e->key(), e->modifiers(), e->nativeScanCode(),
                                          e->nativeVirtualKey(), e->nativeModifiers(), e->text(),
                                          autoRepeat, e->count());
  copy->setTimestamp(e->timestamp());
  return copy;
}
}  // namespace

CHeldKeys::CHeldKeys(Deliver deliver) : m_deliver(std::move(deliver)) {}

CHeldKeys::~CHeldKeys() = default;

bool CHeldKeys::FirstDelivery(const QEvent *event, QWidget *receiver) {
  const int type = event->type();
  if (event == m_pLastKey && type == m_nLastKeyType && m_pLastKeyReceiver && receiver != m_pLastKeyReceiver &&
      receiver->isAncestorOf(m_pLastKeyReceiver))
    return false;
  m_pLastKey = event;
  m_nLastKeyType = type;
  m_pLastKeyReceiver = receiver;
  return true;
}

// A client holding Enter must give one answer, not one per auto-repeat: the windows' own
// latches are cleared by the release, so a repeat's release that reaches them makes its press
// a new answer.
bool CHeldKeys::Take(QKeyEvent *event, QWidget *receiver, bool allowRepeat) {
  const quint64 at = event->timestamp();
  const bool pairsHeld = m_pHeldRelease && event->type() == QEvent::KeyPress && at != 0 &&
                         KeyOf(event) == KeyOf(m_pHeldRelease.get()) && m_pHeldRelease->timestamp() == at;
  if (event->isAutoRepeat()) {
    // Qt marked it; the caller drops it. A waiting release it pairs with goes with it.
    if (pairsHeld) {
      m_heldReleaseTimer.Stop();
      m_pHeldRelease.reset();
    } else {
      DeliverHeldRelease();
    }
    return false;
  }
  if (pairsHeld) {
    m_heldReleaseTimer.Stop();
    m_lastReleaseAt[KeyOf(event)] = at;
    m_pHeldRelease.reset();
    return TakeRepeatPress(event, receiver, allowRepeat);
  }
  DeliverHeldRelease();
  if (at == 0) return false;
  if (event->type() == QEvent::KeyRelease) {
    m_pHeldRelease = CopyKey(event, QEvent::KeyRelease, false);
    m_pHeldReceiver = receiver;
    m_heldReleaseTimer.Start(kHeldKeyPairMs, [this] { DeliverHeldRelease(); });
    return true;
  }
  // A pair's press that came after its release had to be let through.
  auto last = m_lastReleaseAt.find(KeyOf(event));
  if (last != m_lastReleaseAt.end() && last->second == at) return TakeRepeatPress(event, receiver, allowRepeat);
  return false;
}

bool CHeldKeys::TakeRepeatPress(QKeyEvent *event, QWidget *receiver, bool allowRepeat) {
  if (allowRepeat) {
    const std::unique_ptr<QKeyEvent> marked = CopyKey(event, QEvent::KeyPress, true);
    Replay(receiver, marked.get());
  }
  return true;
}

void CHeldKeys::DeliverHeldRelease() {
  m_heldReleaseTimer.Stop();
  if (!m_pHeldRelease) return;
  const std::unique_ptr<QKeyEvent> release = std::move(m_pHeldRelease);
  m_lastReleaseAt[KeyOf(release.get())] = release->timestamp();
  Replay(m_pHeldReceiver, release.get());
}

void CHeldKeys::Forget() {
  m_heldReleaseTimer.Stop();
  m_pHeldRelease.reset();
  m_pHeldReceiver = nullptr;
  m_lastReleaseAt.clear();
}

void CHeldKeys::Replay(QWidget *to, QKeyEvent *event) {
  // The key being filtered, if any, goes on climbing after this one: keep its first delivery.
  const QEvent *lastKey = m_pLastKey;
  const int lastType = m_nLastKeyType;
  const QPointer<QWidget> lastReceiver = m_pLastKeyReceiver;
  const QEvent *outer = m_pReplay;
  m_pReplay = event;
  m_deliver(to, event);
  m_pReplay = outer;
  m_pLastKey = lastKey;
  m_nLastKeyType = lastType;
  m_pLastKeyReceiver = lastReceiver;
}
