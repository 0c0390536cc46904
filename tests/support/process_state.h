// ResetProcessState(): every process-wide variable a test can see, back to its start value,
// for each fixture to call first. A test sees only its own folder and the folders below it in
// the USES lists (the build gives it no other include roots), so the chain is built from the
// headers that are there: the link tests reset shared and link, the fitting tests also
// results, the app tests everything. Seams (frame writer, clock, message boxes, dialogs,
// printers) and the serial port itself are not touched: fixtures install and remove those,
// often before SetUp.
#pragma once

#include "shared/globals.h"

#if __has_include("link/comport.h")
#include "link/comport.h"
#define RIDIRI_RESET_LINK 1
#endif
#if __has_include("results/results_state.h")
#include "results/results_state.h"
#define RIDIRI_RESET_RESULTS 1
#endif
#if __has_include("audiometry/semi_test.h")
#include "audiometry/semi_test.h"
#define RIDIRI_RESET_AUDIOMETRY 1
#endif
#if __has_include("reports/report_page.h")
#include "reports/report_page.h"
#define RIDIRI_RESET_REPORTS 1
#endif

inline void ResetProcessState() {
  ResetSharedState();
#ifdef RIDIRI_RESET_LINK
  ResetLinkState();
#endif
#ifdef RIDIRI_RESET_RESULTS
  ResetResultsState();
#endif
#ifdef RIDIRI_RESET_REPORTS
  ResetReportsState();
#endif
#ifdef RIDIRI_RESET_AUDIOMETRY
  ResetAudiometryState();
#endif
}
