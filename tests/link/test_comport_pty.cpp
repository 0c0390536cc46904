// The serial port over a real pseudo-terminal with a simulated device at the other end.
#include "devsim/frame_recorder.h"
#include "devsim/sim_device.h"
#include "link/comport.h"
#include "link/frame.h"
#include "shared/globals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/resource.h>
#include <thread>

using devsim::Bytes;
using devsim::FrameRecorder;
using devsim::SimDevice;

namespace {

constexpr int kWaitMs = 10000;  // upper bound only: a loaded machine may stall for seconds
// A close normally takes well under a millisecond; a wake that failed would block the join
// until the next byte arrived. The bound leaves room for a loaded machine's stalls.
constexpr double kPromptCloseMs = 3000.0;

// Waits, without running the event loop, until the watch thread has queued `count` frames.
bool WaitForPosted(uint64_t count) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  while (CComPort::FramesPosted() < count) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ComPortPty : public ::testing::Test {
 protected:
  void SetUp() override {
    g_bTxError = 0;
    g_nRxFrameLen = 6;
    g_hFrameTarget = &recorder;
    devsim::Options o;
    o.periodMs = 60000;  // the tests send what they need themselves
    device = std::make_unique<SimDevice>(o);
    ASSERT_TRUE(device->Start()) << device->LastError();
    path = QString::fromStdString(device->SlavePath());
  }
  void TearDown() override {
    g_ComPort.ClosePort();
    device->Stop();
    FrameRecorder::Pump(1);  // drop what a test left queued
    g_hFrameTarget = nullptr;
    g_bTxError = 0;
    g_nRxFrameLen = 6;
  }

  static Bytes Reply(Bytes body) {
    body.push_back(CheckByte(body.data(), body.size(), kSeedDefault));
    return body;
  }

  FrameRecorder recorder;
  std::unique_ptr<SimDevice> device;
  QString path;
};

double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// CR, LF, XON, XOFF and the other bytes a cooked line would act on must cross unchanged.
TEST_F(ComPortPty, ControlBytesCrossUnchangedBothWays) {
  ASSERT_TRUE(g_ComPort.OpenPort(path, 38400));
  const std::array<std::array<uint8_t, 5>, 3> params = {{{0x0D, 0x0A, 0x11, 0x13, 0x0D},
                                                         {0x03, 0x04, 0x1A, 0x1C, 0x7F},
                                                         {0x00, 0xFF, 0x0A, 0x0D, 0x11}}};
  for (const auto &p : params) ASSERT_TRUE(SendShortFrame(0x33, p));
  ASSERT_TRUE(device->WaitForFrames(3, kWaitMs));
  const auto received = device->ReceivedFrames();
  for (size_t i = 0; i < params.size(); ++i) {
    Bytes expected = {kFrameStart, 0x33};
    expected.insert(expected.end(), params[i].begin(), params[i].end());
    expected.push_back(CheckByte(expected.data(), expected.size(), kSeedDefault));
    EXPECT_EQ(received[i], expected) << "frame " << i;
  }
  EXPECT_EQ(device->BadCheckCount(), 0u);

  const Bytes replies[] = {Reply({0x5A, 0x0D, 0x0A, 0x11, 0x13}), Reply({0x5A, 0x03, 0x04, 0x1A, 0x7F}),
                           Reply({0x5A, 0x0A, 0x0D, 0x13, 0x11})};
  for (const Bytes &r : replies) {
    ASSERT_TRUE(device->SendRaw(r));
    ASSERT_TRUE(recorder.WaitForFrames(recorder.frames.size() + 1, kWaitMs));
  }
  ASSERT_EQ(recorder.frames.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(recorder.frames[i].bytes, replies[i]) << "reply " << i;
}

// The frames written just before a close (the watchdog's two queries, a closing window's
// tone-off) reach the device. A close that flushed or outran the output lost about one
// close in a hundred here, so many closes in a row show it.
TEST_F(ComPortPty, LastFramesBeforeACloseReachTheDevice) {
  constexpr int kCloses = 300;
  for (int i = 0; i < kCloses; ++i) {
    ASSERT_TRUE(g_ComPort.OpenPort(path, 38400)) << i;
    ASSERT_TRUE(SendShortFrame(0x12, {0xAA, static_cast<uint8_t>(i), 0, 0, 0}));
    ASSERT_TRUE(SendShortFrame(0x12, {0xAA, static_cast<uint8_t>(i), 1, 0, 0}));
    g_ComPort.ClosePort();
  }
  EXPECT_TRUE(device->WaitForFrames(2 * kCloses, 20000));
  const auto frames = device->ReceivedFrames();
  ASSERT_EQ(frames.size(), size_t{2 * kCloses});
  for (int i = 0; i < kCloses; ++i) {
    EXPECT_EQ(frames[size_t(2 * i)][3], static_cast<uint8_t>(i));
    EXPECT_EQ(frames[size_t(2 * i + 1)][4], 1);
  }
  EXPECT_EQ(device->BadCheckCount(), 0u);
}

TEST_F(ComPortPty, CloseEndsTheWaitAtOnceAndDropsQueuedFrames) {
  ASSERT_TRUE(g_ComPort.OpenPort(path, 38400));
  ASSERT_EQ(CComPort::RunningWatchThreads(), 1);
  const Bytes reply = Reply({0x5A, 0x20, 0x00, 0xA3, 0x12});

  // A frame read while the port is open reaches the target through the event loop...
  ASSERT_TRUE(device->SendRaw(reply));
  ASSERT_TRUE(recorder.WaitForFrames(1, kWaitMs));

  // ...but one queued when the port closes does not.
  const uint64_t posted = CComPort::FramesPosted();
  ASSERT_TRUE(device->SendRaw(reply));
  ASSERT_TRUE(WaitForPosted(posted + 1));  // read and queued, not yet handled
  const auto t0 = std::chrono::steady_clock::now();
  g_ComPort.ClosePort();
  const auto closeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(closeMs, kPromptCloseMs);
  EXPECT_EQ(CComPort::RunningWatchThreads(), 0);
  FrameRecorder::Pump(50);
  EXPECT_EQ(recorder.frames.size(), 1u);
}

// The queued hand-over must not reach back into a port object that no longer exists.
TEST_F(ComPortPty, FrameQueuedByADestroyedPortIsDropped) {
  auto port = std::make_unique<CComPort>();
  ASSERT_TRUE(port->OpenPort(path, 38400));
  const uint64_t posted = CComPort::FramesPosted();
  ASSERT_TRUE(device->SendRaw(Reply({0x5A, 0x20, 0x00, 0xA3, 0x12})));
  ASSERT_TRUE(WaitForPosted(posted + 1));
  port.reset();
  FrameRecorder::Pump(30);
  EXPECT_TRUE(recorder.frames.empty());
  EXPECT_EQ(CComPort::RunningWatchThreads(), 0);
}

TEST_F(ComPortPty, ReopenLeavesOneReader) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(g_ComPort.OpenPort(path, 38400));
    g_ComPort.ClosePort();
  }
  ASSERT_TRUE(g_ComPort.OpenPort(path, 38400));
  ASSERT_TRUE(g_ComPort.OpenPort(path, 38400)) << "an open port is closed before it is opened again";
  EXPECT_EQ(CComPort::RunningWatchThreads(), 1);

