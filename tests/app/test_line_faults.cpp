// The connection against a simulated audiometer through a seeded random sequence of line
// faults: bad check bytes, frames split across reads, frames packed into one read, replies
// of another device, silence and a device that vanishes. After each fault the program has
// reacted as it promises: no frame that arrived whole is lost, five bad frames are
// tolerated and the sixth raises the link error until a good frame clears it, a silent
// device is dropped by the watchdog with its message, and nothing is written to a closed
// port.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "app/connection.h"
#include "devsim/frame_recorder.h"
#include "devsim/sim_device.h"
#include "link/comport.h"
#include "link/frame.h"
#include "platform/message_box.h"
#include "platform/platform_clock.h"
#include "shared/globals.h"
#include "support/connection_view.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int kDeliveryWaitMs = 5000;  // generous: a loaded machine still meets it

using View = ConnectionViewStub;

// Counts what reaches the UI thread, then hands it to the connection.
class Tap final : public IFrameTarget {
 public:
  explicit Tap(CConnection &c) : conn(c) {}
  void OnReceiveFrame(const uint8_t *raw, int frameLen) override {
    ++delivered;
    if (conn.HandleFrame(raw, frameLen) == 0) ++good;
  }
  CConnection &conn;
  size_t delivered = 0;
  size_t good = 0;
};

// Forwards every frame to the port and notes whether the port was open when it was written.
class WatchedWriter final : public IFrameWriter {
 public:
  WatchedWriter() { previous_ = SetFrameWriter(this); }
  ~WatchedWriter() override { SetFrameWriter(previous_); }
  int Write(const uint8_t *bytes, int count) override {
    if (!g_ComPort.IsOpen()) ++writesWhileClosed;
    const int n = g_ComPort.WriteComm(bytes, count);
    if (n > 0) ++written;
    return n;
  }
  int writesWhileClosed = 0;
  size_t written = 0;  // frames that went out to the current device

 private:
  IFrameWriter *previous_ = nullptr;
};

Bytes Good(uint8_t edition) { return devsim::AudiometerReply(edition, 1, 2); }
Bytes Bad() {
  Bytes b = Good(kEditionVador);
  b.back() ^= 0x5A;
  return b;
}

bool WaitFor(Tap &tap, size_t delivered) {
  for (int waited = 0; waited < kDeliveryWaitMs && tap.delivered < delivered; waited += 5) devsim::FrameRecorder::Pump(5);
  return tap.delivered >= delivered;
}

