// Saving a six-band result from the manual and the automatic test: other accounts of the
// machine can read what was saved, as the umask allows, and a replaced result keeps the mode
// it had.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "audiometry/result_save.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "results/measurement_file.h"
#include "shared/globals.h"
#include "support/file_helpers.h"

namespace {

mode_t ModeOf(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

TEST(ResultSaveModes, BothFilesOfASaveFollowTheUmaskOrKeepTheirMode) {
  g_strClientId = QStringLiteral("A-017");
  g_strClientName = QStringLiteral("KIM");
  g_strTransducerTag = QStringLiteral("E");
  struct Request {
    const char *what;
    QString suffix, filter;
    int elapsed;
  } const requests[] = {
      {"6-band window", kMeasureNameSuffix, QStringLiteral("Measure files(*.txt)"), 0},
      {"automatic test", kAutoMeasureNameSuffix, QString(), 125},
  };
  struct Case {
    const char *what;
    mode_t umask;
    int existingMode;  // -1: no file yet
    mode_t expected;
  } const cases[] = {
      {"new, umask 022", 022, -1, 0644},
      {"new, umask 002", 002, -1, 0664},
      {"replacing 0640", 022, 0640, 0640},
  };
  for (const Request &req : requests) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(req.what) + ", " + c.what);
      QTemporaryDir dir;
      ScriptedFileDialogs dialogs;
      ScriptedMessageBoxes boxes;
      const MeasurementTargets targets = MeasurementSaveTargets(dir.filePath(QStringLiteral("kim")));
      if (c.existingMode >= 0) {
        for (const QString &p : {targets.textPath, targets.analysisPath}) {
          WriteRaw(p, "older\r\n");
          ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), static_cast<mode_t>(c.existingMode)), 0);
        }
        boxes.Push(IDYES);  // replace them
      }
      dialogs.Push(dir.filePath(QStringLiteral("kim")));
      SixBandSaveRequest request;
      request.nameSuffix = req.suffix;
      request.filter = req.filter;
      request.levels.fill(40);
      request.elapsedSeconds = req.elapsed;
      const mode_t old = ::umask(c.umask);
      const ResultSaveOutcome outcome = SaveSixBandResult(request);
      ::umask(old);
      ASSERT_EQ(outcome, ResultSaveOutcome::Saved);
      EXPECT_EQ(ModeOf(targets.textPath), c.expected) << std::oct << ModeOf(targets.textPath);
      EXPECT_EQ(ModeOf(targets.analysisPath), c.expected) << std::oct << ModeOf(targets.analysisPath);
      EXPECT_NE(ReadAll(targets.textPath), QByteArray("older\r\n"));
    }
  }
}

}  // namespace
