// Paint time of the 6-band audiogram alone at the 6-band window's client size: the median of
// 200 paints into a reused buffer, as a widget paint does it.
#include "bench_timing.h"
#include "controls/audiogram_chart.h"
#include "platform/fonts.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  UseProgramFonts();

  SixBandChartState st;
  st.levels = {5, 20, 40, 60, 80, 103, 0, 10, 30, 50, 70, 90};
  st.cursor = ChartCursor{true, chart::kRightPaneOffset, 40, 35};
  st.transducer = 2;

  QImage buffer(chart::kSixBandClientSize, QImage::Format_RGB32);
  const double median = MedianMs(200, [&](int i) {
    st.levels[static_cast<size_t>(i % 12)] = static_cast<uint8_t>(i % 104);
    QPainter p(&buffer);
    PaintSixBandChart(p, buffer.size(), st);
  }, 10);
  std::printf("chart_paint_median %.3f ms\n", median);
  return 0;
}
