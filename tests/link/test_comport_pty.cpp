// The serial port over a real pseudo-terminal with a simulated device at the other end.
#include "devsim/frame_recorder.h"
#include "devsim/sim_device.h"
#include "link/comport.h"
#include "link/frame.h"
#include "shared/globals.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <thread>

using devsim::Bytes;
using devsim::FrameRecorder;
using devsim::SimDevice;

namespace {

constexpr int kWaitMs = 10000;  // upper bound only: a loaded machine may stall for seconds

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
    ResetProcessState();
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

// One line of /proc/self/task/<tid>/<file>, or "" when the thread has gone.
std::string TaskFile(const std::string &tid, const char *file) {
  std::ifstream in("/proc/self/task/" + tid + "/" + file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string WatchThreadId() {
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
    const std::string tid = entry.path().filename().string();
    if (TaskFile(tid, "comm") == CComPort::kWatchThreadName) return tid;
  }
  return {};
}

// The thread's state letter, its system call (its number, or "running") and how often it
// has been switched out.
struct TaskSample {
  char state = '?';
  std::string syscall;
  long switches = -1;
};

TaskSample SampleTask(const std::string &tid) {
  TaskSample t;
  const std::string stat = TaskFile(tid, "stat");
  const size_t close = stat.rfind(')');
  if (close != std::string::npos && close + 2 < stat.size()) t.state = stat[close + 2];
  const std::string call = TaskFile(tid, "syscall");
  t.syscall = call.substr(0, call.find(' '));
  std::ifstream status("/proc/self/task/" + tid + "/status");
  long total = 0;
  int found = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      total += std::stol(line.substr(line.find(':') + 1));
      ++found;
    }
  }
  if (found == 2) t.switches = total;
  return t;
}

// True once the watch thread is found blocked in poll and stays there, not switched in once,
// while the event loop runs for a while: a thread that spun on the dead line would be
// running or waking. Only the first sighting waits, with a deadline a loaded machine meets.
bool WatchThreadSleepsInPoll() {
  const std::string tid = WatchThreadId();
  if (tid.empty()) return false;
  const std::string poll = std::to_string(SYS_poll);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
  TaskSample first;
  for (;;) {
    first = SampleTask(tid);
    if (first.state == 'S' && first.syscall == poll) break;
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << "watch thread state " << first.state << ", system call " << first.syscall;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  FrameRecorder::Pump(200);
  const TaskSample later = SampleTask(tid);
  EXPECT_EQ(later.state, 'S');
  EXPECT_EQ(later.syscall, poll);
  EXPECT_EQ(later.switches, first.switches) << "the watch thread woke while the line was dead";
  return later.state == 'S' && later.syscall == poll && later.switches == first.switches;
}

// Closes the port on a helper thread and tells whether the close came back: a wake that failed
// would block the join for good. The bound is far above the close's own drain deadline.
bool ClosesWithin(int ms) {
  auto closed = std::make_shared<std::atomic<bool>>(false);
  std::thread closer([closed] {
    g_ComPort.ClosePort();
    closed->store(true);
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!closed->load() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!closed->load()) {
    closer.detach();  // the test fails; the thread holds nothing of this frame
    return false;
  }
  closer.join();
  return true;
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

// The process reset puts values back, not resources: an open port stays open with its watch
// thread, and the frame it was assembling is kept, delivered whole once a target and the
// reply length are set again. Only a closed port's receive state is the reset's to clear.
TEST_F(ComPortPty, ProcessResetLeavesAnOpenPortAlone) {
  ASSERT_TRUE(g_ComPort.OpenPort(path, 38400));
  const Bytes reply = Reply({0x5A, 0x20, 0x00, 0xA3, 0x12});
  // The start byte alone: whenever the watch thread reads it, no reply length can complete a
  // frame before the rest is sent.
  ASSERT_TRUE(device->SendRaw(Bytes(reply.begin(), reply.begin() + 1)));
  for (int i = 0; i < 50; ++i) FrameRecorder::Pump(2);  // time for the watch thread to read it
  ResetProcessState();
  EXPECT_EQ(g_hFrameTarget, nullptr);
  EXPECT_TRUE(g_ComPort.IsOpen());
  EXPECT_EQ(CComPort::RunningWatchThreads(), 1);
  g_hFrameTarget = &recorder;
  g_nRxFrameLen = 6;  // the reset's 0 is no reply length
  ASSERT_TRUE(device->SendRaw(Bytes(reply.begin() + 1, reply.end())));
  ASSERT_TRUE(recorder.WaitForFrames(1, kWaitMs));
  EXPECT_EQ(recorder.frames[0].bytes, reply);

  EXPECT_FALSE(g_ComPort.ResetReceiveState());
  g_ComPort.ClosePort();
  EXPECT_TRUE(g_ComPort.ResetReceiveState());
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
  EXPECT_TRUE(ClosesWithin(kWaitMs));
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

  // A hung-up line must not keep the watch thread busy: it stops watching the line and
  // sleeps in poll until the close wakes it.
  EXPECT_TRUE(WatchThreadSleepsInPoll());
  EXPECT_EQ(CComPort::RunningWatchThreads(), 1);
  EXPECT_TRUE(ClosesWithin(kWaitMs));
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

namespace {

// The close waits for the output queue to empty, gives up on a queue that does not move
// (a wedged line) or cannot be asked, and never blocks in the driver.
TEST(OutputDrain, WaitsForTheQueueToEmptyAndGivesUpOnAWedgedLine) {
  struct Case {
    std::vector<int> queued;  // what the driver reports, call by call (the last repeats)
    int deadlineMs;
    bool drained;
    size_t asks;  // how many times the queue is asked at least
  };
  const Case cases[] = {
      {{0}, 1000, true, 1},            // nothing waiting: no wait at all
      {{40, 12, 3, 0}, 1000, true, 4},  // leaves in a few steps
      {{-1}, 1000, false, 1},          // the driver cannot tell: give up at once
      {{8}, 30, false, 2},             // never moves: given up at the deadline
  };
  for (const Case &c : cases) {
    size_t asked = 0;
    const bool drained = WaitForOutputToLeave(
        [&] { return c.queued[std::min(asked++, c.queued.size() - 1)]; }, c.deadlineMs);
    EXPECT_EQ(drained, c.drained) << c.queued.front();
    EXPECT_GE(asked, c.asks) << c.queued.front();
    if (c.drained) {
      EXPECT_EQ(asked, c.queued.size());
    }
  }
}

}  // namespace
