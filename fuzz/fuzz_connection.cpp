// Reply handling of the connection in every device mode and with both receive seeds:
// arbitrary bytes go through the frame assembler into the connection. A frame is taken
// only when its check byte is right for the seed in force, and the bad-frame rule (five
// tolerated, the sixth raises the link error, a good frame clears it) holds throughout.
#include <QString>
#include <cstdint>

#include "app/connection.h"
#include "fuzz_check.h"
#include "link/comport.h"
#include "link/frame.h"
#include "shared/globals.h"

namespace {
class NullView : public IConnectionView {
 public:
  void StartConnTimer(int, int) override {}
  void StopConnTimer(int) override {}
  void SetLedState(int) override {}
  void SetDeviceLabel(int, const QString &) override {}
  void SetConnectedUi(bool) override {}
  void UncheckTransducerButtons() override {}
  void EnumerateComPorts() override {}
  void RunModeWindow(uint8_t) override {}
  QWidget *MessageOwner() override { return nullptr; }
};

constexpr uint8_t kModes[] = {0, 1, kModeSixBand, kModeAidFitting, 4, kModeManager, 6, 7};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  g_nDeviceMode = kModes[data[0] % 8];
  g_nCheckSeedSel = (data[0] & 0x80) ? 2 : 0;
  g_nRxFrameLen = g_nDeviceMode == kModeAidFitting ? 5 : 6;
  if (data[1] & 1) g_nRxFrameLen = 5 + data[1] % 20;
  g_bRxCheckError = 0;
  g_bDeviceSeen = 0;

  NullView view;
  CConnection conn(view);
  FrameAssembler assembler;
  const uint8_t seed = g_nCheckSeedSel == 2 ? kSeedManager : kSeedDefault;
  int bad = 0;
  assembler.Feed(data + 2, static_cast<int>(size - 2), [&](const uint8_t *raw, int frameLen) {
    const bool good = CheckByte(raw + 1, static_cast<size_t>(frameLen - 1), seed) == raw[frameLen];
    const int result = conn.HandleFrame(raw, frameLen);
    FUZZ_CHECK(result == (good ? 0 : 1));
    bad = good ? 0 : bad + 1;
    // Five bad frames are tolerated; the sixth raises the link error.
    FUZZ_CHECK(conn.BadFrameCount() == std::min(bad, 5));
    FUZZ_CHECK(g_bRxCheckError == (bad >= 6 ? 1 : 0));
  });
  return 0;
}
