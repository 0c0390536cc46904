// Saving a six-band result, shared by the manual and the automatic test windows: the warning
// about characters the files cannot hold, the save dialog, the question before replacing
// either file, and the measurement and analysis files written together, both or neither.
#pragma once

#include <QString>

#include "results/measurement_file.h"

class QWidget;

enum class ResultSaveOutcome { Saved, Cancelled, Failed };

// Asked before an existing result file is replaced; the file names follow, one a line.
extern const QString kReplacePrompt;

struct SixBandSaveRequest {
  QWidget *owner = nullptr;
  QString nameSuffix;      // of the offered name: kMeasureNameSuffix or kAutoMeasureNameSuffix
  QString filter;          // of the save dialog; empty for none
  SixBandLevels levels{};
  int elapsedSeconds = 0;  // 0 from the manual test
};

// Failed (after "File error!" with the reason) leaves the results to be saved again;
// Cancelled when the operator declined at any step.
ResultSaveOutcome SaveSixBandResult(const SixBandSaveRequest &request);
