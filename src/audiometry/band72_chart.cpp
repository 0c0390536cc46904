/*
 * Paints the two-ear 72-band chart. Each ear's levels become a 143-point curve of band points and
 * midpoints, cut into runs that share one mark pen. The pen follows the band's answer class when
 * the edition shows classes. The comparison curve, the cursor and the transducer tag are drawn
 * over it. The widget keeps the frame image for its current size and, on each paint, copies it
 * into a reused buffer, draws the content over it and puts the buffer on screen in one copy.
 */
#include "audiometry/band72_chart.h"

#include "controls/audiogram_chart.h"
#include "results/class_drawing.h"
#include "shared/globals.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {

// Flat caps end each stroke exactly at its endpoints, so neighbouring runs in different colours
// meet at the shared midpoint without overlapping.
QPen MarkPen(const QColor &c) {
  QPen pen(c);
  pen.setWidth(LogicalPenWidth(5));
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

// Index into g_markPens of each answer class 0..5.
constexpr std::array<int, kCommentClassCount> kClassPen = {0, 5, 6, 2, 1, 3};

const QColor kComparePen(219, 65, 10);

}  // namespace

const std::array<QPen, 7> g_markPens = {
    MarkPen(CommentClassColor(kCommentNone)), MarkPen(CommentClassColor(kCommentB2)),
    MarkPen(CommentClassColor(kCommentB1)),   MarkPen(CommentClassColor(kCommentB3)),
    MarkPen(QColor(255, 255, 0)),             MarkPen(CommentClassColor(kCommentA1)),
    MarkPen(CommentClassColor(kCommentA2)),
};

// Returns a reference into g_markPens, so the painter can compare pens by address. Codes at or
// above kCommentClassCount fall back to pen 0. For example, code 3 maps through kClassPen to pen
// 2.
const QPen &SelectMarkPen(const BandByteTable &marks, int row, int semitone, uint8_t edition) {
  if (!CommentClassesShown(edition)) return g_markPens[0];
  const uint8_t code = marks[static_cast<size_t>(BandIndexOfRow(row, semitone))];
  if (code >= kCommentClassCount) return g_markPens[0];
  return g_markPens[static_cast<size_t>(kClassPen[code])];
}

// Reads the process-wide tables and the edition and transducer as they are at the time of the
// call.
Band72ChartState CurrentBand72Chart(bool compareShown, bool cursorShown, int cursorPaneX, int cursorIndex) {
  Band72ChartState st;
  st.levels = g_bandLevel;
  st.compare = g_compareLevel;
  st.marks = g_bandMark;
  st.edition = g_nDeviceEdition;
  st.compareShown = compareShown;
  st.cursorShown = cursorShown;
  st.cursorPaneX = cursorPaneX;
  st.cursorIndex = cursorIndex;
  st.transducer = g_nTransducer;
  return st;
}

// Each level is shifted by 15 and scaled by -10, so level 0 plots at logical y -150. Midpoints are
// added only for bands 0..70, which gives 72 + 71 = 143 points.
std::array<QPoint, 143> Band72CurvePoints(const BandLevelTable &levels, int ear) {
  std::array<QPoint, 143> pts;
  auto value = [&](int i) { return levels[static_cast<size_t>(Band72PaneBand(ear, i))] + 15; };
  for (int i = 0; i < 72; ++i) {
    const int f = kBandFreqHz[static_cast<size_t>(i)];
    const int v = value(i);
    pts[static_cast<size_t>(2 * i)] = LogicalToClient(LogicalX(f, ear), -10 * v);
    if (i < 71) {
      const int fn = kBandFreqHz[static_cast<size_t>(i + 1)];
      const int g = f + (fn - f) / 2;
      // For example, levels 15 and 20 give 17.
      const int m = (v + value(i + 1)) / 2;  // truncated toward zero, as the drawing did
      pts[static_cast<size_t>(2 * i + 1)] = LogicalToClient(LogicalX(g, ear), -10 * m);
    }
  }
  return pts;
}

namespace {

ChartFrameOptions Band72FrameOptions() {
  ChartFrameOptions opt;
  opt.style = ChartFrameStyle::kBand72;
  opt.leftTitle = QStringLiteral("Analysis of left ear");
  opt.rightTitle = QStringLiteral("Analysis of right ear");
  return opt;
}

// Curves, comparison curve, cursor and tag: everything that changes between paints.
void PaintBand72Content(QPainter &p, const Band72ChartState &st) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBrush(Qt::NoBrush);
  for (int ear = 0; ear < 2; ++ear) {
    const std::array<QPoint, 143> pts = Band72CurvePoints(st.levels, ear);
    // Band i owns the stretch from the previous midpoint through its point to the next
    // midpoint; runs of bands with the same pen go out as one polyline.
    int i = 0;
    // Example: bands 0-4 black and band 5 red give a first run with i=0, j=5, drawing points 0..9.
    // The red run then starts at point 9, the shared midpoint. The last run is capped at point
    // 142.
    while (i < 72) {
      const QPen *pen = &SelectMarkPen(st.marks, ear * kBandRowsPerEar + i / 12, i % 12, st.edition);
      int j = i + 1;
      while (j < 72 && &SelectMarkPen(st.marks, ear * kBandRowsPerEar + j / 12, j % 12, st.edition) == pen) ++j;
      const int first = std::max(0, 2 * i - 1);
      const int last = std::min(142, 2 * (j - 1) + 1);
      p.setPen(*pen);
      p.drawPolyline(pts.data() + first, last - first + 1);
      i = j;
    }
  }

