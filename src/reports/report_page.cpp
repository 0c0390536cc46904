/*
 * Draws the hearing report twice from the same data: PaintReportScreen paints the on-screen
 * preview in window pixels, and PaintReportPage paints the printed page in 600-dpi printer pixels.
 * ComputeReportPaintCache turns the print globals (6-band or 72-band levels) into a
 * ReportPaintCache of texts and chart heights that both painters read; g_reportPaintCache holds
 * one such cache. The charts are drawn once in a logical system (x from ChartLogX plus a pane
 * offset, y as minus ten times a level) and placed on each device by a ChartMap, so the grid,
 * labels and curve helpers serve both outputs. The band72 flag picks the 72-band table with its
 * class legend, or the 6-band table with averages and comments. Header strings, band marks and
 * compare levels are read from globals while drawing, so they must describe the same measurement
 * as the cache.
 */
#include "reports/report_page.h"

#include "reports/chart_labels.h"
#include "reports/page_fit.h"
#include "reports/print_job.h"
#include "results/class_drawing.h"
#include "results/report_handover.h"
#include "shared/globals.h"

#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <vector>

ReportPaintCache g_reportPaintCache;

// Puts the shared cache back to a default-constructed value, dropping every text and curve height
// computed before.
void ResetReportsState() { g_reportPaintCache = ReportPaintCache{}; }

