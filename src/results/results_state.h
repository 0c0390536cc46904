// The results folder's process-wide state as a whole: the band tables with their selection
// bytes (band_tables.h), the report hand-over's result tables (report_handover.h) and the
// USER INFO of the last loaded analysis file (analysis_file.h).
#pragma once

// Puts every one of those variables back to its value at program start: levels and
// comparison levels 5, marks and options 0, the selection bytes as defined (g_toneEar 1,
// g_octaveCode 0x10, the rest 0), the hand-over tables zero and the loaded USER INFO empty.
// The hand-over's header strings are shared's (ResetSharedState). For tests.
void ResetResultsState();
