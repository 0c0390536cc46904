// Draws the program's pictures (lamps, icons, logo, splash and device pictures) so that they
// can be rebuilt at will. Usage: ridiri-draw-images <resources dir>. The build does not run it;
// its output is kept under resources/.
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "results/band_tables.h"
#include "results/class_drawing.h"

namespace {

QString g_outDir;

bool Save(const QImage &image, const QString &relPath) {
  const QString path = g_outDir + "/" + relPath;
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s %dx%d\n", qPrintable(relPath), image.width(), image.height());
  return true;
}

QImage Transparent(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// Pictures shown as plain bitmaps: 24 bits, no alpha.
QImage Opaque(int w, int h, const QColor &fill) {
  QImage image(w, h, QImage::Format_RGB888);
  image.fill(fill);
  return image;
}

QFont Font(const QString &family, qreal pixelSize, int weight = QFont::Normal) {
  QFont f(family);
  f.setPixelSize(static_cast<int>(std::lround(pixelSize)));
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

// A round lamp: black rim, body in the lamp's colour shaded towards the lower right, and a
// white highlight at the upper left. The shading passes through the colour itself on a ring
// (the gradient's middle stop), where the class lamps' test reads it.
QImage Lamp(int size, const QColor &colour) {
  QImage image = Transparent(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  const qreal rim = std::max<qreal>(1.0, s / 16.0);
  const QRectF body(rim / 2 + 0.5, rim / 2 + 0.5, s - rim - 1, s - rim - 1);
  QRadialGradient g(body.center() - QPointF(s * 0.12, s * 0.12), s * 0.62);
  g.setColorAt(0.0, colour.lighter(135));
  g.setColorAt(0.6, colour);
  g.setColorAt(1.0, colour.darker(160));
  p.setBrush(g);
  p.setPen(QPen(Qt::black, rim));
  p.drawEllipse(body);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 235));
  p.drawEllipse(QRectF(s * 0.25, s * 0.2, s * 0.3, s * 0.22));
  return image;
}

// Response lamp, 40 by 50: a glass dome in a metal bezel on a small base.
QImage ResponseLamp(bool lit) {
  QImage image = Transparent(40, 50);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Base.
  QLinearGradient base(0, 36, 0, 49);
  base.setColorAt(0, QColor(120, 120, 125));
  base.setColorAt(1, QColor(60, 60, 66));
  p.setPen(QPen(QColor(40, 40, 40), 1));
  p.setBrush(base);
  p.drawRoundedRect(QRectF(8.5, 37.5, 23, 11), 2, 2);
  // Bezel.
  QLinearGradient bezel(0, 0, 40, 40);
  bezel.setColorAt(0, QColor(235, 235, 240));
  bezel.setColorAt(1, QColor(110, 110, 118));
  p.setBrush(bezel);
  p.drawEllipse(QRectF(1.5, 1.5, 37, 37));
  // Glass.
  const QColor glass = lit ? QColor(255, 200, 0) : QColor(96, 88, 60);
  QRadialGradient g(QPointF(15, 14), 20);
  g.setColorAt(0.0, lit ? QColor(255, 255, 210) : glass.lighter(140));
  g.setColorAt(0.55, glass);
  g.setColorAt(1.0, glass.darker(lit ? 130 : 170));
  p.setBrush(g);
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.drawEllipse(QRectF(6.5, 6.5, 27, 27));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, lit ? 230 : 150));
  p.drawEllipse(QRectF(12, 10, 8, 6));
  return image;
}

