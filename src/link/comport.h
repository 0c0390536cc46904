// The one serial port: opens a tty raw at 38400 8N1, watches it on its own thread,
// assembles reply frames and hands each complete frame to the UI thread; writes the
// frames that the UI thread builds. It neither builds nor interprets frames.
#pragma once

#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

// Receiver of complete frames, called on the UI thread in the order the frames arrived.
// `raw` is a copy of the assembly buffer: raw[0] the size of the chunk the frame completed
// in, raw[1..frameLen] the frame from its start byte to its check byte. `frameLen` is the
// length the frame was assembled with.
class IFrameTarget {
 public:
  virtual ~IFrameTarget() = default;
  virtual void OnReceiveFrame(const uint8_t *raw, int frameLen) = 0;
};

// The main window registers itself here when it is created. UI thread only.
extern IFrameTarget *g_hFrameTarget;

// The frame assembly state machine. Its state survives between calls, so a frame may span
// several reads. A frame completes once the count of its bytes reaches the expected
// length (read from g_nRxFrameLen for every byte); bytes after a completed frame in the
// same chunk are assembled too, so no frame that arrived whole is lost.
class FrameAssembler {
 public:
  using Deliver = std::function<void(const uint8_t *raw, int frameLen)>;
  static constexpr int kRawSize = 101;

  // Assembles into `raw` (kRawSize bytes) when given, else into a buffer of its own.
  explicit FrameAssembler(uint8_t *raw = nullptr) : m_raw(raw ? raw : m_own) {}
  FrameAssembler(const FrameAssembler &) = delete;
  FrameAssembler &operator=(const FrameAssembler &) = delete;

  void Feed(const uint8_t *bytes, int count, const Deliver &deliver);
  void Reset();
  // Reset, and the buffer zeroed as at start.
  void Clear();
  bool collecting() const { return m_bCollecting; }

 private:
  uint8_t m_own[kRawSize] = {};
  uint8_t *m_raw;
  bool m_bCollecting = false;
  int m_nCollected = 0;
};

// Asks `queuedBytes` (bytes still waiting to go out, -1 for unknown) every 2 ms until it
// reports 0 (true) or `ms` have passed or it fails (false). Runs on the caller's thread.
bool WaitForOutputToLeave(const std::function<int()> &queuedBytes, int ms);

class CComPort {
 public:
  static constexpr const char *kWatchThreadName = "ridiri-watch";

  // `rxBuffer` is where frames are assembled: g_RxRaw for the program's one port.
  explicit CComPort(uint8_t *rxBuffer = nullptr);
  ~CComPort();
  CComPort(const CComPort &) = delete;
  CComPort &operator=(const CComPort &) = delete;

  // Opens the port exclusively (a second open of the same port fails), raw, 8N1 at the
  // given rate, drops stale input and starts the watch thread. A port that is open
  // is closed first. Returns false on any failure, without a message.
  bool OpenPort(const QString &portName, uint32_t baudRate);
  // Wakes the watch thread, waits for it to end, lets the bytes written so far leave (for
  // at most about 1.5 s, else they are discarded), then closes the descriptor. Frames that
  // were on their way to the UI thread are dropped.
  void ClosePort();
  // Writes every byte (partial writes are retried); returns count, or 0 on failure.
  int WriteComm(const uint8_t *bytes, int count);
  // Writes `count` bytes of g_TxFrame from its byte 1; sets g_bTxError when nothing went out.
  int SendHearingAidFrame(int count);

  bool IsOpen() const { return m_hComm >= 0; }
  // Forgets a frame half assembled and clears the assembly buffer, while the port is closed;
  // an open port's watch thread owns them, and nothing is done then. Returns whether it was
  // done.
  bool ResetReceiveState();
  // How many watch threads are running: 0 or 1. For tests.
  static int RunningWatchThreads() { return s_nRunningWatch.load(); }
  // How many frames the watch threads have queued for the UI thread so far. For tests.
  static uint64_t FramesPosted() { return s_nFramesPosted.load(); }

  // Shown on the UI thread when the watch thread cannot start watching. The app sets a
  // message box here; the default writes to standard error.
  static void SetWatchErrorHandler(std::function<void(const QString &)> handler);

 private:
  void ThreadWatchComm();
  int ReadComm(uint8_t *buffer, bool *hungUp);
  void AssembleFrame(const uint8_t *bytes, int count);
  void PostFrame(const uint8_t *raw, int frameLen);
  void PostWatchError(const QString &text);

  // A frame (or the watch thread's failure message) on its way to the UI thread.
  struct Pending {
    std::array<uint8_t, FrameAssembler::kRawSize> raw{};
    int frameLen = 0;
    std::shared_ptr<std::atomic<bool>> live;
    QString error;  // set for a failure message instead of a frame
  };
  void Enqueue(Pending &&p);
  void WatchNotifier();   // UI thread
  void DeliverPending();  // UI thread

  int m_hComm = -1;
  int m_hWake = -1;  // eventfd that ends the watch thread's wait
  std::atomic<int> m_bConnected{0};
  std::thread m_hThreadWatch;
  // Cleared when the port closes; frames on their way to the UI thread hold a reference
  // and are dropped once it is clear.
  std::shared_ptr<std::atomic<bool>> m_pSessionLive;
  FrameAssembler m_assembler;
  std::mutex m_pendingMutex;
  std::deque<Pending> m_pending;
  int m_hNotify = -1;  // eventfd the watch thread writes to wake the UI thread
  QPointer<QSocketNotifier> m_pNotifier;  // on the UI thread, watching m_hNotify

  static std::atomic<int> s_nRunningWatch;
  static std::atomic<uint64_t> s_nFramesPosted;
};

extern CComPort g_ComPort;

// Puts the link's process-wide state back to its start values: both frame buffers zero, no
// frame target, and the port's half-assembled frame forgotten while the port is closed. The
// port itself, its watch thread, the frame writer and the watch error handler are left as
// they are: those are resources and seams their owners install and remove. For tests.
void ResetLinkState();

// Serial ports to offer: the system's serial ports, then the paths listed, colon-separated,
// in the environment variable RIDIRI_PORTS (how a simulated device's pseudo-terminal is
// listed). Duplicates are listed once.
QStringList ListSerialPorts();
// The ports the operator named in RIDIRI_PORTS, in the order given (scripts/run.sh puts the
// port of its command line first).
QStringList NamedSerialPorts();
// Test seam: the system's serial ports as `lister` gives them, instead of the machine's;
// an empty function restores the machine's.
void SetSystemSerialPortsForTests(std::function<QStringList()> lister);
