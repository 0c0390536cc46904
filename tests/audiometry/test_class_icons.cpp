// The answer-class lamps as the check windows load them: each picture is filled in its
// class's lamp colour from the one palette.
#include "audiometry/class_icons.h"
#include "results/band_tables.h"
#include "results/class_drawing.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

namespace {

// The lamp body is shaded by a radial gradient that passes through the lamp's own colour on a
// ring (tools/images/draw_images.cpp); at 16 by 16 the ring crosses these four pixels. Any
// other pixel holds a lighter or darker shade, so only here does a slightly changed palette
// colour show against a picture not drawn again.
constexpr QPoint kOwnColourPixels[] = {{11, 8}, {8, 11}, {11, 3}, {3, 11}};

bool Near(const QColor &a, const QColor &b) {
  return a.alpha() == 255 && std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 &&
         std::abs(a.blue() - b.blue()) <= 1;
}

TEST(ClassLamps, EachPictureIsFilledInItsPaletteColour) {
  for (uint8_t code = 0; code < kCommentClassCount; ++code) {
    const QImage lamp = CommentClassIcon(code).toImage();
    ASSERT_EQ(lamp.size(), QSize(16, 16)) << int(code);
    const QColor palette = CommentClassLampColor(code);
    for (const QPoint &pt : kOwnColourPixels)
      EXPECT_TRUE(Near(lamp.pixelColor(pt), palette))
          << "lamp of class " << int(code) << " at (" << pt.x() << ", " << pt.y() << ") is "
          << lamp.pixelColor(pt).name().toStdString() << ", the palette says " << palette.name().toStdString();
  }
  // Codes above 5 show the lamp of no class.
  EXPECT_EQ(CommentClassIcon(6).toImage(), CommentClassIcon(kCommentNone).toImage());
}

}  // namespace
