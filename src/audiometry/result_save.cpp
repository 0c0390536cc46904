#include "audiometry/result_save.h"

#include <QFileInfo>
#include <QStringList>

#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "results/analysis_file.h"

const QString kReplacePrompt = QStringLiteral(
    "같은 이름의 파일이 이미 있습니다. 바꾸시겠습니까?\r\nThe file already exists. Do you want to replace it?\r\n");

ResultSaveOutcome SaveSixBandResult(const SixBandSaveRequest &r) {
  if (!ConfirmCp949Loss(r.owner, TypedIdentityFields(CurrentClientInfo()))) return ResultSaveOutcome::Cancelled;
  FileDialogRequest request;
  request.parent = r.owner;
  request.save = true;
  request.title = kMeasureSaveTitle;
  request.initialName = OfferedResultName(r.nameSuffix);
  request.filter = r.filter;
  request.overwritePrompt = false;  // asked below, for both files
  const QString chosen = PlatformFileDialog(request);
  if (chosen.isEmpty()) return ResultSaveOutcome::Cancelled;

  const MeasurementTargets targets = MeasurementSaveTargets(chosen);
  // A folder under either name is no file to replace: say so before asking anything.
  for (const QString &path : {targets.textPath, targets.analysisPath}) {
    if (const FileStatus st = CheckFileTarget(path); !st) {
      PlatformMessageBox(r.owner, st.error, kFileErrorCaption, MbButtons::Ok, MbIcon::Error);
      return ResultSaveOutcome::Failed;
    }
  }
  const QStringList existing = ExistingTargets(targets);
  if (!existing.isEmpty()) {
    QStringList names;
    for (const QString &path : existing) names << QFileInfo(path).fileName();
    const int answer = PlatformMessageBox(r.owner, kReplacePrompt + names.join(QStringLiteral("\r\n")),
                                          kMeasureSaveTitle, MbButtons::YesNo, MbIcon::Warning);
    if (answer != IDYES) return ResultSaveOutcome::Cancelled;
  }

  const FileStatus st = WriteMeasurementResult(targets, CurrentMeasurementData(r.levels, r.elapsedSeconds),
                                               SixBandAnalysisTables(CurrentClientInfo(), r.levels));
  if (!st) {
    PlatformMessageBox(r.owner, st.error, kFileErrorCaption, MbButtons::Ok, MbIcon::Error);
    return ResultSaveOutcome::Failed;
  }
  return ResultSaveOutcome::Saved;
}
