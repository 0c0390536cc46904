#include "devsim/sim_device.h"

#include "link/frame.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace devsim {

namespace {
constexpr uint8_t kCmdManagerUserR = 0x52;  // 'R'
constexpr uint8_t kCmdManagerUserS = 0x53;  // 'S'
constexpr uint8_t kCmdAidBegin = 0x5A;
constexpr uint8_t kCmdAidSettings = 0x25;
constexpr uint8_t kQueryConfirmed = 0x55;
constexpr int kWriteWaitMs = 200;

Bytes WithCheck(Bytes frame, uint8_t seed) {
  frame.push_back(CheckByte(frame.data(), frame.size(), seed));
  return frame;
}

bool IsAidCommand(uint8_t command) {
  return command <= 0x08 || command == kCmdAidBegin || command == kCmdAidSettings;
}
}  // namespace

Bytes AudiometerReply(uint8_t edition, uint8_t major, uint8_t minor) {
  const uint8_t version = static_cast<uint8_t>(((major & 0x0F) << 4) | (minor & 0x0F));
  return WithCheck({kReplyStartZ, 0x20, 0x00, edition, version}, kSeedDefault);
}

Bytes AidVersionReply(uint8_t major, uint8_t minor, uint8_t patch) {
  return WithCheck({kReplyStartB, major, minor, patch}, kSeedDefault);
}

Bytes AidValueReply(uint16_t value) {
  return WithCheck({kReplyStartZ, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF), 0x00},
                   kSeedDefault);
}

Bytes ManagerReply(uint8_t major, uint8_t minor, uint8_t patch) {
  return WithCheck({kReplyStartZ, 0x20, major, minor, patch}, kSeedManager);
}

int CommandFrameLength(DeviceKind device, uint8_t command) {
  return device == DeviceKind::HearingAid && IsAidCommand(command) ? kLongFrameLen : kShortFrameLen;
}

bool CommandCheckOk(DeviceKind device, const Bytes &frame) {
  if (frame.size() < 2) return false;
  const uint8_t check = frame.back();
  const size_t body = frame.size() - 1;
  if (CheckByte(frame.data(), body, kSeedDefault) == check) return true;
  // The manager's user-band screen sends 'R' and 'S' with its own seed; its band and cycle
  // screen sends the same commands with the default one.
  const bool userBand = frame[1] == kCmdManagerUserR || frame[1] == kCmdManagerUserS;
  return device == DeviceKind::Manager && userBand && CheckByte(frame.data(), body, kSeedManager) == check;
}

std::string HexLine(const Bytes &bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string line;
  line.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) line += ' ';
    line += kDigits[bytes[i] >> 4];
    line += kDigits[bytes[i] & 0x0F];
  }
  return line;
}

SimDevice::SimDevice(Options options) : m_options(std::move(options)) {}

SimDevice::~SimDevice() { Stop(); }

int64_t SimDevice::NowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool SimDevice::Start() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_running) return true;
  auto fail = [this](const std::string &what) {
    m_error = what + ": " + std::strerror(errno);
    if (m_slave >= 0) ::close(m_slave);
    if (m_master >= 0) ::close(m_master);
    if (m_wake >= 0) ::close(m_wake);
    m_slave = m_master = m_wake = -1;
    if (m_log) std::fclose(m_log);
    m_log = nullptr;
    return false;
  };
  m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_master < 0) return fail("posix_openpt");
  if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) return fail("grantpt/unlockpt");
  char name[256];
  if (::ptsname_r(m_master, name, sizeof name) != 0) return fail("ptsname");
  m_slavePath = name;
  m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (m_slave < 0) return fail("open " + m_slavePath);
  // Raw, so that no byte is translated or swallowed on either side (CR, LF, XON, XOFF);
  // echo off, or every command would come straight back to the program.
  termios tio{};
  if (::tcgetattr(m_slave, &tio) != 0) return fail("tcgetattr");
  ::cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  ::cfsetispeed(&tio, B38400);
  ::cfsetospeed(&tio, B38400);
  if (::tcsetattr(m_slave, TCSANOW, &tio) != 0) return fail("tcsetattr");
  // A line that nobody reads must not block the device.
  if (::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK) != 0) return fail("fcntl");
  m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (m_wake < 0) return fail("eventfd");
  if (!m_options.logPath.empty()) {
    m_log = std::fopen(m_options.logPath.c_str(), "w");
    if (!m_log) return fail("open " + m_options.logPath);
  }
  m_partial.clear();
  m_expected = 0;
  m_periodicOn = false;
  m_aidFitting = false;
  m_badCheckLeft = m_options.badCheck;
  m_managerFitting = false;
  m_managerConfirmedQueries = 0;
  m_startMs = NowMs();
  m_running = true;
  m_thread = std::thread(&SimDevice::Run, this);
  return true;
}

