// Captures the frames that senders write, in place of the serial port, while installed (from
// construction to destruction unless told otherwise); can be told to fail writes like a port
// whose device has gone. Needs the link folder alone, so the link tests use it too.
#pragma once

#include "link/comport.h"
#include "link/frame.h"

#include <cstdint>
#include <vector>

class RecordingFrameWriter final : public IFrameWriter {
 public:
  explicit RecordingFrameWriter(bool install = true) {
    if (install) Install();
  }
  ~RecordingFrameWriter() override { Uninstall(); }
  RecordingFrameWriter(const RecordingFrameWriter &) = delete;
  RecordingFrameWriter &operator=(const RecordingFrameWriter &) = delete;

  void Install() {
    if (!installed_) previous_ = SetFrameWriter(this);
    installed_ = true;
  }
  void Uninstall() {
    if (installed_) SetFrameWriter(previous_);
    installed_ = false;
  }

  int Write(const uint8_t *bytes, int count) override {
    frames.emplace_back(bytes, bytes + count);
    return fail ? 0 : count;
  }

  std::vector<std::vector<uint8_t>> frames;
  bool fail = false;

 private:
  IFrameWriter *previous_ = nullptr;
  bool installed_ = false;
};

// Keeps a copy of every frame on its way to the open port (g_ComPort), for tests against a
// simulated device that compare what was written with what the device received.
class TeeFrameRecorder final : public IFrameWriter {
 public:
  TeeFrameRecorder() { previous_ = SetFrameWriter(this); }
  ~TeeFrameRecorder() override { SetFrameWriter(previous_); }
  TeeFrameRecorder(const TeeFrameRecorder &) = delete;
  TeeFrameRecorder &operator=(const TeeFrameRecorder &) = delete;

  int Write(const uint8_t *bytes, int count) override {
    frames.emplace_back(bytes, bytes + count);
    return g_ComPort.WriteComm(bytes, count);
  }
  std::vector<std::vector<uint8_t>> frames;

 private:
  IFrameWriter *previous_ = nullptr;
};
