/*
 * Draws the fitting window's response graph and turns clicks on it into cursor state. LogicalX
 * turns a frequency into logical x, and ToClient turns a logical point into client pixels; every
 * drawn item goes through both steps. PaintEqGraph paints background, labels, grid and ±3 dB
 * lines, then the curve, the prescription and the cursor, and the frame last, so later items lie
 * on top. CEqGraphWidget paints into its own image through a translated painter and reports
 * presses in client pixels. EqGraphClick maps such a point through fixed tables.
 */
#include "fitting/eq_graph.h"

#include "shared/globals.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace eqgraph {

namespace {
// W = trunc(log10(50000) * 7800): the logical width the window extent maps to 800 pixels.
constexpr double kExtentX = 36651.0;
}  // namespace

// The log is truncated before the offset: 1000 Hz gives 30000 - 8000 = 22000.
int LogicalX(double hz) { return static_cast<int>(10000.0 * std::log10(hz)) - 8000; }

// For example, logical (22000, 0) lands at x = 22000 * 800 / 36651 - 60 ≈ 420.2 and y = 330; each
// logical y unit is 0.75 pixel upward.
QPointF ToClient(double x, double y) { return QPointF(-60.0 + x * 800.0 / kExtentX, 330.0 - 0.75 * y); }

const std::array<int, 88> kEqClickX = {
    202, 204, 206, 209, 211, 213, 215, 217, 220, 222, 224, 226, 228, 231, 233, 235, 237, 239, 242, 244, 246, 248,
    250, 253, 255, 257, 259, 261, 264, 266, 268, 271, 273, 276, 278, 281, 283, 286, 288, 291, 293, 296, 298, 301,
    303, 306, 308, 311, 313, 315, 317, 320, 322, 324, 326, 329, 331, 333, 335, 337, 340, 342, 344, 346, 348, 351,
    353, 355, 358, 361, 364, 366, 369, 372, 375, 378, 380, 383, 386, 390, 395, 399, 403, 406, 410, 413, 417, 420};
const std::array<int, 88> kEqClickHz = {
    100, 103, 107, 110, 113, 117, 120, 123, 127, 130, 133, 137, 140, 143, 147, 150, 153, 157, 160, 163, 167, 170,
    173, 177, 180, 183, 187, 190, 193, 197, 200, 207, 213, 220, 227, 233, 240, 247, 253, 260, 267, 273, 280, 287,
    293, 300, 308, 317, 325, 333, 342, 350, 358, 367, 375, 383, 392, 400, 410, 420, 430, 440, 450, 460, 470, 480,
    490, 500, 517, 533, 550, 567, 583, 600, 620, 640, 660, 680, 700, 733, 767, 800, 833, 867, 900, 933, 967, 1000};
const std::array<int, 47> kEqClickY = {218, 225, 233, 241, 248, 255, 263, 270, 278, 285, 293, 300, 308, 315, 323, 331,
                                       338, 346, 353, 361, 368, 375, 383, 390, 398, 405, 413, 420, 428, 435, 443, 450,
                                       458, 465, 473, 480, 488, 495, 503, 510, 518, 525, 533, 540, 548, 555, 562};

}  // namespace eqgraph

using namespace eqgraph;

void EqGraphClick(EqCursor *c, int x, int y) {
  // The accepted area is x 50..704 and y 218..557, inclusive; a click anywhere else only turns the
  // cursor off, keeping hz, db, col and row.
  if (!(y >= 218 && y <= 557 && x >= 50 && x <= 704)) {
    c->on = false;
    return;
  }
  // The x table spans one decade. The click's x picks its decade, and shift slides the table 218
  // pixels per decade relative to the second: x = 500 is decade 3, matched against kEqClickX +
  // 218.
  const int decade = x < 202 ? 1 : x < 420 ? 2 : x < 639 ? 3 : 4;
  const int shift = (decade - 2) * 218;
  // Stopping at 86 keeps i + 1 inside the 88 entries. Neighbouring columns share their edges, so a
  // pixel on an edge takes the lower column.
  for (int i = 0; i <= 86; ++i) {
    if (kEqClickX[i] + shift <= x && x <= kEqClickX[i + 1] + shift) {
      c->col = static_cast<uint8_t>(i);
      break;
    }
  }
  // The lower bound is strict: y = 218 matches no row and leaves the previous row, while 219..225
  // give row 0.
  for (int j = 0; j <= 45; ++j) {
    if (kEqClickY[j] < y && y <= kEqClickY[j + 1]) {
      c->row = static_cast<uint8_t>(j);
      break;
    }
  }
  const int hz = kEqClickHz[c->col];
  static constexpr int kFactor[] = {0, 0, 1, 10, 100};
  // The Hz table holds second-decade values. Decade 1 divides by ten, and decades 3 and 4 multiply
  // by 10 and 100, so a table value of 400 gives 40 Hz in decade 1 and 4000 Hz in decade 3.
  c->hz = static_cast<uint32_t>(decade == 1 ? hz / 10 : hz * kFactor[decade]);
  // Row 0 reads +15 dB and each row down is 1 dB less, so row 45 reads -30.
  c->db = static_cast<int8_t>(15 - c->row);
  c->on = true;
}

