// The main window as the connection sees it, without a window: timers 1 and 2 run on the
// platform clock (the virtual one in tests) and call back into `conn`; the rest does nothing
// unless a test overrides it to record what the connection asked for.
#pragma once

#include "app/connection.h"
#include "platform/platform_clock.h"

#include <QString>

#include <map>
#include <memory>

class ConnectionViewStub : public IConnectionView {
 public:
  CConnection *conn = nullptr;

  void StartConnTimer(int id, int periodMs) override {
    auto &t = timers[id];
    if (!t) t = std::make_unique<CPlatformTimer>();
    t->Start(periodMs, [this, id] {
      if (id == kTimerWatchdog) conn->OnWatchdogTick();
      if (id == kTimerHandshake) conn->OnHandshakeTick();
    });
  }
  void StopConnTimer(int id) override {
    if (timers[id]) timers[id]->Stop();
  }
  bool TimerActive(int id) { return timers[id] && timers[id]->IsActive(); }

  void SetLedState(int) override {}
  void SetDeviceLabel(int, const QString &) override {}
  void SetConnectedUi(bool) override {}
  void UncheckTransducerButtons() override {}
  void EnumerateComPorts() override {}
  void RunModeWindow(uint8_t) override {}
  QWidget *MessageOwner() override { return nullptr; }

  std::map<int, std::unique_ptr<CPlatformTimer>> timers;
};
