// Puts the program's port on a simulated device's pseudo-terminal, with the link state of a
// device that answered, for window tests whose frames must really cross the line.
#pragma once

#include "devsim/sim_device.h"
#include "link/comport.h"
#include "shared/globals.h"

#include <gtest/gtest.h>

#include <QString>

inline ::testing::AssertionResult StartAndOpenPort(devsim::SimDevice &device) {
  if (!device.Start()) return ::testing::AssertionFailure() << "device: " << device.LastError();
  g_bTxError = 0;
  g_bDeviceSeen = 1;
  g_bRxCheckError = 0;
  if (!g_ComPort.OpenPort(QString::fromStdString(device.SlavePath()), 38400))
    return ::testing::AssertionFailure() << "port " << device.SlavePath() << " did not open";
  return ::testing::AssertionSuccess();
}
