// The frame recorders of link_frame_recorder.h, and one that keeps each frame's time on the
// platform's virtual clock (for the folders that may use platform).
#pragma once

#include "platform/platform_clock.h"
#include "support/link_frame_recorder.h"

#include <cstdint>
#include <vector>

// A frame with the virtual time (PlatformTickMs) at which it was written.
struct TimedFrame {
  int64_t at;
  std::vector<uint8_t> frame;
};

// Like RecordingFrameWriter (or TeeFrameRecorder, with toPort), installed for its whole life,
// and keeps each frame's write time so that tests can check the spacing of what goes out.
class TimedFrameRecorder final : public IFrameWriter {
 public:
  TimedFrameRecorder() { previous_ = SetFrameWriter(this); }
  ~TimedFrameRecorder() override { SetFrameWriter(previous_); }
  TimedFrameRecorder(const TimedFrameRecorder &) = delete;
  TimedFrameRecorder &operator=(const TimedFrameRecorder &) = delete;

  int Write(const uint8_t *bytes, int count) override {
    sent.push_back({PlatformTickMs(), std::vector<uint8_t>(bytes, bytes + count)});
    if (toPort) return g_ComPort.WriteComm(bytes, count);
    return fail ? 0 : count;
  }
  std::vector<std::vector<uint8_t>> Frames() const {
    std::vector<std::vector<uint8_t>> f;
    for (const TimedFrame &s : sent) f.push_back(s.frame);
    return f;
  }
  std::vector<int64_t> Times() const {
    std::vector<int64_t> t;
    for (const TimedFrame &s : sent) t.push_back(s.at);
    return t;
  }
  void Clear() { sent.clear(); }

  std::vector<TimedFrame> sent;
  bool fail = false;
  bool toPort = false;  // also writes each frame to the port (a simulated device behind it)

 private:
  IFrameWriter *previous_ = nullptr;
};