int EqCursorReadoutHz(uint32_t hz) { return static_cast<int>(std::clamp<uint32_t>(hz, 26, 13000)); }

namespace {

QPointF At(double hz, double y) { return ToClient(LogicalX(hz), y); }

void DrawText(QPainter &p, QPointF at, const QString &text, bool centred) {
  const QFontMetrics fm(p.font());
  const int w = fm.horizontalAdvance(text);
  // Text is placed by its top edge: the baseline is dropped by the font's ascent, and centred text
  // is moved left by half its advance.
  const double x = centred ? at.x() - w / 2.0 : at.x();
  p.drawText(QPointF(x, at.y() + fm.ascent()), text);
}

// Up to 12000 points fall on about 650 pixel columns. Within one column only the first, the
// lowest, the highest and the last point change what the line covers, so the rest are left
// out before the (costly) wide-pen stroke.
QPolygonF Thinned(const QPolygonF &in) {
  QPolygonF out;
  out.reserve(in.size());
  qsizetype i = 0;
  while (i < in.size()) {
    qsizetype j = i;
    qsizetype lo = i, hi = i;
    // A group is a stretch of consecutive points with exactly equal x; equal x values that are not
    // adjacent form separate groups.
    while (j + 1 < in.size() && in[j + 1].x() == in[i].x()) {
      ++j;
      if (in[j].y() < in[lo].y()) lo = j;
      if (in[j].y() > in[hi].y()) hi = j;
    }
    out.append(in[i]);
    // lo and hi keep their original order, and each is skipped when it is already the group's
    // first or last point. A one-point group therefore yields one point, and no point is written
    // twice.
    const qsizetype a = std::min(lo, hi), b = std::max(lo, hi);
    if (a != i && a != j) out.append(in[a]);
    if (b != i && b != j && b != a) out.append(in[b]);
    if (j != i) out.append(in[j]);
    i = j + 1;
  }
  return out;
}

void DrawResponse(QPainter &p, const EqTotalResponse &total) {
  // A run of in-range points starts at the point before the first of them: the pen moves to
  // every point and draws only into points in range. A point that is not finite breaks the
  // curve on both sides.
  QPolygonF run;
  auto flush = [&] {
    // A run of one point draws nothing, for example a lone in-range point whose predecessor is not
    // finite.
    if (run.size() >= 2) {
      // The wide pen's stroker works out an angle (atan2) at every joint.
      ClearVectorUpperHalves();
      p.drawPolyline(Thinned(run));
    }
    run.clear();
  };
  auto add = [&](const QPointF &pt) {
    // After rounding to whole pixels neighbouring hertz often share a point; repeats are dropped
    // so no segment has zero length.
    if (run.isEmpty() || run.back() != pt) run.append(pt);
  };
  // The pixel column of every hertz never changes: worked out once, not 12000 logarithms
  // per repaint.
  static const std::vector<double> kColumn = [] {
    std::vector<double> col(kEqTotalPoints, 0.0);
    // Index 0 stays 0 because log10 of 0 Hz is not finite. Drawing starts at 21 and reads back at
    // most to 20, so that entry is never used.
    for (int n = 1; n < kEqTotalPoints; ++n) col[static_cast<size_t>(n)] = std::round(ToClient(LogicalX(n), 0).x());
    return col;
  }();
  auto point = [&](int n) {
    return QPointF(kColumn[static_cast<size_t>(n)], std::round(ToClient(0, EqLevelY(total[static_cast<size_t>(n)])).y()));
  };
  // Starting at 21 makes 20 Hz, the grid's left edge, the lowest point that can be joined in.
  for (int n = 21; n < kEqTotalPoints; ++n) {
    const double v = total[static_cast<size_t>(n)];
    const bool in = EqCurveDrawsTo(v);
    if (!in) {
      flush();
      continue;
    }
    if (run.isEmpty()) {
      const double prev = total[static_cast<size_t>(n - 1)];
      // Only a finite predecessor is joined; otherwise the run begins at n itself.
      if (std::isfinite(prev)) add(point(n - 1));
    }
    add(point(n));
  }
  flush();
}

}  // namespace

