/*
 * Draws the two-pane audiogram and turns client pixels back into chart positions. Frequencies and
 * levels are placed in logical units (LogFreqPos, LogicalX, LogicalY), and each drawing call maps
 * them to client pixels through LogicalToClientX/Y, which scale by the viewport extent over the
 * logical extent and lift rows by kCopyShiftY. PaintSixBandChart layers the frame, then the curves
 * and cursor when they are shown, then the transducer tag. The widget keeps the last state,
 * repaints it whole into a reused buffer and copies that to the screen. Clicks go the other way,
 * through fixed pixel tables in HitTestChart, which does not use the logical mapping.
 */
#include "controls/audiogram_chart.h"

#include "platform/fonts.h"
#include "shared/globals.h"
#include "shared/level_code.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cmath>

// Column bounds of the 72 bands in left-pane pixels; BandColumnAt adds the pane offset before
// comparing.
const std::array<int, 73> kBandClickX = {
    35,  59,  63,  68,  73,  78,  82,  87,  92,  97,  102, 106, 110, 115, 120, 125, 130, 135, 139,
    144, 148, 153, 158, 163, 168, 173, 177, 182, 187, 191, 196, 201, 206, 210, 215, 220, 225, 229,
    234, 239, 244, 249, 253, 258, 263, 267, 272, 277, 282, 286, 291, 296, 301, 305, 310, 315, 319,
    324, 329, 334, 338, 343, 348, 353, 357, 362, 367, 372, 376, 381, 386, 391, 394,
};

// Six-band column k spans [bound k, bound k+1), so 80 <= x < 140 picks column 1 (500 Hz).
const std::array<int, 7> kSixBandClickX = {35, 80, 140, 200, 256, 310, 394};

// Level 23 appears twice on purpose: the ladder has one step more than the levels it covers.
// The bound of level 1 is ours to choose between 56 and 59; 58 keeps the steps even.
const std::array<LevelClickBound, 104> kBandClickLevelY = {{
    {0, 55},   {1, 58},   {2, 60},   {3, 63},   {4, 65},   {5, 69},   {6, 72},   {7, 74},
    {8, 77},   {9, 79},   {10, 82},  {11, 85},  {12, 87},  {13, 90},  {14, 92},  {15, 95},
    {16, 98},  {17, 100}, {18, 103}, {19, 106}, {20, 109}, {21, 111}, {22, 114}, {23, 117},
    {23, 119}, {24, 122}, {25, 125}, {26, 127}, {27, 130}, {28, 132}, {29, 135}, {30, 138},
    {31, 140}, {32, 143}, {33, 145}, {34, 148}, {35, 151}, {36, 153}, {37, 156}, {38, 159},
    {39, 162}, {40, 164}, {41, 167}, {42, 170}, {43, 172}, {44, 175}, {45, 178}, {46, 180},
    {47, 183}, {48, 185}, {49, 188}, {50, 191}, {51, 193}, {52, 196}, {53, 198}, {54, 201},
    {55, 204}, {56, 206}, {57, 209}, {58, 211}, {59, 214}, {60, 217}, {61, 219}, {62, 222},
    {63, 224}, {64, 227}, {65, 230}, {66, 232}, {67, 235}, {68, 238}, {69, 241}, {70, 243},
    {71, 246}, {72, 249}, {73, 251}, {74, 254}, {75, 257}, {76, 259}, {77, 262}, {78, 264},
    {79, 267}, {80, 270}, {81, 272}, {82, 275}, {83, 277}, {84, 280}, {85, 283}, {86, 285},
    {87, 288}, {88, 291}, {89, 294}, {90, 296}, {91, 299}, {92, 302}, {93, 304}, {94, 307},
    {95, 310}, {96, 312}, {97, 315}, {98, 317}, {99, 320}, {100, 323}, {101, 325}, {102, 328},
}};

