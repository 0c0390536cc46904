// Saving a six-band result, shared by the manual and the automatic test windows: the warning
// about characters the files cannot hold, the save dialog, the question before replacing
// either file, and the measurement and analysis files written together, both or neither.
#pragma once

#include <QString>
#include <functional>

#include "results/measurement_file.h"

class QWidget;

enum class ResultSaveOutcome { Saved, Cancelled, Failed };

// Asked before an existing result file is replaced; the file names follow, one a line.
extern const QString kReplacePrompt;
// Asked before a load replaces results that were not saved.
extern const QString kLoadOverUnsavedPrompt;
extern const QString kLoadOverUnsavedCaption;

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

// Before a load that replaces a window's results: with unsaved changes (`modified`), asks
// as closing does whether to save them first. Yes runs `save` and goes on only when it
// saved; No goes on; Cancel stops. True to go on with the load.
bool SaveBeforeLoad(QWidget *owner, bool modified, const std::function<ResultSaveOutcome()> &save);
