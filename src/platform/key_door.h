// One door for every key of the program. One application event filter takes each key where it
// arrives once, at its window (or, for a key sent straight to a widget, at that widget), with
// one state for the whole program, so that what crosses windows cannot fool a window that only
// knows its own keys. The door then hands the key on itself, so that the steps of its climb to
// the parents of its receiver are known as that key and no other.
//
// - A held key is one press, however the window system marks its repeats. X11 sends a held key
//   as release/press pairs with one timestamp, and Qt marks a pair as a repeat only when it
//   happens to find the press already queued as it reads the release. So a release with a
//   timestamp waits up to kHeldKeyPairMs: a press of the same key with the same timestamp makes
//   the pair a repeat, whatever Qt marked, wherever it lands; anything else delivers the release
//   first (a key never overtakes another). A pair's press that comes later still is known by its
//   timestamp, and a press of a key that is still down is its repeat. Events without a timestamp
//   (synthesised) are never paired.
// - Which keys are down is a record of the physical keys (scan codes): a release clears its key
//   whatever key code, text or modifiers it carries (Shift let go before the minus key turns
//   "_" into "-" on the way up).
// - Typing is never paired: in a text box or its completion list, characters and the keys that
//   edit or move inside the text arrive as pressed, however fast, and a held one repeats.
// - A held arrow, Page Up or Page Down repeats in the windows that are not ours (file dialogs,
//   lists' pop-ups), as everywhere on a desktop; Enter and Space are one press everywhere, and
//   in our windows every key is, unless the window allows repeats.
// - A window that acted on a press asks whether that press is still down (CPressLatch),
//   wherever its release landed.
// - While a window reports that the client's answers are under way (a threshold run, the
//   automatic test), Enter typed where it does nothing for the operator (another of our windows
//   that is no box, on itself or a button) reaches it instead. A text box, a list, a file
//   dialog or any other box keeps its Enter. EnterReaches asks the same rule of the key focus
//   as it is now: a run goes on only while the answer is yes.
// - A box the program raised by itself is deaf to keys for a while (MakeDeaf).
// - A key whose waiting release ran handlers that opened or closed a window, or deleted what the
//   key was aimed at, is dropped: it was pressed for a screen that is no longer there.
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

// What the door needs of one of our windows.
class IKeyWindow {
 public:
  virtual QWidget *KeyWindowWidget() = 0;
  // Open and not closing: its key rules apply.
  virtual bool TakesWindowKeys() const = 0;
  virtual bool AllowsKeyRepeat() const = 0;
  virtual bool ClientAnswersUnderWay() const = 0;
  // A modal window that is not the main one: a box or dialog that the operator answers, as
  // opposed to a window the program runs in (the main window, a modeless window).
  virtual bool IsModalBox() const = 0;
  // The window's own key rules; true swallows the key.
  virtual bool FilterKey(QKeyEvent *event) = 0;

 protected:
  ~IKeyWindow() = default;
};

class CKeyDoor : public QObject {
 public:
  // The program's door, installed on the application on first use.
  static CKeyDoor &Instance();

  // The serial of the real press of `key` that is down now, 0 when it is up.
  uint64_t DownPress(int key) const;

  // A window of ours opened or closed: the door hands its keys to the window's own key rules
  // and asks the open ones whether the client's answers are under way.
  void WindowOpened(IKeyWindow *window);
  void WindowClosed(IKeyWindow *window);

  // `window` takes no key until `ms` have passed on the clock seam (a click still works).
  void MakeDeaf(QWidget *window, int ms);

  // Whether the client's Enter, typed now where the keyboard is, would reach the window
  // `runWindow` as an answer (asked as if its answers were under way): the program holds the
  // keyboard and the key focus is on that window, or on another window of ours that is no box,
  // on the window or a control of it that does not keep Enter; that window on the screen and not
  // blocked, and no box of `runWindow` in front of it. A text box, a list, an open pop-up or
  // menu, a file dialog, any box, another program or a window off the screen: no. The door
  // routes a real Enter by the same rule.
  bool EnterReaches(const QWidget *runWindow) const;

  // Drops a waiting release and what is known of keys (between tests).
  void Reset();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  using KeyId = uint64_t;  // the physical key: its scan code, or its Qt key when it has none
  struct Down {
    int key = 0;  // the Qt key of its press
    uint64_t serial = 0;
    int64_t lastEventMs = 0;  // clock seam: the key's last press or repeat
  };
  struct Released {
    quint64 at = 0;  // the release's server timestamp
    Down down;       // what the key was while down
  };
  struct Registered {
    QPointer<QWidget> widget;
    IKeyWindow *window = nullptr;
  };

  CKeyDoor();
  // true: the door keeps the key (held back for its pair, dropped as a repeat, or dropped because
  // the screen changed under it).
  bool Keeps(QKeyEvent *event, const QPointer<QObject> &target, QWidget *receiver);
  // true: the key is swallowed here (a deaf box, Enter handed to a run, a window's own rules).
  bool Swallows(QKeyEvent *event, QWidget *receiver);
  bool TakeRepeat(QKeyEvent *event, QWidget *receiver);
  void DeliverHeldRelease();
  // A key the door made or moved: its window's rules, then its delivery.
  void Replay(QWidget *to, QKeyEvent *event);
  // Hands `event` to `to` and its parents, knowing its climb as this key.
  bool Deliver(QObject *to, QKeyEvent *event, bool arrival);
  void NoteRelease(const QKeyEvent *event);
  void NotePress(const QKeyEvent *event, bool fresh);
  IKeyWindow *KeyWindowOf(const QWidget *window) const;
  const Registered *RegisteredOf(const QWidget *window) const;
  // The window whose client answers are under way, if any.
  const Registered *RunUnderWay() const;
  // Whether Enter typed at `receiver` is an answer for `run`'s window: typed on it (its key rules
  // take it), or on another of our windows that is no box where Enter does nothing for the
  // operator.
  bool EnterAnswers(const Registered &run, const QWidget *receiver) const;
  bool RepeatAllowed(const QKeyEvent *event, const QWidget *receiver) const;
  bool Deaf(const QWidget *window) const;
  static KeyId KeyOf(const QKeyEvent *event);
  // Where a key that arrives at `watched` goes, as Qt hands it on.
  static QWidget *Receiver(QObject *watched);

  // The keys being handed on now, innermost last: a key is known by its address only while it
  // is alive, and Qt builds each new key in the same place.
  std::vector<const QEvent *> m_delivering;
  // The release waiting for its pair's press and where it was going; each key's last release
  // (a press with its timestamp is the key still held).
  std::unique_ptr<QKeyEvent> m_pHeldRelease;
  QPointer<QWidget> m_pHeldReceiver;
  CPlatformTimer m_heldReleaseTimer;
  std::map<KeyId, Released> m_lastRelease;
  std::map<KeyId, Down> m_down;
  uint64_t m_nPressSerial = 0;
  // Counts top-level windows shown and hidden: a change while a waiting release ran its
  // handlers means another window came to the front or went.
  uint64_t m_nWindowEpoch = 0;
  std::vector<Registered> m_windows;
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