namespace {

using namespace chart;

// Rounds a * b / c half away from zero, as the mapping of logical points does.
int RoundMulDiv(int a, int b, int c) {
  // The viewport extent Y is negative, so a and b may differ in sign; for example,
  // RoundMulDiv(-200, -185, 700) = 37000 / 700 = 52.86, which rounds to 53.
  return static_cast<int>(std::lround(static_cast<double>(a) * b / c));
}

// Pixel rows of the drawing surface lie kCopyShiftY rows below the client rows that show them.
int BitmapToClientY(int y) { return y - kCopyShiftY; }

// A rectangle as the drawing surface draws one: right and bottom exclusive, the brush filling
// [l, r) x [t, b), the outline centred on the edge pixels l, r-1, t and b-1.
void SurfaceRectangle(QPainter &p, int l, int t, int r, int b, const QColor &pen, int penWidth,
                      const QColor *brush) {
  // Both edges are shifted before filling, so callers pass rows of the drawing surface, not client
  // rows.
  t = BitmapToClientY(t);
  b = BitmapToClientY(b);
  if (brush) p.fillRect(l, t, r - l, b - t, *brush);
  // A pen one pixel wide gives lo = 0: the outline then sits exactly on rows t and b-1 and columns
  // l and r-1, inside the filled area.
  const int lo = penWidth / 2;
  p.fillRect(l - lo, t - lo, r - l, penWidth, pen);              // top
  p.fillRect(l - lo, b - 1 - lo, r - l, penWidth, pen);          // bottom
  p.fillRect(l - lo, t - lo, penWidth, b - t, pen);              // left
  p.fillRect(r - 1 - lo, t - lo, penWidth, b - t, pen);          // right
}

QFont ChartTextFont() {
  QFont f;
  f.setPixelSize(12);
  f.setBold(true);
  return f;
}

// Draws a text with its top-left corner at a logical point.
void TextAtLogical(QPainter &p, int lx, int ly, const QString &text) {
  const QPoint at = LogicalToClient(lx, ly);
  // drawText places the baseline at y, so the ascent is added to put the text's top at the logical
  // point.
  p.drawText(at.x(), at.y() + p.fontMetrics().ascent(), text);
}

QPen CosmeticPen(const QColor &c, int logicalWidth) {
  QPen pen(c);
  pen.setWidth(LogicalPenWidth(logicalWidth));
  // Flat caps and mitre joins keep lines ending exactly at their end points, with no half-width
  // overhang.
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

QRect LogicalRect(int l, int t, int r, int b) {
  const QPoint a = LogicalToClient(l, t);
  const QPoint c = LogicalToClient(r, b);
  // The y axis flips between logical and client space, so the corners are sorted, and the
  // bottom-right is made inclusive, giving [min, max) in pixels.
  return QRect(QPoint(std::min(a.x(), c.x()), std::min(a.y(), c.y())),
               QPoint(std::max(a.x(), c.x()) - 1, std::max(a.y(), c.y()) - 1));
}

constexpr std::array<int, 6> kSixBandNominalHz = {250, 500, 1000, 2000, 4000, 8000};

}  // namespace

// Example: 250 Hz gives trunc(23979.4) = 23979.
int LogFreqPos(double hz) { return static_cast<int>(std::trunc(10000.0 * std::log10(hz))); }

// Right-pane x lies 21000 units above left-pane x, which is 21000 * 800 / 42290 = 397.2, rounded
// to 397 pixels, the value of kRightPaneOffset. For example, 250 Hz maps to 15979 on the left and
// 36979 on the right.
int LogicalX(double hz, int pane) { return LogFreqPos(hz) + (pane == 0 ? -8000 : 13000); }

// Example: 1000 Hz in the left pane is 30000 - 8000 = 22000, which scales to 416 and lands at
// client x 166.
int LogicalToClientX(int lx) { return kViewportOrgX + RoundMulDiv(lx, kViewportExtX, kLogicalWidth); }

int LogicalToClientY(int ly) {
  // Example: LevelCode 5 (0 dB HL) has logical y -200, which becomes 45 + 53 = 98 and then client
  // row 69.
  return BitmapToClientY(kViewportOrgY + RoundMulDiv(ly, kViewportExtY, kLogicalHeight));
}

QPoint LogicalToClient(int lx, int ly) { return QPoint(LogicalToClientX(lx), LogicalToClientY(ly)); }

int LogicalPenWidth(int logicalWidth) {
  // The chart's pens of 5, 10 and 71 logical units all scale below 1.5 pixels, so each is drawn
  // one pixel wide.
  return std::max(1, RoundMulDiv(logicalWidth, kViewportExtX, kLogicalWidth));
}

int PaneOffsetAt(int x) {
  // The two pane ranges are inclusive, and x from 396 to 431 (the gap between them) belongs to
  // neither.
  if (x >= 35 && x <= 395) return 0;
  if (x >= 432 && x <= 792) return kRightPaneOffset;
  return -1;
}

template <size_t N>
static int ColumnAt(const std::array<int, N> &bounds, int x, int paneOffset) {
  // This is a linear scan of adjacent bound pairs. An x on the last bound is in no column, so x =
  // 394 or 395 in the left pane gives -1 even though PaneOffsetAt accepts them.
  for (size_t k = 0; k + 1 < N; ++k) {
    if (bounds[k] + paneOffset <= x && x < bounds[k + 1] + paneOffset) return static_cast<int>(k);
  }
  return -1;
}

int BandColumnAt(int x, int paneOffset) { return ColumnAt(kBandClickX, x, paneOffset); }

int SixBandColumnAt(int x, int paneOffset) { return ColumnAt(kSixBandClickX, x, paneOffset); }

uint8_t LevelCodeAtY(int y) {
  for (const LevelClickBound &e : kBandClickLevelY) {
    // The ladder must keep rising for this first-match rule: y = 56 stops at bound 58 and gives
    // level 1, and y = 42 gives level 0.
    if (e.bound > y) return e.level;
  }
  // Only a y at or past the last bound (328) gets here.
  return static_cast<uint8_t>(kLevelCodeMax);
}

ChartHit HitTestChart(QPoint pos) {
  ChartHit hit;
  // A click above or below the rows returns the default hit, with inPane false, so the caller
  // hides the cursor.
  if (pos.y() < 42 || pos.y() > 359) return hit;
  const int offset = PaneOffsetAt(pos.x());
  if (offset < 0) return hit;
  hit.inPane = true;
  hit.paneOffset = offset;
  // The ear follows the pane alone; the band and six-band columns may still be -1 at a pane's
  // right edge.
  hit.ear = offset == 0 ? 0 : 1;
  hit.bandColumn = BandColumnAt(pos.x(), offset);
  hit.sixBandColumn = SixBandColumnAt(pos.x(), offset);
  hit.levelCode = LevelCodeAtY(pos.y());
  return hit;
}

void PaintChartFrame(QPainter &p, const QSize &clientSize, const ChartFrameOptions &opt) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);

  // Background over the whole client area; only its left outline column is ever visible.
  const QColor backPen = opt.style == ChartFrameStyle::kSixBand ? QColor(190, 190, 190) : QColor(225, 225, 225);
  const QColor backBrush(240, 240, 240);
  p.fillRect(QRect(QPoint(0, 0), clientSize), backBrush);
  // The whole area is filled with backBrush, and then only column 0 gets the style's outline grey.
  p.fillRect(0, 0, 1, clientSize.height(), backPen);

  const QColor gridPen = g_penGrid.color();
  const int gridWidth = g_penGrid.width();
  const QColor white(255, 255, 255);
  // Frames drawn first are filled white and then covered by the bands, leaving their outline only
  // where a band does not reach. The automatic style instead draws unfilled outlines over the
  // bands.
  const bool framesFirst = opt.style != ChartFrameStyle::kAutomatic;
  if (framesFirst) {
    SurfaceRectangle(p, 35, 72, 396, 390, gridPen, gridWidth, &white);
    SurfaceRectangle(p, 432, 72, 793, 390, gridPen, gridWidth, &white);
  }

  struct Band {
    int top, bottom, grey;
  };
  // Five bands from top to bottom, lightest first (grey 255 down to 210), each filled and outlined
  // in its own grey.
  static constexpr Band kBands[] = {
      {72, 152, 255}, {152, 205, 245}, {205, 284, 235}, {284, 337, 225}, {337, 389, 210}};
  for (const Band &b : kBands) {
    const QColor c(b.grey, b.grey, b.grey);
    SurfaceRectangle(p, 35, b.top, 395, b.bottom, c, 1, &c);
    SurfaceRectangle(p, 432, b.top, 792, b.bottom, c, 1, &c);
  }

  if (!framesFirst) {
    SurfaceRectangle(p, 35, 72, 395, 389, gridPen, gridWidth, nullptr);
    SurfaceRectangle(p, 432, 72, 792, 389, gridPen, gridWidth, nullptr);
  }

  // Labels, black on a transparent background.
  p.setFont(ChartTextFont());
  p.setPen(Qt::black);
  p.setBackgroundMode(Qt::TransparentMode);
  TextAtLogical(p, LogicalX(800, 0), -30, opt.leftTitle);
  TextAtLogical(p, LogicalX(800, 1), -30, opt.rightTitle);

  struct FreqLabel {
    const char *text;
    int leftHz, rightHz;
  };
  static constexpr FreqLabel kFreqLabels[] = {
      {"300", 300, 300},    {"500", 500, 500},    {"1K", 1000, 1000},      {"2K", 2000, 2000},
      {"4K", 4000, 4000},   {"6K", 6000, 6000},   {"10K", 9800, 10000},    {"16K", 15000, 16000}};
  for (const FreqLabel &f : kFreqLabels) {
    const QString text = QString::fromLatin1(f.text);
    // The offsets -8500 and +12500 are 500 units (about 9 pixels) left of LogicalX's -8000 and
    // +13000, so each label starts just left of its line. In the left pane, "10K" is placed at
    // 9800 Hz.
    TextAtLogical(p, LogFreqPos(f.leftHz) - 8500, -1300, text);
    TextAtLogical(p, LogFreqPos(f.rightHz) + 12500, -1300, text);
  }

  TextAtLogical(p, LogFreqPos(175) - 9000, 0, QStringLiteral("dB HL"));
  for (int v = -10; v <= 110; v += 10) {
    const int hz = v == 100 ? 190 : 195;
    const QString text = QString::number(v);
    // The 0 dB line is at logical y -200 (LevelCode 5); a label at -10 * (v + 18) has its top 20
    // units, about 5 pixels, above the line for v.
    TextAtLogical(p, LogFreqPos(hz) - 9000, -10 * (v + 18), text);
    TextAtLogical(p, LogFreqPos(hz) + 12000, -10 * (v + 18), text);
  }

  // Grid.
  p.setPen(CosmeticPen(QColor(192, 192, 192), 71));
  for (int pane = 0; pane < 2; ++pane) {
    const int x0 = LogicalToClientX(LogicalX(200, pane));
    const int x1 = LogicalToClientX(LogicalX(16000, pane));
    // There are eleven horizontal lines, from -200 (0 dB) to -1200 (100 dB), each from 200 Hz to
    // 16000 Hz.
    for (int ly = -200; ly >= -1200; ly -= 100) {
      const int y = LogicalToClientY(ly);
      p.drawLine(x0, y, x1, y);
    }
    const int y0 = LogicalToClientY(-100);
    const int y1 = LogicalToClientY(-1300);
    auto vertical = [&](int hz) {
      const int x = LogicalToClientX(LogicalX(hz, pane));
      p.drawLine(x, y0, x, y1);
    };
    // There are 8 vertical lines from 300 to 1000 Hz and 9 from 2000 to 10000 Hz, each running
    // from logical y -100 to -1300.
    for (int hz = 300; hz <= 1000; hz += 100) vertical(hz);
    for (int hz = 2000; hz <= 10000; hz += 1000) vertical(hz);
  }
  p.restore();
}