// Report button, 24 by 24: a page with a folded corner and a small audiogram on it.
QImage ReportIcon() {
  QImage image = Transparent(24, 24);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath page;
  page.moveTo(4.5, 1.5);
  page.lineTo(15.5, 1.5);
  page.lineTo(20.5, 6.5);
  page.lineTo(20.5, 22.5);
  page.lineTo(4.5, 22.5);
  page.closeSubpath();
  p.setPen(QPen(QColor(70, 70, 70), 1));
  p.setBrush(Qt::white);
  p.drawPath(page);
  p.setBrush(QColor(215, 215, 215));
  QPainterPath fold;
  fold.moveTo(15.5, 1.5);
  fold.lineTo(15.5, 6.5);
  fold.lineTo(20.5, 6.5);
  fold.closeSubpath();
  p.drawPath(fold);
  p.setPen(QPen(QColor(190, 190, 190), 1));
  for (int y = 10; y <= 19; y += 3) p.drawLine(QPointF(7, y + 0.5), QPointF(18, y + 0.5));
  p.setPen(QPen(QColor(0, 80, 220), 1.4));
  p.drawPolyline(QPolygonF({{7, 10}, {10, 11}, {13, 13}, {16, 17}, {18, 19}}));
  p.setPen(QPen(QColor(220, 40, 40), 1.4));
  p.drawPolyline(QPolygonF({{7, 12}, {10, 12}, {13, 15}, {16, 16}, {18, 20}}));
  return image;
}

// Application icon: a blue disc with an ear-like arc and sound waves.
QImage AppIcon(int size) {
  QImage image = Transparent(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);
  QRadialGradient g(QPointF(24, 20), 50);
  g.setColorAt(0, QColor(70, 150, 240));
  g.setColorAt(1, QColor(10, 60, 150));
  p.setPen(QPen(QColor(5, 35, 90), 2));
  p.setBrush(g);
  p.drawEllipse(QRectF(2, 2, 60, 60));
  // The ear: an open curve with an inner fold.
  QPainterPath ear;
  ear.moveTo(22, 44);
  ear.cubicTo(20, 50, 30, 54, 32, 46);
  ear.cubicTo(34, 40, 40, 38, 40, 28);
  ear.cubicTo(40, 18, 32, 13, 26, 14);
  ear.cubicTo(18, 15, 14, 22, 15, 29);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(ear);
  QPainterPath fold;
  fold.moveTo(22, 29);
  fold.cubicTo(22, 23, 30, 21, 32, 27);
  fold.cubicTo(33, 31, 28, 33, 28, 37);
  p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(fold);
  // Waves to the right.
  p.setPen(QPen(QColor(255, 210, 60), 3.2, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(36, 20, 12, 20), -50 * 16, 100 * 16);
  p.drawArc(QRectF(36, 14, 20, 32), -45 * 16, 90 * 16);
  return image;
}

// A stylised audiogram trace used as decoration on the logo and the splash picture.
void Trace(QPainter &p, const QRectF &r, const QColor &colour, qreal width, qreal phase) {
  QPainterPath path;
  const int steps = 120;
  for (int i = 0; i <= steps; ++i) {
    const qreal t = static_cast<qreal>(i) / steps;
    const qreal y = r.center().y() + r.height() * 0.42 *
                                         std::sin(t * 6.2832 * 2.0 + phase) *
                                         std::exp(-1.6 * std::fabs(t - 0.5));
    const QPointF pt(r.left() + t * r.width(), y);
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(path);
}

// Main window logo, 489 by 143.
QImage Logo() {
  QImage image = Opaque(489, 143, QColor(255, 255, 255));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient band(0, 0, 489, 0);
  band.setColorAt(0, QColor(12, 62, 140));
  band.setColorAt(1, QColor(40, 130, 220));
  p.fillRect(QRect(0, 0, 489, 143), band);
  Trace(p, QRectF(0, 120, 489, 20), QColor(255, 255, 255, 60), 2, 0.0);
  Trace(p, QRectF(0, 122, 489, 16), QColor(255, 210, 60, 140), 1.5, 1.2);
  p.drawImage(QRect(22, 31, 80, 80), AppIcon(80));
  p.setPen(Qt::white);
  p.setFont(Font("DejaVu Sans", 56, QFont::Bold));
  p.drawText(QRect(116, 22, 360, 70), Qt::AlignLeft | Qt::AlignVCenter, "RIDIRI");
  p.setFont(Font("DejaVu Sans", 15));
  p.setPen(QColor(220, 235, 255));
  p.drawText(QRect(120, 90, 360, 30), Qt::AlignLeft | Qt::AlignVCenter,
             "Hearing test and hearing-aid fitting");
  return image;
}

// Start-up picture, 520 by 317.
QImage Splash() {
  QImage image = Opaque(520, 317, QColor(255, 255, 255));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient bg(0, 0, 0, 317);
  bg.setColorAt(0, QColor(14, 50, 110));
  bg.setColorAt(1, QColor(34, 110, 200));
  p.fillRect(QRect(0, 0, 520, 317), bg);
  // Faint grid, as on an audiogram.
  p.setPen(QPen(QColor(255, 255, 255, 28), 1));
  for (int x = 20; x < 520; x += 40) p.drawLine(x, 0, x, 317);
  for (int y = 17; y < 317; y += 30) p.drawLine(0, y, 520, y);
  Trace(p, QRectF(0, 170, 520, 110), QColor(255, 255, 255, 90), 3, 0.4);
  Trace(p, QRectF(0, 180, 520, 90), QColor(255, 210, 60, 200), 2.5, 1.6);
  p.drawImage(QRect(40, 46, 96, 96), AppIcon(96));
  p.setPen(Qt::white);
  p.setFont(Font("DejaVu Sans", 72, QFont::Bold));
  p.drawText(QRect(150, 40, 360, 100), Qt::AlignLeft | Qt::AlignVCenter, "RIDIRI");
  p.setFont(Font("DejaVu Sans", 17));
  p.setPen(QColor(225, 238, 255));
  p.drawText(QRect(40, 146, 450, 30), Qt::AlignLeft | Qt::AlignVCenter,
             "Hearing test and hearing-aid fitting");
  p.setFont(Font("DejaVu Sans", 12));
  p.setPen(QColor(200, 220, 250));
  p.drawText(QRect(0, 284, 500, 24), Qt::AlignRight | Qt::AlignVCenter, "Starting...");
  return image;
}

void Knob(QPainter &p, const QPointF &c, qreal r, qreal angleDeg) {
  QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.3);
  g.setColorAt(0, QColor(110, 110, 116));
  g.setColorAt(1, QColor(25, 25, 28));
  p.setPen(QPen(QColor(15, 15, 15), 1.5));
  p.setBrush(g);
  p.drawEllipse(c, r, r);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(70, 70, 76), 1));
  p.drawEllipse(c, r * 0.72, r * 0.72);
  const qreal a = angleDeg * 3.14159265 / 180.0;
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + QPointF(std::cos(a) * r * 0.3, -std::sin(a) * r * 0.3),
             c + QPointF(std::cos(a) * r * 0.85, -std::sin(a) * r * 0.85));
  // Scale marks around the knob.
  p.setPen(QPen(QColor(60, 60, 60), 1.2));
  for (int i = 0; i <= 10; ++i) {
    const qreal b = (225.0 - i * 27.0) * 3.14159265 / 180.0;
    p.drawLine(c + QPointF(std::cos(b) * r * 1.15, -std::sin(b) * r * 1.15),
               c + QPointF(std::cos(b) * r * 1.3, -std::sin(b) * r * 1.3));
  }
}

