// Repaint cost of the automatic test window after a whole test (both audiograms drawn, the
// clock and the lamp): the window rendered offscreen, median of 200 paints. Then the 6-band
// report page drawn at 600 dpi into a PDF through the print job, median of 20 jobs.
#include "bench_timing.h"
#include "audiometry/automeasure.h"
#include "link/frame.h"
#include "platform/fonts.h"
#include "reports/print_job.h"
#include "reports/report_page.h"
#include "results/report_handover.h"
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

class NullWriter final : public IFrameWriter {
 public:
  int Write(const uint8_t *, int count) override { return count; }
};

}  // namespace

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  UseProgramFonts();
  ScopedVirtualClock clock;
  NullWriter writer;
  IFrameWriter *previous = SetFrameWriter(&writer);
  g_bTxError = 0;
  g_bDeviceSeen = 1;
  g_nTransducer = 2;

  {
    CAUTOMEASURE dlg;
    if (!dlg.Open()) return 1;
    clock->Advance(1000);
    dlg.Button(CAUTOMEASURE::IDC_BTN_START)->click();
    clock->Advance(3000);
    // A client who hears from 30 (left) and 50 (right) on.
    while (dlg.Procedure().Running()) {
      const int threshold = dlg.Procedure().CurrentEar() ? 50 : 30;
      if (dlg.Procedure().CurrentLevel() >= threshold) dlg.Button(CAUTOMEASURE::IDC_BTN_SOUND_HEAR)->click();
      clock->Advance(1500);
    }
    QImage target(dlg.size(), QImage::Format_ARGB32_Premultiplied);
    std::printf("auto_window_paint_median %.2f ms\n", MedianMs(200, [&](int) { dlg.render(&target); }));
  }

  QTemporaryDir dir;
  PdfPrinters printers(dir.path());
  printers.Add(QStringLiteral("Bench"), QStringLiteral("PDF"));
  const std::array<uint8_t, 12> levels = {15, 20, 25, 35, 45, 60, 20, 25, 30, 40, 55, 70};
  FillReportFromSixBand(levels);
  const ReportComments comments{QStringLiteral("mild"), QStringLiteral("moderate"),
                                QStringLiteral("Retest in six months with the same transducer.")};
  const double reportMs = MedianMs(20, [&](int) {
    const ReportPaintCache cache = ComputeReportPaintCache();
    RunPrintJobOn(nullptr, QStringLiteral("Bench"), [&](QPainter &p) { PaintReportPage(p, cache, comments); });
  }, 0);
  std::printf("report_page_pdf_median %.2f ms\n", reportMs);
  SetFrameWriter(previous);
  return 0;
}