void SimDevice::Stop() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running) return;
    m_running = false;
  }
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard<std::mutex> writeLock(m_writeMutex);
  ::close(m_slave);
  ::close(m_master);
  ::close(m_wake);
  m_slave = m_master = m_wake = -1;
  if (m_log) std::fclose(m_log);
  m_log = nullptr;
}

bool SimDevice::Running() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_running;
}

std::string SimDevice::SlavePath() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_slavePath;
}

std::string SimDevice::LastError() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_error;
}

std::vector<Bytes> SimDevice::ReceivedFrames() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_frames;
}

size_t SimDevice::ReceivedCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_frames.size();
}

size_t SimDevice::BadCheckCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nBadCheck;
}

void SimDevice::ClearReceived() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_frames.clear();
  m_nBadCheck = 0;
}

bool SimDevice::WaitForFrames(size_t n, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_received.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_frames.size() >= n; });
}

size_t SimDevice::SentFrameCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nSent;
}

uint16_t SimDevice::BandMask() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bandMask;
}

bool SimDevice::SendRaw(const Bytes &bytes) {
  if (!Running()) return false;
  return WriteLine(bytes.data(), bytes.size());
}

bool SimDevice::WriteLine(const uint8_t *bytes, size_t count) {
  std::lock_guard<std::mutex> lock(m_writeMutex);
  if (m_master < 0) return false;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(m_master, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The line is full because nobody reads it; a real device would lose the bytes too.
      pollfd p{m_master, POLLOUT, 0};
      if (::poll(&p, 1, kWriteWaitMs) > 0 && (p.revents & POLLOUT)) continue;
    }
    return false;
  }
  return true;
}

bool SimDevice::SleepUnlessStopped(int ms) {
  pollfd p{m_wake, POLLIN, 0};
  return ::poll(&p, 1, ms) == 0;
}

bool SimDevice::Silent(int64_t nowMs) const {
  return m_options.silentAfterMs >= 0 && nowMs - m_startMs >= m_options.silentAfterMs;
}

bool SimDevice::WaitUntilSilent(int timeoutMs) const {
  if (m_options.silentAfterMs < 0) return false;
  const int64_t give = NowMs() + timeoutMs;
  for (int64_t now = NowMs(); !Silent(now); now = NowMs()) {
    if (now >= give) return false;
    const int64_t untilSilent = m_startMs + m_options.silentAfterMs - now;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(untilSilent, give - now) + 1));
  }
  return true;
}

void SimDevice::SendReply(Bytes reply) {
  if (Silent(NowMs())) return;
  const int copies = m_options.packed ? 2 : 1;
  Bytes out;
  for (int i = 0; i < copies; ++i) {
    Bytes frame = reply;
    if (m_badCheckLeft > 0 && !frame.empty()) {
      --m_badCheckLeft;
      frame.back() = static_cast<uint8_t>(frame.back() ^ 0xFF);
    }
    out.insert(out.end(), frame.begin(), frame.end());
  }
  if (m_options.split) {
    // Cut inside the first frame, so the reader must join two chunks.
    const size_t first = (reply.size() + 1) / 2;
    if (!WriteLine(out.data(), first)) return;
    if (!SleepUnlessStopped(kSplitGapMs)) return;
    if (!WriteLine(out.data() + first, out.size() - first)) return;
  } else if (!WriteLine(out.data(), out.size())) {
    return;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  m_nSent += static_cast<size_t>(copies);
}

Bytes SimDevice::PeriodicReply() const {
  switch (m_options.device) {
    case DeviceKind::HearingAid:
      // Outside its fitting mode the aid answers as an audiometer, as the connection expects.
      if (!m_aidFitting) break;
      return AidValueReply(BandMask());
    case DeviceKind::Manager:
      if (m_managerFitting) return ManagerReply(m_options.versionMajor, m_options.versionMinor, m_options.versionPatch);
      break;  // outside its fitting mode it answers as an audiometer
    case DeviceKind::Audiometer: break;
  }
  return AudiometerReply(m_options.edition, m_options.versionMajor, m_options.versionMinor);
}

void SimDevice::SendPeriodic(int64_t nowMs) {
  m_nextPeriodicMs = nowMs + m_options.periodMs;
  SendReply(PeriodicReply());
}

void SimDevice::HandleFrame(const Bytes &frame, int64_t nowMs) {
  const bool checkOk = CommandCheckOk(m_options.device, frame);
  // Logged before it is counted, so whoever waits for the frame finds it in the log.
  if (m_log) {
    std::fprintf(m_log, "%s\n", HexLine(frame).c_str());
    std::fflush(m_log);
  }
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.push_back(frame);
    if (!checkOk) ++m_nBadCheck;
  }
  m_received.notify_all();
  if (!checkOk) return;  // a corrupted command is ignored, as by the real devices

  if (m_options.device == DeviceKind::Manager) {
    HandleManagerCommand(frame, nowMs);
    return;
  }
  const uint8_t command = frame[1];
  if (m_options.device == DeviceKind::HearingAid && command <= 0x08) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bandMask = static_cast<uint16_t>(m_bandMask | (1u << command));
    return;
  }
  // Only the query is answered.
  if (command != kCmdQuery) return;
  if (m_options.device == DeviceKind::HearingAid) {
    // The hearing aid: p1 0x55 enters its fitting mode (answered with its version), anything
    // else leaves it (answered as an audiometer answers, so Connect and the closing of the
    // fitting window find a device that keeps the link up).
    m_aidFitting = frame[2] == kQueryConfirmed;
    if (m_aidFitting) {
      SendReply(AidVersionReply(m_options.versionMajor, m_options.versionMinor, m_options.versionPatch));
    } else {
      SendReply(PeriodicReply());
    }
  } else {
    SendReply(PeriodicReply());
  }
  // The first answer starts the unasked replies.
  if (!m_periodicOn) {
    m_periodicOn = true;
    m_nextPeriodicMs = nowMs + m_options.periodMs;
  }
}