namespace {

// The logical extents that ChartMap divides its device extents by; on the page, one logical x unit
// is 4750/42290, about 0.112 printer pixels.
constexpr int kLogicalWidth = 42290;   // trunc(9000 * log10 50000)
constexpr int kLogicalHeight = 700;

// Every logical y goes through ReportLogicalCoord, so a NaN level becomes 0 and an extreme one is
// clamped to the logical limit instead of overflowing the int.
int Saturate(double v) { return ReportLogicalCoord(v); }

// The anisotropic mapping of a chart: window extent (42290, 700).
struct ChartMap {
  int orgX, orgY, extX, extY;
  // Scales, rounds, then adds the origin. On the page, (x, -100) lands at y 650 + round(-100 *
  // -1200 / 700) = 821, and (x, -1300) at 650 + 2229 = 2879, so deeper levels fall further down
  // the page.
  QPoint operator()(long long x, long long y) const {
    return QPoint(orgX + static_cast<int>(std::lround(static_cast<double>(x) * extX / kLogicalWidth)),
                  orgY + static_cast<int>(std::lround(static_cast<double>(y) * extY / kLogicalHeight)));
  }
  // Device pixels per logical unit: about 0.0163 on screen (690/42290) and 0.112 on the page; the
  // y scale is negative in both maps.
  double ScaleX() const { return static_cast<double>(extX) / kLogicalWidth; }
  double ScaleY() const { return static_cast<double>(extY) / kLogicalHeight; }
  // A pen of `logical` units, at least as wide as one pixel of the screen's chart is here.
  int PenWidth(int logical, double screenPixels = 1.0) const;
};

// Both maps have a negative y extent, so the negative logical heights of levels are drawn below
// the origin.
constexpr ChartMap kScreenMap{-210, 85, 690, -160};
constexpr ChartMap kPageMap{-1480, 650, 4750, -1200};

// Where the first thing under the charts starts, which their labels never reach past: the
// 72-band table, and the 6-band report's headings.
constexpr int kScreenTableTop = 410;
// Passed to ChartLabels as floorY, the device y that no chart label may reach past: the table's
// top when it is the 72-band report, the headings' top when it is the 6-band report.
constexpr int kScreenSixBandHeadingTop = 420;
constexpr int kPageTableTop = 3000;
constexpr int kPageSixBandHeadingTop = 3100;

// Compares this map's x scale with the screen map's, so a width given in logical units comes out
// the same on both, with a floor of `screenPixels` screen pixels.
int ChartMap::PenWidth(int logical, double screenPixels) const {
  return MappedPenWidth(logical, ScaleX(), kScreenMap.ScaleX(), screenPixels);
}

// One grey per horizontal chart band, from the top band (white) to the bottom one (darkest).
const QColor kBandColours[5] = {QColor(255, 255, 255), QColor(245, 245, 245), QColor(235, 235, 235),
                                QColor(225, 225, 225), QColor(210, 210, 210)};
const QColor kBlue(0, 0, 255), kRed(255, 0, 0), kRightBrush(240, 0, 0), kComparePen(219, 65, 10);

// Turns edge coordinates into Qt's left/top/width/height form; for example, Ltrb(5, 25, 725, 95)
// has width 720 and height 70.
QRect Ltrb(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

enum TextStyle { kCentred, kLeftAligned, kTopLeft, kTopCentreMulti, kWrapped };

// Gives the print_job.h flags that match each style for DrawFittedPageText. The closing return is
// only reached for a value outside the enum.
unsigned PageFlagsOf(TextStyle style) {
  switch (style) {
    case kCentred: return kDtCenter | kDtVCenter | kDtSingleLine;
    case kLeftAligned: return kDtLeft | kDtVCenter | kDtSingleLine;
    case kTopLeft: return kDtLeft | kDtTop | kDtSingleLine;
    case kTopCentreMulti: return kDtCenter | kDtTop;
    case kWrapped: return kDtLeft | kDtTop;
  }
  return kDtLeft;
}

// A text that was typed or read from a file: where it is too long for its box it is wrapped
// and, if need be, made smaller, never cut off or run over its neighbours.
void FittedText(QPainter &p, int l, int t, int r, int b, TextStyle style, const QString &text,
                const QColor &c = Qt::black) {
  // The pen sets the text colour, so it is set before each fitted text.
  p.setPen(c);
  DrawFittedPageText(p, QRect(l, t, r - l, b - t), PageFlagsOf(style), text);
}

// Draws with QPainter::drawText at the font's own size, unlike FittedText, and with TextDontClip,
// so a text too long for its box runs past it rather than being cut off.
void Text(QPainter &p, int l, int t, int r, int b, TextStyle style, const QString &text, const QColor &c = Qt::black) {
  p.setPen(c);
  const QRect rc = Ltrb(l, t, r, b);
  // "\r\n" becomes "\n" so that a two-line title breaks once; Qt would otherwise count the "\r" as
  // a line break as well.
  const QString shown = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  switch (style) {
    case kCentred: p.drawText(rc, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, shown); break;
    case kLeftAligned: p.drawText(rc, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, shown); break;
    case kTopLeft: p.drawText(rc, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip, shown); break;
    case kTopCentreMulti: p.drawText(rc, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, shown); break;
    case kWrapped: p.drawText(rc, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip, shown); break;
  }
}

void Line(QPainter &p, int x1, int y1, int x2, int y2) { p.drawLine(x1, y1, x2, y2); }

// Flat caps make a line end exactly at its end points, so table lines meet at the cell corners
// without sticking out.
QPen SolidPen(const QColor &c, int width) {
  QPen pen(c, width);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

// A curve of the charts: round ends and joins, so that the short strokes of a curve that
// changes colour band by band meet without notches once they are wider than a pixel.
QPen CurvePen(const QColor &c, int width) {
  QPen pen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  return pen;
}

// ---- The charts (logical drawing shared by screen and page) ----

// The frequency and level labels of both charts; `floorY` is the device y where what lies
// under the charts starts.
void ChartLabels(QPainter &p, const ChartMap &m, double floorY) {
  // The same eight names label both panes: the left at ChartLogX(leftF) - 8000, the right at 13200
  // + ChartLogX(rightF), which is a slightly different set of frequencies.
  static const int leftF[] = {300, 500, 1000, 2000, 4000, 6000, 9800, 15000};
  static const int rightF[] = {285, 480, 970, 1900, 3800, 5700, 9700, 14500};
  static const char *names[] = {"300", "500", "1K", "2K", "4K", "6K", "10K", "16K"};
  p.setPen(Qt::black);
  std::vector<ChartFrequencyLabel> row;
  for (int k = 0; k < 8; ++k) {
    // Two labels per k, left pane and then right pane, so the row holds 16 labels.
    row.push_back({QString::fromLatin1(names[k]), ChartLogX(leftF[k]) - 8000.0});
    row.push_back({QString::fromLatin1(names[k]), 13200.0 + ChartLogX(rightF[k])});
  }
  // Built from the same origin and scales as `m`, so a label lands where m() would put that
  // logical point.
  const ChartLabelMap labelMap{static_cast<double>(m.orgX), static_cast<double>(m.orgY), m.ScaleX(), m.ScaleY()};
  DrawChartLabels(p, labelMap, ChartAnchor::TopCenter, row, floorY);
}

// For each pane (left offset -8000, right +13000) draws 13 horizontal lines, at y -100 down to
// -1300, and 19 vertical lines: at 200..1000 Hz in steps of 100, at 2000..10000 Hz in steps of
// 1000, and at 16000 Hz.
void ChartGrid(QPainter &p, const ChartMap &m, const QPen &gridPen) {
  p.setPen(gridPen);
  for (int pane = 0; pane < 2; ++pane) {
    const int off = pane ? 13000 : -8000;
    for (int y = -100; y >= -1300; y -= 100) p.drawLine(m(ChartLogX(200) + off, y), m(ChartLogX(16000) + off, y));
    std::vector<int> fs;
    for (int f = 200; f <= 1000; f += 100) fs.push_back(f);
    for (int f = 2000; f <= 10000; f += 1000) fs.push_back(f);
    fs.push_back(16000);
    for (int f : fs) p.drawLine(m(ChartLogX(f) + off, -100), m(ChartLogX(f) + off, -1300));
  }
}

// Five filled bands, split at logical y -400, -600, -900 and -1100, over both panes. The outline
// pen is the band's own colour, so no edge shows. normalized() keeps each rectangle valid
// whichever way the map's extents point.
void ChartBandsLogical(QPainter &p, const ChartMap &m) {
  static const int tops[5] = {-100, -400, -600, -900, -1100};
  static const int bottoms[5] = {-400, -600, -900, -1100, -1300};
  for (int k = 0; k < 5; ++k) {
    p.setPen(SolidPen(kBandColours[k], 1));
    p.setBrush(kBandColours[k]);
    for (const auto &[x1, x2] : {std::pair{ChartLogX(200) - 8000, ChartLogX(16000) - 8000}, std::pair{13200 + ChartLogX(195), 13200 + ChartLogX(15500)}})
      p.drawRect(QRect(m(x1, tops[k]), m(x2, bottoms[k])).normalized());
  }
  p.setBrush(Qt::NoBrush);
}

// Six points per ear at logical height Saturate(10 * curve); with the cache's curve = -15 - level,
// a level of 20 gives y -350, which is page pixel 650 + 600 = 1250. When printed, the right pane
// uses fPrintRight with offset 13200 instead of f with offset 13000.
void SixBandCurves(QPainter &p, const ChartMap &m, const ReportPaintCache &c, bool printed) {
  static const int f[6] = {250, 500, 1000, 2000, 4000, 8000};
  static const int fPrintRight[6] = {240, 478, 956, 1910, 3830, 7650};
  QPolygon left, right;
  for (int b = 0; b < 6; ++b) {
    left << m(ChartLogX(f[b]) - 8000, Saturate(10 * c.curveLeft[static_cast<size_t>(b)]));
    right << (printed ? m(13200 + ChartLogX(fPrintRight[b]), Saturate(10 * c.curveRight[static_cast<size_t>(b)]))
                      : m(ChartLogX(f[b]) + 13000, Saturate(10 * c.curveRight[static_cast<size_t>(b)])));
  }
  p.setPen(CurvePen(kBlue, m.PenWidth(5)));
  p.drawPolyline(left);
  // Each left point gets an X made of two strokes, ±250 logical x by ±15 logical y, drawn with
  // square caps and a 10-unit pen.
  QPen cross(QColor(0, 0, 240), m.PenWidth(10));
  cross.setCapStyle(Qt::SquareCap);
  p.setPen(cross);
  for (int b = 0; b < 6; ++b) {
    const int x = ChartLogX(f[b]) - 8000, y = Saturate(10 * c.curveLeft[static_cast<size_t>(b)]);
    p.drawLine(m(x - 250, y - 15), m(x + 250, y + 15));
    p.drawLine(m(x - 250, y + 15), m(x + 250, y - 15));
  }
  p.setPen(CurvePen(kRed, m.PenWidth(5)));
  // The brush fills only the circles, since drawPolyline never fills; it is cleared at the end so
  // that later rectangles stay hollow.
  p.setBrush(kRightBrush);
  p.drawPolyline(right);
  for (int b = 0; b < 6; ++b) {
    const int x = printed ? 13200 + ChartLogX(fPrintRight[b]) : ChartLogX(f[b]) + 13000;
    const int y = Saturate(10 * c.curveRight[static_cast<size_t>(b)]);
    p.drawEllipse(QRect(m(x - 250, y - 16), m(x + 250, y + 16)).normalized());
  }
  p.setBrush(Qt::NoBrush);
}

// Per ear, the curve runs through 72 band points with a midpoint between each pair. Each band
// colours the stretch from the previous midpoint to its own point and then on to the next
// midpoint. Right-ear colours use rows 7 and up, so PickCommentColor reads mark 84 + i for band i.
void Band72Curves(QPainter &p, const ChartMap &m, const ReportPaintCache &c) {
  for (int ear = 0; ear < 2; ++ear) {
    const auto &curve = ear ? c.curveRight : c.curveLeft;
    const auto &mid = ear ? c.midRight : c.midLeft;
    const int off = ear ? 13000 : -8000;
    QPoint at;
    for (int i = 0; i < 72; ++i) {
      const int o = i / 12, n = i % 12;
      p.setPen(CurvePen(PickCommentColor(o + (ear ? 7 : 0), n), m.PenWidth(5)));
      const int f = kBandFreqHz[static_cast<size_t>(i)];
      const QPoint pt = m(ChartLogX(f) + off, Saturate(10 * curve[static_cast<size_t>(i)]));
      if (i > 0) p.drawLine(at, pt);
      at = pt;
      // The last band has no following band and `mid` has only 71 entries, so the curve stops at
      // the band point itself.
      if (i == 71) break;
      // The midpoint's frequency is halfway in Hz, with integer division (1000 and 1059 give
      // 1029).
      const int fm = f + (kBandFreqHz[static_cast<size_t>(i + 1)] - f) / 2;
      const QPoint half = m(ChartLogX(fm) + off, Saturate(10 * mid[static_cast<size_t>(i)]));
      p.drawLine(at, half);
      at = half;
    }
  }
  // The comparison overlay is drawn only when g_printCompare is exactly 1. It reads the levels at
  // ear * 84 + i, the same per-ear layout as the band marks.
  if (g_printCompare != 1) return;
  p.setPen(CurvePen(kComparePen, m.PenWidth(5)));
  for (int ear = 0; ear < 2; ++ear) {
    QPolygon line;
    for (int i = 0; i < 72; ++i) {
      const double h = -(g_printCompareLevel[static_cast<size_t>(ear * 84 + i)] + c.compareOffset);
      line << m(ChartLogX(kBandFreqHz[static_cast<size_t>(i)]) + (ear ? 13000 : -8000), Saturate(10 * h));
    }
    p.drawPolyline(line);
  }
}

// Pairs the six fields with `rects` by index: sex, name, contact type, birth date, transducer,
// evaluation date. Fitted text lets a long value wrap or shrink inside its rectangle.
void Header(QPainter &p, const std::array<QRect, 6> &rects) {
  const QString texts[6] = {QStringLiteral("SEX: ") + g_strPrintSex,
                            QStringLiteral("NAME: ") + g_strPrintName,
                            QStringLiteral("CONTACT TYPE: ") + g_strPrintContact,
                            QStringLiteral("DATE OF BIRTH: ") + g_strPrintBirth,
                            QStringLiteral("TRANSDUCER TYPE: ") + g_strPrintTransducer,
                            QStringLiteral("DATE OF EVALUATION: ") + g_strPrintDate};
  for (int k = 0; k < 6; ++k) {
    const QRect &r = rects[static_cast<size_t>(k)];
    // left() + width() is the exclusive right edge, the form that FittedText takes back.
    FittedText(p, r.left(), r.top(), r.left() + r.width(), r.top() + r.height(), kLeftAligned, texts[k]);
  }
}

// The 72-band value table, on screen and on paper alike: six blocks, one per octave, of three
// rows (frequencies, left ear, right ear) with the octave number and L and R in a label
// column, and twelve band columns whose value rows are split into value and letter. Each
// block's three rows are closed by a fourth line; the blocks stand `blockPitch` apart.
struct BandTableLayout {
  int labelX;       // left edge of the label column
  int firstX;       // left edge of the first band column
  int top;          // top of the first block
  int columnPitch;  // width of a band column; value and letter take half each
  int rowHeight;
  int blockPitch;
  int thinPen;      // rows, half columns and the label column's left edge
  int thickPen;     // band column edges
  QFont font;
};

// Per block, draws 4 thin row lines and 13 thick column edges, then half-column splits over the
// two value rows only. After the lines it writes the labels and cells. On the page (firstX 400,
// pitch 350, top 3000, block pitch 640, row 160) the table ends at x 4600 and its last block spans
// 6200..6680, just above the legend at 6700.
void PaintBandTable(QPainter &p, const BandTableLayout &t, const ReportPaintCache &c) {
  p.setFont(t.font);
  const int half = t.columnPitch / 2, h = t.rowHeight;
  const int right = t.firstX + 12 * t.columnPitch;
  for (int r = 0; r < 6; ++r) {
    const int y0 = t.top + t.blockPitch * r;
    p.setPen(SolidPen(Qt::black, t.thinPen));
    for (int k = 0; k < 4; ++k) Line(p, t.labelX, y0 + h * k, right, y0 + h * k);
    p.setPen(SolidPen(Qt::black, t.thickPen));
    for (int col = 0; col <= 12; ++col) Line(p, t.firstX + t.columnPitch * col, y0, t.firstX + t.columnPitch * col, y0 + 3 * h);
    p.setPen(SolidPen(Qt::black, t.thinPen));
    for (int col = 0; col < 12; ++col) {
      const int x = t.firstX + half + t.columnPitch * col;
      Line(p, x, y0 + h, x, y0 + 3 * h);
    }
    Line(p, t.labelX, y0, t.labelX, y0 + 3 * h);
    Text(p, t.labelX, y0, t.firstX, y0 + h, kCentred, QString::number(r + 1));
    Text(p, t.labelX, y0 + h, t.firstX, y0 + 2 * h, kCentred, QStringLiteral("L"));
    Text(p, t.labelX, y0 + 2 * h, t.firstX, y0 + 3 * h, kCentred, QStringLiteral("R"));
    for (int col = 0; col < 12; ++col) {
      const int x = t.firstX + t.columnPitch * col, i = r * 12 + col;
      Text(p, x, y0, x + t.columnPitch, y0 + h, kCentred, g_strFreqLabels[i]);
      // Left-ear colours come from mark r * 12 + col, and right-ear colours from row r + 7, which
      // is mark 84 + r * 12 + col.
      const QColor lc = PickCommentColor(r, col), rc = PickCommentColor(r + 7, col);
      // Level texts are fitted because they can be wider than half a column; the class letters are
      // drawn plainly.
      FittedText(p, x, y0 + h, x + half, y0 + 2 * h, kCentred, c.levelTextLeft[static_cast<size_t>(i)], lc);
      Text(p, x + half, y0 + h, x + t.columnPitch, y0 + 2 * h, kCentred,
           ShownClassLetter(g_printBandMark[static_cast<size_t>(i)], g_printDeviceEdition), lc);
      FittedText(p, x, y0 + 2 * h, x + half, y0 + 3 * h, kCentred, c.levelTextRight[static_cast<size_t>(i)], rc);
      Text(p, x + half, y0 + 2 * h, x + t.columnPitch, y0 + 3 * h, kCentred,
           ShownClassLetter(g_printBandMark[static_cast<size_t>(84 + i)], g_printDeviceEdition), rc);
    }
  }
}

const char *const kBandNames[6] = {"250Hz", "500Hz", "1KHz", "2KHz", "4KHz", "8KHz"};

}  // namespace

// Truncates toward zero after clamping, so -350.7 gives -350, and values beyond
// ±kReportLogicalLimit are held at the limit.
int ReportLogicalCoord(double v) {
  if (std::isnan(v)) return 0;
  const double limit = kReportLogicalLimit;
  return static_cast<int>(std::trunc(std::clamp(v, -limit, limit)));
}

// The screen uses the same point-to-pixel sizing as the page (96 * size / 720), so 200 tenths
// gives a height of about 26 pixels.
QFont ReportFont(int tenthsOfPoint, const QString &face) { return PrintPointFont(tenthsOfPoint, face); }

// Weights the two middle bands twice, then divides by 6 with integer division that truncates
// toward zero: (25, 30, 35, 40) gives 195 / 6 = 32.
int SixDivisionAverage(int a, int b, int c, int d) { return (a + 2 * b + 2 * c + d) / 6; }


// Rows 0..5 are the left ear and rows 7 and up the right; any index outside the table falls back
// to black instead of reading past it.
QColor PickCommentColor(int row, int semitone) {
  const int idx = row * 12 + semitone;
  if (idx < 0 || idx >= kBandTableSize) return Qt::black;
  return ShownClassColor(g_printBandMark[static_cast<size_t>(idx)], g_printDeviceEdition);
}

// The 12 dB texts are level minus 5: indices 0..5 are the left ear at 250..8000 Hz and 6..11 the
// right. The averages use the 500..4000 Hz bands, indices 1..4 and 7..10.
ReportPaintCache ComputeReportPaintCache() {
  ReportPaintCache c;
  c.band72 = g_bPrint72Band == 1;
  int db[12];
  for (int i = 0; i < 12; ++i) {
    db[i] = g_print6BandLevel[static_cast<size_t>(i)] - 5;
    c.dbText[static_cast<size_t>(i)] = QStringLiteral("%1 dB").arg(db[i]);
  }
  c.avgLeft = QString::number(SixDivisionAverage(db[1], db[2], db[3], db[4]));
  c.avgRight = QString::number(SixDivisionAverage(db[7], db[8], db[9], db[10]));
  // A 6-band report only fills the first six curve heights and returns, leaving the 72-band texts
  // and midpoints at their defaults.
  if (!c.band72) {
    for (int b = 0; b < 6; ++b) {
      // A level of 30 gives a curve value of -45, which is drawn at logical y -450.
      c.curveLeft[static_cast<size_t>(b)] = -15 - g_print6BandLevel[static_cast<size_t>(b)];
      c.curveRight[static_cast<size_t>(b)] = -15 - g_print6BandLevel[static_cast<size_t>(6 + b)];
    }
    return c;
  }
  double hl[72], hr[72];
  for (int i = 0; i < 72; ++i) {
    const double left = g_printBandLevel[static_cast<size_t>(i)];
    const double right = g_printBandLevel[static_cast<size_t>(84 + i)];
    // "%.f" rounds to a whole number and a space follows it; a level of 32.6 prints "28 ".
    c.levelTextLeft[static_cast<size_t>(i)] = QString::asprintf("%.f ", left - 5);
    c.levelTextRight[static_cast<size_t>(i)] = QString::asprintf("%.f ", right - 5);
    hl[i] = left + 15;
    hr[i] = right + 15;
    c.curveLeft[static_cast<size_t>(i)] = -hl[i];
    c.curveRight[static_cast<size_t>(i)] = -hr[i];
  }
  // Midpoint heights are the mean of neighbouring bands; 40 and 50 give -45.
  for (int i = 0; i < 71; ++i) {
    c.midLeft[static_cast<size_t>(i)] = -(hl[i] + hl[i + 1]) / 2;
    c.midRight[static_cast<size_t>(i)] = -(hr[i] + hr[i + 1]) / 2;
  }
  return c;
}

void PaintReportScreen(QPainter &p, const ReportPaintCache &c) {
  p.save();
  // Antialiasing is switched off for the whole report, and save/restore keep that and every pen,
  // brush and font change off the caller's painter.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(0, 0, kReportClientWidth, kReportClientHeight, Qt::white);
  p.setPen(SolidPen(Qt::black, 4));
  Line(p, 5, 25, 725, 25);
  Line(p, 5, 95, 725, 95);
  p.setFont(ReportFont(200, QStringLiteral("HELVETICA")));
  Text(p, 10, 25, 310, 90, kTopCentreMulti,
       c.band72 ? QStringLiteral("RoduZiza\r\nAudiometric Report") : QStringLiteral("RoduZiza \r\nPure tone audiometry"));
  p.setFont(ReportFont(80, QStringLiteral("TREBUCHET MS")));
  Header(p, {Ltrb(330, 30, 500, 50), Ltrb(510, 30, 730, 50), Ltrb(330, 50, 500, 70), Ltrb(510, 50, 730, 70),
             Ltrb(330, 70, 550, 90), Ltrb(510, 70, 730, 90)});

  if (!c.band72) {
    p.setFont(ReportFont(110, QStringLiteral("TREBUCHET MS")));
    p.setPen(SolidPen(Qt::black, 1));
    // The 6-band averages box: three row lines and three column lines from x 39 to 330.
    for (int y : {435, 460, 495}) Line(p, 39, y, 330, y);
    for (int x : {39, 185, 330}) Line(p, x, 435, x, 495);
    Text(p, 40, kScreenSixBandHeadingTop, 185, 435, kLeftAligned, QStringLiteral("- 6 분법 -"));
    Text(p, 350, kScreenSixBandHeadingTop, 440, 435, kLeftAligned, QStringLiteral("- Comment -"));
    Text(p, 40, 435, 185, 460, kCentred, QStringLiteral("LEFT"), kBlue);
    Text(p, 40, 460, 185, 495, kCentred, c.avgLeft, kBlue);
    Text(p, 185, 435, 330, 460, kCentred, QStringLiteral("RIGHT"), kRed);
    Text(p, 185, 460, 330, 495, kCentred, c.avgRight, kRed);
    p.setPen(SolidPen(Qt::black, 1));
    Line(p, 60, 630, 670, 630);
    Line(p, 60, 660, 670, 660);
    Line(p, 110, 700, 670, 700);
    Line(p, 60, 740, 670, 740);
    Line(p, 60, 760, 670, 760);
    Line(p, 110, 800, 670, 800);
    Line(p, 60, 840, 670, 840);
    for (int x : {60, 110, 190, 270, 350, 430, 510, 590, 670}) {
      Line(p, x, 630, x, 740);
      Line(p, x, 760, x, 840);
    }
    Text(p, 60, 610, 270, 630, kLeftAligned, QStringLiteral("- HEARING LEVEL IN DECIBELS -"));
    Text(p, 60, 630, 110, 660, kCentred, QStringLiteral("CH"));
    Text(p, 110, 630, 190, 660, kCentred, QStringLiteral("SYMBOL"));
    for (int b = 0; b < 6; ++b) {
      const int x = 190 + 80 * b;
      Text(p, x, 630, x + 80, 660, kCentred, QString::fromLatin1(kBandNames[b]));
      Text(p, x, 660, x + 80, 700, kCentred, c.dbText[static_cast<size_t>(b)], kBlue);
      Text(p, x, 700, x + 80, 740, kCentred, QStringLiteral("-"), kBlue);
      Text(p, x, 760, x + 80, 800, kCentred, c.dbText[static_cast<size_t>(6 + b)], kRed);
      Text(p, x, 800, x + 80, 840, kCentred, QStringLiteral("-"), kRed);
    }
    Text(p, 60, 660, 110, 740, kCentred, QStringLiteral("LEFT"), kBlue);
    Text(p, 60, 760, 110, 840, kCentred, QStringLiteral("RIGHT"), kRed);
    // The legend's symbols for each ear, drawn in the same colours as the curves.
    p.setPen(SolidPen(kBlue, 5));
    Line(p, 145, 675, 155, 685);
    Line(p, 145, 685, 155, 675);
    Line(p, 145, 720, 155, 715);
    Line(p, 145, 720, 155, 725);
    p.setPen(SolidPen(kRed, 5));
    p.setBrush(kRightBrush);
    p.drawEllipse(Ltrb(145, 775, 155, 785));
    p.setBrush(Qt::NoBrush);
    Line(p, 145, 825, 155, 820);
    Line(p, 145, 815, 155, 820);
  } else {
    // Screen table: its right edge is 52 + 12 * 54 = 700, and its last block ends at 410 + 5 * 75
    // + 60 = 845, above the legend at 852.
    PaintBandTable(p, {25, 52, kScreenTableTop, 54, 20, 75, 1, 2, ReportFont(80, QStringLiteral("TREBUCHET MS"))}, c);
    PaintClassLegend(p, {Ltrb(25, 852, 130, 868), Ltrb(133, 852, 268, 868), Ltrb(270, 852, 400, 868), Ltrb(403, 852, 600, 868)},
                     ReportFont(90, QStringLiteral("맑은 고딕")), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     g_printDeviceEdition);
  }

  // The charts.
  ChartBandsLogical(p, kScreenMap);
  // The screen's labels use a plain 12-pixel font in device pixels, not a mapped size.
  QFont labels;
  labels.setPixelSize(12);
  p.setFont(labels);
  ChartLabels(p, kScreenMap, c.band72 ? kScreenTableTop : kScreenSixBandHeadingTop);
  // Three logical units are only about 0.05 screen pixels, so PenWidth's lower bound sets the grid
  // width.
  ChartGrid(p, kScreenMap, SolidPen(QColor(192, 192, 192), kScreenMap.PenWidth(3)));
  // The order matters: bands, then labels and grid, then curves, so each layer is drawn over the
  // one before.
  if (c.band72)
    Band72Curves(p, kScreenMap, c);
  else
    SixBandCurves(p, kScreenMap, c, false);
  p.restore();
}

void PaintReportPage(QPainter &p, const ReportPaintCache &c, const ReportComments &comments) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  // 1. The bands in device pixels.
  static const int bandTop[5] = {823, 1337, 1680, 2194, 2537};
  static const int bandBottom[5] = {1335, 1678, 2192, 2535, 2878};
  for (int k = 0; k < 5; ++k) {
    p.setPen(SolidPen(kBandColours[k], 1));
    p.setBrush(kBandColours[k]);
    p.drawRect(Ltrb(208, bandTop[k], 2343, bandBottom[k]));
    p.drawRect(Ltrb(2566, bandTop[k], 4702, bandBottom[k]));
  }
  p.setBrush(Qt::NoBrush);
  // 2. Rules.
  p.setPen(SolidPen(Qt::black, 20));
  // Rules under the top margin, under the header and above the page's bottom edge, 20 pixels wide.
  for (int y : {100, 700, 6850}) Line(p, 50, y, 4700, y);
  // 3. Title, 4. header.
  p.setFont(ReportFont(1500, QStringLiteral("HELVETICA")));
  Text(p, 100, 150, 2100, 650, kTopCentreMulti, QStringLiteral("RoduZiza\r\nAudiometric Report"));
  p.setFont(ReportFont(550, QStringLiteral("TREBUCHET MS")));
  // The layout's rows (75-275, 275-475, 475-675) with the same centres, but the top row kept
  // below the rule at y 100 and the left column 30 pixels short of the right one, so that a
  // header wrapped onto two lines touches neither.
  Header(p, {Ltrb(2400, 115, 3370, 235), Ltrb(3400, 115, 4700, 235), Ltrb(2400, 275, 3370, 475),
             Ltrb(2400, 475, 3370, 675), Ltrb(3400, 275, 4700, 475), Ltrb(3400, 475, 4800, 675)});

  if (c.band72) {
    // The page table starts at kPageTableTop, the same y that limits the chart labels.
    PaintBandTable(p, {200, 400, kPageTableTop, 350, 160, 640, 1, 6, ReportFont(550, QStringLiteral("TREBUCHET MS"))}, c);
    PaintClassLegend(p, {Ltrb(200, 6700, 800, 6800), Ltrb(1000, 6700, 2000, 6800), Ltrb(2000, 6700, 3200, 6800),
                         Ltrb(3200, 6700, 5000, 6800)},
                     ReportFont(600, QStringLiteral("맑은 고딕")), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     g_printDeviceEdition);
  } else {
    p.setPen(SolidPen(Qt::black, 1));
    Line(p, 300, 3300, 4400, 3300);
    Line(p, 300, 3500, 4400, 3500);
    Line(p, 809, 3800, 4400, 3800);
    Line(p, 300, 4100, 4400, 4100);
    // Column edges of the 6-band table: the first column is 509 wide and the rest 513, so band b
    // spans 1322 + 513 * b to 1835 + 513 * b, ending at 4400 for b = 5.
    const int bounds[9] = {300, 809, 1322, 1835, 2348, 2861, 3374, 3887, 4400};
    for (int x : bounds) Line(p, x, 3300, x, 4100);
    p.setFont(ReportFont(800, QStringLiteral("TREBUCHET MS")));
    Text(p, 300, kPageSixBandHeadingTop, 2500, 3300, kLeftAligned, QStringLiteral("- HEARING LEVEL IN DECIBELS -"));
    Text(p, 300, 3500, 809, 4100, kCentred, QStringLiteral("LEFT"), kBlue);
    // The right ear's label spans both of its rows, 4200..4800, like the left one spans
    // 3500..4100.
    Text(p, 300, 4200, 809, 4800, kCentred, QStringLiteral("RIGHT"), kRed);
    Text(p, 300, 3300, 809, 3500, kCentred, QStringLiteral("CH"));
    Text(p, 809, 3300, 1322, 3500, kCentred, QStringLiteral("SYMBOL"));
    for (int b = 0; b < 6; ++b)
      Text(p, 1322 + 513 * b, 3300, 1835 + 513 * b, 3500, kCentred, QString::fromLatin1(kBandNames[b]));
    p.setPen(SolidPen(Qt::black, 1));
    Line(p, 300, 4200, 4400, 4200);
    Line(p, 809, 4500, 4400, 4500);
    Line(p, 300, 4800, 4400, 4800);
    for (int x : bounds) Line(p, x, 4200, x, 4800);
    // The averages box: headings 5200..5400, values 5400..5600, and the ear comments 5650..6600
    // below them.
    for (int y : {5200, 5400, 5600, 6600}) Line(p, 200, y, 1800, y);
    for (int x : {200, 1000, 1800}) Line(p, x, 5200, x, 6600);
    Text(p, 200, 5200, 1000, 5400, kCentred, QStringLiteral("LEFT"), kBlue);
    Text(p, 200, 5400, 1000, 5600, kCentred, c.avgLeft, kBlue);
    Text(p, 1000, 5200, 1800, 5400, kCentred, QStringLiteral("RIGHT"), kRed);
    Text(p, 1000, 5400, 1800, 5600, kCentred, c.avgRight, kRed);
    for (int b = 0; b < 6; ++b) {
      const int x0 = 1322 + 513 * b, x1 = 1835 + 513 * b;
      Text(p, x0, 3500, x1, 3800, kCentred, c.dbText[static_cast<size_t>(b)], kBlue);
      Text(p, x0, 3800, x1, 4100, kCentred, QStringLiteral("-"), kBlue);
      Text(p, x0, 4200, x1, 4500, kCentred, c.dbText[static_cast<size_t>(6 + b)], kRed);
      Text(p, x0, 4500, x1, 4800, kCentred, QStringLiteral("-"), kRed);
    }
    p.setFont(ReportFont(900, QStringLiteral("돋음체")));
    Text(p, 200, 5000, 1800, 5200, kLeftAligned, QStringLiteral("- 6 분법 -"));
    Text(p, 2100, 5000, 3500, 5200, kLeftAligned, QStringLiteral("- Comment -"));
    // The comments are inset 10 pixels inside the box lines at 200, 1000 and 1800 (and 40 and 50
    // inside the general box at 2100..4600), so wrapped text stays clear of them.
    FittedText(p, 210, 5650, 990, 6600, kWrapped, comments.left);
    FittedText(p, 1010, 5650, 1790, 6600, kWrapped, comments.right);
    FittedText(p, 2140, 5250, 4550, 6600, kWrapped, comments.general);
    p.setPen(SolidPen(Qt::black, 1));
    Line(p, 2100, 5200, 4600, 5200);
    Line(p, 2100, 6600, 4600, 6600);
    Line(p, 2100, 5200, 2100, 6600);
    Line(p, 4600, 5200, 4600, 6600);
    p.setPen(SolidPen(kBlue, 15));
    Line(p, 1013, 3600, 1113, 3700);
    Line(p, 1013, 3700, 1113, 3600);
    Line(p, 1013, 3950, 1113, 3900);
    Line(p, 1013, 3950, 1113, 4000);
    p.setPen(SolidPen(kRed, 15));
    p.setBrush(kRightBrush);
    p.drawEllipse(Ltrb(1013, 4300, 1113, 4400));
    p.setBrush(Qt::NoBrush);
    Line(p, 1113, 4650, 1013, 4600);
    Line(p, 1113, 4650, 1013, 4700);
  }

  // 6. The charts in the mapped system (bands were drawn in step 1); the labels' font height
  // is in the chart's logical units, as the screen's is.
  QFont chartLabels = ReportFont(400, QStringLiteral("HELVETICA"));
  // The pixel size is derived from the 400-unit logical height and the page's y scale, so the
  // printed labels keep their size relative to the chart.
  chartLabels.setPixelSize(MappedFontPixels(400, kPageMap.ScaleY()));
  p.setFont(chartLabels);
  ChartLabels(p, kPageMap, c.band72 ? kPageTableTop : kPageSixBandHeadingTop);
  // A darker grey and a 4-unit pen with kPrintedGridScreenPixels as its floor, in place of the
  // screen's light grey.
  ChartGrid(p, kPageMap, SolidPen(QColor(102, 102, 102), kPageMap.PenWidth(4, kPrintedGridScreenPixels)));
  if (c.band72)
    Band72Curves(p, kPageMap, c);
  else
    SixBandCurves(p, kPageMap, c, true);
  // Undoes every pen, brush, font and render hint set above, so the caller's painter is left as it
  // was.
  p.restore();
}