void PaintSixBandCurves(QPainter &p, const std::array<uint8_t, 12> &levels) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int ear = 0; ear < 2; ++ear) {
    std::array<QPoint, 6> logical;
    QPolygon line;
    for (int band = 0; band < 6; ++band) {
      // The levels index is ear * 6 + band, so entries 0..5 are the left ear and 6..11 the right
      // ear, plotted at 250..8000 Hz.
      logical[static_cast<size_t>(band)] =
          QPoint(LogicalX(kSixBandNominalHz[static_cast<size_t>(band)], ear),
                 LogicalY(levels[static_cast<size_t>(ear * 6 + band)]));
      line << LogicalToClient(logical[static_cast<size_t>(band)].x(), logical[static_cast<size_t>(band)].y());
    }
    if (ear == 0) {
      p.setPen(CosmeticPen(QColor(0, 0, 255), 5));
      p.drawPolyline(line);
      QPen cross = CosmeticPen(QColor(0, 0, 240), 10);
      cross.setCapStyle(Qt::SquareCap);
      p.setPen(cross);
      for (const QPoint &c : logical) {
        // Each cross has two diagonals spanning ±250 units in x (about 5 pixels) and ±15 units in
        // y.
        p.drawLine(LogicalToClient(c.x() - 250, c.y() - 15), LogicalToClient(c.x() + 250, c.y() + 15));
        p.drawLine(LogicalToClient(c.x() - 250, c.y() + 15), LogicalToClient(c.x() + 250, c.y() - 15));
      }
    } else {
      p.setPen(CosmeticPen(QColor(255, 0, 0), 5));
      p.drawPolyline(line);
      p.setBrush(QColor(240, 0, 0));
      for (const QPoint &c : logical) p.drawEllipse(LogicalRect(c.x() - 250, c.y() - 16, c.x() + 250, c.y() + 16));
    }
  }
  p.restore();
}