// The hearing manager. A query with p1 0xAA (Connect, and the two that close a manager
// screen) is answered as an audiometer answers it, and leaves the fitting mode. The first
// query with p1 0x55 starts the fitting mode: the device falls silent, and from the third
// such query on (the fifth handshake tick, when the program starts checking with seed 0x38)
// it answers and keeps sending its version with seed 0x38. Its user bands ('R'/'S', seed
// 0x38) and band and cycle frames ('P', 'Q', 'R', 'S', seed 0x52) are only logged.
void SimDevice::HandleManagerCommand(const Bytes &frame, int64_t nowMs) {
  if (frame[1] != kCmdQuery) return;
  if (frame[2] == kQueryConfirmed) {
    if (!m_managerFitting) {
      m_managerFitting = true;
      m_managerConfirmedQueries = 0;
      m_periodicOn = false;
    }
    if (++m_managerConfirmedQueries < 3) return;
  } else {
    m_managerFitting = false;
  }
  SendReply(PeriodicReply());
  if (!m_periodicOn) {
    m_periodicOn = true;
    m_nextPeriodicMs = nowMs + m_options.periodMs;
  }
}

void SimDevice::HandleBytes(const uint8_t *bytes, size_t count, int64_t nowMs) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (m_partial.empty()) {
      if (b == kFrameStart) m_partial.push_back(b);  // anything before a start byte is noise
      continue;
    }
    m_partial.push_back(b);
    if (m_partial.size() == 2) m_expected = static_cast<size_t>(CommandFrameLength(m_options.device, b));
    if (m_partial.size() >= 2 && m_partial.size() == m_expected) {
      Bytes frame;
      frame.swap(m_partial);
      HandleFrame(frame, nowMs);
    }
  }
}

void SimDevice::Run() {
  uint8_t buffer[256];
  pollfd fds[2] = {{m_master, POLLIN, 0}, {m_wake, POLLIN, 0}};
  for (;;) {
    int64_t now = NowMs();
    int timeout = -1;
    if (m_periodicOn && !Silent(now)) {
      timeout = static_cast<int>(std::max<int64_t>(0, m_nextPeriodicMs - now));
      if (m_options.silentAfterMs >= 0) {
        const int64_t untilSilent = m_startMs + m_options.silentAfterMs - now;
        if (untilSilent < timeout) timeout = static_cast<int>(std::max<int64_t>(0, untilSilent));
      }
    }
    fds[0].revents = fds[1].revents = 0;
    const int r = ::poll(fds, 2, timeout);
    if (r < 0 && errno != EINTR) break;
    if (fds[1].revents) break;
    now = NowMs();
    if (fds[0].revents & POLLIN) {
      for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
          HandleBytes(buffer, static_cast<size_t>(n), now);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
      }
    }
    // The device keeps a slave descriptor open, so the master never hangs up while it runs.
    if (m_periodicOn && !Silent(now) && now >= m_nextPeriodicMs) SendPeriodic(now);
  }
}

}  // namespace devsim
