#include "controls/led_button.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include "support/window_shot.h"

#include <cstdlib>

namespace {

// A button with a fixed palette, so the drawn colours are known.
void FixPalette(QWidget &w) {
  QPalette pal = w.palette();
  pal.setColor(QPalette::Button, QColor(240, 240, 240));
  pal.setColor(QPalette::ButtonText, QColor(0, 0, 0));
  pal.setColor(QPalette::Light, QColor(255, 255, 255));
  pal.setColor(QPalette::Dark, QColor(160, 160, 160));
  w.setPalette(pal);
}

QPixmap Solid(int w, int h, const QColor &c) {
  QPixmap pm(w, h);
  pm.fill(c);
  return pm;
}

bool IsRed(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }
bool IsGreen(QRgb c) { return qGreen(c) > 150 && qRed(c) < 190 && qBlue(c) < 110; }

// Bounding box of the pixels that differ from the background colour.
QRect Drawn(const QImage &img, QRgb background) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != (background & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
  return box;
}

class CountingLed : public CLedButton {
 public:
  int paints = 0;

 protected:
  void DrawBackground(QPainter &painter, const QRect &rcItem) override {
    ++paints;
    CLedButton::DrawBackground(painter, rcItem);
  }
};

TEST(LedButton, StatesAndIcons) {
  CLedButton led;
  EXPECT_EQ(led.GetNumberOfStates(), 2u);
  EXPECT_EQ(led.GetState(), 0u);
  led.SetState(1);
  EXPECT_EQ(led.GetState(), 1u);
  led.SetState(7);  // beyond the states: kept
  EXPECT_EQ(led.GetState(), 1u);

  EXPECT_TRUE(led.SetStateIcon(0, ":/icons/led_off.png", QSize(20, 20)));
  EXPECT_TRUE(led.SetStateIcon(1, ":/icons/response_on.png", QSize(40, 50)));
  EXPECT_EQ(led.StateData(0)->width, 20);
  EXPECT_EQ(led.StateData(1)->width, 40);
  EXPECT_EQ(led.StateData(1)->height, 50);

  EXPECT_FALSE(led.SetStateIcon(2, ":/icons/led_on.png", QSize(20, 20)));
  EXPECT_FALSE(led.SetStateIcon(2, Solid(4, 4, Qt::red)));
  // A picture that cannot be read leaves the state without an icon.
  EXPECT_FALSE(led.SetStateIcon(0, ":/icons/no_such_icon.png", QSize(20, 20)));
  EXPECT_TRUE(led.StateData(0)->icon.isNull());
  EXPECT_EQ(led.StateData(0)->width, 0);
  // No icon at all is allowed.
  EXPECT_TRUE(led.SetStateIcon(1, QString(), QSize(20, 20)));
  EXPECT_TRUE(led.StateData(1)->icon.isNull());

  led.SetStateIcon(0, Solid(14, 14, Qt::red));
  led.InitStates();
  EXPECT_EQ(led.GetNumberOfStates(), 2u);
  EXPECT_TRUE(led.StateData(0)->icon.isNull());
}

TEST(LedButton, DrawsTheIconOfTheCurrentState) {
  CLedButton led("LINK");
  FixPalette(led);
  led.resize(120, 30);
  ASSERT_TRUE(led.SetStateIcon(0, ":/icons/led_off.png", QSize(20, 20)));
  ASSERT_TRUE(led.SetStateIcon(1, ":/icons/led_on.png", QSize(20, 20)));

  QImage off = led.grab().toImage();
  EXPECT_TRUE(IsRed(off.pixel(10, 15))) << std::hex << off.pixel(10, 15);
  EXPECT_EQ(off.pixel(118, 1) & 0xFFFFFF, 0xF0F0F0u);  // background of the state
  // Caption starts 3 pixels right of the icon.
  const QRect text = Drawn(off.copy(21, 0, 99, 30), qRgb(240, 240, 240));
  EXPECT_GE(text.left() + 21, 23);
  EXPECT_LE(text.left() + 21, 26);

  led.SetState(1);
  QImage on = led.grab().toImage();
  EXPECT_TRUE(IsGreen(on.pixel(10, 15))) << std::hex << on.pixel(10, 15);
}

TEST(LedButton, IconSizeAndPlacement) {
  struct Case {
    bool onRight;
    int width, height;
    QRect expected;  // in a 100 by 60 button
  } cases[] = {
      {false, 40, 50, QRect(0, 5, 40, 50)},
      {true, 40, 50, QRect(60, 5, 40, 50)},
      {false, 14, 14, QRect(0, 23, 14, 14)},
  };
  for (const Case &c : cases) {
    CLedButton led;
    FixPalette(led);
    led.resize(100, 60);
    led.SetIconOnRight(c.onRight);
    led.SetStateIcon(0, Solid(c.width, c.height, QColor(0, 0, 255)));
    const QImage img = led.grab().toImage();
    EXPECT_EQ(Drawn(img, qRgb(240, 240, 240)), c.expected) << c.width << "x" << c.height;
  }
}

TEST(LedButton, CaptionKeepsItsGapWithoutIcon) {
  // The gap is measured on the side the caption is aligned to (from its centre to the
  // button's for a centred one), so it holds whatever the caption's width.
  struct Case {
    Qt::Alignment align;
    int minGap, maxGap;
  } cases[] = {
      {Qt::AlignLeft, 3, 6},
      {Qt::AlignHCenter, 0, 3},
      {Qt::AlignRight, 0, 3},  // the gap is kept on the icon's side only
  };
  for (const Case &c : cases) {
    CLedButton led("ON AIR");
    FixPalette(led);
    led.resize(160, 24);
    led.SetCaptionAlignment(c.align);
    const QImage img = led.grab().toImage();
    const QRect text = Drawn(img, qRgb(240, 240, 240));
    ASSERT_FALSE(text.isEmpty());
    int gap = text.left();
    if (c.align == Qt::AlignRight) gap = led.width() - 1 - text.right();
    if (c.align == Qt::AlignHCenter) gap = std::abs((text.left() + text.right()) / 2 - led.width() / 2);
    EXPECT_GE(gap, c.minGap) << int(c.align);
    EXPECT_LE(gap, c.maxGap) << int(c.align);
    // Vertically centred.
    EXPECT_LE(std::abs((text.top() + text.bottom()) / 2 - 12), 3);
  }
}

TEST(LedButton, DisabledGreysIconAndEmbossesCaption) {
  CLedButton led("LINK");
  FixPalette(led);
  led.resize(120, 30);
  led.SetStateIcon(0, Solid(20, 20, QColor(255, 0, 0)));
  led.setEnabled(false);
  const QImage img = led.grab().toImage();
  // Background keeps the state's colour.
  EXPECT_EQ(img.pixel(118, 1) & 0xFFFFFF, 0xF0F0F0u);
  // The icon is no longer pure red.
  EXPECT_FALSE(IsRed(img.pixel(10, 10)));
  // Caption: no black, but the shadow colour and its lighter copy below and right of it.
  int dark = 0, light = 0, black = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 23; x < 120; ++x) {
      const int g = qGray(img.pixel(x, y));
      dark += g >= 150 && g <= 175;
      light += g >= 250;
      black += g < 100;
    }
  EXPECT_GT(dark, 5);
  EXPECT_GT(light, 5);
  EXPECT_EQ(black, 0);
}

