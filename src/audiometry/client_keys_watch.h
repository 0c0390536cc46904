// A threshold run (6-band, 72-band) or the automatic test goes on only while the client's Enter,
// typed now, would reach it. That is the key door's answer (CKeyDoor::EnterReaches), the same
// rule by which the door hands a real Enter to the run: the program holds the keyboard and the
// key focus is on the test window, or on another window of ours that is no box, on the window or
// a control of it where Enter does nothing for the operator, on the screen and not blocked.
//
// While the answer is no, the time counts. Once the keys have been away for kKeysLostGraceMs in
// all, the run stops as its STOP stops it. A return shorter than kKeysBackMs does not reset the
// count, so short losses add up; a single flicker shorter than the grace changes nothing. The
// window then says why once, when the answer is yes again and it is on the screen: never while
// the operator types in a box, and never once the device is gone (Forget).
//
// A watch exists from a run's start until the run is over and nothing is left to say; it is a
// child of the test window.
#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/platform_clock.h"

class QWidget;

// How long in all the client's Enter may be unable to reach a run before it stops: longer than
// the focus takes to move between two windows.
inline constexpr int kKeysLostGraceMs = 500;
// The keys back for this long clear the time counted away.
inline constexpr int kKeysBackMs = 1000;

class CClientKeysWatch : public QObject {
  Q_OBJECT

 public:
  // A run or test in `window` has just started: watches it from now. `active`: whether it is
  // still under way. `stop`: stops it, as its own STOP would. `tell`: says why it stopped; runs
  // outside the event that brought the keys back.
  static void Start(QWidget *window, std::function<bool()> active, std::function<void()> stop,
                    std::function<void()> tell);
  // Nothing more is stopped or told for `window` (the device is gone and says so itself, or the
  // window closes).
  static void Forget(QWidget *window);

  ~CClientKeysWatch() override;
  CClientKeysWatch(const CClientKeysWatch &) = delete;
  CClientKeysWatch &operator=(const CClientKeysWatch &) = delete;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  CClientKeysWatch(QWidget *window, std::function<bool()> active, std::function<void()> stop,
                   std::function<void()> tell);
  void Check();
  void GraceOver();
  void QueueCheck();
  void QueueTell();
  void Done();
  int64_t AwayMs(int64_t now) const;

  QPointer<QWidget> m_pWindow;
  std::function<bool()> m_active;
  std::function<void()> m_stop;
  std::function<void()> m_tell;
  CPlatformTimer m_grace;
  // Asks again now and then: not every change of where the keys are comes with an event.
  CPlatformTimer m_poll;
  std::optional<int64_t> m_awaySince;  // the answer is no since then
  int64_t m_nAwayBeforeMs = 0;         // counted from earlier losses
  std::optional<int64_t> m_backSince;  // the answer is yes again since then
  bool m_bStopped = false;             // stopped here; not told yet
  bool m_bCheckQueued = false;
  bool m_bTellQueued = false;
  bool m_bDone = false;
};