void PaintChartCursor(QPainter &p, const ChartCursor &cursor) {
  if (!cursor.shown) return;
  // The column is clamped, so an out-of-range column cannot index past kBandFreqHz.
  const int column = std::clamp(cursor.bandColumn, 0, 71);
  const int hz = kBandFreqHz[static_cast<size_t>(column)];
  // From 7040 Hz up the text is anchored at 7040 Hz so that it stays inside the pane.
  const int textHz = column < 57 ? hz : 7040;
  const int shift = cursor.paneOffset == 0 ? -8000 : 13000;
  const int y = LogicalY(cursor.levelCode);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setFont(ChartTextFont());
  p.setPen(Qt::black);
  TextAtLogical(p, LogFreqPos(textHz) + shift, y,
                QStringLiteral("%1, %2").arg(hz).arg(static_cast<int>(cursor.levelCode) - 5));
  p.setPen(CosmeticPen(QColor(50, 50, 50), 5));
  p.setBrush(QColor(50, 50, 50));
  const int x = LogFreqPos(hz) + shift;
  p.drawEllipse(LogicalRect(x - 150, y - 9, x + 150, y + 9));
  p.restore();
}

void PaintTransducerTag(QPainter &p, uint32_t transducer) {
  p.save();
  QFont f = FaceFont(QStringLiteral("Arial"));
  f.setPixelSize(33);  // 25 points on a 96-dpi screen
  p.setFont(f);
  p.setPen(QColor(200, 60, 60));
  p.drawText(QRect(QPoint(390, 5), QPoint(469, 74)), Qt::AlignLeft | Qt::AlignTop,
             transducer == 1 ? QStringLiteral("H/P") : QStringLiteral("E/P"));
  p.restore();
}

