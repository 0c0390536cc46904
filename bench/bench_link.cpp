// Link benchmark over a pseudo-terminal with the simulated audiometer: the time from the
// device's write of a 6-byte reply to the UI thread's frame handler, and the CPU the
// process uses while the line is idle. Prints one figure a line: name value unit.
#include "devsim/sim_device.h"
#include "link/comport.h"
#include "link/frame.h"
#include "shared/globals.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int kWarmUp = 50;
constexpr int kFrames = 2000;
constexpr int kSpacingUs = 3000;
constexpr int kIdleSeconds = 5;

int64_t NowUs() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Each reply carries its sequence number, so the handler finds when it was written.
devsim::Bytes NumberedReply(int seq) {
  devsim::Bytes f = {kReplyStartZ, 0x21, static_cast<uint8_t>(seq >> 8), static_cast<uint8_t>(seq & 0xFF), 0x00};
  f.push_back(CheckByte(f.data(), f.size(), kSeedDefault));
  return f;
}

int64_t Percentile(std::vector<int64_t> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The same writes read by a bare thread straight off the terminal: what the line itself
// costs on this machine, so the port's own share of the hand-over can be told apart.
std::vector<int64_t> BareLineLatencies(int frames) {
  devsim::Options options;
  options.periodMs = 1 << 30;
  devsim::SimDevice device(options);
  std::vector<int64_t> lat;
  if (!device.Start()) return lat;
  const int fd = ::open(device.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return lat;
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
  std::vector<std::atomic<int64_t>> written(static_cast<size_t>(frames));
  std::thread reader([&] {
    uint8_t buf[64];
    std::vector<uint8_t> pending;  // a read may end inside a frame
    int got = 0;
    int idleWaits = 0;
    while (got < frames && idleWaits < 20) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) {
        ++idleWaits;
        continue;
      }
      const int64_t now = NowUs();
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) pending.insert(pending.end(), buf, buf + n);
      size_t at = 0;
      for (; pending.size() - at >= 6; at += 6, ++got) {
        const size_t seq = static_cast<size_t>(pending[at + 2] << 8 | pending[at + 3]);
        if (seq < written.size()) lat.push_back(now - written[seq].load());
      }
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
    }
  });
  for (int i = 0; i < frames; ++i) {
    written[static_cast<size_t>(i)].store(NowUs());
    device.SendRaw(NumberedReply(i));
    std::this_thread::sleep_for(std::chrono::microseconds(kSpacingUs));
  }
  reader.join();
  ::close(fd);
  return lat;
}

class LatencyTarget final : public IFrameTarget {
 public:
  explicit LatencyTarget(int total) : written(static_cast<size_t>(total)), latencyUs(static_cast<size_t>(total), -1) {
    for (auto &w : written) w.store(0);
  }
  void OnReceiveFrame(const uint8_t *raw, int frameLen) override {
    const int64_t now = NowUs();
    if (frameLen != 6 || raw[2] != 0x21) return;
    const size_t seq = static_cast<size_t>(raw[3] << 8 | raw[4]);
    if (seq >= latencyUs.size()) return;
    latencyUs[seq] = now - written[seq].load(std::memory_order_acquire);
    if (++received == latencyUs.size() && loop) loop->quit();
  }
  std::vector<std::atomic<int64_t>> written;
  std::vector<int64_t> latencyUs;
  size_t received = 0;
  QEventLoop *loop = nullptr;
};

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  devsim::Options options;
  options.periodMs = 1 << 30;  // no unasked replies: the benchmark sends its own
  devsim::SimDevice device(options);
  if (!device.Start()) {
    std::fprintf(stderr, "bench_link: %s\n", device.LastError().c_str());
    return 1;
  }
  g_nRxFrameLen = 6;
  if (!g_ComPort.OpenPort(QString::fromStdString(device.SlavePath()), 38400)) {
    std::fprintf(stderr, "bench_link: cannot open %s\n", device.SlavePath().c_str());
    return 1;
  }

  const int total = kWarmUp + kFrames;
  LatencyTarget target(total);
  g_hFrameTarget = &target;
  std::thread writer([&] {
    for (int i = 0; i < total; ++i) {
      const devsim::Bytes f = NumberedReply(i);
      target.written[static_cast<size_t>(i)].store(NowUs(), std::memory_order_release);
      device.SendRaw(f);
      std::this_thread::sleep_for(std::chrono::microseconds(kSpacingUs));
    }
  });
  QEventLoop loop;
  target.loop = &loop;
  QTimer::singleShot(total * kSpacingUs / 1000 + 10000, &loop, &QEventLoop::quit);
  loop.exec();
  writer.join();
  target.loop = nullptr;

  std::vector<int64_t> lat;
  for (size_t i = kWarmUp; i < target.latencyUs.size(); ++i)
    if (target.latencyUs[i] >= 0) lat.push_back(target.latencyUs[i]);
  const int lost = kFrames - static_cast<int>(lat.size());
  const std::vector<int64_t> bare = BareLineLatencies(kFrames);

  // Idle line: the UI thread sleeps in a blocking wait; whatever CPU the process uses now is
  // the watch thread's (and the idle device's) waiting.
  const double cpu0 = ProcessCpuMs();
  const int64_t t0 = NowUs();
  std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
  const double idleMsPerS = (ProcessCpuMs() - cpu0) / ((NowUs() - t0) / 1e6);

  g_ComPort.ClosePort();
  g_hFrameTarget = nullptr;

  // Closing right after a frame (Disconnect, the watchdog): the close waits for the frame
  // to leave. Every frame written before a close must reach the device.
  constexpr int kCloses = 200;
  std::vector<int64_t> closeUs;
  device.ClearReceived();
  for (int i = 0; i < kCloses; ++i) {
    if (!g_ComPort.OpenPort(QString::fromStdString(device.SlavePath()), 38400)) break;
    SendQueryFrame();
    const int64_t c0 = NowUs();
    g_ComPort.ClosePort();
    closeUs.push_back(NowUs() - c0);
  }
  device.WaitForFrames(kCloses, 10000);
  const int closeLost = kCloses - static_cast<int>(device.ReceivedCount());
  device.Stop();

  std::printf("handover_median %lld us\n", static_cast<long long>(Percentile(lat, 0.5)));
  std::printf("handover_p99 %lld us\n", static_cast<long long>(Percentile(lat, 0.99)));
  std::printf("handover_max %lld us\n", static_cast<long long>(Percentile(lat, 1.0)));
  std::printf("frames_lost %d count\n", lost);
  std::printf("bare_line_median %lld us\n", static_cast<long long>(Percentile(bare, 0.5)));
  std::printf("bare_line_p99 %lld us\n", static_cast<long long>(Percentile(bare, 0.99)));
  std::printf("idle_cpu %.3f ms/s\n", idleMsPerS);
  std::printf("close_after_frame_median %lld us\n", static_cast<long long>(Percentile(closeUs, 0.5)));
  std::printf("close_after_frame_max %lld us\n", static_cast<long long>(Percentile(closeUs, 1.0)));
  std::printf("frames_lost_at_close %d count\n", closeLost);
  return lost == 0 && closeLost == 0 ? 0 : 1;
}
