// Numbered window timers and blocking sleeps on the virtual clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <utility>
#include <vector>

#include "platform/dialog.h"

namespace {

const DialogTemplate kTimerTpl = {500, "Timers", {8, "MS Shell Dlg"}, 60, 30, kDsNone, {}};

// Records (virtual time, timer id) of every tick; `onTick` lets a test act inside a handler.
class TimerDialog : public CDialogBase {
 public:
  TimerDialog() : CDialogBase(kTimerTpl) {}
  std::vector<std::pair<int64_t, int>> ticks;
  std::function<void(int)> onTick;

 protected:
  void OnTimer(int id) override {
    ticks.emplace_back(PlatformTickMs(), id);
    if (onTick) onTick(id);
  }
};

using Ticks = std::vector<std::pair<int64_t, int>>;

class DialogTimers : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dlg.Open()); }
  void TearDown() override {
    if (dlg.IsOpen()) dlg.EndDialog(IDOK);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  ScopedVirtualClock clock;
  TimerDialog dlg;
};

}  // namespace

TEST_F(DialogTimers, FireInTimeOrder) {
  dlg.SetTimer(1, 100);
  dlg.SetTimer(2, 250);
  clock->Advance(450);
  EXPECT_EQ(dlg.ticks, (Ticks{{100, 1}, {200, 1}, {250, 2}, {300, 1}, {400, 1}}));
  EXPECT_EQ(PlatformTickMs(), 450);
}

TEST_F(DialogTimers, SetTimerOnARunningIdRestartsIt) {
  dlg.SetTimer(1, 100);
  clock->Advance(60);
  dlg.SetTimer(1, 100);  // restarts from 60
  clock->Advance(100);
  dlg.SetTimer(1, 300);  // new interval from 160
  clock->Advance(400);
  EXPECT_EQ(dlg.ticks, (Ticks{{160, 1}, {460, 1}}));
}

TEST_F(DialogTimers, KillAndHandlersThatChangeTimers) {
  dlg.onTick = [this](int id) {
    if (id == 3) {
      dlg.KillTimer(3);      // a one-shot made of a periodic timer
      dlg.SetTimer(4, 50);   // and one started from inside a handler
    }
    if (id == 4 && dlg.ticks.size() == 3) dlg.KillTimer(4);
  };
  dlg.SetTimer(3, 100);
  dlg.SetTimer(5, 1000);
  clock->Advance(120);
  dlg.KillTimer(5);
  EXPECT_FALSE(dlg.IsTimerRunning(5));
  clock->Advance(2000);
  EXPECT_EQ(dlg.ticks, (Ticks{{100, 3}, {150, 4}, {200, 4}}));
  EXPECT_EQ(clock->ActiveTimerCount(), 0);
}

TEST_F(DialogTimers, ClosingStopsEveryTimerAndRefusesNewOnes) {
  dlg.SetTimer(1, 100);
  dlg.SetTimer(2, 200);
  clock->Advance(100);
  dlg.EndDialog(IDOK);
  EXPECT_EQ(clock->ActiveTimerCount(), 0);
  EXPECT_FALSE(dlg.SetTimer(1, 100));
  clock->Advance(1000);
  EXPECT_EQ(dlg.ticks, (Ticks{{100, 1}}));
  // The next opening starts without timers.
  ASSERT_TRUE(dlg.Open());
  EXPECT_FALSE(dlg.IsTimerRunning(1));
}

TEST_F(DialogTimers, BlockingSleepFiresNothingAndOverdueTicksCollapse) {
  dlg.SetTimer(1, 100);
  dlg.onTick = [this](int) {  // sleeping inside a handler is allowed
    if (dlg.ticks.size() == 1) PlatformSleep(20);
  };
  clock->Advance(100);
  ASSERT_EQ(dlg.ticks.size(), 1u);
  PlatformSleep(350);                       // 120 -> 470: three periods pass unseen
  PlatformPaintingWait(30, &dlg);           // -> 500, nothing fires either
  EXPECT_EQ(dlg.ticks.size(), 1u);
  EXPECT_EQ(PlatformTickMs(), 500);
  clock->ProcessDue();                      // one tick for all that was missed
  clock->Advance(99);
  EXPECT_EQ(dlg.ticks, (Ticks{{100, 1}, {500, 1}}));
  clock->Advance(1);
  EXPECT_EQ(dlg.ticks.back(), (std::pair<int64_t, int>{600, 1}));
  EXPECT_EQ(clock->Sleeps(), (std::vector<int>{20, 350, 30}));
}

TEST(PlatformClock, RealClockSleepsAndCounts) {
  const int64_t t0 = PlatformTickMs();
  QElapsedTimer wall;
  wall.start();
  PlatformSleep(15);
  EXPECT_GE(wall.elapsed(), 15);
  EXPECT_GE(PlatformTickMs() - t0, 15);
}
