// A paint device that records what a page layout draws, with the pen, brush and font of
// each call, so that tests can ask how wide the curves are or how large a label is without
// rasterising a 600-dpi page.
//
//   PageRecorder page;                 // an A4 page at 600 dpi
//   { QPainter p(&page); DrawComparePage(p, data); }
//   for (const PageRecorder::Call &c : page.Calls()) ...
#pragma once

#include <QBrush>
#include <QFont>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QTextItem>
#include <vector>

// QPainter hands each drawing call to the Engine below, which appends a Call carrying the pen,
// brush and font last set. The page's size and resolution come only from metric.
class PageRecorder : public QPaintDevice {
 public:
  enum class Kind { Lines, Polyline, Polygon, Rects, Ellipse, Path, Text, Image };
  // One recorded drawing call; the fields its kind does not use stay as Make leaves them, empty.
  struct Call {
    Kind kind;
    QPen pen;
    QBrush brush;
    QFont font;
    QString text;      // Text
    QPolygonF points;  // Lines (pairs), Polyline, Polygon
    QRectF rect;       // Rects, Ellipse, Path, Image: bounds; Text: the baseline point's spot
  };

  // The defaults give the A4 page at 600 dpi. The engine keeps `this` only as a pointer for
  // appending calls.
  PageRecorder(int width = 4960, int height = 7016, int dpi = 600)
      : m_width(width), m_height(height), m_dpi(dpi), m_engine(this) {}
  ~PageRecorder() override = default;

  // Every painter on this device gets the same engine, so the calls of successive painters append
  // to one list.
  QPaintEngine *paintEngine() const override { return &m_engine; }
  const std::vector<Call> &Calls() const { return m_calls; }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return m_width;
      case PdmHeight: return m_height;
      // Pixels to millimetres at 25.4 mm per inch, in integers: 4960 * 254 / (10 * 600) = 209, and
      // 7016 gives 297.
      case PdmWidthMM: return m_width * 254 / (10 * m_dpi);
      case PdmHeightMM: return m_height * 254 / (10 * m_dpi);
      case PdmNumColors: return 1 << 24;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return m_dpi;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  class Engine : public QPaintEngine {
   public:
    // Claiming every feature keeps QPainter from emulating features it believes are missing, so
    // calls reach the recorder as they were drawn.
    explicit Engine(PageRecorder *owner) : QPaintEngine(QPaintEngine::AllFeatures), m_owner(owner) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Only pen, brush and font are kept; the transform and any other state change is dropped.
    void updateState(const QPaintEngineState &state) override {
      if (state.state() & DirtyPen) m_pen = state.pen();
      if (state.state() & DirtyBrush) m_brush = state.brush();
      if (state.state() & DirtyFont) m_font = state.font();
    }
    // All lines of one call make a single Call, each line as two points: three lines give six.
    void drawLines(const QLineF *lines, int count) override {
      Call c = Make(Kind::Lines);
      for (int i = 0; i < count; ++i) c.points << lines[i].p1() << lines[i].p2();
      m_owner->m_calls.push_back(c);
    }
    void drawLines(const QLine *lines, int count) override {
      Call c = Make(Kind::Lines);
      for (int i = 0; i < count; ++i) c.points << QPointF(lines[i].p1()) << QPointF(lines[i].p2());
      m_owner->m_calls.push_back(c);
    }
    // PolylineMode is an open line; every fill mode records a Polygon.
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override {
      Call c = Make(mode == PolylineMode ? Kind::Polyline : Kind::Polygon);
      for (int i = 0; i < count; ++i) c.points << points[i];
      m_owner->m_calls.push_back(c);
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override {
      Call c = Make(mode == PolylineMode ? Kind::Polyline : Kind::Polygon);
      for (int i = 0; i < count; ++i) c.points << QPointF(points[i]);
      m_owner->m_calls.push_back(c);
    }
    // Unlike lines, each rectangle becomes a Call of its own.
    void drawRects(const QRectF *rects, int count) override {
      for (int i = 0; i < count; ++i) {
        Call c = Make(Kind::Rects);
        c.rect = rects[i];
        m_owner->m_calls.push_back(c);
      }
    }
    void drawRects(const QRect *rects, int count) override {
      for (int i = 0; i < count; ++i) {
        Call c = Make(Kind::Rects);
        c.rect = QRectF(rects[i]);
        m_owner->m_calls.push_back(c);
      }
    }
    void drawEllipse(const QRectF &r) override {
      Call c = Make(Kind::Ellipse);
      c.rect = r;
      m_owner->m_calls.push_back(c);
    }
    void drawEllipse(const QRect &r) override { drawEllipse(QRectF(r)); }
    void drawPath(const QPainterPath &path) override {
      Call c = Make(Kind::Path);
      c.rect = path.boundingRect();
      m_owner->m_calls.push_back(c);
    }
    // The font is the text item's own and replaces the state's font; the rect is a zero-size box
    // at the baseline point.
    void drawTextItem(const QPointF &p, const QTextItem &item) override {
      Call c = Make(Kind::Text);
      c.text = item.text();
      c.font = item.font();
      c.rect = QRectF(p, QSizeF(0, 0));
      m_owner->m_calls.push_back(c);
    }
    // Only the target rectangle is kept; the pixmap and its source rectangle are dropped.
    void drawPixmap(const QRectF &r, const QPixmap &, const QRectF &) override {
      Call c = Make(Kind::Image);
      c.rect = r;
      m_owner->m_calls.push_back(c);
    }

   private:
    // Snapshots the state at the time of the call, so later pen changes do not reach earlier
    // Calls.
    Call Make(Kind kind) const { return Call{kind, m_pen, m_brush, m_font, QString(), QPolygonF(), QRectF()}; }
    PageRecorder *m_owner;
    QPen m_pen;
    QBrush m_brush;
    QFont m_font;
  };

  int m_width, m_height, m_dpi;
  // Mutable because paintEngine is const yet returns the engine for drawing.
  mutable Engine m_engine;
  std::vector<Call> m_calls;
};
