/*
 * Records each delivered frame; WaitForFrames runs a nested Qt event loop that a timer or
 * OnReceiveFrame quits once enough frames arrive, and Pump runs one only for its timer.
 */
#include "devsim/frame_recorder.h"

#include <QEventLoop>
#include <QTimer>

namespace devsim {

void FrameRecorder::OnReceiveFrame(const uint8_t *raw, int frameLen) {
  frames.push_back({std::vector<uint8_t>(raw + 1, raw + 1 + frameLen), raw[0]});
  if (m_loop && frames.size() >= m_want) m_loop->quit();
}

bool FrameRecorder::WaitForFrames(size_t n, int timeoutMs) {
  if (frames.size() >= n) return true;
  QEventLoop loop;
  m_loop = &loop;
  m_want = n;
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  // Cleared so OnReceiveFrame never quits a loop that has returned.
  m_loop = nullptr;
  return frames.size() >= n;
}

void FrameRecorder::Pump(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace devsim
