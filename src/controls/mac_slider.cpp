#include "controls/mac_slider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The thumb is drawn pixel by pixel with the rules of the classic drawing calls the look was
// made with: rectangles and fills leave out their right and bottom edge, a line leaves out
// its last point, an outline is closed and filled by flood fill up to its border colour.
// A transposed canvas swaps x and y, so one painter serves both orientations.
class PixelCanvas {
 public:
  PixelCanvas(QImage &image, bool transposed) : m_image(image), m_bTransposed(transposed) {}

  void Set(int x, int y, QRgb c) {
    if (m_bTransposed) std::swap(x, y);
    if (x < 0 || y < 0 || x >= m_image.width() || y >= m_image.height()) return;
    reinterpret_cast<QRgb *>(m_image.scanLine(y))[x] = c;
  }

  QRgb Get(int x, int y) const {
    if (m_bTransposed) std::swap(x, y);
    return reinterpret_cast<const QRgb *>(m_image.constScanLine(y))[x];
  }

  bool Inside(int x, int y) const {
    if (m_bTransposed) std::swap(x, y);
    return x >= 0 && y >= 0 && x < m_image.width() && y < m_image.height();
  }

  // From (x0, y0) towards (x1, y1), the end point left out.
  void Line(int x0, int y0, int x1, int y1, QRgb c) {
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
      Set(x0, y0, c);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }

  void Polyline(const std::vector<QPoint> &pts, QRgb c) {
    for (size_t i = 1; i < pts.size(); ++i)
      Line(pts[i - 1].x(), pts[i - 1].y(), pts[i].x(), pts[i].y(), c);
  }

  // Closed outline through every point.
  void PolygonOutline(std::vector<QPoint> pts, QRgb c) {
    pts.push_back(pts.front());
    Polyline(pts, c);
  }

  // (L, T) inclusive to (R, B) exclusive.
  void FillRect(int l, int t, int r, int b, QRgb c) {
    for (int y = t; y < b; ++y)
      for (int x = l; x < r; ++x) Set(x, y, c);
  }

  // Rectangle with 2 by 2 corners: outline without its four corner pixels, filled inside.
  void RoundRect(int l, int t, int r, int b, QRgb pen, QRgb brush) {
    if (r - l < 2 || b - t < 2) return;
    FillRect(l + 1, t + 1, r - 1, b - 1, brush);
    Line(l + 1, t, r - 1, t, pen);
    Line(l + 1, b - 1, r - 1, b - 1, pen);
    Line(l, t + 1, l, b - 1, pen);
    Line(r - 1, t + 1, r - 1, b - 1, pen);
  }

  // Fills from (x, y) until the border colour, kept within the rectangle (L, T)-(R, B).
  void FloodFill(int x, int y, QRgb border, QRgb fill, int l, int t, int r, int b) {
    if (r <= l || b <= t) return;
    const int w = r - l;
    std::vector<bool> seen(static_cast<size_t>(w) * static_cast<size_t>(b - t), false);
    std::vector<QPoint> stack{{x, y}};
    while (!stack.empty()) {
      const QPoint p = stack.back();
      stack.pop_back();
      if (p.x() < l || p.x() >= r || p.y() < t || p.y() >= b || !Inside(p.x(), p.y())) continue;
      const size_t idx =
          static_cast<size_t>(p.y() - t) * static_cast<size_t>(w) + static_cast<size_t>(p.x() - l);
      if (seen[idx] || Get(p.x(), p.y()) == border) continue;
      seen[idx] = true;
      Set(p.x(), p.y(), fill);
      stack.push_back({p.x() + 1, p.y()});
      stack.push_back({p.x() - 1, p.y()});
      stack.push_back({p.x(), p.y() + 1});
      stack.push_back({p.x(), p.y() - 1});
    }
  }

 private:
  QImage &m_image;
  bool m_bTransposed;
};

QRgb Rgb(const QColor &c) { return qRgb(c.red(), c.green(), c.blue()); }

// Along the slide direction the thumb is this thick; across it at most this long.
constexpr int kThumbAlong = 11;
constexpr int kThumbCrossMax = 21;
constexpr int kChannelThickness = 6;
constexpr int kTickLength = 3;
constexpr int kTickSpace = kTickLength + 1;

struct ThumbColors {
  QRgb frame, thumb, hl1, hl2, sh1, sh2;
};

