// Paint time of the 6-band audiogram alone at the 6-band window's client size: the median of
// 200 paints into a reused buffer, as a widget paint does it.
#include "controls/audiogram_chart.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  SixBandChartState st;
  st.levels = {5, 20, 40, 60, 80, 103, 0, 10, 30, 50, 70, 90};
  st.cursor = ChartCursor{true, chart::kRightPaneOffset, 40, 35};
  st.transducer = 2;

  QImage buffer(chart::kSixBandClientSize, QImage::Format_RGB32);
  constexpr int kWarmUp = 10;
  constexpr int kPaints = 200;
  std::vector<double> ms;
  ms.reserve(kPaints);
  for (int i = 0; i < kWarmUp + kPaints; ++i) {
    st.levels[static_cast<size_t>(i % 12)] = static_cast<uint8_t>(i % 104);
    const auto t0 = std::chrono::steady_clock::now();
    {
      QPainter p(&buffer);
      PaintSixBandChart(p, buffer.size(), st);
    }
    const auto t1 = std::chrono::steady_clock::now();
    if (i >= kWarmUp) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::nth_element(ms.begin(), ms.begin() + kPaints / 2, ms.end());
  std::printf("chart_paint_median %.3f ms\n", ms[kPaints / 2]);
  return 0;
}
