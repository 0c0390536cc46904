/*
 * Formats one number through a checked printf subset, lays out and draws seven-segment text, and
 * paints a bevelled progress strip for the counter widget. A paint goes paintEvent, then an
 * off-screen CStaticDC, then Render: Render pads the text, places each character with
 * CharacterPositions, strokes it through DrawDigit and CharacterStrokes, then draws the strip with
 * C3DBar. The value setters only store the formatted text and schedule a repaint. Mouse drags
 * change m_fValue, clamp it to the range and reformat it through ShowValue, so the text and the
 * bar stay in step.
 */
#include "controls/static_counter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <cstdio>

// ---- The safe formatter ----

namespace {

// Conversions are tested by membership in these fixed letter sets; the integer set decides both
// the added "ll" and the argument type in FormatOne.
bool IsIntConversion(QChar c) { return QStringLiteral("diuxXo").contains(c); }
bool IsFloatConversion(QChar c) { return QStringLiteral("eEfFgG").contains(c); }

// Parses a conversion at format[i] == '%'. On success returns its length and fills the parts.
int ParseConversion(const QString &f, int i, QString *flags, QString *width, QString *precision,
                    bool *hasPrecision, QChar *conv) {
  // Each flag character is copied in order. A sixth flag makes the whole conversion fail, so it is
  // printed as literal text.
  int j = i + 1;
  while (j < f.size() && QStringLiteral("-+ #0").contains(f[j])) {
    if (flags->size() >= 5) return 0;
    *flags += f[j++];
  }
  // Only ASCII digits count, since isDigit also accepts other scripts' digits. Widths of three or
  // more digits are rejected, so the widest field is 99.
  while (j < f.size() && f[j].isDigit() && f[j].unicode() < 128) {
    if (width->size() >= 2) return 0;
    *width += f[j++];
  }
  // A dot with no digits after it still sets hasPrecision, so "%.d" gives the printf meaning of
  // precision zero.
  if (j < f.size() && f[j] == QLatin1Char('.')) {
    *hasPrecision = true;
    ++j;
    while (j < f.size() && f[j].isDigit() && f[j].unicode() < 128) {
      if (precision->size() >= 2) return 0;
      *precision += f[j++];
    }
  }
  // A format that ends inside a conversion, such as "%-5", yields 0 and is copied literally.
  if (j >= f.size()) return 0;
  if (!IsIntConversion(f[j]) && !IsFloatConversion(f[j])) return 0;
  *conv = f[j];
  // Length runs from '%' through the conversion letter; "%.3d" parsed at its '%' returns 4.
  return j - i + 1;
}

// NaN becomes 0, values beyond the long long range stick at its ends, and everything else
// truncates toward zero: 2.9 gives 2 and -2.9 gives -2.
long long SaturatedInteger(double v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(LLONG_MAX)) return LLONG_MAX;
  if (v <= static_cast<double>(LLONG_MIN)) return LLONG_MIN;
  return static_cast<long long>(v);
}

QString FormatOne(const QString &flags, const QString &width, const QString &precision, bool hasPrecision,
                  QChar conv, double value) {
  // The format handed to snprintf is rebuilt from the validated parts only.
  QByteArray format = "%" + flags.toLatin1() + width.toLatin1();
  if (hasPrecision) format += "." + precision.toLatin1();
  // 512 bytes holds any width or precision allowed here, since both are at most 99; only huge %f
  // values get cut.
  char buf[512];
  if (IsIntConversion(conv)) {
    // The "ll" modifier matches the long long or unsigned long long that is passed. With %x, -1
    // becomes the unsigned value and prints as ffffffffffffffff.
    format += "ll";
    format += conv.toLatin1();
    const long long n = SaturatedInteger(value);
    if (conv == QLatin1Char('d') || conv == QLatin1Char('i'))
      std::snprintf(buf, sizeof buf, format.constData(), n);
    else
      std::snprintf(buf, sizeof buf, format.constData(), static_cast<unsigned long long>(n));
  } else {
    format += conv.toLatin1();
    // Huge values in %f would need hundreds of digits; the buffer cuts them, never overruns.
    std::snprintf(buf, sizeof buf, format.constData(), value);
  }
  return QString::fromLatin1(buf);
}

}  // namespace

