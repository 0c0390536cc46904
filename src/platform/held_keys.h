// A held key is one press, however the window system marks its repeats. X11 sends a held key
// as release/press pairs with one timestamp, and Qt marks a pair as a repeat only when it
// happens to find the press already queued as it reads the release. So every release with a
// timestamp waits up to kHeldKeyPairMs: a press of the same key with the same timestamp makes
// the pair a repeat, whatever Qt marked; anything else delivers the release first (a key never
// overtakes another). A pair's press that comes later still is known by its timestamp. Events
// without a timestamp (synthesised) are never paired.
//
// Used from an application event filter that sees a window's key events (the dialogs, the
// message boxes): FirstDelivery, then Take unless Replaying.
#pragma once

#include <QPointer>
#include <QtGlobal>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/platform_clock.h"

class QEvent;
class QKeyEvent;
class QWidget;

// How long a key's release waits for the press that would make it half of a held key's repeat
// pair. A loaded X server delivers that press some 20 ms after its release.
inline constexpr int kHeldKeyPairMs = 50;

class CHeldKeys {
 public:
  // Sends a key event of ours (a release that waited, a repeat marked as such) on to `to`
  // (nullptr: the widget it was going to is gone), through the event filters again.
  using Deliver = std::function<void(QWidget *to, QKeyEvent *event)>;
  explicit CHeldKeys(Deliver deliver);
  ~CHeldKeys();
  CHeldKeys(const CHeldKeys &) = delete;
  CHeldKeys &operator=(const CHeldKeys &) = delete;

  // An unaccepted key climbs to the parents of its receiver, each step passing the filters
  // again: true only for its first delivery.
  bool FirstDelivery(const QEvent *event, QWidget *receiver);
  // A key event we are delivering ourselves: it is past the pairing.
  bool Replaying(const QEvent *event) const { return event && event == m_pReplay; }
  // The pairing, on a key's first delivery. true: the key is taken, held back for its pair or
  // dropped as half of one (delivered again marked as a repeat with `allowRepeat`). Events Qt
  // marked as repeats are left to the caller.
  bool Take(QKeyEvent *event, QWidget *receiver, bool allowRepeat);
  // Drops a waiting release and what is known of earlier ones (the window closes or opens).
  void Forget();

 private:
  void DeliverHeldRelease();
  bool TakeRepeatPress(QKeyEvent *event, QWidget *receiver, bool allowRepeat);
  void Replay(QWidget *to, QKeyEvent *event);

  Deliver m_deliver;
  // First delivery of the key event being filtered.
  const QEvent *m_pLastKey = nullptr;
  int m_nLastKeyType = 0;
  QPointer<QWidget> m_pLastKeyReceiver;
  // The release waiting for its pair's press, where it was going, and the timestamp of each
  // key's last release (a press with it is the key still held).
  std::unique_ptr<QKeyEvent> m_pHeldRelease;
  QPointer<QWidget> m_pHeldReceiver;
  CPlatformTimer m_heldReleaseTimer;
  std::map<std::pair<int, quint32>, quint64> m_lastReleaseAt;
  const QEvent *m_pReplay = nullptr;
};
