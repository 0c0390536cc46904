// Keys as a window system delivers them to a window, stamped with the virtual clock's time:
// a tap, and a key held down as X11 repeats it. Each event goes to what has the focus then.
#pragma once

#include "platform/key_door.h"
#include "platform/platform_clock.h"
#include "support/input_events.h"

#include <QEvent>
#include <QWidget>

namespace timed_keys {

inline quint64 Stamp(VirtualClock &clock) { return static_cast<quint64>(clock.NowMs()); }

inline void Press(VirtualClock &clock, QWidget *window, int key) {
  SendKeyAt(KeyTarget(window), QEvent::KeyPress, key, Stamp(clock));
}
// The window sees a stamped release only once the next key comes or kHeldKeyPairMs pass: it
// waits for a press that would make it half of a held key's repeat.
inline void Release(VirtualClock &clock, QWidget *window, int key) {
  SendKeyAt(KeyTarget(window), QEvent::KeyRelease, key, Stamp(clock));
}

// A press and, `downMs` later, its release; returns once the release has been delivered.
inline void Tap(VirtualClock &clock, QWidget *window, int key, int downMs = 80) {
  Press(clock, window, key);
  clock.Advance(downMs);
  Release(clock, window, key);
  clock.Advance(kHeldKeyPairMs);
}

// A key held for about `holdMs`: the press, then every 40 ms a repeat as X11 sends one, a
// release and 20 ms later a press with the release's timestamp, neither marked as a repeat;
// then the real release, with a later timestamp. Returns once that release has been delivered.
inline void Hold(VirtualClock &clock, QWidget *window, int key, int holdMs) {
  const int64_t pressed = clock.NowMs();
  Press(clock, window, key);
  clock.Advance(40);
  while (clock.NowMs() - pressed + 40 <= holdMs) {
    const quint64 at = Stamp(clock);
    SendKeyAt(KeyTarget(window), QEvent::KeyRelease, key, at);
    clock.Advance(20);
    SendKeyAt(KeyTarget(window), QEvent::KeyPress, key, at);
    clock.Advance(20);
  }
  Release(clock, window, key);
  clock.Advance(kHeldKeyPairMs);
}

}  // namespace timed_keys