TEST(LedButton, PaletteChangeResetsStateColours) {
  CLedButton led;
  FixPalette(led);
  led.resize(40, 20);
  QPalette pal = led.palette();
  pal.setColor(QPalette::Button, QColor(10, 20, 200));
  pal.setColor(QPalette::ButtonText, QColor(250, 250, 0));
  led.setPalette(pal);
  for (unsigned i = 0; i < led.GetNumberOfStates(); ++i) {
    EXPECT_EQ(led.StateData(i)->backgroundColor, QColor(10, 20, 200));
    EXPECT_EQ(led.StateData(i)->textColor, QColor(250, 250, 0));
  }
  EXPECT_EQ(led.grab().toImage().pixel(30, 10) & 0xFFFFFF, qRgb(10, 20, 200) & 0xFFFFFF);
}

TEST(LedButton, SameStateDoesNotRepaint) {
  CountingLed led;
  led.resize(40, 20);
  led.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  led.paints = 0;
  led.SetState(0);
  QApplication::processEvents();
  EXPECT_EQ(led.paints, 0);
  led.SetState(9);  // refused, but repainted
  QApplication::processEvents();
  EXPECT_GT(led.paints, 0);
  EXPECT_EQ(led.GetState(), 0u);
  // Taking the icon away from the shown state, by name or by a picture that cannot be read,
  // must not leave the old icon on screen.
  for (const QString &name : {QString(), QStringLiteral(":/icons/no_such_icon.png")}) {
    ASSERT_TRUE(led.SetStateIcon(0, Solid(8, 8, Qt::red)));
    QApplication::processEvents();
    led.paints = 0;
    led.SetStateIcon(0, name, QSize(8, 8));
    QApplication::processEvents();
    EXPECT_GT(led.paints, 0) << name.toStdString();
  }
}