// Bevel shades of a thumb colour: two lighter and two darker steps.
struct ThumbShades {
  QColor hl1, hl2, sh1, sh2;
};

ThumbShades ShadesOf(const QColor &thumb) {
  const QColor hl1 = LightenColor(thumb);
  const QColor sh1 = DarkenColor(thumb);
  return {hl1, LightenColor(hl1), sh1, DarkenColor(sh1)};
}

// One thumb in a frame where the thumb is thin along y (cross size = B - T): the vertical
// painter draws in widget coordinates, the horizontal one on a transposed canvas.
// pointed: 0 = rounded rectangle, 1 = pointing right (down), 2 = pointing left (up).
void PaintThumbFrame(PixelCanvas &cv, int L, int T, int R, int B, int pointed,
                     bool horizontalPainter, bool enabled, const ThumbColors &k) {
  const int cross = B - T;
  const int h = cross / 2;
  if (R - L < 2 || cross < 2) return;

  // Rectangle left for the grip lines (its bottom is not needed: grips run across).
  int l2 = L, t2 = T, r2 = R;
  if (pointed == 0) {
    cv.RoundRect(L, T, R, B, k.frame, k.thumb);
    // Inner 3-D frame: light on top and left, shadow on bottom and right.
    const int l = L + 1, t = T + 1, r = R - 1, b = B - 1;
    cv.Line(l, t, r - 1, t, k.hl1);
    cv.Line(l, t, l, b - 1, k.hl1);
    cv.Line(r - 1, t, r - 1, b, k.sh1);
    cv.Line(l, b - 1, r, b - 1, k.sh1);
    cv.Set(l, t, k.hl2);
    cv.Set(r - 1, t, k.thumb);
    cv.Set(r - 1, b - 1, k.sh2);
    cv.Set(l, b - 1, k.thumb);
    l2 = L + 1;
    t2 = T + 1;
    r2 = R - 1;
  } else {
    std::vector<QPoint> outline;
    if (pointed == 1) {
      outline = {{L, T + 1},         {L, B - 2},         {L + 1, B - 1}, {R - h, B - 1},
                 {R - 1, B - h},     {R - 1, T + h - 1}, {R - h, T},     {L, T}};
    } else {
      outline = {{L + h - 1, T}, {L, T + h - 1}, {L, B - h},     {L + h - 1, B - 1}, {R - 2, B - 1},
                 {R - 1, B - 2}, {R - 1, T + 1}, {R - 2, T},     {L + h - 2, T}};
    }
    cv.PolygonOutline(outline, k.frame);
    cv.FloodFill(L + h, T + h, k.frame, k.thumb, L, T, R, B);

    const bool bevel = !horizontalPainter || cross > 5;
    if (bevel) {
      if (pointed == 1) {
        cv.Line(L + 1, T + 1, R - h, T + 1, k.hl1);           // top
        cv.Line(L + 1, T + 1, L + 1, B - 2, k.hl1);           // left
        cv.Set(L + 1, T + 1, k.hl2);                          // top-left inner corner
        cv.Line(R - h, T + 1, R - 1, T + h, k.sh1);           // upper slant
        cv.Line(R - 2, T + h - 1, R - 2, B - h + 1, k.sh1);   // tip
        cv.Line(L + 1, B - 2, R - h, B - 2, k.sh1);           // bottom
        cv.Line(R - 2, B - h, R - h - 1, B - 1, k.sh2);       // lower slant
      } else {
        cv.Line(L + h, T + 1, R - 1, T + 1, k.hl1);           // top
        cv.Line(L + 1, T + h - 1, L + 1, B - h + 1, k.hl1);   // tip
        cv.Line(L + h - 1, T + 1, L, T + h, k.hl2);           // upper slant
        cv.Line(R - 2, T + 1, R - 2, B - 1, k.sh1);           // right
        cv.Line(L + h - 1, B - 2, R - 1, B - 2, k.sh1);       // bottom
        cv.Line(L + 1, B - h, L + h, B - 1, k.sh1);           // lower slant
      }
    }
    // Space taken by the point and the border, by painter and shape.
    if (!horizontalPainter) {
      if (pointed == 2) {
        l2 = L + 2;
        t2 = T + 1;
      } else {
        t2 = T + 1;
        r2 = R - 1;
      }
    } else if (pointed == 2) {  // pointing up, seen transposed
      t2 = T + 1;
      l2 = L + 2;
    } else {                    // pointing down, seen transposed
      t2 = T + 1;
      r2 = R - 2;
    }
  }

  // Grip lines across the thumb.
  if (!enabled || cross <= 5) return;
  auto grip = [&](int dy, QRgb c, int endInset) {
    cv.Line(l2 + 5, t2 + dy, r2 - endInset, t2 + dy, c);
  };
  grip(1, k.hl1, 5);
  grip(3, k.hl1, 5);
  grip(2, k.sh2, 4);
  grip(4, k.sh2, 4);
  cv.Set(l2 + 4, t2 + 1, k.hl2);
  cv.Set(l2 + 4, t2 + 3, k.hl2);
  if (cross > 9) {
    grip(5, k.hl1, 5);
    grip(7, k.hl1, 5);
    grip(6, k.sh2, 4);
    cv.Set(l2 + 4, t2 + 5, k.hl2);
    cv.Set(l2 + 4, t2 + 7, k.hl2);
  }
}

}  // namespace

