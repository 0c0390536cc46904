// Time to print the comparison page: a 72-band result set and a 72-band compare set drawn at
// 600 dpi into a one-page PDF through the print job (the PDF printers stand in for a queue),
// file written included. Median of 20 jobs after 2 warm-up jobs.
#include "reports/compare_data.h"
#include "reports/print_job.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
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

  constexpr int kWarmUp = 2;
  constexpr int kRuns = 20;
  std::vector<double> ms;
  for (int i = 0; i < kWarmUp + kRuns; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const PrintOutcome r = RunPrintJobOn(nullptr, QStringLiteral("bench"), [&](QPainter &p) { DrawComparePage(p, d); });
    const auto t1 = std::chrono::steady_clock::now();
    if (r != PrintOutcome::Printed) {
      std::fprintf(stderr, "print failed\n");
      return 1;
    }
    if (i >= kWarmUp) ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::nth_element(ms.begin(), ms.begin() + kRuns / 2, ms.end());
  std::printf("compare_page_pdf_median %.1f ms\n", ms[kRuns / 2]);
  return 0;
}
