// What keeps a printed page faithful to what was typed and to what the screen shows:
// texts that always fit their box, and chart pens and fonts sized by the chart's mapping.
//
// Typed texts (names, birth dates, notes, comments) and values read from files have no
// length limit, while the page layouts give each of them a fixed box; the paper's edge or
// the next box would cut or cover what runs over. DrawFittedPageText draws such a text as
// the layout places it when it fits, and otherwise wraps and, only if needed, shrinks it
// until all of it lies inside its box:
//
//   p.setFont(PrintPointFont(700, face));
//   DrawFittedPageText(p, QRect(2600, top, 2100, 200), kDtVCenter, note);
#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QFont;
class QPaintDevice;
class QPainter;

// How a text is laid out in its box: the pixel size of the font and the lines, in order.
struct FittedPageText {
  int pixelSize = 0;
  QStringList lines;
  bool asLaidOut = false;  // drawn exactly as DrawPageText places it
};

// The layout DrawFittedPageText uses for `text` in `rect` with `font` (a pixel-sized font)
// on `device` (nullptr: the font's own metrics). The text is used as the layout gives it:
// one line, or its own lines, when that fits the rectangle's width (and, for several lines,
// its height). Otherwise it is wrapped at blanks within the width, never inside a word, in
// the largest pixel size, up to the font's own, whose lines fit the width and the height.
// With kDtSingleLine in `flags` line breaks of the text count as blanks.
FittedPageText FitPageText(const QFont &font, QPaintDevice *device, const QRect &rect, unsigned flags,
                           const QString &text);

// Draws `text` in `rect` in the painter's font and pen colour, laid out by FitPageText.
// `flags` are those of DrawPageText; wrapped lines keep its horizontal alignment, and a
// block of wrapped lines is centred vertically where kDtVCenter | kDtSingleLine centres one
// line, else it starts at the top.
FittedPageText DrawFittedPageText(QPainter &p, const QRect &rect, unsigned flags, const QString &text);

// Width in device pixels of a chart pen of `logical` units under a mapping that makes one
// logical unit `devicePerLogical` device pixels, never thinner than `screenPixels` pixels of
// the screen chart that the page reproduces (whose mapping makes a unit
// `screenDevicePerLogical` pixels): a chart printed at 600 dpi then shows its curves as the
// screen does, not as hairlines. On the screen itself (equal scales) the least width is
// one pixel. The printed grid pens, darker than the screen's light grey grids, use half a
// screen pixel (kPrintedGridScreenPixels): so they weigh on paper about what the screen's
// grid does, and the curves stand out from them as they do on screen.
constexpr double kPrintedGridScreenPixels = 0.5;
int MappedPenWidth(double logical, double devicePerLogical, double screenDevicePerLogical,
                   double screenPixels = 1.0);

// Pixel height of a chart font of `tenthsOfPoint` under a mapping that makes one logical
// unit `devicePerLogicalY` device pixels high: the font's height (PrintFontPixelHeight) is
// in logical units, as it is for a font selected into a mapped context.
int MappedFontPixels(int tenthsOfPoint, double devicePerLogicalY);