// Audiometer, 420 by 420: a desk unit with a display, two level knobs, a key row and a
// pair of headphones beside it.
QImage Audiometer() {
  QImage image = Opaque(420, 420, QColor(255, 255, 255));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Shadow and case.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 30));
  p.drawRoundedRect(QRectF(34, 124, 360, 210), 16, 16);
  QLinearGradient caseG(0, 110, 0, 330);
  caseG.setColorAt(0, QColor(236, 238, 242));
  caseG.setColorAt(1, QColor(188, 192, 200));
  p.setPen(QPen(QColor(90, 94, 102), 2));
  p.setBrush(caseG);
  p.drawRoundedRect(QRectF(26, 114, 360, 210), 16, 16);
  // Front panel.
  p.setPen(QPen(QColor(120, 124, 132), 1.5));
  p.setBrush(QColor(58, 64, 76));
  p.drawRoundedRect(QRectF(42, 130, 328, 178), 10, 10);
  // Display with two small audiogram traces.
  QLinearGradient lcd(0, 144, 0, 214);
  lcd.setColorAt(0, QColor(182, 214, 160));
  lcd.setColorAt(1, QColor(142, 182, 120));
  p.setPen(QPen(QColor(20, 24, 20), 2));
  p.setBrush(lcd);
  p.drawRoundedRect(QRectF(124, 144, 164, 70), 4, 4);
  p.setPen(QPen(QColor(60, 90, 50, 120), 1));
  for (int x = 140; x < 288; x += 20) p.drawLine(x, 150, x, 208);
  p.setPen(QPen(QColor(20, 40, 120), 2));
  p.drawPolyline(
      QPolygonF({{134, 160}, {160, 164}, {186, 170}, {212, 184}, {238, 190}, {276, 200}}));
  p.setPen(QPen(QColor(150, 20, 20), 2));
  p.drawPolyline(
      QPolygonF({{134, 166}, {160, 168}, {186, 178}, {212, 180}, {238, 196}, {276, 198}}));
  // Knobs left and right of the display.
  Knob(p, QPointF(84, 180), 28, 150);
  Knob(p, QPointF(328, 180), 28, 40);
  // Key row.
  const QColor keys[] = {QColor(40, 110, 220), QColor(230, 230, 230), QColor(230, 230, 230),
                         QColor(230, 230, 230), QColor(230, 230, 230), QColor(220, 50, 50)};
  for (int i = 0; i < 6; ++i) {
    QRectF k(78 + i * 46, 244, 36, 22);
    p.setPen(QPen(QColor(20, 20, 20), 1.5));
    p.setBrush(keys[i]);
    p.drawRoundedRect(k, 4, 4);
  }
  // Tone lamp and jacks.
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(QColor(80, 220, 60));
  p.drawEllipse(QPointF(84, 286), 6, 6);
  for (int i = 0; i < 2; ++i) {
    p.setBrush(QColor(200, 200, 205));
    p.drawEllipse(QPointF(300 + i * 34, 286), 9, 9);
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(QPointF(300 + i * 34, 286), 4, 4);
  }
  // Feet.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 60, 60));
  p.drawRoundedRect(QRectF(50, 322, 40, 8), 3, 3);
  p.drawRoundedRect(QRectF(322, 322, 40, 8), 3, 3);
  // Headphones resting above the unit, cable to the jack.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(40, 40, 44), 9, Qt::SolidLine, Qt::RoundCap));
  p.drawArc(QRectF(150, 22, 120, 110), 20 * 16, 140 * 16);
  for (int side = 0; side < 2; ++side) {
    const qreal x = side == 0 ? 142 : 254;
    QLinearGradient cup(x, 0, x + 26, 0);
    cup.setColorAt(0, QColor(70, 70, 78));
    cup.setColorAt(1, QColor(20, 20, 24));
    p.setPen(QPen(QColor(10, 10, 10), 1.5));
    p.setBrush(cup);
    p.drawRoundedRect(QRectF(x, 52, 26, 50), 10, 10);
    p.setBrush(side == 0 ? QColor(30, 90, 220) : QColor(220, 40, 40));
    p.drawRoundedRect(QRectF(side == 0 ? x + 18 : x, 60, 8, 34), 3, 3);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(30, 30, 30), 2.2));
  QPainterPath cable;
  cable.moveTo(268, 100);
  cable.cubicTo(330, 110, 412, 120, 404, 200);
  cable.cubicTo(400, 250, 400, 276, 386, 284);
  p.drawPath(cable);
  return image;
}