// Walks the format once, copying plain characters and expanding one conversion. Example: "%.3d"
// with 42 gives "%.3lld" and so "042"; "%d:%d" with 7 gives "7:%d".
QString SafeFormatValue(const QString &format, double value) {
  QString out;
  bool converted = false;
  for (int i = 0; i < format.size();) {
    if (format[i] != QLatin1Char('%')) {
      out += format[i++];
      continue;
    }
    // "%%" is handled before the single-conversion check, so it still prints one '%' after the
    // number has been used.
    if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
      out += QLatin1Char('%');
      i += 2;
      continue;
    }
    QString flags, width, precision;
    bool hasPrecision = false;
    QChar conv;
    // Once a number has been printed, n is forced to 0, so every later '%' is copied as it stands.
    const int n = converted ? 0 : ParseConversion(format, i, &flags, &width, &precision, &hasPrecision, &conv);
    if (n == 0) {
      out += format[i++];
      continue;
    }
    out += FormatOne(flags, width, precision, hasPrecision, conv, value);
    converted = true;
    i += n;
  }
  return out;
}

// An int reaches the same path as a double; every int is exact in a double, so integer conversions
// print it unchanged.
QString SafeFormatValue(const QString &format, int value) { return SafeFormatValue(format, static_cast<double>(value)); }

// ---- Geometry ----

namespace counter {

int CharCode(QChar c) {
  switch (c.unicode()) {
    case '0': return 0xFC;
    case '1': return 0x60;
    case '2': return 0xDA;
    case '3': return 0xF2;
    case '4': return 0x66;
    case '5': return 0xB6;
    case '6': return 0xBE;
    case '7': return 0xE0;
    case '8': return 0xFE;
    case '9': return 0xF6;
    case '-': return 0x02;
    case '.': return kCodePoint;
    case ':': return kCodeColon;
    default: return kCodeNone;
  }
}

// The strip height, minus 2, is taken off before scaling. Example: height 60 with a 10-pixel bar
// gives h = 52, thickness 3 (3.12) and length 18 (18.2).
SegmentSizes ComputeSegmentSizes(int clientHeight, bool barShown, int barHeight) {
  int h = clientHeight;
  if (barShown) h -= barHeight - 2;
  SegmentSizes s;
  s.thickness = std::max(1, static_cast<int>(h * 0.06));
  s.length = std::max(1, static_cast<int>(h * 0.35));
  return s;
}

// With thickness 3 and length 18, a normal advance is 18 + 12 = 30, the step onto a colon is 21,
// and the step after a colon is 19. Colons therefore sit closer than digits.
std::vector<int> CharacterPositions(const QString &text, const SegmentSizes &s) {
  std::vector<int> xs;
  int x = 0;
  for (int i = 0; i < text.size(); ++i) {
    if (i > 0) {
      if (text[i] == QLatin1Char(':'))
        x += s.thickness + s.length;
      else if (text[i - 1] == QLatin1Char(':'))
        x += 1 + s.length;
      else
        x += s.length + 4 * s.thickness;
    }
    xs.push_back(x);
  }
  return xs;
}

std::vector<QLine> CharacterStrokes(int code, int x, const SegmentSizes &sz) {
  const int t = sz.thickness, L = sz.length;
  std::vector<QLine> lines;
  // The point is one short stroke on the bottom segment row, at y = 2L + 4t, with no other
  // segments.
  if (code == kCodePoint) {
    lines.emplace_back(x + 2 * t, 2 * L + 4 * t, x + L / 2, 2 * L + 4 * t);
    return lines;
  }
  // The colon's two dots are short strokes at y = L and y = 2L + t, both shifted right of the
  // digit segments.
  if (code == kCodeColon) {
    lines.emplace_back(x + 4 * t, L, x + L / 2 + 2 * t, L);
    lines.emplace_back(x + 4 * t, 2 * L + t, x + L / 2 + 2 * t, 2 * L + t);
    return lines;
  }
  // The all-dim code uses 0xFE, the union of the seven segment bits. Negative codes such as
  // kCodeNone give mask 0 and so no strokes.
  const int mask = code == kCodeAllDim ? 0xFE : (code < 0 ? 0 : code);
  if (mask & kSegA) lines.emplace_back(x + 2 * t, t, x + L, t);
  if (mask & kSegB) lines.emplace_back(x + L + t, 2 * t, x + L + t, L + 2 * t);
  if (mask & kSegC) lines.emplace_back(x + L + t, L + 4 * t, x + L + t, 2 * L + 3 * t);
  if (mask & kSegD) lines.emplace_back(x + 2 * t, 2 * L + 4 * t, x + L, 2 * L + 4 * t);
  if (mask & kSegE) lines.emplace_back(x + t, L + 4 * t, x + t, 2 * L + 3 * t);
  if (mask & kSegF) lines.emplace_back(x + t, 2 * t, x + t, L + 2 * t);
  if (mask & kSegG) lines.emplace_back(x + 2 * t, L + 3 * t, x + L, L + 3 * t);
  return lines;
}

// Values are scaled by 100 first, so hundredths of a range still count. Example: range 0..100,
// width 200, value 25 gives span 10000 and fill 2500 * 0.02 = 50 pixels.
int BarFillLength(double value, double minimum, double maximum, int clientWidth) {
  const double span = std::fabs(100.0 * maximum - 100.0 * minimum);
  if (!(span >= 1.0) || clientWidth <= 0) return 0;  // empty range (or NaN): an empty strip
  const double r = std::trunc(span);
  const double fill = (100.0 * value - 100.0 * minimum) * (clientWidth / r);
  // A value below the minimum, or a NaN product, fails this test and returns 0 rather than a
  // negative length.
  if (!(fill > 0)) return 0;
  return fill >= clientWidth ? clientWidth : static_cast<int>(fill);
}

// Example: "42" with minChars 8 gets 6 leading blanks. Blanks have code kCodeNone, so they show
// only the dim segments.
QString PaddedText(const QString &text, int minChars) {
  if (minChars <= 0 || text.size() >= minChars) return text;
  const int pad = std::min(40, minChars - static_cast<int>(text.size()));
  return QString(pad, QLatin1Char(' ')) + text;
}

}  // namespace counter

