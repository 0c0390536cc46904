// The user-band screen's audiogram: one pane with both ears' 72 levels as two curves, in
// the logarithmic frequency and level units of the test windows' audiogram
// (x = trunc(10000 * log10 f), y = -10 * (LevelCode + 15)), mapped to the screen's own
// wider pane. Drawn in client pixels of the window; the frame lands at (65, 43)-(627, 361).
#pragma once

#include <QSize>
#include <QWidget>
#include <array>

#include "results/band_tables.h"

using UserBandLevels = std::array<LevelCode, 72>;

namespace userband_graph {
// The rectangle the screen invalidates when the curves change.
constexpr int kLeft = 66, kTop = 45, kRight = 625, kBottom = 360;
// Logical point -> client pixel.
int ClientX(int lx);
int ClientY(int ly);
}  // namespace userband_graph

void PaintUserBandGraph(QPainter &p, const QSize &clientSize, const UserBandLevels &left,
                        const UserBandLevels &right);

// Shows the graph over the whole client area, beneath the window's controls.
class UserBandGraphWidget : public QWidget {
  Q_OBJECT
 public:
  explicit UserBandGraphWidget(QWidget *parent = nullptr);
  void SetLevels(const UserBandLevels &left, const UserBandLevels &right);
  const UserBandLevels &Left() const { return m_left; }
  const UserBandLevels &Right() const { return m_right; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  UserBandLevels m_left{};
  UserBandLevels m_right{};
};
