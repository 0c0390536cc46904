/*
 * Paints the user-band graph: a grid, labels and one level curve per ear. Positions are given in
 * the chart's logical units and mapped to client pixels by ClientX and ClientY, a fixed scale
 * followed by a fixed shift. UserBandGraphWidget holds the two level arrays. SetLevels replaces
 * them and repaints a fixed region, and paintEvent hands them to PaintUserBandGraph.
 */
#include "fitting/user_band_graph.h"

#include "controls/audiogram_chart.h"
#include "shared/globals.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace {

// Logical window 42290 x 700 onto a viewport of 1250 x -185 at (0, 45); the picture is
// shown 380 pixels further left and 29 rows higher than it was drawn.
constexpr int kViewportExtX = 1250;
constexpr int kViewportExtY = -185;
constexpr int kViewportOrgY = 45;
constexpr int kShiftX = 380;
constexpr int kShiftY = 29;

// The product is computed and rounded in double, so a*b cannot overflow int. For example,
// ClientX(chart::kLogicalWidth) gives 1250 - 380 = 870.
int RoundMulDiv(int a, int b, int c) { return static_cast<int>(std::lround(static_cast<double>(a) * b / c)); }

// Frequency position of the grid and curves.
int X(double hz) { return LogFreqPos(hz) - 8000; }

QPoint Client(int lx, int ly) { return QPoint(userband_graph::ClientX(lx), userband_graph::ClientY(ly)); }

void TextAt(QPainter &p, int lx, int ly, const QString &text) {
  const QPoint at = Client(lx, ly);
  p.drawText(at.x(), at.y() + p.fontMetrics().ascent(), text);
}

QPen Pen(const QColor &c) {
  QPen pen(c);
  pen.setWidth(1);  // 5 logical units are less than a pixel
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

void Curve(QPainter &p, const UserBandLevels &levels, const QColor &colour) {
  QPolygon line;
  for (int i = 0; i < static_cast<int>(levels.size()); ++i)
    line << Client(X(kBandFreqHz[static_cast<size_t>(i)]), LogicalY(levels[static_cast<size_t>(i)]));
  // The curve has one point per level, joined in order at the kBandFreqHz positions.
  p.setPen(Pen(colour));
  p.drawPolyline(line);
}

}  // namespace

int userband_graph::ClientX(int lx) { return RoundMulDiv(lx, kViewportExtX, chart::kLogicalWidth) - kShiftX; }
// The negative extent places more negative logical y lower on screen. With the 700 of the comment
// above, ly = -1300 gives 45 + round(343.6) - 29 = 360.
int userband_graph::ClientY(int ly) {
  return kViewportOrgY + RoundMulDiv(ly, kViewportExtY, chart::kLogicalHeight) - kShiftY;
}

void PaintUserBandGraph(QPainter &p, const QSize &clientSize, const UserBandLevels &left,
                        const UserBandLevels &right) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(QPoint(0, 0), clientSize), QColor(240, 240, 240));

  // Frame and grey level bands (drawing rows 72..390 and columns 445..1006).
  const QRect frame(445 - kShiftX, 72 - kShiftY, 1007 - 445, 390 - 72);
  p.fillRect(frame, Qt::white);
  struct Band {
    int top, bottom, grey;
  };
  // The five bands darken from top to bottom, from grey 255 down to 210.
  static constexpr Band kBands[] = {{72, 152, 255}, {152, 205, 245}, {205, 284, 235}, {284, 337, 225}, {337, 389, 210}};
  for (const Band &b : kBands)
    p.fillRect(QRect(445 - kShiftX, b.top - kShiftY, 1006 - 445, b.bottom - b.top), QColor(b.grey, b.grey, b.grey));
  QPen framePen = g_penGrid;
  framePen.setJoinStyle(Qt::MiterJoin);
  p.setPen(framePen);
  p.setBrush(Qt::NoBrush);
  // A one-pixel outline from drawRect covers one pixel past the width and height, so the rect is
  // shrunk by one to stay on the frame.
  p.drawRect(frame.adjusted(0, 0, -1, -1));

  // Labels.
  QFont font;
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::black);
  p.setBackgroundMode(Qt::TransparentMode);
  struct FreqLabel {
    const char *text;
    double hz;
  };
  static constexpr FreqLabel kFreqLabels[] = {{"300", 300},   {"500", 500},   {"1K", 1000},   {"2K", 2000},
                                              {"4K", 4000},   {"6K", 6000},   {"10K", 9800},  {"16K", 15000}};
  // Labels sit 500 logical units left of their grid line (X subtracts 8000), at y = -1300, which
  // maps below the lowest grid line.
  for (const FreqLabel &l : kFreqLabels) TextAt(p, LogFreqPos(l.hz) - 8500, -1300, QString::fromLatin1(l.text));
  TextAt(p, LogFreqPos(175) - 9000, 0, QStringLiteral("dB HL"));
  // Level labels run from -10 to 110 at y = -10*(v+18): -10 at -80 and 110 at -1280, so higher
  // levels are drawn lower.
  for (int v = -10; v <= 110; v += 10)
    TextAt(p, LogFreqPos(v == 100 ? 190 : 195) - 9000, -10 * (v + 18), QString::number(v));

  // Grid.
  p.setPen(Pen(QColor(192, 192, 192)));
  // Eleven horizontal lines, from -200 to -1200 in steps of 100, run from 200 Hz to 16 kHz.
  for (int y = -200; y >= -1200; y -= 100) p.drawLine(Client(X(200), y), Client(X(16000), y));
  auto vertical = [&p](int hz) { p.drawLine(Client(X(hz), -100), Client(X(hz), -1300)); };
  for (int hz = 300; hz <= 1000; hz += 100) vertical(hz);
  for (int hz = 2000; hz <= 10000; hz += 1000) vertical(hz);

  // Curves with their legends.
  const QColor blue(0, 0, 255), red(255, 0, 0);
  // The pen is set before each legend so the label text takes its curve's colour.
  p.setPen(Pen(blue));
  TextAt(p, LogFreqPos(210) - 8000, -1240, QStringLiteral("LEFT"));
  p.drawLine(Client(X(280), -1270), Client(X(350), -1270));
  Curve(p, left, blue);
  p.setPen(Pen(red));
  TextAt(p, LogFreqPos(400) - 8000, -1240, QStringLiteral("RIGHT"));
  p.drawLine(Client(X(580), -1270), Client(X(740), -1270));
  Curve(p, right, red);
  p.restore();
}

UserBandGraphWidget::UserBandGraphWidget(QWidget *parent) : QWidget(parent) {
  m_left.fill(kLevelCodeUntested);
  m_right.fill(kLevelCodeUntested);
  // PaintUserBandGraph fills the whole client rect first, so Qt need not erase the background.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void UserBandGraphWidget::SetLevels(const UserBandLevels &left, const UserBandLevels &right) {
  m_left = left;
  m_right = right;
  // Only the rectangle from kLeft,kTop to kRight,kBottom is repainted; QRect built from two points
  // includes both corners.
  update(QRect(QPoint(userband_graph::kLeft, userband_graph::kTop),
               QPoint(userband_graph::kRight, userband_graph::kBottom)));
}

void UserBandGraphWidget::paintEvent(QPaintEvent *) {
  // Qt double-buffers the widget: the picture reaches the screen in one copy.
  QPainter p(this);
  PaintUserBandGraph(p, size(), m_left, m_right);
}
