#include "link/comport.h"

#include "link/frame.h"
#include "shared/globals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QSerialPortInfo>
#include <QStringList>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

IFrameTarget *g_hFrameTarget = nullptr;

namespace {
// The assembly buffer of the one port's watch thread: byte 0 the size of the chunk the frame
// completed in, bytes 1..length the frame being collected. Only that thread touches it, so
// nothing outside this file may see it.
uint8_t g_RxRaw[FrameAssembler::kRawSize];
}  // namespace

CComPort g_ComPort(g_RxRaw);
std::atomic<int> CComPort::s_nRunningWatch{0};
std::atomic<uint64_t> CComPort::s_nFramesPosted{0};

namespace {
constexpr int kReadChunk = 32;
constexpr int kWriteWaitMs = 2000;

// Frames are a few bytes; at 38400 baud even a full 4 KB queue leaves in about a second.
constexpr int kDrainWaitMs = 1500;

// How many bytes written to `fd` the driver still holds; -1 when it cannot tell.
int QueuedOutput(int fd) {
  int queued = 0;
  return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
}

std::function<void(const QString &)> &WatchErrorHandler() {
  static std::function<void(const QString &)> handler = [](const QString &text) {
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  };
  return handler;
}

speed_t BaudConstant(uint32_t baud) {
  switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return 0;
  }
}
}  // namespace

void FrameAssembler::Reset() {
  m_bCollecting = false;
  m_nCollected = 0;
}

void FrameAssembler::Clear() {
  Reset();
  std::memset(m_raw, 0, kRawSize);
}

void FrameAssembler::Feed(const uint8_t *bytes, int count, const Deliver &deliver) {
  for (int i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    if (!m_bCollecting) {
      if (b == kReplyStartZ || b == kReplyStartB) {
        m_raw[1] = b;
        m_nCollected = 1;
        m_bCollecting = true;
      }
      continue;
    }
    m_raw[1 + m_nCollected] = b;
    ++m_nCollected;
    // The expected length may change while a frame is collected: compare with >= and
    // never let the count run past the buffer.
    int expected = g_nRxFrameLen.load(std::memory_order_relaxed);
    if (expected < 2) expected = 2;
    if (expected > kRawSize - 1) expected = kRawSize - 1;
    if (m_nCollected >= expected) {
      m_raw[0] = static_cast<uint8_t>(count);
      const int len = m_nCollected;
      Reset();
      deliver(m_raw, len);
    }
  }
}

CComPort::CComPort(uint8_t *rxBuffer) : m_assembler(rxBuffer) {}

CComPort::~CComPort() {
  ClosePort();
  delete m_pNotifier.data();  // already gone when the application ended first
  if (m_hNotify >= 0) ::close(m_hNotify);
}

bool CComPort::ResetReceiveState() {
  if (IsOpen()) return false;
  m_assembler.Clear();
  return true;
}

void ResetLinkState() {
  std::memset(g_TxFrame, 0, sizeof g_TxFrame);
  std::memset(g_RxFrame, 0, sizeof g_RxFrame);
  g_hFrameTarget = nullptr;
  g_ComPort.ResetReceiveState();
}

void CComPort::SetWatchErrorHandler(std::function<void(const QString &)> handler) {
  WatchErrorHandler() = std::move(handler);
}

bool CComPort::OpenPort(const QString &portName, uint32_t baudRate) {
  if (IsOpen()) ClosePort();
  m_bConnected = 0;
  const speed_t speed = BaudConstant(baudRate);
  if (speed == 0) return false;

  const QByteArray path = portName.toLocal8Bit();
  int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // No sharing: a second open of the same port must fail, in this process or another.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    return false;
  }
  // Raw: no byte may be translated or swallowed (CR, LF, XON and XOFF pass unchanged).
  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(PARENB | CSTOPB | CSIZE | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    ::close(fd);
    return false;
  }
  // Stale input goes. The output is left alone: nothing of ours is queued yet, and on a
  // pseudo-terminal an output flush also drops the last frames of the session just closed
  // that the kernel has not yet handed over to the device.
  ::tcflush(fd, TCIFLUSH);

  int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    ::close(fd);
    return false;
  }
  m_hComm = fd;
  m_hWake = wake;
  m_assembler.Reset();
  m_bConnected = 1;
  m_pSessionLive = std::make_shared<std::atomic<bool>>(true);
  WatchNotifier();
  // Counted from here, not from the thread's first instruction, so the count is right as
  // soon as OpenPort returns.
  ++s_nRunningWatch;
  try {
    m_hThreadWatch = std::thread(&CComPort::ThreadWatchComm, this);
    // Named here rather than by the thread itself, so the name is there once OpenPort
    // returns: a debugger, top or a test can tell it from Qt's threads.
    ::pthread_setname_np(m_hThreadWatch.native_handle(), kWatchThreadName);
  } catch (...) {
    --s_nRunningWatch;
    ClosePort();
    return false;
  }
  return true;
}

