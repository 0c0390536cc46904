#include "results/results_state.h"

#include "results/analysis_file.h"
#include "results/band_tables.h"
#include "results/report_handover.h"

// The start values restated here are those of the definitions in band_tables.cpp,
// report_handover.cpp and analysis_file.cpp: a change there belongs here too.
void ResetResultsState() {
  ResetBandTestTables();
  g_bandRow = 0;
  g_bandNote = 0;
  g_toneEar = 1;
  g_octaveCode = 0x10;
  g_tdaSingleBand = 0;
  g_tdaFromBandTest = 0;

  g_print6BandLevel.fill(0);
  g_printBandLevel.fill(0.0);
  g_printCompareLevel.fill(0.0);
  g_printBandMark.fill(0);
  g_printCompare = 0;
  g_printFreqOpt.fill(0);
  g_printDeviceEdition = 0;

  g_loadedUserInfo = ClientInfo{};
}
