#include "platform/dialog_template.h"

#include <cmath>

namespace {

struct Scale {
  double x;
  double y;
};

// Base units of the two template fonts at 96 dpi, as pixels per unit: the templates'
// positions are given in these units.
Scale ScaleOf(const DialogFont &font) {
  if (font.pointSize <= 8) return {1.5, 1.625};
  return {1.75, 1.75};
}

int MapEdge(int units, double scale) {
  return static_cast<int>(std::lround(units * scale));  // half away from zero
}

}  // namespace

QRect MapDialogRect(const QRect &unitsRect, const DialogFont &font) {
  const Scale s = ScaleOf(font);
  const int left = MapEdge(unitsRect.x(), s.x);
  const int top = MapEdge(unitsRect.y(), s.y);
  const int right = MapEdge(unitsRect.x() + unitsRect.width(), s.x);
  const int bottom = MapEdge(unitsRect.y() + unitsRect.height(), s.y);
  return QRect(left, top, right - left, bottom - top);
}

QSize MapDialogSize(int cx, int cy, const DialogFont &font) {
  return MapDialogRect(QRect(0, 0, cx, cy), font).size();
}
