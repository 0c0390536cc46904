// What every benchmark measures with: the median time of a piece of work in milliseconds,
// after a few warm-up runs (fonts, caches, buffers).
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

// Runs `work(i)` `warmUp` times untimed, then `runs` times timed; returns the median.
inline double MedianMs(int runs, const std::function<void(int)> &work, int warmUp = 5) {
  for (int i = 0; i < warmUp; ++i) work(i);
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    work(warmUp + i);
    ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  const size_t n = ms.size();
  return n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2.0;
}
