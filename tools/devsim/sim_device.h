// Simulated devices behind a pseudo-terminal: the audiometer, the hearing aid and the
// hearing manager, each answering the program's command frames with its reply frames, with
// faults on demand (silence, bad check bytes, split and packed writes) and a log of every
// frame received. Used in-process by tests and the link benchmark, and by ridiri-devsim.
// This folder may use src/link (frame layouts and check bytes), POSIX and the C++ library.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

using Bytes = std::vector<uint8_t>;

enum class DeviceKind { Audiometer, HearingAid, Manager };

struct Options {
  DeviceKind device = DeviceKind::Audiometer;
  uint8_t edition = 0xA2;  // audiometer edition byte
  // Version: the audiometer sends major.minor in one byte (a nibble each); the hearing aid
  // and the hearing manager send all three.
  uint8_t versionMajor = 1;
  uint8_t versionMinor = 2;
  uint8_t versionPatch = 3;
  int silentAfterMs = -1;  // stop sending this long after Start; -1 never
  int badCheck = 0;        // the next N frames sent carry a wrong check byte
  bool split = false;      // each reply in two writes, kSplitGapMs apart
  bool packed = false;     // each reply twice, back to back in one write
  std::string logPath;     // every frame received, in hex, one a line; empty for none
  int periodMs = 1000;     // spacing of the unasked replies that keep a connection up
};

constexpr int kSplitGapMs = 20;  // more than the 10 ms a reader may take as end of a chunk

// Reply frames, from the start byte to the check byte.
Bytes AudiometerReply(uint8_t edition, uint8_t major, uint8_t minor);          // 6 bytes, seed 0x52
Bytes AidVersionReply(uint8_t major, uint8_t minor, uint8_t patch);            // 5 bytes '['
Bytes AidValueReply(uint16_t value);                                           // 5 bytes 'Z'
Bytes ManagerReply(uint8_t major, uint8_t minor, uint8_t patch);               // 6 bytes, seed 0x38

// Length of a received command frame that starts 0xA5 `command`, for the given device:
// the hearing aid's band, begin and settings frames are 23 bytes, everything else 8.
int CommandFrameLength(DeviceKind device, uint8_t command);
// True when the check byte of a received command frame is right for the device: seed 0x52,
// and for 'R' and 'S' sent to a hearing manager also 0x38 (its user-band screen's seed).
bool CommandCheckOk(DeviceKind device, const Bytes &frame);

// Upper-case hex bytes separated by single blanks ("A5 12 AA 02 00 00 00 A5").
std::string HexLine(const Bytes &bytes);

// Command line: fills `out` from the arguments after the program name. Returns false with
// a message in `error` on a bad argument; sets `helpAsked` for --help.
bool ParseOptions(const std::vector<std::string> &args, Options *out, bool *helpAsked, std::string *error);
std::string HelpText();

// One simulated device on its own pseudo-terminal and its own thread. Thread-safe.
class SimDevice {
 public:
  explicit SimDevice(Options options = {});
  ~SimDevice();
  SimDevice(const SimDevice &) = delete;
  SimDevice &operator=(const SimDevice &) = delete;

  // Opens the pseudo-terminal and starts playing the device. False when the terminal or
  // the log cannot be opened (see LastError).
  bool Start();
  // Ends the device and closes both ends: the client's line then reads as hung up.
  void Stop();
  bool Running() const;
  std::string SlavePath() const;
  std::string LastError() const;

  // Command frames received so far (whole frames from 0xA5, with any check byte).
  std::vector<Bytes> ReceivedFrames() const;
  size_t ReceivedCount() const;
  size_t BadCheckCount() const;
  void ClearReceived();
  // Waits until at least `n` frames have been received; false on time-out.
  bool WaitForFrames(size_t n, int timeoutMs) const;

  // Waits until the device's own clock has passed its silent time (--silent-after); false
  // on time-out or when it never falls silent.
  bool WaitUntilSilent(int timeoutMs) const;

  // Writes the bytes to the line in one write, as they are: no faults applied.
  bool SendRaw(const Bytes &bytes);
  // Number of reply frames the device has written (a packed write counts two).
  size_t SentFrameCount() const;
  // The hearing aid's mask of applied bands.
  uint16_t BandMask() const;

 private:
  void Run();
  void HandleBytes(const uint8_t *bytes, size_t count, int64_t nowMs);
  void HandleFrame(const Bytes &frame, int64_t nowMs);
  // The hearing manager's answers (see HandleManagerCommand in sim_device.cpp).
  void HandleManagerCommand(const Bytes &frame, int64_t nowMs);
  void SendReply(Bytes reply);
  // The reply sent unasked: the audiometer's and the manager's answer to the query, the
  // hearing aid's mask of applied bands.
  Bytes PeriodicReply() const;
  void SendPeriodic(int64_t nowMs);
  bool WriteLine(const uint8_t *bytes, size_t count);
  bool SleepUnlessStopped(int ms);
  bool Silent(int64_t nowMs) const;
  int64_t NowMs() const;

  Options m_options;
  int m_master = -1;
  int m_slave = -1;  // held open so the line stays usable while no client has it
  int m_wake = -1;
  std::string m_slavePath;
  std::string m_error;
  std::FILE *m_log = nullptr;
  std::thread m_thread;
  int64_t m_startMs = 0;

  // Owned by the device thread.
  Bytes m_partial;       // command frame being collected
  size_t m_expected = 0; // its length once the command byte is known
  bool m_periodicOn = false;
  bool m_aidFitting = false;  // hearing aid: in its fitting mode since a query with p1 0x55
  int64_t m_nextPeriodicMs = 0;
  int m_badCheckLeft = 0;
  // Hearing manager: in fitting mode since the first query with p1 0x55, and how many of
  // those have arrived since.
  bool m_managerFitting = false;
  int m_managerConfirmedQueries = 0;

  mutable std::mutex m_mutex;  // guards what the other threads read
  mutable std::condition_variable m_received;
  std::vector<Bytes> m_frames;
  size_t m_nBadCheck = 0;
  size_t m_nSent = 0;
  uint16_t m_bandMask = 0;
  bool m_running = false;

  std::mutex m_writeMutex;  // one write at a time on the line
};

}  // namespace devsim
