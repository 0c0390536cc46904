/*
 * Maps a comment-class code to the colour, letter and legend text it is drawn with. Each colour
 * lookup first runs the code through NormalizeCommentClass, then indexes the six-entry palette.
 * The Shown* variants fall back to black or "-" when CommentClassesShown rejects the edition, and
 * PaintClassLegend draws its entries through ShownClassColor.
 */
#include "results/class_drawing.h"

#include <QPainter>

#include "results/band_tables.h"

namespace {

const QColor kClassColors[kCommentClassCount] = {
    QColor(0, 0, 0),     QColor(127, 220, 40), QColor(24, 144, 255),
    QColor(102, 0, 102), QColor(255, 0, 0),    QColor(255, 153, 204),
};

}  // namespace

// The index is only safe because NormalizeCommentClass brings every code into the palette's range;
// row 0 is black.
QColor CommentClassColor(uint8_t code) { return kClassColors[NormalizeCommentClass(code)]; }

QColor CommentClassLampColor(uint8_t code) {
  const uint8_t c = NormalizeCommentClass(code);
  return c == kCommentNone ? QColor(150, 150, 150) : CommentClassColor(c);
}

QColor ShownClassColor(uint8_t code, uint8_t edition) {
  return CommentClassesShown(edition) ? CommentClassColor(code) : QColor(Qt::black);
}

QString CommentClassLetter(int code) {
  switch (code) {
    case 1: return QStringLiteral("G");
    case 2: return QStringLiteral("S");
    case 3: return QStringLiteral("N");
    case 4:
    // Codes 4 and 5 both read "T", and the legend has one entry for them, drawn in class 4's
    // colour.
    case 5: return QStringLiteral("T");
    default: return QStringLiteral("-");
  }
}

QString ShownClassLetter(int code, uint8_t edition) {
  return CommentClassesShown(edition) ? CommentClassLetter(code) : QStringLiteral("-");
}

QString ClassLegendText(int entry) {
  switch (entry) {
    case 0: return QStringLiteral("G:Good 정상");
    case 1: return QStringLiteral("S:Sensory trouble 감각");
    case 2: return QStringLiteral("N:Nerve trouble 신경");
    case 3: return QStringLiteral("T:Tinnitus suspicion 이명의심");
    default: return QString();
  }
}

void PaintClassLegend(QPainter &p, const std::array<QRect, kClassLegendEntries> &rects, const QFont &font,
                      int flags, uint8_t edition) {
  p.setFont(font);
  for (int k = 0; k < kClassLegendEntries; ++k) {
    // Legend entry k names class k+1: entry 0, "G", takes class 1's colour.
    p.setPen(ShownClassColor(static_cast<uint8_t>(k + 1), edition));
    p.drawText(rects[static_cast<size_t>(k)], flags | Qt::TextDontClip, ClassLegendText(k));
  }
}