QColor DarkenColor(const QColor &color) {
  auto d = [](int v) { return v >= 51 ? v - 51 : v; };
  return QColor(d(color.red()), d(color.green()), d(color.blue()));
}

QColor LightenColor(const QColor &color) {
  auto l = [](int v) { return v < 205 ? v + 51 : v; };
  return QColor(l(color.red()), l(color.green()), l(color.blue()));
}

QColor MixColors(const QColor &a, const QColor &b) {
  // Channels are 0..255, so the sum halves with rounding down.
  return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

CMacSliderCtrl::CMacSliderCtrl(QWidget *parent) : QSlider(Qt::Vertical, parent) {
  Init(Qt::Vertical);
}

CMacSliderCtrl::CMacSliderCtrl(Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent) {
  Init(orientation);
}

CMacSliderCtrl::~CMacSliderCtrl() { DeletePens(); }

void CMacSliderCtrl::Init(Qt::Orientation orientation) {
  const QPalette pal = palette();
  m_crThumb = pal.color(QPalette::Active, QPalette::Button);
  m_crChannel = pal.color(QPalette::Active, QPalette::Base);
  m_crSelection = pal.color(QPalette::Active, QPalette::Highlight);
  ComputeColors();
  CreatePens();

  // Position 0 at the top; Up and wheel-up lower the position. The painting and the keys are
  // our own, these flags keep the base class's wheel handling and accessibility in step.
  setInvertedAppearance(orientation == Qt::Vertical);
  setInvertedControls(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int) { m_bActionSeen = true; });
}

void CMacSliderCtrl::ComputeColors() {
  const QPalette pal = palette();
  const ThumbShades shades = ShadesOf(m_crThumb);
  m_crHilight1 = shades.hl1;
  m_crHilight2 = shades.hl2;
  m_crShadow1 = shades.sh1;
  m_crShadow2 = shades.sh2;
  m_crDkShadowMix = MixColors(pal.color(QPalette::Active, QPalette::Dark),
                              pal.color(QPalette::Active, QPalette::Shadow));
  m_crFaceShadowMix = MixColors(pal.color(QPalette::Active, QPalette::Button),
                                pal.color(QPalette::Active, QPalette::Dark));
  m_cr3DHilight = pal.color(QPalette::Active, QPalette::Light);
}

void CMacSliderCtrl::CreatePens() {
  DeletePens();
  m_penThumb = QPen(m_crThumb, 1);
  m_penHilight1 = QPen(m_crHilight1, 1);
  m_penHilight2 = QPen(m_crHilight2, 1);
  m_penShadow1 = QPen(m_crShadow1, 1);
  m_penShadow2 = QPen(m_crShadow2, 1);
  m_penDkShadowMix = QPen(m_crDkShadowMix, 1);
  m_penFaceShadowMix = QPen(m_crFaceShadowMix, 1);
  m_pen3DHilight = QPen(m_cr3DHilight, 1);
}

void CMacSliderCtrl::DeletePens() {
  for (QPen *pen : {&m_penThumb, &m_penHilight1, &m_penHilight2, &m_penShadow1, &m_penShadow2,
                    &m_penDkShadowMix, &m_penFaceShadowMix, &m_pen3DHilight})
    *pen = QPen(Qt::NoPen);
}

void CMacSliderCtrl::SetSelection(int nStart, int nEnd) {
  m_nSelStart = nStart;
  m_nSelEnd = nEnd;
  update();
}


