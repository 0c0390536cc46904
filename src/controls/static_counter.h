// Seven-segment display: a short text drawn as green seven-segment characters on black, with
// the unlit segments dim, and an optional thin bevelled progress bar along the bottom edge
// for a value between a minimum and a maximum. The automatic test uses one as its clock.
//
//   CStaticCounter clock(parent);
//   clock.m_nMinChars = 8;  clock.m_nBarHeight = 6;
//   clock.SetFormatString("00:%02d:%02d" already filled in, or "%.3d");
//   clock.SetIntValue(42);  // text = the format applied to 42 through SafeFormatValue
//
// The geometry (segment sizes, character advance, segment lines, bar length) is in free
// functions so that tests check it without painting. This file may use Qt Gui/Widgets.
#pragma once

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

// ---- The safe formatter ----
// Applies a printf-style format to one number. Only "%%" and a single numeric conversion
// (flags "-+ #0", a width and a precision of at most two digits each, then one of
// d i u x X o e E f F g G) are interpreted; every other character, a second conversion and
// anything malformed are copied as literal text. The number is converted to the type the
// conversion needs, so a format from data can never read a missing or mistyped argument.
QString SafeFormatValue(const QString &format, double value);
QString SafeFormatValue(const QString &format, int value);

namespace counter {

// Segment bits of a character code, and the special codes.
constexpr int kSegA = 0x80, kSegB = 0x40, kSegC = 0x20, kSegD = 0x10, kSegE = 0x08, kSegF = 0x04, kSegG = 0x02;
constexpr int kCodePoint = 256;
constexpr int kCodeColon = 257;
constexpr int kCodeAllDim = 999;
constexpr int kCodeNone = -1;  // a character with no lit segments (blank and the like)

// The code of a character: a segment mask, kCodePoint, kCodeColon, or kCodeNone.
int CharCode(QChar c);

struct SegmentSizes {
  int thickness = 1;
  int length = 1;
};
// From the client height: h = height - (barHeight - 2) when the bar is shown; thickness
// 6 % and length 35 % of h, truncated, each at least 1.
SegmentSizes ComputeSegmentSizes(int clientHeight, bool barShown, int barHeight);

// x of each character of `text` when laid out from 0.
std::vector<int> CharacterPositions(const QString &text, const SegmentSizes &s);

// The strokes of one character at x: its lit segments for a mask, the point or the colon;
// for kCodeAllDim all seven segments.
std::vector<QLine> CharacterStrokes(int code, int x, const SegmentSizes &s);

// Filled length of the bar in pixels for a client width. An empty or inverted-to-nothing
// range (|100 * max - 100 * min| < 1) fills nothing instead of dividing by zero; the length
// is kept within 0..width.
int BarFillLength(double value, double minimum, double maximum, int clientWidth);

// The text as painted: padded on the left with blanks to minChars (at most 40 blanks).
QString PaddedText(const QString &text, int minChars);

}  // namespace counter

// Painter of the bevelled bar.
class C3DBar {
 public:
  C3DBar();
  virtual ~C3DBar();

  void ComputeColors();
  // Paints the bar into (L, T, R, B) (right and bottom exclusive for the fill, the shadowed
  // end one and two pixels right of R, as the segment geometry is given). Nothing when R == L.
  void Draw(QPainter &p, const QRect &rc) const;

  QColor m_crBase{0, 100, 0};
  QColor m_crHighlight1, m_crHighlight2, m_crHighlight3;
  QColor m_crShadow1, m_crShadow2;
  QColor m_crDarkShadow, m_crDarkMix, m_cr3DShadow;
};

// Off-screen drawing: painting goes into an image of the target rectangle in the target's
// coordinates, and the image is copied to the target once, when the context ends. A printer
// target is drawn straight into.
class CStaticDC {
 public:
  CStaticDC(QPainter &target, const QRect &rect, bool targetIsPrinter = false);
  ~CStaticDC();
  CStaticDC(const CStaticDC &) = delete;
  CStaticDC &operator=(const CStaticDC &) = delete;
  QPainter &painter() { return m_bMemory ? m_memPainter : m_target; }

 private:
  QPainter &m_target;
  QRect m_rect;
  bool m_bMemory;
  QImage m_image;
  QPainter m_memPainter;
};

class CStaticCounter : public QWidget {
  Q_OBJECT

 public:
  explicit CStaticCounter(QWidget *parent = nullptr);
  ~CStaticCounter() override;

  void SetFormatString(const QString &format);
  void ResetValue();
  void SetIntValue(int v);
  void SetFloatValue(float v);
  void Refresh();

  // Range of the value for the bar and mouse editing.
  void SetRange(float minimum, float maximum) {
    m_fMin = minimum;
    m_fMax = maximum;
  }
  void SetEditable(bool on) { m_bEditable = on; }

  QString Text() const { return m_strText; }
  QString Format() const { return m_strFormat; }
  float Value() const { return m_fValue; }
  bool FloatMode() const { return m_bFloatMode; }
  // Segment sizes fixed by the first paint (before it: the defaults).
  counter::SegmentSizes Sizes() const { return m_sizes; }
  bool SizesComputed() const { return m_bSizesComputed; }
  // Dim colour: each channel of the digit colour divided by 3.
  QColor DimColor() const;

  // Paints the whole control onto `p` at its client origin (what a paint shows).
  void Render(QPainter &p);

  int m_nMinChars = 0;
  uint16_t m_nBarHeight = 10;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

 private:
  void ShowValue();
  void ClampValue();
  void DrawDigit(QPainter &p, int code, int x) const;

  int m_nDragStep = 0;
  bool m_bDrawDim = true;
  bool m_bSizesComputed = false;
  QString m_strText = QStringLiteral("0");
  QString m_strFormat = QStringLiteral("%.3d");
  float m_fMin = 0.0f;
  float m_fMax = 100.0f;
  int m_nLastMouseY = 0;
  C3DBar m_bar;
  counter::SegmentSizes m_sizes;
  QColor m_crBackground{0, 0, 0};
  QColor m_crDigits{100, 255, 100};
  float m_fValue = 0.0f;
  bool m_bShowBar = true;
  bool m_bLeftDrag = false;
  bool m_bRightDrag = false;
  bool m_bEditable = true;
  bool m_bFloatMode = false;
};