// The lamp shows red when off and green when on, the caption is drawn in full beside it, and
// the response lamp's glass is lit amber.
TEST(LedButton, GrabShowsTheLampColourAndTheWholeCaption) {
  const auto reddish = [](const QColor &c) { return c.red() > 120 && c.red() > c.green() + 80 && c.red() > c.blue() + 80; };
  const auto greenish = [](const QColor &c) { return c.green() > 100 && c.green() > c.red() + 40 && c.green() > c.blue() + 60; };
  CLedButton led("CONNECTED");
  led.resize(140, 26);
  ASSERT_TRUE(led.SetStateIcon(0, ":/icons/led_off.png", QSize(20, 20)));
  ASSERT_TRUE(led.SetStateIcon(1, ":/icons/led_on.png", QSize(20, 20)));
  const QRect icon(0, 3, 20, 20);
  const QRect caption(23, 0, 140 - 23, 26);
  // The caption fits its part of the button, so nothing is clipped or wrapped.
  const QFontMetrics fm(led.font());
  EXPECT_LE(fm.horizontalAdvance(QStringLiteral("CONNECTED")), caption.width());
  EXPECT_LE(fm.height(), caption.height());
  const QColor text = led.palette().color(QPalette::Active, QPalette::ButtonText);
  const auto ink = [&](const QColor &c) {
    return std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) + std::abs(c.blue() - text.blue()) < 90;
  };

  const QImage off = GrabShot(led, QStringLiteral("led_off.png"));
  EXPECT_GT(CountPixels(off, icon, reddish), 100);
  EXPECT_EQ(CountPixels(off, icon, greenish), 0);
  EXPECT_EQ(CountPixels(off, caption, reddish), 0) << "the lamp stays left of the caption";
  const int inkOff = CountPixels(off, caption, ink);
  EXPECT_GT(inkOff, 40) << "the caption is drawn";
  // Every letter: no ink touches the caption's right or bottom edge, where a clipped one would.
  EXPECT_EQ(CountPixels(off, QRect(caption.right() - 1, 0, 2, 26), ink), 0);
  EXPECT_EQ(CountPixels(off, QRect(caption.left(), 25, caption.width(), 1), ink), 0);

  led.SetState(1);
  const QImage on = GrabShot(led, QStringLiteral("led_on.png"));
  EXPECT_GT(CountPixels(on, icon, greenish), 100);
  EXPECT_EQ(CountPixels(on, icon, reddish), 0);
  EXPECT_EQ(CountPixels(on, caption, ink), inkOff) << "the same caption in either state";

  led.setEnabled(false);
  const QImage disabled = GrabShot(led, QStringLiteral("led_disabled.png"));
  EXPECT_EQ(CountPixels(disabled, icon, greenish), 0) << "a disabled lamp is greyed";
  EXPECT_LT(CountPixels(disabled, caption, ink), inkOff) << "the caption is embossed, not in ink";

  CLedButton lamp;
  lamp.resize(60, 60);
  ASSERT_TRUE(lamp.SetStateIcon(0, ":/icons/response_off.png", QSize(40, 50)));
  ASSERT_TRUE(lamp.SetStateIcon(1, ":/icons/response_on.png", QSize(40, 50)));
  const auto amber = [](const QColor &c) { return c.red() > 200 && c.green() > 150 && c.blue() < 90; };
  EXPECT_EQ(CountPixels(GrabShot(lamp, QStringLiteral("response_off.png")), lamp.rect(), amber), 0);
  lamp.SetState(1);
  EXPECT_GT(CountPixels(GrabShot(lamp, QStringLiteral("response_lamp.png")), lamp.rect(), amber), 150);
}

}  // namespace
