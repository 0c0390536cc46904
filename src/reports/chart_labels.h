// The texts beside the two audiograms that the report and the comparison form draw side by
// side, on screen and on paper: the level labels (-10 .. 110 dB HL) left of each chart and
// the frequency labels under it. Both drawings use one logical chart system (x =
// trunc(10000 * log10 f) - 8000 in the left chart and + 13000 in the right one, each chart
// starting at its 200 Hz line; y = -10 * (dB HL + 20), -100 at the top, -1300 at the
// bottom) and map it to device pixels with their own origin and scale.
//
// The level labels end a little left of their chart's frame, so that a wide one (100, 110)
// never reaches onto it, and stand level with their grid lines; the frequency labels start
// below the chart and below the lowest level label, which reaches under the chart's bottom
// line: on the same rows the left chart's last frequency would run into the right chart's
// lowest level label.
//
//   const ChartLabelMap m{orgX, orgY, vpX / 42290.0, vpY / 700.0};
//   p.setFont(chartFont);
//   p.setPen(Qt::black);
//   DrawChartLabels(p, m, ChartAnchor::TopCenter, {{"300", x300}, ...}, tableTop);
#pragma once

#include <QPointF>
#include <QString>
#include <limits>
#include <vector>

class QPainter;

// Logical x of a frequency in the chart system: trunc(10000 * log10 hz).
int ChartLogX(double hz);
// Logical x shift of each chart, left chart and right chart.
inline constexpr int kChartShift[2] = {-8000, 13000};

// Logical chart units to device pixels.
struct ChartLabelMap {
  double orgX, orgY;    // device point of the logical origin
  double unitX, unitY;  // device pixels per logical unit; unitY < 0, logical y grows upwards
  QPointF Map(double lx, double ly) const { return {orgX + lx * unitX, orgY + ly * unitY}; }
};

// Which point of a text's cell (its advance wide, its font's line high) lies on the anchor.
enum class ChartAnchor { TopLeft, TopCenter, TopRight };

// Draws `s` in the painter's font and pen with its cell's anchor point at device point `at`.
void DrawChartText(QPainter &p, QPointF at, ChartAnchor anchor, const QString &s);

// A frequency label: its text and the logical x its anchor is placed at.
struct ChartFrequencyLabel {
  QString text;
  double logicalX;
};

// The level labels of both charts and their frequency labels, on one row anchored as
// `anchor` says, in the painter's font and pen. `floorY` is the device y where whatever
// lies under the charts starts, which the labels never reach past. Where that leaves no
// room for the row below the lowest level label, the row stays just under the charts, and a
// frequency label that would stand beside a level label moves left until a blank's width
// separates them (its left neighbours with it, as far as they have to).
void DrawChartLabels(QPainter &p, const ChartLabelMap &m, ChartAnchor anchor,
                     const std::vector<ChartFrequencyLabel> &frequencies,
                     double floorY = std::numeric_limits<double>::infinity());
