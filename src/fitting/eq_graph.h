// The fitting window's response graph: the summed response of the nine bands on a
// logarithmic frequency axis, the ±3 dB lines, the prescription target and the click cursor
// with its readout. The drawing works on any painter in the window's client pixels, so tests
// and benchmarks render it without a window; the click rules are a plain function.
#pragma once

#include "fitting/eq_math.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QPainter;

namespace eqgraph {
// Logical x of a frequency: trunc(10000 log10 f) - 8000 (20 Hz 5010, 20 kHz 35010).
int LogicalX(double hz);
// Client pixel of a logical point: x * 800 / 36651 - 60, 330 - 0.75 y.
QPointF ToClient(double x, double y);

// The area every repaint covers, in client pixels.
inline constexpr QRect kGraphRect{QPoint(25, 210), QPoint(709, 599)};
// The plot's frame: (49, 218) to (704, 555).
inline constexpr int kFrameLeft = 49, kFrameTop = 218, kFrameRight = 704, kFrameBottom = 555;

extern const std::array<int, 88> kEqClickX;
extern const std::array<int, 88> kEqClickHz;
extern const std::array<int, 47> kEqClickY;
}  // namespace eqgraph

// The click cursor. Kept across openings of the window; only clicks change it.
struct EqCursor {
  bool on = false;
  uint32_t hz = 0;
  int8_t db = 0;
  uint8_t col = 0;  // last matched column and row, kept when a click matches none
  uint8_t row = 0;
};
// A click at client point (x, y): inside the graph it moves the cursor there, outside it
// hides the cursor.
void EqGraphClick(EqCursor *cursor, int x, int y);
// The frequency the readout shows: the cursor's, limited to 26 .. 13000.
int EqCursorReadoutHz(uint32_t hz);

// What one repaint draws.
struct EqGraphModel {
  const EqTotalResponse *total = nullptr;  // none: no curve
  bool prescriptionShown = false;
  std::array<double, 5> prescription{};    // drawn target at 500, 1000, 2000, 4000, 6000 Hz
  EqCursor cursor;
};
// Draws the graph; the painter's coordinates are client pixels (its clip, if any, is kept).
void PaintEqGraph(QPainter &p, const EqGraphModel &model);

// The graph's widget: covers kGraphRect, paints into an image of its own size and reports
// presses in client pixels. The model comes from the provider at every paint.
class CEqGraphWidget : public QWidget {
  Q_OBJECT

 public:
  explicit CEqGraphWidget(QWidget *parent = nullptr);
  void SetModelProvider(std::function<EqGraphModel()> provider) { m_provider = std::move(provider); }

 signals:
  void pressed(QPoint clientPos);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;

 private:
  std::function<EqGraphModel()> m_provider;
  QImage m_buffer;
};
