// One page through a real CUPS queue: the questionnaire printed on a cups-pdf queue (as
// scripts/test.sh sets one up), read back from the PDF that cups-pdf writes. Skipped where
// no such queue exists.
#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTemporaryDir>
#include <QImage>
#include <QUuid>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "platform/message_box.h"
#include "reports/medical_qt.h"
#include "reports/print_job.h"
#include "shared/globals.h"
#include "support/pdf_helpers.h"

namespace {

using namespace MedicalQtIds;

QString RunTool(const QString &program, const QStringList &args) {
  if (QStandardPaths::findExecutable(program).isEmpty()) return QString();
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(30000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The first queue whose device is cups-pdf, from "device for NAME: cups-pdf:/".
QString CupsPdfQueue() {
  const QString out = RunTool(QStringLiteral("lpstat"), {QStringLiteral("-v")});
  static const QRegularExpression re(QStringLiteral("^device for (.+): cups-pdf:"), QRegularExpression::MultilineOption);
  const QRegularExpressionMatch m = re.match(out);
  return m.hasMatch() ? m.captured(1) : QString();
}

// Where cups-pdf writes this user's files: the "Out" setting of its configuration
// (${HOME}/PDF unless changed), with ${HOME} and ${USER} taken from the password entry, as
// the backend takes them; and its directory for anonymous jobs.
QStringList CupsPdfOutputDirs() {
  QString out = QStringLiteral("${HOME}/PDF");
  QString anon = QStringLiteral("/var/spool/cups-pdf/ANONYMOUS");
  QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
  if (conf.open(QIODevice::ReadOnly)) {
    for (const QString &raw : QString::fromUtf8(conf.readAll()).split(QLatin1Char('\n'))) {
      const QString line = raw.trimmed();
      if (line.startsWith(QLatin1String("Out ")) || line.startsWith(QLatin1String("Out\t")))
        out = line.mid(4).trimmed();
      if (line.startsWith(QLatin1String("AnonDirName"))) anon = line.mid(11).trimmed();
    }
  }
  const passwd *pw = getpwuid(getuid());
  const QString home = pw ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath();
  const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
  out.replace(QStringLiteral("${HOME}"), home).replace(QStringLiteral("${USER}"), user);
  return {out, anon};
}

// The PDFs written since `since` that read as whole documents, newest first.
QStringList PdfsSince(const QStringList &dirs, const QDateTime &since) {
  QStringList found;
  for (const QString &dir : dirs) {
    for (const QFileInfo &fi : QDir(dir).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time)) {
      if (fi.lastModified() < since.addSecs(-2)) break;
      if (ReadPdfInfo(fi.filePath()).pages < 1) continue;  // still being written
      found << fi.filePath();
    }
  }
  return found;
}

// A page rendered to grey pixels at a low resolution.
QImage RenderPage(const QString &pdf, const QString &pngBase) {
  QProcess p;
  p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-gray"),
                                       QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, pngBase});
  if (!p.waitForFinished(60000)) return QImage();
  return QImage(pngBase + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// The page's layout along one axis: which pixel rows (or columns) hold ink. CUPS hands the
// page on as PostScript and cups-pdf makes a PDF of it again, which changes glyph outlines
// and widths a little but keeps where every rule and line of text lies; the profiles
// compare that.
std::vector<bool> InkProfile(const QImage &img, bool rows) {
  std::vector<bool> inked(static_cast<size_t>(rows ? img.height() : img.width()), false);
  for (int y = 0; y < img.height(); ++y) {
    const uchar *line = img.constScanLine(y);
    for (int x = 0; x < img.width(); ++x)
      if (line[x] < 160) inked[static_cast<size_t>(rows ? y : x)] = true;
  }
  return inked;
}

// Inked entries of `from`, moved by `shift`, without an inked entry within one of them on
// `to`.
int Unmatched(const std::vector<bool> &from, const std::vector<bool> &to, int shift, int *inked) {
  int unmatched = 0;
  *inked = 0;
  for (size_t i = 0; i < from.size(); ++i) {
    if (!from[i]) continue;
    ++*inked;
    bool found = false;
    for (int d = -1; d <= 1 && !found; ++d) {
      const long j = static_cast<long>(i) + shift + d;
      found = j >= 0 && j < static_cast<long>(to.size()) && to[static_cast<size_t>(j)];
    }
    unmatched += !found;
  }
  return unmatched;
}

// How far the page at `out` is moved against `ref` along one axis (at most 10 pixels, as a
// printable area a few millimetres into the sheet moves it), and how much fails to match
// there, in both directions.
struct AxisMatch {
  int shift = 0, inkedRef = 0, missing = 0, inkedOut = 0, extra = 0;
};
AxisMatch MatchAxis(const std::vector<bool> &ref, const std::vector<bool> &out) {
  AxisMatch best;
  best.missing = 1 << 30;
  for (int shift = -10; shift <= 10; ++shift) {
    int inked = 0;
    const int m = Unmatched(ref, out, shift, &inked);
    if (m < best.missing) {
      best.missing = m;
      best.shift = shift;
      best.inkedRef = inked;
    }
  }
  best.extra = Unmatched(out, ref, -best.shift, &best.inkedOut);
  return best;
}

void FillAndPrint(CMEDICAL_QT &dlg) {
  dlg.Button(kConsent)->click();
  dlg.Button(kRows[0].yes)->click();
  dlg.Edit(kRows[0].note)->setText(QStringLiteral("결석 수술"));
  for (int i = 0; i < 3; ++i) dlg.Button(kNext)->click();
  dlg.Button(kPrint)->click();
}

TEST(PrintThroughCups, QuestionnaireReachesTheCupsPdfQueue) {
  // scripts/test.sh run as root makes the queue and sets RIDIRI_REQUIRE_PRINTER: there a
  // missing queue or tool is a failure, not a skip.
  const bool required = qEnvironmentVariableIsSet("RIDIRI_REQUIRE_PRINTER");
  if (!HavePdfTools() || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
    if (required) FAIL() << "poppler-utils not installed";
    GTEST_SKIP() << "poppler-utils not installed";
  }
  const QString queue = CupsPdfQueue();
  if (queue.isEmpty()) {
    if (required) FAIL() << "no cups-pdf queue, though scripts/test.sh set one up";
    GTEST_SKIP() << "no cups-pdf queue (scripts/test.sh sets one up when run as root)";
  }

  ScriptedMessageBoxes boxes;
  const QString token = QStringLiteral("E2E%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(10));
  g_strClientName = token;
  g_strBirthDate = QStringLiteral("05/03/1961");
  g_strClientSex = QStringLiteral("MALE");
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());

  // The same page through the PDF seam, as the reference.
  QString reference;
  {
    PdfPrinters printers(work.path());
    printers.Add(QStringLiteral("ref"), QStringLiteral("reference"));
    printers.SetDefault(QStringLiteral("ref"));
    CMEDICAL_QT dlg;
    ASSERT_TRUE(dlg.Open());
    FillAndPrint(dlg);
    dlg.EndDialog(IDCANCEL);
    ASSERT_EQ(printers.Jobs().size(), 1u);
    reference = printers.Jobs()[0].pdfPath;
    KeepPdfForLook(reference, QStringLiteral("cups_questionnaire_reference.pdf"));
  }

  CMEDICAL_QT dlg;
  ASSERT_TRUE(dlg.Open());
  // The queue is listed as "name,description"; it is preselected when it is the default.
  QComboBox *combo = dlg.Combo(kPrinterCombo);
  int index = -1;
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemText(i).startsWith(queue + QLatin1Char(','))) index = i;
  ASSERT_GE(index, 0) << "queue " << queue.toStdString() << " not in the printer list";
  if (RunTool(QStringLiteral("lpstat"), {QStringLiteral("-d")}).contains(QStringLiteral(": ") + queue)) {
    EXPECT_EQ(combo->currentIndex(), index);
  }
  combo->setCurrentIndex(index);
  const QDateTime since = QDateTime::currentDateTime();
  FillAndPrint(dlg);
  ASSERT_EQ(boxes.Count(), 0) << boxes.Last().text.toStdString();
  dlg.EndDialog(IDCANCEL);

  // The queue is this machine's: a run beside this one may print to it too, so the page is
  // the new PDF that matches the reference, not merely the newest one.
  const QImage ref = RenderPage(reference, work.filePath(QStringLiteral("ref")));
  ASSERT_FALSE(ref.isNull());
  QString pdf;
  QStringList seen;
  std::map<QString, qint64> lastSize, examinedAt;  // by file: its size one poll ago, and when looked at
  std::string mismatches;
  QElapsedTimer waited;
  waited.start();
  while (pdf.isEmpty() && waited.elapsed() < 120000) {
    for (const QString &candidate : PdfsSince(CupsPdfOutputDirs(), since)) {
      // cups-pdf writes the file in place, and a half-written one may already read as a
      // document: a file is looked at once its size has held still for a poll, and again
      // whenever it has changed since.
      const qint64 size = QFileInfo(candidate).size();
      const bool settled = lastSize.count(candidate) && lastSize[candidate] == size;
      lastSize[candidate] = size;
      if (!settled || (examinedAt.count(candidate) && examinedAt[candidate] == size)) continue;
      examinedAt[candidate] = size;
      if (!seen.contains(candidate)) seen << candidate;
      // CUPS turns the page into PostScript and cups-pdf back into PDF, which loses the text
      // layer of the embedded fonts: the page is compared as a picture with the reference.
      const QImage out = RenderPage(candidate, work.filePath(QStringLiteral("out%1").arg(examinedAt.size())));
      bool same = !out.isNull() && out.size() == ref.size();
      for (bool rows : {true, false}) {
        if (!same) break;
        const AxisMatch m = MatchAxis(InkProfile(ref, rows), InkProfile(out, rows));
        same = m.inkedRef > (rows ? 150 : 250) && m.missing <= m.inkedRef / 50 && m.extra <= m.inkedOut / 50;
        if (!same)
          mismatches += candidate.toStdString() + " (" + std::to_string(size) + " bytes)" +
                        (rows ? " rows" : " columns") + ": missing " + std::to_string(m.missing) + " of " +
                        std::to_string(m.inkedRef) + ", extra " + std::to_string(m.extra) + " of " +
                        std::to_string(m.inkedOut) + "\n";
      }
      if (same) {
        pdf = candidate;
        break;
      }
    }
    if (pdf.isEmpty()) QThread::msleep(500);
  }
  ASSERT_FALSE(pdf.isEmpty()) << "no new PDF in " << CupsPdfOutputDirs().join(QStringLiteral(", ")).toStdString()
                              << " shows the page; new ones: " << seen.join(QStringLiteral(", ")).toStdString()
                              << "\n" << mismatches;
  KeepPdfForLook(pdf, QStringLiteral("cups_questionnaire.pdf"));
  const PdfInfo info = ReadPdfInfo(pdf);
  EXPECT_EQ(info.pages, 1);
  EXPECT_TRUE(info.title.contains(QStringLiteral("Untitle"))) << info.title.toStdString();
  EXPECT_NEAR(info.widthPt, 595, 2);
  EXPECT_NEAR(info.heightPt, 842, 2);
  QFile::remove(pdf);
}

}  // namespace
