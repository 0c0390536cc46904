// Repaint cost of the 6-band manual test window with both audiograms and the cursor drawn:
// the whole window rendered offscreen, median of 200 paints.
#include "bench_timing.h"
#include "audiometry/semi_test.h"
#include "audiometry/tx_semi_chk.h"
#include "platform/fonts.h"
#include "shared/globals.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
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
  ScopedVirtualClock clock;  // the link watch ticks only when told
  g_bTxError = 1;            // no port: frames are built, nothing is written
  g_bDeviceSeen = 1;
  g_nTransducer = 2;

  CTX_SEMI_CHK dlg;
  if (!dlg.Open()) return 1;
  clock->Advance(1000);
  for (int band = 0; band < kSemiBands; ++band) {
    g_semiLevel[SemiLevelIndex(0, band)] = static_cast<uint8_t>(15 + 6 * band);
    g_semiLevel[SemiLevelIndex(1, band)] = static_cast<uint8_t>(40 + 9 * band);
  }
  dlg.Button(CTX_SEMI_CHK::IDC_BTN_250HZ + 2)->click();  // tone on, cursor shown, chart refreshed

  QImage target(dlg.size(), QImage::Format_ARGB32_Premultiplied);
  std::printf("semi_window_paint_median %.2f ms\n", MedianMs(200, [&](int) { dlg.render(&target); }));

  g_bSemiModified = 0;
  dlg.SendClose();
  return 0;
}
