// Time for the whole program goes through one clock seam: timers, the blocking sleeps
// between frames, the tick count and the start-up wait that keeps the splash painted.
// The real clock uses QTimer and std::this_thread::sleep_for; tests install a
// VirtualClock and move time by hand. Timers are UI-thread objects; PlatformSleep and
// PlatformTickMs may be called from any thread under the real clock.
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;

class IPlatformClock {
 public:
  virtual ~IPlatformClock() = default;
  // Monotonic milliseconds since some fixed start.
  virtual int64_t NowMs() = 0;
  // Blocks the calling thread; nothing is processed meanwhile.
  virtual void Sleep(int ms) = 0;
  // Waits while paint and move events are still handled (no input, no timers).
  virtual void PaintingWait(int ms, QWidget *keepAlive) = 0;
  // Periodic timer: `fire` runs every `ms` (at least 1) until StopTimer. Returns a handle > 0.
  virtual int StartTimer(int ms, std::function<void()> fire) = 0;
  // Stopping an unknown or stopped handle does nothing; safe from inside `fire`.
  virtual void StopTimer(int handle) = 0;
};

// The clock in use (the real one unless a test installed another).
IPlatformClock &PlatformClock();
// Installs `clock` (nullptr = the real clock again). The caller keeps ownership.
void SetPlatformClock(IPlatformClock *clock);

// Blocking sleep of the calling thread: the pauses between frames that the devices need.
void PlatformSleep(int ms);
// Monotonic milliseconds, from the clock in force (virtual in tests).
int64_t PlatformTickMs();
// Waits `ms` while windows still repaint and move (used with the splash on screen during
// start-up); user input and timers wait until it returns. `keepAlive`, when given, is
// repainted during the wait.
void PlatformPaintingWait(int ms, QWidget *keepAlive = nullptr);

// A restartable periodic timer on the current clock. The dialog's numbered timers are made
// of these; custom controls may use one directly.
class CPlatformTimer {
 public:
  CPlatformTimer();
  ~CPlatformTimer();
  CPlatformTimer(const CPlatformTimer &) = delete;
  CPlatformTimer &operator=(const CPlatformTimer &) = delete;

  // (Re)starts with a new interval; a running timer restarts from now.
  void Start(int ms, std::function<void()> fire);
  void Stop();
  bool IsActive() const { return m_nHandle != 0; }

 private:
  friend class VirtualClock;  // a test clock that goes stops the timers it was running
  IPlatformClock *m_pClock = nullptr;
  int m_nHandle = 0;
};

// Test clock. Time stands still until Advance; Advance fires every due timer in time
// order (ties in the order they were scheduled), moving NowMs to each timer's due time
// before its handler runs. Handlers may start and stop timers, their own included.
// Sleep and PaintingWait only move time on: a timer that falls due meanwhile fires once,
// at the next Advance (the way a blocked UI thread catches up with one tick, not many).
// UI thread only.
class VirtualClock : public IPlatformClock {
 public:
  VirtualClock() = default;
  ~VirtualClock() override;
  VirtualClock(const VirtualClock &) = delete;
  VirtualClock &operator=(const VirtualClock &) = delete;
  int64_t NowMs() override { return m_nNow; }
  void Sleep(int ms) override;
  void PaintingWait(int ms, QWidget *keepAlive) override;
  int StartTimer(int ms, std::function<void()> fire) override;
  void StopTimer(int handle) override;

  void Advance(int64_t ms);
  // Fires what is already due without moving time (Advance(0)).
  void ProcessDue() { Advance(0); }
  int ActiveTimerCount() const { return static_cast<int>(m_timers.size()); }
  // Every blocking sleep and painting wait asked for, in order, so tests can check pauses.
  const std::vector<int> &Sleeps() const { return m_sleeps; }
  void ClearSleeps() { m_sleeps.clear(); }

 private:
  struct Entry {
    int64_t due = 0;
    int64_t interval = 1;
    uint64_t seq = 0;
    std::shared_ptr<std::function<void()>> fire;
  };
  int64_t m_nNow = 0;
  int m_nNextHandle = 1;
  uint64_t m_nNextSeq = 1;
  std::map<int, Entry> m_timers;
  std::vector<int> m_sleeps;
};

// Installs a VirtualClock for the lifetime of the guard and restores the previous clock.
class ScopedVirtualClock {
 public:
  ScopedVirtualClock();
  ~ScopedVirtualClock();
  ScopedVirtualClock(const ScopedVirtualClock &) = delete;
  ScopedVirtualClock &operator=(const ScopedVirtualClock &) = delete;
  VirtualClock &clock() { return m_clock; }
  VirtualClock *operator->() { return &m_clock; }

 private:
  VirtualClock m_clock;
  IPlatformClock *m_pPrevious = nullptr;
};