// ---- C3DBar ----

namespace {

// Single steps of 51 per channel that never pass 255 or drop below 0. A channel that is too near a
// limit stays as it is.
int Lighten(int c) { return c < 205 ? c + 51 : c; }
int Darken(int c) { return c >= 51 ? c - 51 : c; }
QColor Lighten(const QColor &c) { return QColor(Lighten(c.red()), Lighten(c.green()), Lighten(c.blue())); }
QColor Darken(const QColor &c) { return QColor(Darken(c.red()), Darken(c.green()), Darken(c.blue())); }

void Line(QPainter &p, const QColor &c, int x1, int y1, int x2, int y2) {
  p.setPen(QPen(c, 1));
  p.drawLine(x1, y1, x2, y2);
}
void Pixel(QPainter &p, const QColor &c, int x, int y) {
  p.setPen(QPen(c, 1));
  p.drawPoint(x, y);
}

}  // namespace

C3DBar::C3DBar() { ComputeColors(); }
C3DBar::~C3DBar() = default;

// With the default base (0,100,0): Highlight1 is (51,151,51), Highlight2 is (102,202,102) and
// Highlight3 is (153,253,153). Shadow1 is (0,49,0), and so is Shadow2, because 49 is below 51.
void C3DBar::ComputeColors() {
  m_crHighlight1 = Lighten(m_crBase);
  m_crHighlight2 = Lighten(m_crHighlight1);
  m_crHighlight3 = Lighten(m_crHighlight2);
  m_crShadow1 = Darken(m_crBase);
  m_crShadow2 = Darken(m_crShadow1);
  // The shadow colours follow the application palette at the time of the call, so a later palette
  // change needs ComputeColors again.
  const QPalette pal = QApplication::palette();
  m_crDarkShadow = pal.color(QPalette::Shadow);
  m_cr3DShadow = pal.color(QPalette::Dark);
  m_crDarkMix = QColor((m_crDarkShadow.red() + m_cr3DShadow.red()) / 2,
                       (m_crDarkShadow.green() + m_cr3DShadow.green()) / 2,
                       (m_crDarkShadow.blue() + m_cr3DShadow.blue()) / 2);
}

