// Reading printed pages back: page count, title and words with their positions, through
// poppler's pdfinfo and pdftotext. Positions are converted to printer pixels of a 600-dpi
// page, the units the page layouts are written in.
#pragma once

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

// True when pdfinfo and pdftotext can be run; tests that need them skip otherwise.
bool HavePdfTools();

struct PdfInfo {
  int pages = 0;
  QString title;
  double widthPt = 0, heightPt = 0;  // first page
};
PdfInfo ReadPdfInfo(const QString &path);

struct PdfWord {
  QString text;
  QRectF box;  // printer pixels at 600 dpi, from the page's top left corner
};
std::vector<PdfWord> ReadPdfWords(const QString &path);
// The whole text of the first page, as pdftotext lays it out.
QString ReadPdfText(const QString &path);

// The box around the first run of consecutive words whose texts, joined without blanks,
// spell `phrase` without its blanks (pdftotext splits and joins words its own way, and
// drops the blanks between Korean words or turns them into control characters).
std::optional<QRectF> FindPdfPhrase(const std::vector<PdfWord> &words, const QString &phrase);
// Same, only among the words whose top lies within [yFrom, yTo).
std::optional<QRectF> FindPdfPhraseIn(const std::vector<PdfWord> &words, const QString &phrase,
                                      double yFrom, double yTo);

// Copies a printed page to RIDIRI_GRAB_DIR under `fileName` when that variable is set, for a
// look at it (pdftoppm -png); ordinary runs keep nothing.
void KeepPdfForLook(const QString &path, const QString &fileName);