bool WaitForOutputToLeave(const std::function<int()> &queuedBytes, int ms) {
  // tcdrain has no time limit, and a wedged line (a stalled USB adapter, flow control held
  // off) can block it for good; asking the queue's size never blocks. The last few bytes in
  // the UART's own buffer are waited for by close(), for at most a few character times.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const int queued = queuedBytes();
    if (queued == 0) return true;
    if (queued < 0 || std::chrono::steady_clock::now() >= deadline) return false;
    ::poll(nullptr, 0, 2);
  }
}

void CComPort::ClosePort() {
  m_bConnected = 0;
  if (m_hWake >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_hWake, &one, sizeof one);
  }
  // Join before the descriptor closes, so a quick reconnect never leaves two readers.
  if (m_hThreadWatch.joinable()) m_hThreadWatch.join();
  if (m_pSessionLive) m_pSessionLive->store(false);
  m_pSessionLive.reset();
  if (m_hComm >= 0) {
    // The last frames (the watchdog's queries, the tone-off of a closing window) must reach
    // the device: flushing the output, or closing a pseudo-terminal before the kernel has
    // handed the bytes over, drops them. A line that does not drain in time is flushed, so
    // that neither this wait nor the close hangs the window. Unread replies go.
    const int fd = m_hComm;
    if (!WaitForOutputToLeave([fd] { return QueuedOutput(fd); }, kDrainWaitMs)) ::tcflush(fd, TCOFLUSH);
    ::tcflush(m_hComm, TCIFLUSH);
    ::close(m_hComm);
    m_hComm = -1;
  }
  if (m_hWake >= 0) {
    ::close(m_hWake);
    m_hWake = -1;
  }
}

int CComPort::WriteComm(const uint8_t *bytes, int count) {
  if (m_hComm < 0 || count <= 0) return 0;
  int done = 0;
  while (done < count) {
    const ssize_t n = ::write(m_hComm, bytes + done, static_cast<size_t>(count - done));
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{m_hComm, POLLOUT, 0};
      const int r = ::poll(&p, 1, kWriteWaitMs);
      if (r > 0 && (p.revents & POLLOUT)) continue;
    }
    return 0;  // a frame that went out in part is a failed frame
  }
  return done;
}

int CComPort::SendHearingAidFrame(int count) {
  const int n = WriteComm(&g_TxFrame[1], count);
  if (n == 0) g_bTxError = 1;
  return n;
}

int CComPort::ReadComm(uint8_t *buffer, bool *hungUp) {
  for (;;) {
    const ssize_t n = ::read(m_hComm, buffer, kReadChunk);
    if (n > 0) return static_cast<int>(n);
    if (n < 0 && errno == EINTR) continue;
    // Raw with VMIN 0 and VTIME 0, a read finding nothing waiting returns 0, and so does a
    // hung-up line: only poll's POLLHUP tells them apart, so 0 is not taken as a hang-up.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) *hungUp = true;
    return 0;
  }
}

void CComPort::AssembleFrame(const uint8_t *bytes, int count) {
  m_assembler.Feed(bytes, count, [this](const uint8_t *raw, int len) { PostFrame(raw, len); });
}