void CMacSliderCtrl::SetThumbPointing(ThumbPointing pointing) {
  m_thumbPointing = pointing;
  update();
}

CMacSliderCtrl::Layout CMacSliderCtrl::ComputeLayout() const {
  Layout lay;
  lay.vertical = orientation() == Qt::Vertical;
  const int crossSize = lay.vertical ? width() : height();
  const int length = lay.vertical ? height() : width();
  const TickPosition ticks = tickPosition();
  const bool ticksBefore = ticks & TicksAbove;  // TicksAbove == TicksLeft
  const bool ticksAfter = ticks & TicksBelow;   // TicksBelow == TicksRight

  lay.crossStart = 1 + (ticksBefore ? kTickSpace : 0);
  lay.crossEnd = std::max(lay.crossStart, crossSize - 1 - (ticksAfter ? kTickSpace : 0));
  const int avail = lay.crossEnd - lay.crossStart;
  const int thumbCross = std::min(avail, kThumbCrossMax);
  const int thumbAlong = std::min(kThumbAlong, std::max(length - 2, 1));
  const int thumbLeft = lay.crossStart + (avail - thumbCross) / 2;

  lay.channelStart = 1 + thumbAlong / 2;
  lay.channelEnd = std::max(lay.channelStart, length - 1 - (thumbAlong - thumbAlong / 2));

  const int centre = CentreOfValue(lay, value());
  const int thumbTop = centre - thumbAlong / 2;
  const int mid = thumbLeft + thumbCross / 2;
  const int chanLeft = mid - kChannelThickness / 2;
  if (lay.vertical) {
    lay.thumb = QRect(thumbLeft, thumbTop, thumbCross, thumbAlong);
    lay.channel = QRect(chanLeft, lay.channelStart, kChannelThickness,
                        lay.channelEnd - lay.channelStart);
  } else {
    lay.thumb = QRect(thumbTop, thumbLeft, thumbAlong, thumbCross);
    lay.channel = QRect(lay.channelStart, chanLeft, lay.channelEnd - lay.channelStart,
                        kChannelThickness);
  }
  return lay;
}

int CMacSliderCtrl::CentreOfValue(const Layout &lay, int v) const {
  const long long span = static_cast<long long>(maximum()) - minimum();
  if (span <= 0) return lay.channelStart;
  const long long n = lay.channelEnd - lay.channelStart;
  const long long off = static_cast<long long>(std::clamp(v, minimum(), maximum())) - minimum();
  return lay.channelStart + static_cast<int>(off * n / span);
}

int CMacSliderCtrl::ValueOfCentre(const Layout &lay, int centre) const {
  const long long span = static_cast<long long>(maximum()) - minimum();
  const long long n = lay.channelEnd - lay.channelStart;
  if (span <= 0 || n <= 0) return minimum();
  const long long p = std::clamp(centre - lay.channelStart, 0, static_cast<int>(n));
  return minimum() + static_cast<int>((p * span + n / 2) / n);
}

int CMacSliderCtrl::AlongOf(const QPoint &p) const {
  return orientation() == Qt::Vertical ? p.y() : p.x();
}

QRect CMacSliderCtrl::ThumbRect() const { return ComputeLayout().thumb; }
QRect CMacSliderCtrl::ChannelRect() const { return ComputeLayout().channel; }

QSize CMacSliderCtrl::sizeHint() const {
  int cross = kThumbCrossMax + 2;
  if (tickPosition() & TicksAbove) cross += kTickSpace;
  if (tickPosition() & TicksBelow) cross += kTickSpace;
  return orientation() == Qt::Vertical ? QSize(cross, 160) : QSize(160, cross);
}

QSize CMacSliderCtrl::minimumSizeHint() const {
  const QSize s = sizeHint();
  return orientation() == Qt::Vertical ? QSize(s.width(), 3 * kThumbAlong)
                                       : QSize(3 * kThumbAlong, s.height());
}

bool CMacSliderCtrl::event(QEvent *e) {
  // A deferred delete destroys the slider inside the base handler: nothing of it may be
  // touched afterwards (a closed window's controls go this way).
  if (e->type() == QEvent::DeferredDelete) return QSlider::event(e);
  // Every operator move goes through an event handler and triggers a slider action; a
  // program's setValue triggers none. Report after the base class has applied the move, so
  // that the position carried is the new one.
  const bool outer = m_bActionSeen;
  m_bActionSeen = false;
  const bool result = QSlider::event(e);
  if (m_bActionSeen) {
    m_bActionSeen = false;
    emit userMoved(value());
  }
  m_bActionSeen = outer;
  return result;
}

