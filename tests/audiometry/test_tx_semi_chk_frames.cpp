// Frame capture for the 6-band window tests, in its own file: link/frame.h cannot share a
// translation unit with the band-table headers that the window tests need.
#include "link/frame.h"

#include <cstdint>
#include <vector>

namespace {
class FrameRecorder final : public IFrameWriter {
 public:
  int Write(const uint8_t *bytes, int count) override {
    frames.emplace_back(bytes, bytes + count);
    return count;
  }
  std::vector<std::vector<uint8_t>> frames;
};
FrameRecorder s_recorder;
IFrameWriter *s_previous = nullptr;
}  // namespace

std::vector<std::vector<uint8_t>> &SemiCapturedFrames() { return s_recorder.frames; }

void InstallSemiFrameRecorder() {
  s_recorder.frames.clear();
  s_previous = SetFrameWriter(&s_recorder);
}

void RemoveSemiFrameRecorder() { SetFrameWriter(s_previous); }
