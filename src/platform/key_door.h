// One door for every key of the program. One application event filter sees each key of every
// window and box before any window does, with one state for the whole program, so that what
// crosses windows cannot fool a window that only knows its own keys:
//
// - A held key is one press, however the window system marks its repeats. X11 sends a held key
//   as release/press pairs with one timestamp, and Qt marks a pair as a repeat only when it
//   happens to find the press already queued as it reads the release. So a release with a
//   timestamp waits up to kHeldKeyPairMs: a press of the same key with the same timestamp makes
//   the pair a repeat, whatever Qt marked, wherever it lands; anything else delivers the release
//   first (a key never overtakes another). A pair's press that comes later still is known by its
//   timestamp, and a press of a key that is still down is its repeat. Events without a timestamp
//   (synthesised) are never paired.
// - Typing is never paired: in a text box, characters and the keys that edit or move inside the
//   text arrive as pressed, however fast (a typing tool sends "11" as a release and a press with
//   one timestamp), and a held one repeats as in any text box.
// - The door knows which keys are really down: a window that acted on a press asks whether that
//   press is still down (CPressLatch), wherever its release landed.
// - While a window reports that the client's answers are under way (a threshold run, the
//   automatic test), Enter from any window of the program that is not in front of it reaches it,
//   and does nothing in the window it was typed in.
// - A box the program raised by itself is deaf to keys for a while (MakeDeaf).
// - A key whose waiting release ran handlers that opened or closed a window is dropped: it was
//   pressed for a screen that is no longer the one in front.
#pragma once

#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/platform_clock.h"

class CDialogBase;
class QEvent;
class QKeyEvent;
class QWidget;

// How long a key's release waits for the press that would make it half of a held key's repeat
// pair. A loaded X server delivers that press some 20 ms after its release.
inline constexpr int kHeldKeyPairMs = 50;
// A press of a key that is still down is its repeat only while the key's events keep coming: a
// window system repeats a held key every 25 to 40 ms after a first delay of about 600 ms, so a
// longer silence means its release went elsewhere (another application had the keyboard).
inline constexpr int kHeldKeySilenceMs = 1000;

class CKeyDoor : public QObject {
 public:
  // The program's door, installed on the application on first use.
  static CKeyDoor &Instance();

  // The serial of the real press of `key` that is down now, 0 when it is up.
  uint64_t DownPress(int key) const;

  // A window of ours opened or closed: the door hands their keys to CDialogBase's own key rules
  // and asks the open ones whether the client's answers are under way.
  void WindowOpened(CDialogBase *window);
  void WindowClosed(CDialogBase *window);

  // `window` takes no key until `ms` have passed on the clock seam (a click still works).
  void MakeDeaf(QWidget *window, int ms);

  // Drops a waiting release and what is known of keys (between tests).
  void Reset();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  using KeyId = std::pair<int, quint32>;  // Qt key and scan code: which physical key
  struct Down {
    uint64_t serial = 0;
    int64_t lastEventMs = 0;  // clock seam: the key's last press or repeat
  };

  CKeyDoor();
  bool FirstDelivery(const QEvent *event, QWidget *receiver);
  bool Take(QKeyEvent *event, QWidget *receiver);
  bool Admit(QKeyEvent *event, QWidget *receiver);
  bool TakeRepeat(QKeyEvent *event, QWidget *receiver);
  void DeliverHeldRelease();
  void Replay(QWidget *to, QKeyEvent *event);
  void NoteRelease(const QKeyEvent *event);
  void NotePress(const QKeyEvent *event);
  CDialogBase *AnswerWindow(const QWidget *typedIn) const;
  bool Deaf(const QWidget *window) const;
  static bool IsTyping(const QKeyEvent *event, const QWidget *receiver);

  // First delivery of the key event being filtered.
  const QEvent *m_pLastKey = nullptr;
  int m_nLastKeyType = 0;
  QPointer<QWidget> m_pLastKeyReceiver;
  // The release waiting for its pair's press and where it was going; the timestamp of each
  // key's last release (a press with it is the key still held).
  std::unique_ptr<QKeyEvent> m_pHeldRelease;
  QPointer<QWidget> m_pHeldReceiver;
  CPlatformTimer m_heldReleaseTimer;
  std::map<KeyId, quint64> m_lastReleaseAt;
  std::map<KeyId, Down> m_down;
  uint64_t m_nPressSerial = 0;
  const QEvent *m_pReplay = nullptr;
  // Counts top-level windows shown and hidden: a change while a waiting release ran its
  // handlers means another window came to the front or went.
  uint64_t m_nWindowEpoch = 0;
  std::vector<QPointer<CDialogBase>> m_windows;
  std::vector<std::pair<QPointer<QWidget>, int64_t>> m_deafUntil;
};

// Whether the press of Enter (either Enter key) that a window acted on is still down: a window
// that steps once per press sets it when it acts and ignores Enter while it is held. It is
// clear once that press has really been released, wherever the release landed.
class CPressLatch {
 public:
  void Set();
  void Clear() { m_return = m_enter = 0; }
  bool Held() const;

 private:
  uint64_t m_return = 0;
  uint64_t m_enter = 0;
};
