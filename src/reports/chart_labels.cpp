#include "reports/chart_labels.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Logical x of each chart's left edge (its 200 Hz line), left chart and right chart.
double ChartLeft(int chart) { return ChartLogX(200) + kChartShift[chart]; }
// Room kept between a chart's texts and its frame or each other, in logical units: about
// two and a half pixels across and three down on screen, and as much of the page.
constexpr int kLabelGapX = 150;
constexpr int kLabelGapY = 10;

// The level labels' row: each sits 20 units above its grid line, so that its text stands
// about level with the line.
int LevelLabelY(int v) { return -10 * (v + 18); }
constexpr int kChartBottom = -1300;  // the grid line of 110 dB HL

struct PlacedText {
  QString text;
  QRectF cell;
};

QRectF Cell(const QFontMetricsF &fm, QPointF at, ChartAnchor anchor, const QString &s) {
  const double w = fm.horizontalAdvance(s);
  const double x = anchor == ChartAnchor::TopCenter  ? at.x() - w / 2
                   : anchor == ChartAnchor::TopRight ? at.x() - w
                                                     : at.x();
  return QRectF(x, at.y(), w, fm.height());
}

void Draw(QPainter &p, const QFontMetricsF &fm, const PlacedText &t) {
  p.drawText(QPointF(t.cell.left(), t.cell.top() + fm.ascent()), t.text);
}

// The level labels of both charts, each ending a little left of its chart's frame.
std::vector<PlacedText> LevelLabels(const QFontMetricsF &fm, const ChartLabelMap &m) {
  std::vector<PlacedText> out;
  for (int v = -10; v <= 110; v += 10) {
    const QString label = QString::number(v);
    for (int chart : {0, 1})
      out.push_back({label, Cell(fm, m.Map(ChartLeft(chart) - kLabelGapX, LevelLabelY(v)), ChartAnchor::TopRight, label)});
  }
  return out;
}

}  // namespace

int ChartLogX(double hz) { return static_cast<int>(std::trunc(10000.0 * std::log10(hz))); }

void DrawChartText(QPainter &p, QPointF at, ChartAnchor anchor, const QString &s) {
  const QFontMetricsF fm(p.font());
  Draw(p, fm, {s, Cell(fm, at, anchor, s)});
}

void DrawChartLabels(QPainter &p, const ChartLabelMap &m, ChartAnchor anchor,
                     const std::vector<ChartFrequencyLabel> &frequencies, double floorY) {
  const QFontMetricsF fm(p.font());
  const double gapY = std::abs(kLabelGapY * m.unitY);
  const double chartBottom = m.Map(0, kChartBottom).y();
  const std::vector<PlacedText> levels = LevelLabels(fm, m);
  double lowestLevel = chartBottom;
  for (const PlacedText &t : levels) lowestLevel = std::max(lowestLevel, t.cell.bottom());
  double top = std::max(chartBottom, lowestLevel + gapY);
  const bool roomBelowLevels = top + fm.height() + gapY <= floorY;
  // Where that does not fit above the floor, the row keeps its usual room under the charts
  // and its cell may reach the floor: under the baseline a cell is blank for digits and
  // capitals.
  if (!roomBelowLevels) top = std::max(chartBottom, std::min(chartBottom + gapY, floorY - fm.height()));

  std::vector<PlacedText> row;
  for (const ChartFrequencyLabel &l : frequencies)
    row.push_back({l.text, Cell(fm, {m.Map(l.logicalX, 0).x(), top}, anchor, l.text)});

  if (!roomBelowLevels) {
    // From right to left, so that a label moved first makes room for itself among the
    // labels left of it; a neighbour keeps the room it had, up to a blank's width.
    const double blank = fm.horizontalAdvance(QLatin1Char(' '));
    std::vector<QRectF> asPlaced;
    for (const PlacedText &t : row) asPlaced.push_back(t.cell);
    std::vector<size_t> order(row.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return asPlaced[a].left() > asPlaced[b].left(); });
    for (size_t n = 0; n < order.size(); ++n) {
      QRectF &cell = row[order[n]].cell;
      double limit = cell.right();
      for (const PlacedText &level : levels)
        if (level.cell.top() < cell.bottom() + gapY && level.cell.bottom() + gapY > cell.top() &&
            level.cell.left() >= cell.center().x())
          limit = std::min(limit, level.cell.left() - blank);
      for (size_t k = 0; k < n; ++k) {
        const double hadRoom = asPlaced[order[k]].left() - asPlaced[order[n]].right();
        if (hadRoom >= 0) limit = std::min(limit, row[order[k]].cell.left() - std::min(blank, hadRoom));
      }
      cell.moveRight(limit);
    }
  }
  for (const PlacedText &t : row) Draw(p, fm, t);
  for (const PlacedText &t : levels) Draw(p, fm, t);
}