void CMacSliderCtrl::keyPressEvent(QKeyEvent *e) {
  SliderAction action = SliderNoAction;
  switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      action = SliderSingleStepSub;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      action = SliderSingleStepAdd;
      break;
    case Qt::Key_PageUp:
      action = SliderPageStepSub;
      break;
    case Qt::Key_PageDown:
      action = SliderPageStepAdd;
      break;
    case Qt::Key_Home:
      action = SliderToMinimum;
      break;
    case Qt::Key_End:
      action = SliderToMaximum;
      break;
    default:
      e->ignore();
      return;
  }
  triggerAction(action);
  e->accept();
}

void CMacSliderCtrl::mousePressEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton || maximum() <= minimum()) {
    e->ignore();
    return;
  }
  const Layout lay = ComputeLayout();
  const int along = AlongOf(e->position().toPoint());
  const int centre = CentreOfValue(lay, value());
  if (lay.thumb.contains(e->position().toPoint())) {
    m_nDragOffset = along - centre;
    setSliderDown(true);
    update();
  } else {
    // Page towards the pressed point, repeating while the button is held, until the thumb
    // gets there.
    m_nPagePoint = along;
    m_pageAction = along < centre ? SliderPageStepSub : SliderPageStepAdd;
    triggerAction(m_pageAction);
    m_pageRepeat.start(500, this);
  }
  e->accept();
}

void CMacSliderCtrl::mouseMoveEvent(QMouseEvent *e) {
  if (!isSliderDown()) {
    e->ignore();
    return;
  }
  const Layout lay = ComputeLayout();
  setSliderPosition(ValueOfCentre(lay, AlongOf(e->position().toPoint()) - m_nDragOffset));
  e->accept();
}

void CMacSliderCtrl::mouseReleaseEvent(QMouseEvent *e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  m_pageRepeat.stop();
  m_pageAction = SliderNoAction;
  if (isSliderDown()) {
    setSliderDown(false);
    update();
  }
  e->accept();
}

void CMacSliderCtrl::timerEvent(QTimerEvent *e) {
  if (e->timerId() != m_pageRepeat.timerId()) {
    QSlider::timerEvent(e);
    return;
  }
  const Layout lay = ComputeLayout();
  const int centre = CentreOfValue(lay, value());
  const int half = kThumbAlong / 2;
  const bool arrived = m_pageAction == SliderPageStepSub ? centre - half <= m_nPagePoint
                                                         : centre + half >= m_nPagePoint;
  if (m_pageAction == SliderNoAction || arrived) {
    m_pageRepeat.stop();
    return;
  }
  triggerAction(m_pageAction);
  m_pageRepeat.start(100, this);
}

QImage CMacSliderCtrl::RenderToImage() {
  QImage image(size(), QImage::Format_RGB32);
  Render(image);
  return image;
}

void CMacSliderCtrl::paintEvent(QPaintEvent *) {
  if (m_buffer.size() != size()) m_buffer = QImage(size(), QImage::Format_RGB32);
  Render(m_buffer);
  QPainter painter(this);
  painter.drawImage(0, 0, m_buffer);
}