void C3DBar::Draw(QPainter &p, const QRect &rc) const {
  // rc holds (L, T) .. (R, B) as edges, right and bottom exclusive.
  const int L = rc.left(), T = rc.top(), R = rc.left() + rc.width(), B = rc.top() + rc.height();
  // A zero or negative fill width draws nothing, not even the shadow lines on the right.
  if (R <= L) return;
  p.save();
  // Antialiasing is off so that each one-pixel bevel line lands on whole pixels. save and restore
  // hand the caller's pen and hints back unchanged.
  p.setRenderHint(QPainter::Antialiasing, false);
  // The body takes the lightest shade; the lines that follow draw light inner edges, then the base
  // and the darker edges over it.
  p.fillRect(L, T, R - L, B - T, m_crHighlight3);
  Line(p, m_crHighlight1, L + 2, B - 4, R - 2, B - 4);
  Line(p, m_crHighlight1, L + 2, T + 2, R - 2, T + 2);
  Pixel(p, m_crHighlight1, L + 1, B - 3);
  Pixel(p, m_crHighlight1, L + 1, T + 1);
  Line(p, m_crHighlight2, L + 2, B - 5, R - 3, B - 5);
  Line(p, m_crHighlight2, R - 3, B - 5, R - 3, T + 3);
  Line(p, m_crHighlight2, R - 3, T + 3, L + 1, T + 3);
  Pixel(p, m_crHighlight2, L + 1, B - 4);
  Pixel(p, m_crHighlight2, L + 1, T + 2);
  Line(p, m_crBase, L, B - 1, L, T);
  Line(p, m_crBase, L, T, L + 2, T);
  Line(p, m_crBase, L + 2, B - 3, R - 2, B - 3);
  Line(p, m_crBase, L + 2, T + 1, R - 1, T + 1);
  Pixel(p, m_crBase, L + 1, B - 2);
  Line(p, m_crShadow1, L + 2, B - 2, R - 2, B - 2);
  Line(p, m_crShadow1, R - 2, B - 2, R - 2, T + 1);
  Line(p, m_crShadow1, L + 2, T, R, T);
  Pixel(p, m_crShadow1, L + 1, B - 1);
  Line(p, m_crShadow2, L + 2, B - 1, R - 1, B - 1);
  Line(p, m_crShadow2, R - 1, B - 1, R - 1, T);
  // These last two columns, at R and R + 1, lie outside the filled width, so the end of the bar
  // casts a shadow into the empty part of the strip.
  Line(p, m_crDarkMix, R, T, R, B);
  Line(p, m_cr3DShadow, R + 1, T, R + 1, B);
  p.restore();
}

// ---- CStaticDC ----

CStaticDC::CStaticDC(QPainter &target, const QRect &rect, bool targetIsPrinter)
    : m_target(target), m_rect(rect), m_bMemory(!targetIsPrinter) {
  if (!m_bMemory) return;
  // The image is made at the device pixel ratio, so off-screen drawing stays sharp on high-density
  // screens. When no device is known, a ratio of 1 is used.
  const qreal dpr = target.device() ? target.device()->devicePixelRatioF() : 1.0;
  m_image = QImage(rect.size() * dpr, QImage::Format_RGB32);
  m_image.setDevicePixelRatio(dpr);
  m_memPainter.begin(&m_image);
  m_memPainter.translate(-rect.topLeft());  // callers draw in the target's coordinates
}

CStaticDC::~CStaticDC() {
  if (!m_bMemory) return;
  // The memory painter must finish before the image is copied to the target. The copy happens
  // once, so the screen never shows a half-drawn frame.
  m_memPainter.end();
  m_target.drawImage(m_rect.topLeft(), m_image);
}

// ---- CStaticCounter ----