  // The comparison curve runs straight through the 72 band points without midpoints, in one
  // colour.
  if (st.compareShown) {
    QPen pen(kComparePen);
    pen.setWidth(LogicalPenWidth(5));
    p.setPen(pen);
    for (int ear = 0; ear < 2; ++ear) {
      std::array<QPoint, 72> line;
      for (int i = 0; i < 72; ++i)
        line[static_cast<size_t>(i)] =
            LogicalToClient(LogicalX(kBandFreqHz[static_cast<size_t>(i)], ear),
                            -10 * (st.compare[static_cast<size_t>(Band72PaneBand(ear, i))] + 15));
      p.drawPolyline(line.data(), 72);
    }
  }
  // Restoring here gives the cursor and the tag the painter's original settings, such as its
  // antialiasing hint.
  p.restore();

  // Any pane x other than 0 selects the right pane. The index is clamped to 0..71, and the cursor
  // shows the band's raw level, clamped to 0..255, without the +15 plot shift.
  if (st.cursorShown) {
    ChartCursor cursor;
    cursor.shown = true;
    cursor.paneOffset = st.cursorPaneX == 0 ? 0 : chart::kRightPaneOffset;
    cursor.bandColumn = std::clamp(st.cursorIndex, 0, 71);
    const int ear = cursor.paneOffset == 0 ? 0 : 1;
    const int32_t level = st.levels[static_cast<size_t>(Band72PaneBand(ear, cursor.bandColumn))];
    cursor.levelCode = static_cast<uint8_t>(std::clamp(level, 0, 255));
    PaintChartCursor(p, cursor);
  }
  PaintTransducerTag(p, st.transducer);
}

}  // namespace

void PaintBand72Chart(QPainter &p, const QSize &clientSize, const Band72ChartState &st) {
  PaintChartFrame(p, clientSize, Band72FrameOptions());
  PaintBand72Content(p, st);
}

// Paints into a fresh image of the given size, for output off the screen.
QImage RenderBand72Chart(const QSize &clientSize, const Band72ChartState &st) {
  QImage img(clientSize, QImage::Format_RGB32);
  QPainter p(&img);
  PaintBand72Chart(p, clientSize, st);
  return img;
}

Band72ChartWidget::Band72ChartWidget(QWidget *parent) : QWidget(parent) {
  // The chart covers every pixel, so the background is never erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void Band72ChartWidget::setState(const Band72ChartState &st) {
  // Compared before m_state is overwritten; otherwise the change could not be seen.
  const bool tagChanged = st.transducer != m_state.transducer;
  m_state = st;
  if (tagChanged) {
    update();
  } else {
    using namespace chart;
    // QRect built from two points includes both corners, hence the -1 on the exclusive right and
    // bottom bounds.
    update(QRect(QPoint(kChartInvalidLeft, kChartInvalidTop), QPoint(kChartInvalidRight - 1, kChartInvalidBottom - 1)));
  }
}

// Repainting the content into a buffer and copying it once keeps partial updates from showing a
// half-drawn chart.
void Band72ChartWidget::paintEvent(QPaintEvent *) {
  if (m_frame.size() != size()) {
    // The frame (panes, bands, labels, grid) never changes for a size: drawn once.
    m_frame = QImage(size(), QImage::Format_RGB32);
    QPainter fp(&m_frame);
    PaintChartFrame(fp, size(), Band72FrameOptions());
  }
  if (m_buffer.size() != size()) m_buffer = QImage(size(), QImage::Format_RGB32);
  {
    QPainter bp(&m_buffer);
    bp.drawImage(0, 0, m_frame);
    PaintBand72Content(bp, m_state);
  }
  QPainter p(this);
  p.drawImage(0, 0, m_buffer);
}

void Band72ChartWidget::mouseReleaseEvent(QMouseEvent *event) {
  // Only the left button emits. The base handler still runs for every release.
  if (event->button() == Qt::LeftButton) emit mouseReleased(event->position().toPoint());
  QWidget::mouseReleaseEvent(event);
}