void CMacSliderCtrl::Render(QImage &image) {
  const QPalette pal = palette();
  image.fill(pal.color(QPalette::Active, QPalette::Window));
  if (image.isNull()) return;
  const Layout lay = ComputeLayout();
  const bool enabled = isEnabled();
  PixelCanvas cv(image, false);

  // Channel. A disabled slider shows it in the button face colour.
  {
    const QColor channel = enabled ? m_crChannel : pal.color(QPalette::Active, QPalette::Button);
    const QRect th = lay.thumb;
    const bool horizontal = th.height() > th.width();
    const int L = lay.channel.left(), T = lay.channel.top();
    const int R = L + lay.channel.width(), B = T + lay.channel.height();
    int y0 = T, y1 = B;
    if (minimum() != 0 || maximum() != 0) {
      y0 = T + 1;
      y1 = B - 1;
    }
    int x0, x1;
    if (horizontal) {
      x0 = L + 1;
      x1 = R - 1;
      y1 += 1;
    } else {
      x0 = L;
      x1 = R;
      y0 += 1;
      y1 -= 1;
    }
    const int crossExtent = horizontal ? y1 - y0 : x1 - x0;
    if (crossExtent > 3)
      cv.RoundRect(x0, y0, x1, y1, Rgb(m_penDkShadowMix.color()), Rgb(channel));
    cv.Polyline({{x0 - 1, y1 - 2}, {x0 - 1, y0 + 1}, {x0 + 1, y0 - 1}, {x1 - 1, y0 - 1}},
                Rgb(m_penFaceShadowMix.color()));
    cv.Polyline({{x0, y1 - 1}, {x0 + 1, y1}, {x1 - 1, y1}, {x1 - 1, y1 - 1}, {x1, y1 - 1},
                 {x1, y0 + 1}, {x1 - 2, y0 - 1}},
                Rgb(m_pen3DHilight.color()));

    // Selection. An empty range has no scale to place it on, so nothing is drawn then.
    const int s = m_nSelStart, e = m_nSelEnd;
    const long long span = static_cast<long long>(maximum()) - minimum();
    if (s < e && span > 0) {
      const int n = horizontal ? R - L : B - T;
      const int a = static_cast<int>(static_cast<float>(s - minimum()) * n / span);
      const int b = static_cast<int>(static_cast<float>(e - minimum()) * n / span);
      const QRgb sel = Rgb(m_crSelection);
      if (horizontal)
        cv.FillRect(std::max(L + a + 2, L), T + 2, std::min(L + b - 2, R), B - 1, sel);
      else
        cv.FillRect(L + 1, std::max(T + a + 2, T), R - 1, std::min(T + b - 2, B), sel);
    }
  }

  // Tick marks, at the tick interval, or at single steps unless they would crowd, then pages.
  if (tickPosition() != NoTicks && maximum() > minimum()) {
    const int n = lay.channelEnd - lay.channelStart;
    const long long span = static_cast<long long>(maximum()) - minimum();
    int interval = tickInterval();
    if (interval <= 0) {
      interval = std::max(1, singleStep());
      if (static_cast<long long>(interval) * n / span < 3) interval = std::max(1, pageStep());
    }
    const QRgb tick = Rgb(pal.color(QPalette::Active, QPalette::WindowText));
    PixelCanvas tc(image, !lay.vertical);
    auto drawTicks = [&](int v) {
      const int at = CentreOfValue(lay, v);
      if (tickPosition() & TicksAbove)
        tc.Line(lay.crossStart - kTickSpace, at, lay.crossStart - 1, at, tick);
      if (tickPosition() & TicksBelow)
        tc.Line(lay.crossEnd + 1, at, lay.crossEnd + 1 + kTickLength, at, tick);
    };
    for (long long v = minimum(); v < maximum(); v += interval) drawTicks(static_cast<int>(v));
    drawTicks(maximum());
  }

  // Thumb, one step darker while it is being dragged, its bevel shaded from that colour.
  {
    const QRgb frame = Rgb(pal.color(QPalette::Active, QPalette::WindowText));
    ThumbColors k{frame,
                  Rgb(m_crThumb),
                  Rgb(m_penHilight1.color()),
                  Rgb(m_penHilight2.color()),
                  Rgb(m_penShadow1.color()),
                  Rgb(m_penShadow2.color())};
    if (isSliderDown()) {
      const QColor body = DarkenColor(m_crThumb);
      const ThumbShades shades = ShadesOf(body);
      k = {frame,           Rgb(body),       Rgb(shades.hl1),
           Rgb(shades.hl2), Rgb(shades.sh1), Rgb(shades.sh2)};
    }
    const int pointed = m_thumbPointing == ThumbPointing::Both          ? 0
                        : m_thumbPointing == ThumbPointing::DownOrRight ? 1
                                                                        : 2;
    const QRect th = lay.thumb;
    const int L = th.left(), T = th.top(), R = L + th.width(), B = T + th.height();
    if (th.height() > th.width()) {
      // Horizontal painter: thin along x, drawn transposed.
      PixelCanvas tcv(image, true);
      PaintThumbFrame(tcv, T, L, B, R, pointed, true, enabled, k);
    } else {
      PaintThumbFrame(cv, L, T, R, B, pointed, false, enabled, k);
    }
  }
}
