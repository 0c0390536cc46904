// Repaint cost of the 72-band comparison window with both ears' curves in class colours, the
// comparison curve and the cursor: the whole window rendered offscreen, median of 200 paints.
#include "bench_timing.h"
#include "audiometry/band72_chart.h"
#include "audiometry/tx_full_chk.h"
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
  g_nDeviceEdition = kEditionRudovu;

  CTX_FULL_CHK dlg;
  if (!dlg.Open()) return 1;
  clock->Advance(1000);
  for (int i = 0; i < 72; ++i) {
    g_bandLevel[static_cast<size_t>(Band72PaneBand(0, i))] = 20 + (i * 7) % 40;
    g_bandLevel[static_cast<size_t>(Band72PaneBand(1, i))] = 45 + (i * 5) % 35;
    g_compareLevel[static_cast<size_t>(Band72PaneBand(0, i))] = 30 + (i * 3) % 25;
    g_compareLevel[static_cast<size_t>(Band72PaneBand(1, i))] = 60 + (i * 11) % 30;
    g_bandMark[static_cast<size_t>(Band72PaneBand(0, i))] = static_cast<uint8_t>((i / 4) % 6);
    g_bandMark[static_cast<size_t>(Band72PaneBand(1, i))] = static_cast<uint8_t>((i / 3 + 2) % 6);
  }
  dlg.ShowItem(CTX_FULL_CHK::IDC_CHECK_COMPARE, true);
  dlg.Button(CTX_FULL_CHK::IDC_CHECK_COMPARE)->click();      // comparison curve on
  dlg.Button(CTX_FULL_CHK::BandButtonId(5))->click();        // cursor shown, graph refreshed

  QImage target(dlg.size(), QImage::Format_ARGB32_Premultiplied);
  std::printf("band72_paint_median %.2f ms\n", MedianMs(200, [&](int) { dlg.render(&target); }));

  dlg.SetModified(false);
  dlg.SendClose();
  return 0;
}