void PaintEqGraph(QPainter &p, const EqGraphModel &m) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  p.fillRect(kGraphRect, QColor(240, 240, 240));
  p.fillRect(QRect(QPoint(50, 219), QPoint(703, 554)), Qt::white);

  QFont font = p.font();
  font.setPixelSize(12);
  p.setFont(font);
  p.setPen(Qt::black);
  // The dB labels sit 1000 logical units left of the 20 Hz grid edge.
  const double labelX = LogicalX(20) - 1000;
  DrawText(p, ToClient(labelX, 160), QStringLiteral("dB"), false);
  // Each v dB label is drawn at logical y 10v + 10, ten units per dB, so its top edge sits 7.5
  // pixels above that level.
  for (int v = -30; v <= 10; v += 5) DrawText(p, ToClient(labelX, 10 * v + 10), QString::asprintf("%d", v), false);
  const struct {
    double hz;
    const char *text;
  } kFreqLabels[] = {{30, "30"},   {50, "50"},   {100, "100"}, {300, "300"}, {500, "500"},  {1000, "1K"},
                     {2000, "2K"}, {4000, "4K"}, {6000, "6K"}, {10000, "10K"}, {19500, "Hz"}};
  // Every frequency label hangs from logical y -300, where the vertical grid lines end.
  for (const auto &l : kFreqLabels) DrawText(p, At(l.hz, -300), QString::fromLatin1(l.text), true);

  const double x20 = LogicalX(20), x20k = LogicalX(20000);
  p.setPen(QPen(QColor(192, 192, 192), 1));
  for (int y = -250; y <= 100; y += 50) p.drawLine(ToClient(x20, y), ToClient(x20k, y));
  auto vertical = [&](int hz) { p.drawLine(At(hz, 150), At(hz, -300)); };
  for (int hz = 30; hz <= 100; hz += 10) vertical(hz);
  for (int hz = 200; hz <= 1000; hz += 100) vertical(hz);
  for (int hz = 2000; hz <= 10000; hz += 1000) vertical(hz);

  p.setPen(QPen(QColor(179, 155, 130), 1, Qt::DotLine));
  for (int y : {30, -30}) p.drawLine(ToClient(x20, y), ToClient(x20k, y));

  if (m.total) {
    p.setPen(QPen(QColor(0, 50, 255), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    DrawResponse(p, *m.total);
  }

  if (m.prescriptionShown) {
    static constexpr double kHz[5] = {500, 1000, 2000, 4000, 6000};
    QPolygonF line;
    for (size_t i = 0; i < 5; ++i) line.append(At(kHz[i], EqLevelY(m.prescription[i])));
    p.setPen(QPen(QColor(255, 0, 0), 2));
    p.drawPolyline(line);
  }

  if (m.cursor.on) {
    const int shown = EqCursorReadoutHz(m.cursor.hz);
    const int db = m.cursor.db;
    // At -27 dB or below the text is raised by 20 logical units, so at -30 dB it sits at y -280
    // instead of -300.
    const double textY = db <= -27 ? 10.0 * (db + 2) : 10.0 * db;
    p.setPen(QColor(50, 50, 50));
    DrawText(p, At(shown, textY), QString::asprintf("%d, %d", shown, db), true);
    // The dot uses the unclamped frequency, so at 13500 Hz the readout sits at 13000 while the dot
    // sits at 13500.
    const double cx = LogicalX(m.cursor.hz);
    p.setBrush(QColor(50, 50, 50));
    // The dot is 300 logical units wide and 8 high, about 6.5 by 6 pixels.
    p.drawEllipse(QRectF(ToClient(cx - 150, 10.0 * db + 4), ToClient(cx + 150, 10.0 * db - 4)));
    p.setBrush(Qt::NoBrush);
  }

  // The frame is drawn last so that curves reaching the plot's edge never cover it.
  p.setPen(g_penGrid);
  p.drawLine(kFrameLeft, kFrameTop, kFrameRight, kFrameTop);
  p.drawLine(kFrameLeft, kFrameBottom, kFrameRight, kFrameBottom);
  p.drawLine(kFrameLeft, kFrameTop, kFrameLeft, kFrameBottom);
  p.drawLine(kFrameRight, kFrameTop, kFrameRight, kFrameBottom);
  p.restore();
}

CEqGraphWidget::CEqGraphWidget(QWidget *parent) : QWidget(parent) {
  setGeometry(kGraphRect);
  // Every pixel comes from the image in paintEvent, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CEqGraphWidget::paintEvent(QPaintEvent *) {
  // One image the size of the graph, drawn whole and copied in one go; kept between paints.
  if (m_buffer.size() != size()) m_buffer = QImage(size(), QImage::Format_RGB32);
  {
    QPainter ip(&m_buffer);
    // The shift moves client pixel (25, 210), the top-left of kGraphRect, to image (0, 0), which
    // lets PaintEqGraph keep working in client pixels.
    ip.translate(-kGraphRect.topLeft());
    // Without a provider a default model is drawn: grid, labels and frame only, with no curve and
    // the cursor off.
    PaintEqGraph(ip, m_provider ? m_provider() : EqGraphModel{});
  }
  QPainter p(this);
  p.drawImage(0, 0, m_buffer);
}

void CEqGraphWidget::mousePressEvent(QMouseEvent *event) {
  // Adding the widget's position turns the widget-local point into client pixels, the units
  // EqGraphClick takes; the event is still passed on to the base class.
  if (event->button() == Qt::LeftButton) emit pressed(event->position().toPoint() + pos());
  QWidget::mousePressEvent(event);
}