CStaticCounter::CStaticCounter(QWidget *parent) : QWidget(parent) {
  // Render fills the whole rectangle with the background every time, so Qt is told it need not
  // erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CStaticCounter::~CStaticCounter() = default;

// The default digit colour (100,255,100) gives a dim colour of (33,85,33).
QColor CStaticCounter::DimColor() const {
  return QColor(m_crDigits.red() / 3, m_crDigits.green() / 3, m_crDigits.blue() / 3);
}

void CStaticCounter::SetFormatString(const QString &format) {
  m_strFormat = format;
  // Float mode is chosen when an 'f' appears after the first character. Formats such as "%.2f"
  // qualify, while an empty format keeps integer mode.
  m_bFloatMode = !format.isEmpty() && format.indexOf(QLatin1Char('f')) > 0;
  Refresh();
}

void CStaticCounter::ResetValue() {
  m_fValue = 0.0f;
  m_bFloatMode = false;
  // Resetting formats 0 as an integer whatever the format's conversion letter; the int value is
  // converted to double for %f.
  m_strText = SafeFormatValue(m_strFormat, 0);
  Refresh();
}

// Only the text changes; m_fValue, which drives the bar and mouse editing, keeps its old value.
void CStaticCounter::SetIntValue(int v) {
  m_bFloatMode = false;
  m_strText = SafeFormatValue(m_strFormat, v);
  Refresh();
}

void CStaticCounter::SetFloatValue(float v) {
  m_bFloatMode = true;
  m_strText = SafeFormatValue(m_strFormat, static_cast<double>(v));
  Refresh();
}

void CStaticCounter::Refresh() { update(); }

void CStaticCounter::DrawDigit(QPainter &p, int code, int x) const {
  QPen pen(code == counter::kCodeAllDim ? DimColor() : m_crDigits, m_sizes.thickness);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  for (const QLine &l : counter::CharacterStrokes(code, x, m_sizes)) p.drawLine(l);
}

void CStaticCounter::Render(QPainter &p) {
  const QRect rc = rect();
  p.fillRect(rc, m_crBackground);
  // The sizes come from the height at the first paint only, so later resizes keep the first
  // segment sizes.
  if (!m_bSizesComputed) {
    m_sizes = counter::ComputeSegmentSizes(rc.height(), m_bShowBar, m_nBarHeight);
    m_bSizesComputed = true;
  }
  const QString text = counter::PaddedText(m_strText, m_nMinChars);
  const std::vector<int> xs = counter::CharacterPositions(text, m_sizes);
  for (int i = 0; i < text.size(); ++i) {
    const int code = counter::CharCode(text[i]);
    // A colon is drawn with no dim backdrop, because its code is not a segment mask.
    if (code == counter::kCodeColon) {
      DrawDigit(p, code, xs[static_cast<size_t>(i)]);
      continue;
    }
    // Every other position first gets all seven segments in the dim colour, then its lit segments
    // are drawn over them.
    if (m_bDrawDim) DrawDigit(p, counter::kCodeAllDim, xs[static_cast<size_t>(i)]);
    if (code != counter::kCodeNone) DrawDigit(p, code, xs[static_cast<size_t>(i)]);
  }
  if (m_bShowBar) {
    const QRect strip(0, rc.height() - m_nBarHeight, rc.width(), m_nBarHeight);
    const QPalette pal = palette();
    p.fillRect(strip, pal.color(QPalette::Button));
    // Dark edges on the top and left and light edges on the bottom and right make the strip look
    // sunken.
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(strip.topLeft(), strip.topRight());
    p.drawLine(strip.topLeft(), strip.bottomLeft());
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(strip.bottomLeft(), strip.bottomRight());
    p.drawLine(strip.topRight(), strip.bottomRight());
    // The bar always starts at the left edge. Its length comes from m_fValue, not from the text
    // shown.
    const int fill = counter::BarFillLength(m_fValue, m_fMin, m_fMax, rc.width());
    m_bar.Draw(p, QRect(0, strip.top(), fill, strip.height()));
  }
}

void CStaticCounter::paintEvent(QPaintEvent *) {
  QPainter screen(this);
  CStaticDC dc(screen, rect());
  Render(dc.painter());
}

// The bounds are ordered first, so a range set as (100, 0) clamps the same way as (0, 100).
void CStaticCounter::ClampValue() { m_fValue = std::clamp(m_fValue, std::min(m_fMin, m_fMax), std::max(m_fMin, m_fMax)); }

// Integer mode truncates the clamped value, so 41.7 shows as 41 while m_fValue keeps 41.7.
void CStaticCounter::ShowValue() {
  ClampValue();
  if (m_bFloatMode)
    SetFloatValue(m_fValue);
  else
    SetIntValue(static_cast<int>(m_fValue));
}

void CStaticCounter::mousePressEvent(QMouseEvent *e) {
  if (e->button() == Qt::LeftButton) m_bLeftDrag = true;
  else if (e->button() == Qt::RightButton) m_bRightDrag = true;
  else return;
  // Pressing starts a drag even when editing is off; moves are then ignored, but the mouse is
  // still grabbed until release.
  m_nLastMouseY = static_cast<int>(e->position().y());
  grabMouse();
}

void CStaticCounter::mouseMoveEvent(QMouseEvent *e) {
  if (!(m_bLeftDrag || m_bRightDrag) || !m_bEditable) return;
  const int y = static_cast<int>(e->position().y());
  m_nDragStep = y - m_nLastMouseY;
  m_nLastMouseY = y;
  // A downward move raises the value, because y grows downward. A left drag adds whole pixels and
  // a right drag adds hundredths: 5 pixels down is +5 or +0.05.
  m_fValue += m_bLeftDrag ? static_cast<float>(m_nDragStep) : static_cast<float>(m_nDragStep) / 100.0f;
  ShowValue();
}

void CStaticCounter::mouseReleaseEvent(QMouseEvent *e) {
  const bool left = e->button() == Qt::LeftButton;
  const bool right = e->button() == Qt::RightButton;
  if (!left && !right) return;
  releaseMouse();
  // A zero last step counts as a click: left lowers by one step and right raises by one. The step
  // is 0.01 in float mode.
  if (m_nDragStep == 0 && m_bEditable) {
    const float step = m_bFloatMode ? 0.01f : 1.0f;
    m_fValue += left ? -step : step;
    ShowValue();
  }
  (left ? m_bLeftDrag : m_bRightDrag) = false;
  // The step is cleared so that the next press without movement is treated as a click.
  m_nDragStep = 0;
}