TEST(LineFaults, SeededSequenceOfDeviceFaults) {
  const unsigned seed = 20261212;
  std::mt19937 rng(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));

  ScopedVirtualClock clock;
  ScriptedMessageBoxes boxes;
  WatchedWriter writer;
  View view;
  CConnection conn{view};
  view.conn = &conn;
  Tap tap{conn};
  g_hFrameTarget = &tap;
  g_nDeviceMode = 0;
  g_nCheckSeedSel = 0;
  g_bTxError = 0;
  g_nRxFrameLen = 6;

  devsim::Options o;
  o.periodMs = 600000;  // the device speaks only when the test makes it
  auto device = std::make_unique<devsim::SimDevice>(o);
  ASSERT_TRUE(device->Start()) << device->LastError();
  ASSERT_TRUE(conn.Connect(QString::fromStdString(device->SlavePath())));

  int bad = 0;
  int played[7] = {};
  auto reconnect = [&] {
    ASSERT_TRUE(conn.Connect(QString::fromStdString(device->SlavePath())));
    tap.delivered = tap.good = 0;
    bad = 0;
  };
  for (int step = 0; step < 40; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // The device answers the connection's queries on its own thread: let it read them all
    // (and so write its answers) and let the answers in, before this step's bytes go out;
    // on a loaded machine the two would otherwise interleave on the line.
    for (int waited = 0; waited < kDeliveryWaitMs && device->ReceivedCount() < writer.written; waited += 5)
      devsim::FrameRecorder::Pump(5);
    devsim::FrameRecorder::Pump(20);
    ASSERT_TRUE(conn.IsPortOpen());
    const size_t before = tap.delivered;
    const int kind = static_cast<int>(rng() % 7);
    ++played[kind];
    switch (kind) {
      case 0: {  // frames packed into one read
        const int n = 1 + static_cast<int>(rng() % 4);
        Bytes all;
        for (int i = 0; i < n; ++i) {
          const Bytes g = Good(kEditionVador);
          all.insert(all.end(), g.begin(), g.end());
        }
        ASSERT_TRUE(device->SendRaw(all));
        ASSERT_TRUE(WaitFor(tap, before + static_cast<size_t>(n)));
        bad = 0;
        break;
      }
      case 1: {  // one frame split across reads
        const Bytes g = Good(kEditionRudovu);
        const size_t cut = 1 + rng() % (g.size() - 1);
        ASSERT_TRUE(device->SendRaw(Bytes(g.begin(), g.begin() + static_cast<long>(cut))));
        std::this_thread::sleep_for(std::chrono::milliseconds(devsim::kSplitGapMs));
        ASSERT_TRUE(device->SendRaw(Bytes(g.begin() + static_cast<long>(cut), g.end())));
        ASSERT_TRUE(WaitFor(tap, before + 1));
        // Replies to the handshake's queries after a reconnect may still be on their way and
        // arrive first: wait for this frame itself, not merely for any frame.
        for (int waited = 0; waited < kDeliveryWaitMs && g_nDeviceEdition != kEditionRudovu; waited += 5)
          devsim::FrameRecorder::Pump(5);
        EXPECT_EQ(g_nDeviceEdition, kEditionRudovu);
        bad = 0;
        break;
      }
      case 2:
      case 3: {  // bad check bytes, one or many
        const int n = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < n; ++i) ASSERT_TRUE(device->SendRaw(Bad()));
        ASSERT_TRUE(WaitFor(tap, before + static_cast<size_t>(n)));
        bad += n;
        break;
      }
      case 4: {  // a reply of the hearing manager: its own seed, so a bad check here
        ASSERT_TRUE(device->SendRaw(devsim::ManagerReply(1, 2, 3)));
        ASSERT_TRUE(WaitFor(tap, before + 1));
        bad += 1;
        break;
      }
      case 5: {  // silence: the watchdog drops the device on its fifth tick, with its message
        const int boxesBefore = boxes.Count();
        clock->Advance(4 * kWatchdogPeriodMs);
        EXPECT_TRUE(conn.IsPortOpen());
        clock->Advance(kWatchdogPeriodMs);
        EXPECT_FALSE(conn.IsPortOpen());
        ASSERT_EQ(boxes.Count(), boxesBefore + 1);
        EXPECT_EQ(boxes.Last().text, kConnectionLostText);
        reconnect();
        continue;
      }
      case 6: {  // the device vanishes; the watchdog drops the line, a new device comes
        device->Stop();
        clock->Advance(5 * kWatchdogPeriodMs);
        EXPECT_FALSE(conn.IsPortOpen());
        device = std::make_unique<devsim::SimDevice>(o);
        ASSERT_TRUE(device->Start()) << device->LastError();
        writer.written = 0;
        g_bTxError = 0;
        reconnect();
        continue;
      }
    }
    // Five bad frames in a row are tolerated; the sixth raises the link error.
    EXPECT_EQ(g_bRxCheckError, bad >= 6 ? 1 : 0);
    if (bad > 0 && rng() % 2) {  // a good frame clears it
      ASSERT_TRUE(device->SendRaw(Good(kEditionVador)));
      ASSERT_TRUE(WaitFor(tap, tap.delivered + 1));
      EXPECT_EQ(g_bRxCheckError, 0);
      bad = 0;
    }
    EXPECT_EQ(conn.WatchdogCount(), 0);
  }
  conn.Disconnect();
  // The program never wrote to a closed port, and the sequence played every fault.
  EXPECT_EQ(writer.writesWhileClosed, 0);
  for (int kind = 0; kind < 7; ++kind) EXPECT_GT(played[kind], 0) << "fault " << kind;
  device->Stop();
  devsim::FrameRecorder::Pump(1);
  g_hFrameTarget = nullptr;
  g_bTxError = 0;
  g_bRxCheckError = 0;
  g_nDeviceMode = 0;
}

}  // namespace
