// The reset every fixture calls first: the app tests see every folder, so their
// ResetProcessState must chain the reset of each, and each must bring its folder's
// variables back to where the program starts.
#include "audiometry/semi_test.h"
#include "link/comport.h"
#include "link/frame.h"
#include "reports/report_page.h"
#include "results/analysis_file.h"
#include "results/band_tables.h"
#include "results/report_handover.h"
#include "shared/globals.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <algorithm>

// A header renamed or moved would silently drop its folder from the chain.
#if !defined(RIDIRI_RESET_LINK) || !defined(RIDIRI_RESET_RESULTS) || !defined(RIDIRI_RESET_REPORTS) || \
    !defined(RIDIRI_RESET_AUDIOMETRY)
#error "ResetProcessState in the app tests must reset every folder"
#endif

namespace {

// A frame target whose handler does nothing, so that g_hFrameTarget points at a live object before
// the reset has to set it back to null.
struct DummyTarget final : IFrameTarget {
  void OnReceiveFrame(const uint8_t *, int) override {}
};

// True when every element of the range compares equal to v with ==; an empty range gives true, as
// std::all_of does. The double arrays below are compared against 0.0.
template <typename Range, typename T>
bool All(const Range &r, T v) {
  return std::all_of(std::begin(r), std::end(r), [v](auto x) { return x == v; });
}

TEST(ProcessState, EveryFolderBackToItsStartValues) {
  DummyTarget target;
  // Each global is first moved away from its start value, so a reset that skipped any of them
  // fails the matching expectation below.
  g_TxFrame[5] = 0x33;
  g_RxFrame[7] = 0x44;
  g_hFrameTarget = &target;
  g_bandLevel.fill(40);
  g_compareLevel[3] = 70;
  g_bandMark[1] = 3;
  g_bandFreqOpt[2] = 2;
  // Nine differs from every start value checked later for these bytes: 0 for most of them, 1 for
  // g_toneEar and 0x10 for g_octaveCode.
  for (uint8_t *b : {&g_freqOptCountLeft, &g_freqOptCountRight, &g_freqOptCountWork, &g_bandRow, &g_bandNote,
                     &g_toneEar, &g_octaveCode, &g_modeFlag, &g_tdaSingleBand, &g_tdaFromBandTest})
    *b = 9;
  g_print6BandLevel[0] = 30;
  g_printBandLevel[4] = 12.5;
  g_printCompareLevel[5] = 20.0;
  g_printBandMark[6] = 4;
  g_printCompare = 1;
  g_printFreqOpt[7] = 1;
  g_loadedUserInfo.name = QStringLiteral("KIM");
  g_semiLevel[11] = 60;
  // One is enough here, since every one of these semi-test bytes is expected back at 0.
  for (uint8_t *b : {&g_nSemiFreq, &g_nSemiEar, &g_bSemiToneOn, &g_bSemiModified, &g_bSemiControlsOn,
                     &g_nSemiCursorLevel, &g_bArrowKeyDown, &g_bArrowNavGuard, &g_nSemiSavedFreq, &g_nSemiSavedEar})
    *b = 1;
  g_reportPaintCache.band72 = true;
  g_reportPaintCache.compareOffset = 3;
  g_reportPaintCache.avgLeft = QStringLiteral("12");

  ResetProcessState();

  EXPECT_TRUE(All(g_TxFrame, 0));
  EXPECT_TRUE(All(g_RxFrame, 0));
  EXPECT_EQ(g_hFrameTarget, nullptr);

  // After the reset, the band and compare levels must hold kLevelCodeUntested again in place of
  // the 40 and 70 written above.
  EXPECT_TRUE(All(g_bandLevel, kLevelCodeUntested));
  EXPECT_TRUE(All(g_compareLevel, kLevelCodeUntested));
  EXPECT_TRUE(All(g_bandMark, 0));
  EXPECT_TRUE(All(g_bandFreqOpt, 0));
  EXPECT_EQ(g_toneEar, 1);
  EXPECT_EQ(g_octaveCode, 0x10);
  for (uint8_t b : {g_freqOptCountLeft, g_freqOptCountRight, g_freqOptCountWork, g_bandRow, g_bandNote, g_modeFlag,
                    g_tdaSingleBand, g_tdaFromBandTest})
    EXPECT_EQ(b, 0);
  EXPECT_TRUE(All(g_print6BandLevel, 0));
  EXPECT_TRUE(All(g_printBandLevel, 0.0));
  EXPECT_TRUE(All(g_printCompareLevel, 0.0));
  EXPECT_TRUE(All(g_printBandMark, 0));
  EXPECT_EQ(g_printCompare, 0);
  EXPECT_TRUE(All(g_printFreqOpt, 0));
  // The comparison is against a default-built ClientInfo, so the name "KIM" set above has to be
  // gone.
  EXPECT_EQ(g_loadedUserInfo, ClientInfo{});

  EXPECT_TRUE(All(g_semiLevel, kLevelCodeUntested));
  for (uint8_t b : {g_nSemiFreq, g_nSemiEar, g_bSemiToneOn, g_bSemiModified, g_bSemiControlsOn, g_nSemiCursorLevel,
                    g_bArrowKeyDown, g_bArrowNavGuard, g_nSemiSavedFreq, g_nSemiSavedEar})
    EXPECT_EQ(b, 0);

  // The start value of compareOffset comes from a default-built cache, so the test doesn't depend
  // on that number.
  const ReportPaintCache fresh;
  EXPECT_FALSE(g_reportPaintCache.band72);
  EXPECT_EQ(g_reportPaintCache.compareOffset, fresh.compareOffset);
  EXPECT_TRUE(g_reportPaintCache.avgLeft.isEmpty());
}

}  // namespace
