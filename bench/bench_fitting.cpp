// Cost of the fitting window's equaliser: the coefficient pass with the summed response of
// the nine bands (as every repaint runs it), and one repaint of the response graph with a
// prescription and the cursor drawn. Medians of 200 runs.
// The machine is shared, so the audiogram chart's paint (the same measurement as bench_chart)
// is printed before and after as a yardstick: compare the fitting figures against it.
#include "bench_timing.h"
#include "controls/audiogram_chart.h"
#include "fitting/eq_bands.h"
#include "fitting/eq_math.h"
#include "fitting/wv_mirfit.h"
#include "platform/fonts.h"
#include "results/measurement_file.h"
#include "shared/globals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The 6-band audiogram chart alone at the 6-band window's size, as bench_chart paints it.
double ChartPaintMs() {
  SixBandChartState st;
  st.levels = {5, 20, 40, 60, 80, 103, 0, 10, 30, 50, 70, 90};
  st.cursor = ChartCursor{true, chart::kRightPaneOffset, 40, 35};
  st.transducer = 2;
  QImage buffer(chart::kSixBandClientSize, QImage::Format_RGB32);
  return MedianMs(200, [&](int i) {
    st.levels[static_cast<size_t>(i % 12)] = static_cast<uint8_t>(i % 104);
    QPainter p(&buffer);
    PaintSixBandChart(p, buffer.size(), st);
  }, 10);
}

}  // namespace

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  UseProgramFonts();

  std::printf("chart_paint_median %.3f ms\n", ChartPaintMs());

  std::array<EqBandTexts, kEqBands> bands;
  for (int k = 0; k < kEqBands; ++k) bands[static_cast<size_t>(k)] = EqDefaultBand(k);
  const char *gains[kEqBands] = {"0", "8.0", "2.6", "0", "0.5", "-0.0", "-3.2", "0.0", "0.0"};
  for (int k = 0; k < kEqBands; ++k) bands[static_cast<size_t>(k)].gain = QString::fromLatin1(gains[k]);
  EqPassResult pass;
  volatile double sink = 0;
  std::printf("eq_response_median %.3f ms\n", MedianMs(200, [&](int) {
                RunEqPass(bands, kEqDefaultSampleRate, &pass);
                sink = sink + pass.total[1000];
              }));
  // A new sample rate each time: the shared sines and cosines are computed afresh.
  std::printf("eq_response_new_rate_median %.3f ms\n", MedianMs(200, [&](int i) {
                RunEqPass(bands, QString::number(24000 + (i % 2)), &pass);
                sink = sink + pass.total[1000];
              }));

  ScopedVirtualClock clock;
  g_bTxError = 1;  // no port: frames are built, nothing is written
  g_bDeviceSeen = 1;
  QTemporaryDir dir;
  MeasurementData d;
  for (int b = 0; b < kSemiBands; ++b) {
    d.levels[static_cast<size_t>(SemiLevelIndex(0, b))] = static_cast<LevelCode>(5 + 10 * b);
    d.levels[static_cast<size_t>(SemiLevelIndex(1, b))] = 45;
  }
  const QString path = dir.filePath(QStringLiteral("m.txt"));
  if (!WriteMeasurementFile(path, d)) return 1;
  ScriptedFileDialogs files;
  ScriptedMessageBoxes boxes;
  CWV_MIRFIT dlg;
  if (!dlg.Open()) return 1;
  clock->Advance(1000);
  files.Push(path);
  dlg.Button(CWV_MIRFIT::IDC_MEASURE_LOAD)->click();
  QImage target(dlg.GraphWidget()->size(), QImage::Format_ARGB32_Premultiplied);
  std::printf("fitting_paint_median %.3f ms\n", MedianMs(200, [&](int) { dlg.GraphWidget()->render(&target); }));
  dlg.DestroyWindow();
  std::printf("chart_paint_median_end %.3f ms\n", ChartPaintMs());
  return 0;
}
