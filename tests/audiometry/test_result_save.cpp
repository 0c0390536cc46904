// Saving a six-band result from the manual and the automatic test: other accounts of the
// machine can read what was saved, as the umask allows, and a replaced result keeps the mode
// it had.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "audiometry/result_save.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "results/measurement_file.h"
#include "shared/globals.h"
#include "support/file_helpers.h"
#include "support/window_shot.h"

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

bool IsPipe(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// A named pipe, or a link to one, named like the text file is never replaced by a regular
// file: the save refuses it before it asks or writes anything, in the words the analysis
// file's half uses, and leaves the analysis file beside it and the results as they were.
TEST(ResultSaveTargets, APipeOrALinkToOneNamedLikeTheTextFileIsRefused) {
  g_strClientId = QStringLiteral("A-017");
  g_strClientName = QStringLiteral("KIM");
  g_strTransducerTag = QStringLiteral("E");
  struct Case {
    const char *what;
    bool link;
    bool olderAnalysis;  // a regular .dgs of an earlier save stands beside it
  } const cases[] = {
      {"pipe", false, false},
      {"link to a pipe", true, false},
      {"link to a pipe, older analysis file beside it", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const PipeDeadline deadline(fifo);  // should anything open it, the test fails instead of hanging
    const MeasurementTargets targets = MeasurementSaveTargets(dir.filePath(QStringLiteral("kim")));
    if (c.link) {
      ASSERT_TRUE(QFile::link(fifo, targets.textPath));
    } else {
      ASSERT_EQ(::rename(QFile::encodeName(fifo).constData(), QFile::encodeName(targets.textPath).constData()), 0);
    }
    if (c.olderAnalysis) WriteRaw(targets.analysisPath, "older\r\n");
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    ScriptedFileDialogs dialogs;
    ScriptedMessageBoxes boxes;
    dialogs.Push(dir.filePath(QStringLiteral("kim")));
    SixBandSaveRequest request;
    request.levels.fill(40);
    EXPECT_EQ(SaveSixBandResult(request), ResultSaveOutcome::Failed);
    ASSERT_EQ(boxes.Count(), 1) << "refused before the question about replacing";
    EXPECT_EQ(boxes.Last().caption, QStringLiteral("File error!"));
    EXPECT_EQ(boxes.Last().text, QStringLiteral("Cannot write \"%1\": the file already there cannot be replaced.\r\n"
                                                "It is a named pipe, not a regular file.")
                                     .arg(QDir::toNativeSeparators(targets.textPath)));
    EXPECT_TRUE(IsPipe(targets.textPath));
    EXPECT_EQ(QFileInfo(targets.textPath).isSymLink(), c.link);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    if (c.olderAnalysis) {
      EXPECT_EQ(ReadAll(targets.analysisPath), QByteArray("older\r\n"));
    }
  }
}

// The refusal as the operator sees it: the refusal and its reason are two sentences, each on
// a line of its own.
TEST(ResultSaveTargets, TheRefusalShowsTwoSentencesOnTwoLines) {
  g_strClientName = QStringLiteral("KIM");
  QTemporaryDir dir;
  const MeasurementTargets targets = MeasurementSaveTargets(dir.filePath(QStringLiteral("KIM_2021-03-05_E_M")));
  ASSERT_EQ(::mkfifo(QFile::encodeName(targets.textPath).constData(), 0600), 0);
  const PipeDeadline deadline(targets.textPath);
  ScriptedFileDialogs dialogs;
  dialogs.Push(dir.filePath(QStringLiteral("KIM_2021-03-05_E_M")));
  QString shown;
  QImage shot;
  auto *poll = new QTimer;
  poll->setInterval(1);
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
        poll->stop();
        poll->deleteLater();
        shown = box->text();
        shot = GrabShot(*box, QStringLiteral("save_refused_pipe.png"));
        box->button(QMessageBox::Ok)->click();
        return;
      }
    }
  });
  poll->start();
  SixBandSaveRequest request;
  EXPECT_EQ(SaveSixBandResult(request), ResultSaveOutcome::Failed);
  const QStringList lines = shown.split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2) << shown.toStdString();
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("the file already there cannot be replaced."))) << shown.toStdString();
  EXPECT_EQ(lines[1], QStringLiteral("It is a named pipe, not a regular file."));
  EXPECT_FALSE(shot.isNull());
}

}  // namespace
