/*
 * Fits a text into a fixed page box. FitPageText first checks whether the text, with its own line
 * breaks, fits as DrawPageText would place it. If it does not, it word-wraps the text with
 * QTextLayout and binary-searches for the largest pixel size, up to the font's own, whose wrapped
 * block fits. DrawFittedPageText repeats that layout at the chosen size and draws it; both go
 * through Normalised and Wrap, so the measured lines are the drawn lines. The two mapping helpers
 * scale chart pens and fonts by the mapping's device-per-logical factor.
 */
#include "reports/page_fit.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "reports/print_job.h"

namespace {

// CR LF and a lone CR both become LF, so both checks split paragraphs alike. With kDtSingleLine
// every break becomes a blank, so "a\r\nb" turns into "a b".
QString Normalised(const QString &text, unsigned flags) {
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (flags & kDtSingleLine) s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return s;
}

// A point-sized font reports a pixel size of -1, so the size is taken from QFontInfo. The floor of
// 1 keeps the later search range non-empty.
int PixelSizeOf(const QFont &font) {
  if (font.pixelSize() > 0) return font.pixelSize();
  return std::max(1, QFontInfo(font).pixelSize());
}

// `text` word-wrapped at `width`, each line placed as `flags` align it within that width.
struct Wrapped {
  std::unique_ptr<QTextLayout> layout;
  QStringList lines;
  double height = 0;
  double widest = 0;
};

Wrapped Wrap(const QString &text, const QFont &font, QPaintDevice *device, double width, unsigned flags) {
  Wrapped w;
  QString s = text;
  // The text's own breaks become line separators, so the layout starts a new line there.
  s.replace(QLatin1Char('\n'), QChar::LineSeparator);
  w.layout = std::make_unique<QTextLayout>(s, font, device);
  QTextOption option;
  // Never inside a word: "123456784" broken in two would read as two numbers. A word too
  // wide for the box makes the text smaller instead.
  option.setWrapMode(QTextOption::WordWrap);
  w.layout->setTextOption(option);
  w.layout->beginLayout();
  for (QTextLine line = w.layout->createLine(); line.isValid(); line = w.layout->createLine()) {
    line.setLineWidth(width);
    const double natural = line.naturalTextWidth();
    double x = 0;
    // Each line is aligned by its position: in a width of 100, a line of natural width 60 starts
    // at x 20 when centred or at x 40 when right-aligned. A line wider than the box starts at 0.
    if (flags & kDtCenter) x = std::max(0.0, (width - natural) / 2);
    else if (flags & kDtRight) x = std::max(0.0, width - natural);
    line.setPosition(QPointF(x, w.height));
    w.height += line.height();
    w.widest = std::max(w.widest, natural);
    // The recorded lines leave out the blanks at each break.
    w.lines << s.mid(line.textStart(), line.textLength()).trimmed();
  }
  w.layout->endLayout();
  return w;
}

bool Fits(const Wrapped &w, const QRect &rect) {
  // Half a pixel of slack absorbs the layout's fractional sizes against the integer rectangle.
  return w.height <= rect.height() + 0.5 && w.widest <= rect.width() + 0.5;
}

QFont AtSize(const QFont &font, int pixelSize) {
  QFont f = font;
  f.setPixelSize(pixelSize);
  return f;
}

}  // namespace

FittedPageText FitPageText(const QFont &font, QPaintDevice *device, const QRect &rect, unsigned flags,
                           const QString &text) {
  const QString s = Normalised(text, flags);
  const int base = PixelSizeOf(font);
  FittedPageText fit;
  fit.pixelSize = base;

  // As the layout places it: each of its lines within the width, and several lines within
  // the height too (one line keeps its place even where it stands a little over its box).
  const QStringList paragraphs = s.split(QLatin1Char('\n'));
  const QFontMetricsF fm(font, device);
  bool asLaidOut = true;
  // Measured in the given font without wrapping. The height counts only for several paragraphs,
  // e.g. two paragraphs at a line spacing of 20 need 40; a single line never fails on height.
  for (const QString &line : paragraphs)
    if (fm.horizontalAdvance(line) > rect.width() + 0.5) asLaidOut = false;
  if (paragraphs.size() > 1 && fm.lineSpacing() * paragraphs.size() > rect.height() + 0.5) asLaidOut = false;
  if (asLaidOut) {
    fit.lines = paragraphs;
    fit.asLaidOut = true;
    return fit;
  }

  // A zero or negative width is taken as 1 so the layout can still make lines.
  const double width = std::max(1, rect.width());
  auto wrapAt = [&](int px) { return Wrap(s, AtSize(font, px), device, width, flags); };
  Wrapped best = wrapAt(base);
  if (!Fits(best, rect)) {
    // The largest smaller size that fits; the smallest size when even that does not.
    int lo = 1, hi = base - 1, found = 1;
    while (lo <= hi) {
      const int mid = lo + (hi - lo) / 2;
      if (Fits(wrapAt(mid), rect)) {
        found = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    fit.pixelSize = found;
    // The search kept only the size, so the layout is made again to obtain its lines.
    best = wrapAt(found);
  }
  fit.lines = best.lines;
  return fit;
}

FittedPageText DrawFittedPageText(QPainter &p, const QRect &rect, unsigned flags, const QString &text) {
  const FittedPageText fit = FitPageText(p.font(), p.device(), rect, flags, text);
  // A text that fits as laid out is drawn by DrawPageText unchanged.
  if (fit.asLaidOut) {
    DrawPageText(p, rect, flags, text);
    return fit;
  }
  const QFont font = AtSize(p.font(), fit.pixelSize);
  const Wrapped w = Wrap(Normalised(text, flags), font, p.device(), std::max(1, rect.width()), flags);
  double top = rect.top();
  // As in DrawPageText, vertical placement needs kDtSingleLine. A box 200 high with a block 120
  // high starts 40 below the top when centred, 80 below when bottom-aligned.
  if ((flags & kDtSingleLine) && (flags & kDtVCenter)) top += (rect.height() - w.height) / 2;
  else if ((flags & kDtSingleLine) && (flags & kDtBottom)) top += rect.height() - w.height;
  // save and restore keep the caller's font and background mode.
  p.save();
  p.setFont(font);
  p.setBackgroundMode(Qt::TransparentMode);
  w.layout->draw(&p, QPointF(rect.left(), top));
  p.restore();
  return fit;
}

int MappedPenWidth(double logical, double devicePerLogical, double screenDevicePerLogical, double screenPixels) {
  // abs keeps a mirrored mapping positive. Example: logical 0 at 5 device pixels per unit, screen
  // 1 per unit, screenPixels 0.5: scaled 0, floor 2.5, result 3.
  const double scaled = logical * std::abs(devicePerLogical);
  // A zero screen scale counts one device pixel per screen pixel.
  const double screenPixel =
      screenDevicePerLogical != 0 ? std::abs(devicePerLogical / screenDevicePerLogical) : 1.0;
  return std::max(1, static_cast<int>(std::lround(std::max(scaled, screenPixels * screenPixel))));
}

int MappedFontPixels(int tenthsOfPoint, double devicePerLogicalY) {
  // The font height comes in logical units; the vertical scale turns it into device pixels, at
  // least 1.
  return std::max(1, static_cast<int>(std::lround(PrintFontPixelHeight(tenthsOfPoint) * std::abs(devicePerLogicalY))));
}