void CComPort::PostFrame(const uint8_t *raw, int frameLen) {
  // Frames are handled on the UI thread only; without an application there is no UI
  // thread to hand them to, and they are dropped rather than handled on this thread.
  if (m_hNotify < 0 || !QCoreApplication::instance()) return;
  Pending p;
  std::memcpy(p.raw.data(), raw, static_cast<size_t>(frameLen + 1));
  p.frameLen = frameLen;
  // The session flag goes with the frame: a frame of a session that has since been closed
  // is dropped.
  p.live = m_pSessionLive;
  Enqueue(std::move(p));
  ++s_nFramesPosted;
}

// The frames and messages cross to the UI thread through a queue under a standard mutex,
// and the watch thread wakes the UI thread by writing to an eventfd that a socket notifier
// there watches. Nothing the watch thread makes crosses over but the queue, so every byte
// handed over is ordered by a lock that the thread checker sees.
void CComPort::Enqueue(Pending &&p) {
  {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pending.push_back(std::move(p));
  }
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = ::write(m_hNotify, &one, sizeof one);
}

void CComPort::WatchNotifier() {
  if (m_hNotify < 0) m_hNotify = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  QCoreApplication *app = QCoreApplication::instance();
  if (m_hNotify < 0 || !app || m_pNotifier) return;
  // A child of the application, so it ends with the event loop it belongs to.
  m_pNotifier = new QSocketNotifier(m_hNotify, QSocketNotifier::Read, app);
  QObject::connect(m_pNotifier.data(), &QSocketNotifier::activated, m_pNotifier.data(), [this] {
    uint64_t count = 0;
    while (::read(m_hNotify, &count, sizeof count) > 0) {
    }
    DeliverPending();
  });
}

void CComPort::DeliverPending() {
  std::deque<Pending> batch;
  {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    batch.swap(m_pending);
  }
  for (const Pending &p : batch) {
    if (!p.error.isEmpty()) {
      WatchErrorHandler()(p.error);
      continue;
    }
    // Checked for every frame: handling one frame may close the port.
    if (!p.live || !p.live->load()) continue;
    if (g_hFrameTarget) g_hFrameTarget->OnReceiveFrame(p.raw.data(), p.frameLen);
  }
}

void CComPort::PostWatchError(const QString &text) {
  if (m_hNotify < 0 || !QCoreApplication::instance()) {
    WatchErrorHandler()(text);
    return;
  }
  Pending p;
  p.error = text;
  Enqueue(std::move(p));
}

void CComPort::ThreadWatchComm() {
  uint8_t buffer[kReadChunk];
  pollfd fds[2] = {{m_hComm, POLLIN, 0}, {m_hWake, POLLIN, 0}};
  while (m_bConnected.load()) {
    fds[0].revents = fds[1].revents = 0;
    const int r = ::poll(fds, 2, -1);  // blocks until bytes arrive or ClosePort wakes us
    if (r < 0) {
      if (errno == EINTR) continue;
      PostWatchError(QStringLiteral("Error while creating ThreadWatchComm."));
      break;
    }
    if (fds[1].revents || !m_bConnected.load()) break;
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      bool hungUp = (fds[0].revents & POLLNVAL) != 0;
      for (;;) {
        const int n = ReadComm(buffer, &hungUp);
        if (n <= 0) break;
        AssembleFrame(buffer, n);
      }
      // The other end has gone (a pseudo-terminal whose device ended): stop watching the
      // line rather than spin; the watchdog finds the device silent and closes the port.
      if (hungUp || (fds[0].revents & (POLLHUP | POLLERR))) fds[0].fd = -1;
    }
  }
  --s_nRunningWatch;
}

namespace {
std::function<QStringList()> &SystemPortLister() {
  static std::function<QStringList()> lister;
  return lister;
}

QStringList SystemSerialPorts() {
  if (SystemPortLister()) return SystemPortLister()();
  QStringList ports;
  for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) ports << info.systemLocation();
  return ports;
}
}  // namespace

void SetSystemSerialPortsForTests(std::function<QStringList()> lister) { SystemPortLister() = std::move(lister); }

QStringList NamedSerialPorts() {
  return qEnvironmentVariable("RIDIRI_PORTS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QStringList ListSerialPorts() {
  QStringList ports;
  for (const QString &p : SystemSerialPorts())
    if (!ports.contains(p)) ports << p;
  for (const QString &p : NamedSerialPorts())
    if (!ports.contains(p)) ports << p;
  return ports;
}
