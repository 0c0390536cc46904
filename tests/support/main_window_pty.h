// A fixture for the main window against a simulated device on a pseudo-terminal: the device's
// terminal is the one port listed (RIDIRI_PORTS, restored afterwards), time runs on the
// virtual clock, and the window and the port are closed after each test. Tests add the
// globals and message boxes their case needs.
#pragma once

#include "app/main_dlg.h"
#include "devsim/sim_device.h"
#include "link/comport.h"
#include "platform/platform_clock.h"
#include "shared/globals.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

class MainWindowPtyTest : public ::testing::Test {
 protected:
  // Upper bound for frames on their way in real time; they normally take a millisecond, but a
  // loaded machine (a parallel CI run) can stall a thread for seconds.
  static constexpr int kWaitMs = 10000;

  void SetUp() override {
    ResetProcessState();
    m_oldPorts = qgetenv("RIDIRI_PORTS");
  }
  void TearDown() override {
    if (m_dlg) {
      m_dlg->DestroyWindow();
      m_dlg.reset();
    }
    g_ComPort.ClosePort();
    qputenv("RIDIRI_PORTS", m_oldPorts);
    g_bMainDialogClosed = 0;
  }

  // Starts the device (when given) and opens the main window with its terminal listed and
  // chosen.
  CRIDIRIDlg &OpenWindow(devsim::SimDevice *device) {
    if (device) {
      EXPECT_TRUE(device->Start()) << device->LastError();
      qputenv("RIDIRI_PORTS", QByteArray::fromStdString(device->SlavePath()));
    } else {
      qputenv("RIDIRI_PORTS", QByteArray());
    }
    m_dlg = std::make_unique<CRIDIRIDlg>();
    EXPECT_TRUE(m_dlg->Open());
    if (device) {
      // Other serial ports of the machine may be listed first: choose the device's.
      const int index = m_dlg->Combo(MainIds::kComboPort)->findText(QString::fromStdString(device->SlavePath()));
      EXPECT_GE(index, 0);
      m_dlg->ComboSetCurSel(MainIds::kComboPort, index);
    }
    return *m_dlg;
  }

  // Moves virtual time in small steps and lets the device's frames in between.
  void Run(int ms, int stepMs = 10) {
    for (int t = 0; t < ms; t += stepMs) {
      m_clock->Advance(std::min(stepMs, ms - t));
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      QCoreApplication::processEvents();
    }
  }

  // Real time for frames that are on their way (no virtual time passes): until `done`
  // holds or `ms` have passed. Returns whether it held.
  template <typename Pred>
  bool WaitUntil(Pred done, int ms = kWaitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  ScopedVirtualClock m_clock;
  std::unique_ptr<CRIDIRIDlg> m_dlg;
  QByteArray m_oldPorts;
};
