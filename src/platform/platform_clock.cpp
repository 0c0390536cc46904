#include "platform/platform_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace {

class RealClock : public IPlatformClock {
 public:
  RealClock() { m_elapsed.start(); }

  int64_t NowMs() override { return m_elapsed.elapsed(); }

  void Sleep(int ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

  // Only window-system and posted events are taken (timers and input are excluded), so
  // the splash keeps painting while nothing of the program's own runs meanwhile.
  void PaintingWait(int ms, QWidget *keepAlive) override {
    QElapsedTimer t;
    t.start();
    const auto flags = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                       QEventLoop::X11ExcludeTimers;
    while (t.elapsed() < ms) {
      if (keepAlive && keepAlive->isVisible()) keepAlive->repaint();
      QCoreApplication::processEvents(flags);
      const int64_t left = ms - t.elapsed();
      if (left > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, 15)));
    }
  }

  int StartTimer(int ms, std::function<void()> fire) override {
    auto *timer = new QTimer();
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, std::move(fire));
    timer->start(std::max(ms, 1));
    const int handle = m_nNextHandle++;
    m_timers[handle] = timer;
    return handle;
  }

  void StopTimer(int handle) override {
    auto it = m_timers.find(handle);
    if (it == m_timers.end()) return;
    it->second->stop();
    it->second->deleteLater();  // may be inside its own timeout
    m_timers.erase(it);
  }

 private:
  QElapsedTimer m_elapsed;
  int m_nNextHandle = 1;
  std::map<int, QTimer *> m_timers;
};

RealClock &TheRealClock() {
  static RealClock clock;
  return clock;
}

IPlatformClock *g_pClock = nullptr;

}  // namespace

IPlatformClock &PlatformClock() { return g_pClock ? *g_pClock : TheRealClock(); }

void SetPlatformClock(IPlatformClock *clock) { g_pClock = clock; }

void PlatformSleep(int ms) { PlatformClock().Sleep(ms); }

int64_t PlatformTickMs() { return PlatformClock().NowMs(); }

void PlatformPaintingWait(int ms, QWidget *keepAlive) { PlatformClock().PaintingWait(ms, keepAlive); }

// ---- CPlatformTimer ----

namespace {
// Every timer alive, so that a test clock going away can stop those still running on it (a
// timer of the program's lifetime may outlive the clock of one test).
std::set<CPlatformTimer *> &LiveTimers() {
  static std::set<CPlatformTimer *> timers;
  return timers;
}
}  // namespace

CPlatformTimer::CPlatformTimer() { LiveTimers().insert(this); }

CPlatformTimer::~CPlatformTimer() {
  Stop();
  LiveTimers().erase(this);
}

void CPlatformTimer::Start(int ms, std::function<void()> fire) {
  Stop();
  m_pClock = &PlatformClock();
  m_nHandle = m_pClock->StartTimer(ms, std::move(fire));
}

void CPlatformTimer::Stop() {
  if (m_nHandle && m_pClock) m_pClock->StopTimer(m_nHandle);
  m_nHandle = 0;
  m_pClock = nullptr;
}

// ---- VirtualClock ----

VirtualClock::~VirtualClock() {
  for (CPlatformTimer *t : LiveTimers()) {
    if (t->m_pClock != this) continue;
    t->m_pClock = nullptr;
    t->m_nHandle = 0;
  }
}

void VirtualClock::Sleep(int ms) {
  m_sleeps.push_back(ms);
  if (ms > 0) m_nNow += ms;
}

void VirtualClock::PaintingWait(int ms, QWidget *) { Sleep(ms); }

int VirtualClock::StartTimer(int ms, std::function<void()> fire) {
  Entry e;
  e.interval = std::max(ms, 1);
  e.due = m_nNow + e.interval;
  e.seq = m_nNextSeq++;
  e.fire = std::make_shared<std::function<void()>>(std::move(fire));
  const int handle = m_nNextHandle++;
  m_timers[handle] = std::move(e);
  return handle;
}

void VirtualClock::StopTimer(int handle) { m_timers.erase(handle); }

void VirtualClock::Advance(int64_t ms) {
  const int64_t target = m_nNow + std::max<int64_t>(ms, 0);
  for (;;) {
    auto next = m_timers.end();
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
      if (it->second.due > target) continue;
      if (next == m_timers.end() || it->second.due < next->second.due ||
          (it->second.due == next->second.due && it->second.seq < next->second.seq))
        next = it;
    }
    if (next == m_timers.end()) break;
    Entry &e = next->second;
    m_nNow = std::max(m_nNow, e.due);
    // Rescheduled before the handler runs, so that a restart or stop inside it wins; one
    // that fell due during a sleep fires once and goes on from now.
    e.due = m_nNow + e.interval;
    e.seq = m_nNextSeq++;
    auto fire = e.fire;  // keeps the handler alive if it stops its own timer
    (*fire)();
  }
  m_nNow = std::max(m_nNow, target);
}

// ---- ScopedVirtualClock ----

ScopedVirtualClock::ScopedVirtualClock() : m_pPrevious(g_pClock) { SetPlatformClock(&m_clock); }

ScopedVirtualClock::~ScopedVirtualClock() { SetPlatformClock(m_pPrevious); }
