/*
 * Runs poppler's pdfinfo and pdftotext as child processes and parses what they print. pdfinfo
 * gives key-value lines for the page count, title and page size. pdftotext -bbox gives the words
 * of page one, whose point boxes are scaled to 600-dpi pixels. Phrase search then walks those
 * words, comparing texts with blanks and control characters removed. A tool that cannot start or
 * runs past a minute gives an empty string, so the readers return defaults or no words instead of
 * failing.
 */
#include "support/pdf_helpers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

QString Run(const QString &program, const QStringList &args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000)) return QString();
  return QString::fromUtf8(p.readAllStandardOutput());
}

QString Unescape(QString s) {
  s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
  // "&amp;" is undone last so each entity is decoded once: "&amp;lt;" becomes "&lt;", not "<".
  s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return s;
}

QString Squeezed(QString s) {
  // Blanks, and the control characters that some fonts' blank glyphs come out as.
  static const QRegularExpression blanks(QStringLiteral("[\\s\\x{0}-\\x{1f}]"));
  s.remove(blanks);
  return s;
}

}  // namespace

bool HavePdfTools() {
  return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
}

PdfInfo ReadPdfInfo(const QString &path) {
  PdfInfo info;
  const QString out = Run(QStringLiteral("pdfinfo"), {path});
  for (const QString &line : out.split(QLatin1Char('\n'))) {
    // Splitting at the first colon keeps a value that holds colons of its own, such as a title,
    // whole.
    const int colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0) continue;
    const QString key = line.left(colon).trimmed();
    const QString value = line.mid(colon + 1).trimmed();
    if (key == QLatin1String("Pages")) info.pages = value.toInt();
    if (key == QLatin1String("Title")) info.title = value;
    if (key == QLatin1String("Page size")) {
      const QRegularExpressionMatch m =
          QRegularExpression(QStringLiteral("([0-9.]+) x ([0-9.]+)")).match(value);
      if (m.hasMatch()) {
        info.widthPt = m.captured(1).toDouble();
        info.heightPt = m.captured(2).toDouble();
      }
    }
  }
  return info;
}

std::vector<PdfWord> ReadPdfWords(const QString &path) {
  std::vector<PdfWord> words;
  const QString html = Run(QStringLiteral("pdftotext"),
                           {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                            QStringLiteral("-l"), QStringLiteral("1"), path, QStringLiteral("-")});
  static const QRegularExpression re(QStringLiteral(
      "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">(.*?)</word>"));
  // pdftotext reports points (1/72 inch); multiplying by 600/72 gives 600-dpi pixels, so 72 pt
  // becomes 600 px.
  const double k = 600.0 / 72.0;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    const QPointF a(m.captured(1).toDouble() * k, m.captured(2).toDouble() * k);
    const QPointF b(m.captured(3).toDouble() * k, m.captured(4).toDouble() * k);
    words.push_back({Unescape(m.captured(5)), QRectF(a, b)});
  }
  return words;
}

QString ReadPdfText(const QString &path) {
  return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

std::optional<QRectF> FindPdfPhraseIn(const std::vector<PdfWord> &words, const QString &phrase,
                                      double yFrom, double yTo) {
  const QString want = Squeezed(phrase);
  if (want.isEmpty()) return std::nullopt;
  for (size_t i = 0; i < words.size(); ++i) {
    // Only the run's first word must start inside [yFrom, yTo); the words joined after it are not
    // checked.
    if (words[i].box.top() < yFrom || words[i].box.top() >= yTo) continue;
    QString have;
    QRectF box;
    for (size_t j = i; j < words.size(); ++j) {
      have += Squeezed(words[j].text);
      // A default QRectF is null, so the first word's box starts the union.
      box = box.isNull() ? words[j].box : box.united(words[j].box);
      // The run may overshoot: want "ab" with words "a" and "bc" joins to "abc" and matches, its
      // box covering both words; a join that stops being a prefix of want ends this start.
      if (have.startsWith(want)) return box;
      if (!want.startsWith(have)) break;
    }
  }
  return std::nullopt;
}

std::optional<QRectF> FindPdfPhrase(const std::vector<PdfWord> &words, const QString &phrase) {
  // Bounds wide enough that every word's top passes the range check.
  return FindPdfPhraseIn(words, phrase, -1e9, 1e9);
}

void KeepPdfForLook(const QString &path, const QString &fileName) {
  const QString dir = qEnvironmentVariable("RIDIRI_GRAB_DIR");
  if (dir.isEmpty()) return;
  const QString target = QDir(dir).filePath(fileName);
  // QFile::copy does not overwrite an existing file, so an earlier copy is removed first.
  QFile::remove(target);
  QFile::copy(path, target);
}
