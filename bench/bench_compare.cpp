// Time to print the comparison page: a 72-band result set and a 72-band compare set drawn at
// 600 dpi into a one-page PDF through the print job (the PDF printers stand in for a queue),
// file written included. Median of 20 jobs after 2 warm-up jobs.
#include "bench_timing.h"
#include "platform/fonts.h"
#include "reports/compare_data.h"
#include "reports/print_job.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  UseProgramFonts();
  QTemporaryDir dir;
  PdfPrinters printers(dir.path());
  printers.Add(QStringLiteral("bench"), QStringLiteral("PDF"));

  CompareFormData d;
  d.loaded = true;
  d.deviceEdition = 0xA3;
  d.octave = 2;
  d.result.kind = LoadedResultSet::kAnalysis;
  d.compare.kind = LoadedResultSet::kAnalysis;
  d.result.name = QStringLiteral("홍길동");
  d.compare.name = QStringLiteral("홍길동");
  for (size_t i = 0; i < d.result.level.size(); ++i) {
    d.result.level[i] = static_cast<double>((i * 7) % 104);
    d.result.mark[i] = static_cast<uint8_t>(i % 6);
    d.compare.level[i] = static_cast<double>((i * 5 + 20) % 104);
  }

  bool failed = false;
  const double median = MedianMs(20, [&](int) {
    failed |= RunPrintJobOn(nullptr, QStringLiteral("bench"), [&](QPainter &p) { DrawComparePage(p, d); }) !=
              PrintOutcome::Printed;
  }, 2);
  if (failed) {
    std::fprintf(stderr, "print failed\n");
    return 1;
  }
  std::printf("compare_page_pdf_median %.1f ms\n", median);
  return 0;
}