void PaintSixBandChart(QPainter &p, const QSize &clientSize, const SixBandChartState &st) {
  ChartFrameOptions opt;
  opt.style = st.style;
  PaintChartFrame(p, clientSize, opt);
  // The tag is drawn even when the curves and cursor are hidden.
  if (st.curvesShown) {
    PaintSixBandCurves(p, st.levels);
    PaintChartCursor(p, st.cursor);
  }
  PaintTransducerTag(p, st.transducer);
}

QImage RenderSixBandChart(const QSize &clientSize, const SixBandChartState &st) {
  QImage img(clientSize, QImage::Format_RGB32);
  QPainter p(&img);
  PaintSixBandChart(p, clientSize, st);
  return img;
}

AudiogramChartWidget::AudiogramChartWidget(QWidget *parent) : QWidget(parent) {
  // The chart covers every pixel, so the background is never erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  resize(kSixBandClientSize);
}

void AudiogramChartWidget::setState(const SixBandChartState &st) {
  // The tag (from row 5) and the style's background column (x = 0) lie outside the partial
  // rectangle, so a change to either needs a full repaint.
  const bool tagChanged = st.transducer != m_state.transducer || st.style != m_state.style;
  m_state = st;
  if (tagChanged) {
    update();
  } else {
    // QRect built from two points is inclusive, hence the -1 on the exclusive right and bottom
    // bounds.
    update(QRect(QPoint(kChartInvalidLeft, kChartInvalidTop), QPoint(kChartInvalidRight - 1, kChartInvalidBottom - 1)));
  }
}

void AudiogramChartWidget::paintEvent(QPaintEvent *) {
  // The buffer is kept across paints and remade only when the widget size changes; its content is
  // fully repainted each time.
  if (m_buffer.size() != size()) m_buffer = QImage(size(), QImage::Format_RGB32);
  {
    QPainter bp(&m_buffer);
    // This block ends the buffer's painter before the buffer is copied to the screen.
    PaintSixBandChart(bp, size(), m_state);
  }
  QPainter p(this);
  p.drawImage(0, 0, m_buffer);
}

void AudiogramChartWidget::mousePressEvent(QMouseEvent *event) {
  // The press is reported in widget pixels, which equal client pixels only while the widget sits
  // at the window's client origin.
  emit mousePressed(event->position().toPoint());
  QWidget::mousePressEvent(event);
}

void AudiogramChartWidget::mouseReleaseEvent(QMouseEvent *event) {
  emit mouseReleased(event->position().toPoint());
  QWidget::mouseReleaseEvent(event);
}