// Behind-the-ear hearing aid, 420 by 420: the curved body, the ear hook, the thin tube and
// the dome.
QImage HearingAid() {
  QImage image = Opaque(420, 420, QColor(255, 255, 255));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Body: a curved capsule.
  QPainterPath body;
  body.moveTo(170, 110);
  body.cubicTo(230, 80, 300, 120, 310, 200);
  body.cubicTo(318, 262, 296, 320, 262, 352);
  body.cubicTo(246, 366, 222, 360, 226, 340);
  body.cubicTo(254, 300, 262, 250, 252, 200);
  body.cubicTo(244, 162, 210, 140, 180, 146);
  body.cubicTo(158, 150, 148, 120, 170, 110);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 30));
  p.drawPath(body.translated(8, 8));
  QLinearGradient bodyG(180, 100, 320, 300);
  bodyG.setColorAt(0, QColor(245, 222, 196));
  bodyG.setColorAt(0.6, QColor(214, 178, 142));
  bodyG.setColorAt(1, QColor(168, 128, 96));
  p.setPen(QPen(QColor(120, 86, 60), 2));
  p.setBrush(bodyG);
  p.drawPath(body);
  // Gloss along the back.
  QPainterPath gloss;
  gloss.moveTo(200, 118);
  gloss.cubicTo(250, 104, 292, 150, 294, 210);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(255, 255, 255, 150), 6, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(gloss);
  // Program button and volume rocker.
  p.setPen(QPen(QColor(90, 60, 40), 1.5));
  p.setBrush(QColor(150, 110, 80));
  p.drawEllipse(QPointF(286, 232), 9, 9);
  p.drawRoundedRect(QRectF(270, 262, 12, 34), 5, 5);
  // Microphone openings.
  p.setBrush(QColor(60, 40, 30));
  p.drawEllipse(QPointF(238, 128), 3, 3);
  p.drawEllipse(QPointF(260, 136), 3, 3);
  // Battery door at the bottom.
  p.setPen(QPen(QColor(110, 78, 54), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(226, 318, 44, 40), 200 * 16, 120 * 16);
  // Ear hook: a transparent curved horn from the top of the body.
  QPainterPath hook;
  hook.moveTo(172, 114);
  hook.cubicTo(130, 110, 112, 150, 122, 190);
  p.setPen(QPen(QColor(170, 200, 215, 220), 14, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(hook);
  p.setPen(QPen(QColor(230, 245, 250, 230), 5, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(hook);
  // Thin tube down to the dome.
  QPainterPath tube;
  tube.moveTo(122, 190);
  tube.cubicTo(128, 250, 96, 280, 110, 330);
  p.setPen(QPen(QColor(150, 170, 180), 4, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(tube);
  // Dome.
  QRadialGradient dome(QPointF(106, 340), 24);
  dome.setColorAt(0, QColor(250, 250, 252));
  dome.setColorAt(1, QColor(190, 200, 210));
  p.setPen(QPen(QColor(120, 130, 140), 1.5));
  p.setBrush(dome);
  QPainterPath domePath;
  domePath.moveTo(88, 332);
  domePath.cubicTo(90, 360, 130, 362, 134, 334);
  domePath.lineTo(88, 332);
  p.drawPath(domePath);
  return image;
}

// Hearing manager, 420 by 420: a hand-held unit with a display, a round control pad,
// keys and a neck cord.
QImage HearingManager() {
  QImage image = Opaque(420, 420, QColor(255, 255, 255));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Neck cord.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(60, 70, 90), 5, Qt::SolidLine, Qt::RoundCap));
  QPainterPath cord;
  cord.moveTo(190, 70);
  cord.cubicTo(130, 10, 70, 60, 96, 130);
  cord.moveTo(230, 70);
  cord.cubicTo(290, 10, 350, 60, 324, 130);
  p.drawPath(cord);
  // Case.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 30));
  p.drawRoundedRect(QRectF(128, 78, 180, 316), 34, 34);
  QLinearGradient caseG(120, 0, 300, 0);
  caseG.setColorAt(0, QColor(70, 78, 96));
  caseG.setColorAt(0.5, QColor(44, 50, 64));
  caseG.setColorAt(1, QColor(26, 30, 40));
  p.setPen(QPen(QColor(15, 18, 24), 2));
  p.setBrush(caseG);
  p.drawRoundedRect(QRectF(120, 70, 180, 316), 34, 34);
  // Cord eyelet.
  p.setBrush(QColor(160, 165, 175));
  p.drawRoundedRect(QRectF(186, 58, 48, 18), 8, 8);
  // Display.
  QLinearGradient lcd(0, 100, 0, 190);
  lcd.setColorAt(0, QColor(120, 200, 255));
  lcd.setColorAt(1, QColor(40, 120, 210));
  p.setPen(QPen(QColor(10, 10, 14), 2));
  p.setBrush(lcd);
  p.drawRoundedRect(QRectF(142, 100, 136, 92), 8, 8);
  // Three user-band bars on the display.
  p.setPen(Qt::NoPen);
  const int heights[] = {46, 62, 34};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(QRectF(166 + i * 34, 178 - heights[i], 20, heights[i]), 3, 3);
  }
  // Round control pad.
  QRadialGradient pad(QPointF(200, 250), 60);
  pad.setColorAt(0, QColor(200, 205, 215));
  pad.setColorAt(1, QColor(120, 126, 140));
  p.setPen(QPen(QColor(20, 22, 30), 2));
  p.setBrush(pad);
  p.drawEllipse(QPointF(210, 262), 50, 50);
  p.setBrush(QColor(60, 66, 80));
  p.drawEllipse(QPointF(210, 262), 20, 20);
  p.setPen(QPen(QColor(40, 44, 56), 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(210, 222), QPointF(210, 232));  // up mark
  p.drawLine(QPointF(210, 292), QPointF(210, 302));  // down mark
  p.drawLine(QPointF(170, 262), QPointF(180, 262));
  p.drawLine(QPointF(240, 262), QPointF(250, 262));
  // Two keys below.
  p.setPen(QPen(QColor(10, 10, 14), 1.5));
  p.setBrush(QColor(80, 200, 90));
  p.drawRoundedRect(QRectF(150, 330, 48, 22), 8, 8);
  p.setBrush(QColor(230, 80, 70));
  p.drawRoundedRect(QRectF(222, 330, 48, 22), 8, 8);
  // Status lamp.
  p.setBrush(QColor(255, 200, 40));
  p.drawEllipse(QPointF(280, 86), 4, 4);
  return image;
}

}  // namespace

int main(int argc, char **argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  g_outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("resources");

  bool ok = true;
  // Answer-class lamps, 16 by 16, by class code, in the colours of the class palette.
  const char *const lamps[kCommentClassCount] = {"icons/lamp_grey.png",   "icons/lamp_green.png",
                                                 "icons/lamp_blue.png",   "icons/lamp_purple.png",
                                                 "icons/lamp_red.png",    "icons/lamp_magenta.png"};
  for (int code = 0; code < kCommentClassCount; ++code)
    ok &= Save(Lamp(16, CommentClassLampColor(static_cast<uint8_t>(code))), lamps[code]);
  // Connection LED (20 by 20) and band LEDs (14 by 14): red when off, green when lit, drawn
  // at their own size so that they stay sharp. Their colours are the LEDs' own, not classes.
  ok &= Save(Lamp(20, QColor(255, 0, 0)), "icons/led_off.png");
  ok &= Save(Lamp(20, QColor(127, 220, 40)), "icons/led_on.png");
  ok &= Save(Lamp(14, QColor(255, 0, 0)), "icons/led_off_14.png");
  ok &= Save(Lamp(14, QColor(127, 220, 40)), "icons/led_on_14.png");
  ok &= Save(ResponseLamp(false), "icons/response_off.png");
  ok &= Save(ResponseLamp(true), "icons/response_on.png");
  ok &= Save(ReportIcon(), "icons/report.png");
  for (int size : {16, 32, 48, 256})
    ok &= Save(AppIcon(size), QStringLiteral("icons/ridiri_%1.png").arg(size));
  ok &= Save(Logo(), "pictures/logo.png");
  ok &= Save(Splash(), "pictures/splash.png");
  ok &= Save(Audiometer(), "pictures/audiometer.png");
  ok &= Save(HearingAid(), "pictures/hearing_aid.png");
  ok &= Save(HearingManager(), "pictures/hearing_manager.png");
  return ok ? 0 : 1;
}
