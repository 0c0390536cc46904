// The two-pane audiogram of the test windows (left ear in the left pane, right ear in the
// right pane): its frame, grey level bands, labels and grid, the 6-band curves and marks, the
// cursor, the transducer tag, and the click tables that turn a client pixel into a band,
// a six-band column and a level.
//
// All drawing is in client pixels of the window that shows the chart, (0, 0) at its top-left
// corner; the chart paints the whole client area, so the window need not erase anything.
// Logical chart units (x = trunc(10000 * log10 f) -/+ offset, y = -10 * (LevelCode + 15)) are
// mapped to client pixels here, never through a full-size logical bitmap.
//
// In short:
//   SixBandChartState st;                    // twelve LevelCodes (left 250..8000, right 250..8000),
//                                            // cursor, transducer, window kind
//   PaintSixBandChart(painter, st);          // paint on any QPainter in client pixels
//   QImage img = RenderSixBandChart(size, st);
//   AudiogramChartWidget w; w.setState(st);  // a double-buffered widget that shows it and
//                                            // reports mouse presses/releases in client pixels
//   ChartHit hit = HitTestChart(pos);        // what a click selects (pane, band, six-band column, level)
// Windows that draw their own curves (72-band) use the pieces: PaintChartFrame,
// LogicalX/LogicalY/LogicalToClient, PaintChartCursor and PaintTransducerTag.
//
// This file may use src/shared and Qt Gui/Widgets.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QPainter;

namespace chart {

// Logical space: window extent (42290, 700), viewport extent (800, -185), viewport origin
// (-250, 45); the finished picture is shown 29 rows higher than it was drawn.
constexpr int kLogicalWidth = 42290;   // trunc(9000 * log10 50000)
constexpr int kLogicalHeight = 700;
constexpr int kViewportExtX = 800;
constexpr int kViewportExtY = -185;
constexpr int kViewportOrgX = -250;
constexpr int kViewportOrgY = 45;
constexpr int kCopyShiftY = 29;

// The right pane lies 21000 logical units (397 pixels) right of the left pane.
constexpr int kRightPaneOffset = 397;

// Client area of the 6-band window (565 x 290 dialog units at the 8-point dialog font).
constexpr QSize kSixBandClientSize(848, 471);
// What the 6-band and automatic windows invalidate when the chart changes.
constexpr int kChartInvalidLeft = 35, kChartInvalidTop = 45, kChartInvalidRight = 800, kChartInvalidBottom = 360;

}  // namespace chart

// Click tables (client pixels, left pane; add 397 for the right pane).
// 73 rising bounds of the 72 band columns: column k spans [bound k, bound k+1).
extern const std::array<int, 73> kBandClickX;
// 7 bounds of the six columns 250 .. 8000 Hz.
extern const std::array<int, 7> kSixBandClickX;
// The level ladder: a click's LevelCode is the level of the first entry whose bound exceeds
// its y; a y beyond the last bound gives 103.
struct LevelClickBound {
  uint8_t level;
  int bound;
};
extern const std::array<LevelClickBound, 104> kBandClickLevelY;

// trunc(10000 * log10 f): the chart's logarithmic frequency position.
int LogFreqPos(double hz);
// Logical x of a frequency in the left pane (pane 0) or right pane (pane 1).
int LogicalX(double hz, int pane);
// Logical y of a LevelCode.
constexpr int LogicalY(int levelCode) { return -10 * (levelCode + 15); }
// Logical point -> client pixel, rounded as the drawing maps it.
int LogicalToClientX(int lx);
int LogicalToClientY(int ly);
QPoint LogicalToClient(int lx, int ly);
// Width in pixels of a pen given in logical units: at least one pixel.
int LogicalPenWidth(int logicalWidth);

// Hit testing in client pixels. Each returns -1 where nothing matches.
int PaneOffsetAt(int x);                          // 0 (left), 397 (right) or -1
int BandColumnAt(int x, int paneOffset);          // 0..71
int SixBandColumnAt(int x, int paneOffset);       // 0..5
uint8_t LevelCodeAtY(int y);                      // 0..103, always a level

struct ChartHit {
  bool inPane = false;     // false: the click hides the cursor
  int paneOffset = 0;      // 0 or 397
  int ear = 0;             // 0 left, 1 right
  int bandColumn = -1;     // -1: keep the previous column
  int sixBandColumn = -1;  // -1: keep the previous column
  uint8_t levelCode = 0;
};
// The click rule of the 6-band and automatic windows: y from 42 to 359 and x inside a pane.
ChartHit HitTestChart(QPoint clientPos);

// Cursor of a chart: a dot at the band's frequency and level, and "f, dB" beside it.
struct ChartCursor {
  bool shown = false;
  int paneOffset = 0;     // 0 left pane, 397 right pane
  int bandColumn = 0;     // 0..71, index into kBandFreqHz
  uint8_t levelCode = 0;  // 0..103
};

// The two windows that draw the 6-band audiogram differ only in the frame and in when the
// curves show.
enum class ChartFrameStyle {
  kSixBand,    // frames filled white and drawn before the bands; background outline grey 190
  kAutomatic,  // bands first, frames as outlines over them; background outline grey 225
  kBand72,     // as kSixBand but background outline grey 225
};

struct ChartFrameOptions {
  ChartFrameStyle style = ChartFrameStyle::kSixBand;
  QString leftTitle = QStringLiteral("Left ear");
  QString rightTitle = QStringLiteral("Right ear");
};

struct SixBandChartState {
  std::array<uint8_t, 12> levels{5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};  // index ear * 6 + band
  bool curvesShown = true;   // the automatic window shows curves and cursor only with results
  ChartCursor cursor;
  uint32_t transducer = 0;   // g_nTransducer as the window opened: 1 writes "H/P", else "E/P"
  ChartFrameStyle style = ChartFrameStyle::kSixBand;
};

// Background, pane frames, grey bands, titles, labels and grid.
void PaintChartFrame(QPainter &p, const QSize &clientSize, const ChartFrameOptions &opt = {});
// The six-band curves: left blue polyline with crosses, right red polyline with filled circles.
void PaintSixBandCurves(QPainter &p, const std::array<uint8_t, 12> &levels);
// The cursor text and dot; nothing when it is hidden.
void PaintChartCursor(QPainter &p, const ChartCursor &cursor);
// "H/P" for transducer code 1, else "E/P", at the top between the panes.
void PaintTransducerTag(QPainter &p, uint32_t transducer);

// The whole 6-band chart: frame, curves, cursor and tag.
void PaintSixBandChart(QPainter &p, const QSize &clientSize, const SixBandChartState &st);
QImage RenderSixBandChart(const QSize &clientSize, const SixBandChartState &st);

// Shows the 6-band chart over its whole area, painted once per paint into a reused buffer and
// copied to the screen in one go. Place it at the window's client origin.
class AudiogramChartWidget : public QWidget {
  Q_OBJECT
 public:
  explicit AudiogramChartWidget(QWidget *parent = nullptr);
  void setState(const SixBandChartState &st);  // repaints the chart rectangle
  const SixBandChartState &state() const { return m_state; }

 signals:
  void mousePressed(QPoint clientPos);
  void mouseReleased(QPoint clientPos);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  SixBandChartState m_state;
  QImage m_buffer;
};