  const Bytes reply = Reply({0x5A, 0x20, 0x00, 0xA2, 0x12});
  ASSERT_TRUE(device->SendRaw(reply));
  ASSERT_TRUE(device->SendRaw(reply));
  ASSERT_TRUE(recorder.WaitForFrames(2, kWaitMs));
  FrameRecorder::Pump(50);
  ASSERT_EQ(recorder.frames.size(), 2u);
  for (const auto &f : recorder.frames) EXPECT_EQ(f.bytes, reply);
}

TEST_F(ComPortPty, SecondOpenOfAnOpenPortFails) {
  ASSERT_TRUE(g_ComPort.OpenPort(path, 38400));
  CComPort other;
  EXPECT_FALSE(other.OpenPort(path, 38400));
  EXPECT_FALSE(other.IsOpen());
  EXPECT_EQ(CComPort::RunningWatchThreads(), 1);

  // The first opener keeps the line.
  const Bytes reply = Reply({0x5A, 0x20, 0x00, 0xA3, 0x12});
  ASSERT_TRUE(device->SendRaw(reply));
  ASSERT_TRUE(recorder.WaitForFrames(1, kWaitMs));
  EXPECT_TRUE(SendQueryFrame());
  EXPECT_TRUE(device->WaitForFrames(1, kWaitMs));

  g_ComPort.ClosePort();
  EXPECT_TRUE(other.OpenPort(path, 38400)) << "free again once closed";
  other.ClosePort();
}

TEST_F(ComPortPty, WriteAfterTheDeviceHasGoneLatchesTxError) {
  ASSERT_TRUE(g_ComPort.OpenPort(path, 38400));
  ASSERT_TRUE(SendQueryFrame());
  ASSERT_TRUE(device->WaitForFrames(1, kWaitMs));
  device->Stop();

  const Bytes probe = {0xA5, 0x12};
  EXPECT_EQ(g_ComPort.WriteComm(probe.data(), 2), 0);
  EXPECT_FALSE(SendToneFrame(0x2B, 25, 0, 0, true));
  EXPECT_EQ(g_bTxError, 1);
  // Latched: the next frame is built but not written.
  EXPECT_FALSE(SendAutoStopFrame());
  EXPECT_EQ(g_TxFrame[2], kCmdAutoTone);
  EXPECT_EQ(g_TxFrame[8], 0x68);

  g_bTxError = 0;
  EXPECT_EQ(g_ComPort.SendHearingAidFrame(kLongFrameLen), 0);
  EXPECT_EQ(g_bTxError, 1);

  // A hung-up line must not keep the watch thread busy.
  const double cpu0 = ProcessCpuMs();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(ProcessCpuMs() - cpu0, 200.0);
  EXPECT_EQ(CComPort::RunningWatchThreads(), 1);
  const auto t0 = std::chrono::steady_clock::now();
  g_ComPort.ClosePort();
  const auto closeMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(closeMs, kPromptCloseMs);
  EXPECT_EQ(CComPort::RunningWatchThreads(), 0);
}

}  // namespace

namespace {

// Frames written just before the port closes still reach the device: a closing window's
// tone-off must not be thrown away with the unread replies.
TEST_F(ComPortPty, FramesWrittenJustBeforeClosingReachTheDevice) {
  for (int round = 0; round < 20; ++round) {
    device->ClearReceived();
    ASSERT_TRUE(g_ComPort.OpenPort(path, 38400));
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(SendShortFrame(0xA3, {static_cast<uint8_t>(i), 0, 0, 0, 0}));
    g_ComPort.ClosePort();
    ASSERT_TRUE(device->WaitForFrames(30, kWaitMs)) << "round " << round << ": " << device->ReceivedCount();
  }
}

}  // namespace
