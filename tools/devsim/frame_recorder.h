// A frame target for tests: records every frame the serial port hands
// to the UI thread, and waits for frames by running the Qt event loop (bounded).
#pragma once

#include "link/comport.h"

#include <cstdint>
#include <vector>

class QEventLoop;

namespace devsim {

struct ReceivedFrame {
  std::vector<uint8_t> bytes;  // from the start byte to the check byte
  int chunk = 0;               // size of the read chunk the frame completed in
};

class FrameRecorder final : public IFrameTarget {
 public:
  void OnReceiveFrame(const uint8_t *raw, int frameLen) override;

  // Runs the event loop until `n` frames in all have arrived or `timeoutMs` has passed.
  bool WaitForFrames(size_t n, int timeoutMs);
  // Runs the event loop for `ms`, delivering whatever is queued.
  static void Pump(int ms);

  std::vector<ReceivedFrame> frames;

 private:
  QEventLoop *m_loop = nullptr;
  size_t m_want = 0;
};

}  // namespace devsim
