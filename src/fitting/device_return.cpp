#include "fitting/device_return.h"

#include "link/frame.h"
#include "platform/platform_clock.h"
#include "shared/globals.h"

void ReturnDeviceToAudiometerMode() {
  g_nDeviceMode = kModeSixBand;
  g_nRxFrameLen = 6;
  g_bModeConfirmed = 0;
  SendQueryFrame();
  PlatformSleep(20);
  SendQueryFrame();
  // Replies after closing come from the audiometer side again, checked with the default seed
  // (the hearing manager's screens had switched to its own).
  g_nCheckSeedSel = 0;
  g_bButtonsDirty = 1;
  g_bTestDialogOpen = 0;
}
