/*
 * Saves a six-band result and guards a load against results that were not saved. SaveSixBandResult
 * runs its steps in a fixed order: the warning about characters the files cannot hold, the save
 * dialog, a check of both target paths, one replace question naming every existing target, then
 * one write of the measurement and analysis data. Every refusal along the way returns Cancelled,
 * and every file error shows its reason and returns Failed. SaveBeforeLoad asks only when there
 * are unsaved changes, and the load goes on after No, or after Yes when the save returns Saved.
 */
#include "audiometry/result_save.h"

#include <QFileInfo>
#include <QStringList>

#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "results/analysis_file.h"

const QString kReplacePrompt = QStringLiteral(
    "같은 이름의 파일이 이미 있습니다. 바꾸시겠습니까?\r\nThe file already exists. Do you want to replace it?\r\n");

const QString kLoadOverUnsavedPrompt = QStringLiteral(
    "수정 된 데이터를 저장하고 불러오시겠습니까?\r\nDo you want to save the modified data and load a file?");
const QString kLoadOverUnsavedCaption = QStringLiteral("LOAD");

bool SaveBeforeLoad(QWidget *owner, bool modified, const std::function<ResultSaveOutcome()> &save) {
  // With nothing unsaved there is nothing to ask, and the load goes on at once.
  if (!modified) return true;
  const int answer = PlatformMessageBox(owner, kLoadOverUnsavedPrompt, kLoadOverUnsavedCaption,
                                        MbButtons::YesNoCancel, MbIcon::Warning);
  if (answer == IDCANCEL) return false;
  // A save that was cancelled or failed keeps the results: the operator asked for them to be
  // kept, and loading over them now would drop them.
  return answer != IDYES || save() == ResultSaveOutcome::Saved;
}

ResultSaveOutcome SaveSixBandResult(const SixBandSaveRequest &r) {
  // Checked before the dialog opens, so declining costs the operator no path choice.
  if (!ConfirmCp949Loss(r.owner, TypedIdentityFields(CurrentClientInfo()))) return ResultSaveOutcome::Cancelled;
  FileDialogRequest request;
  request.parent = r.owner;
  request.save = true;
  request.title = kMeasureSaveTitle;
  request.initialName = OfferedResultName(r.nameSuffix);
  request.filter = r.filter;
  request.overwritePrompt = false;  // asked below, for both files
  const QString chosen = PlatformFileDialog(request);
  // An empty path ends the save as Cancelled with nothing checked or written.
  if (chosen.isEmpty()) return ResultSaveOutcome::Cancelled;

  const MeasurementTargets targets = MeasurementSaveTargets(chosen);
  // A folder under either name is no file to replace: say so before asking anything.
  for (const QString &path : {targets.textPath, targets.analysisPath}) {
    if (const FileStatus st = CheckFileTarget(path); !st) {
      PlatformMessageBox(r.owner, st.error, kFileErrorCaption, MbButtons::Ok, MbIcon::Error);
      return ResultSaveOutcome::Failed;
    }
  }
  // The prompt lists bare file names, one a line, so two existing targets give the question
  // followed by both names.
  const QStringList existing = ExistingTargets(targets);
  if (!existing.isEmpty()) {
    QStringList names;
    for (const QString &path : existing) names << QFileInfo(path).fileName();
    const int answer = PlatformMessageBox(r.owner, kReplacePrompt + names.join(QStringLiteral("\r\n")),
                                          kMeasureSaveTitle, MbButtons::YesNo, MbIcon::Warning);
    // Any answer but Yes stops here, before the write, so neither file is touched.
    if (answer != IDYES) return ResultSaveOutcome::Cancelled;
  }

  const FileStatus st = WriteMeasurementResult(targets, CurrentMeasurementData(r.levels, r.elapsedSeconds),
                                               SixBandAnalysisTables(CurrentClientInfo(), r.levels));
  // A failed write leaves the outcome Failed, so the caller keeps the results to be saved again.
  if (!st) {
    PlatformMessageBox(r.owner, st.error, kFileErrorCaption, MbButtons::Ok, MbIcon::Error);
    return ResultSaveOutcome::Failed;
  }
  return ResultSaveOutcome::Saved;
}
