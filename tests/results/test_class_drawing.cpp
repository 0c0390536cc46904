// The letters and the legend of the answer classes: texts, and the colours by edition.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QImage>
#include <QPainter>

#include "results/band_tables.h"
#include "results/class_drawing.h"

namespace {

// Colours found inside `r` other than the white background.
std::vector<QColor> InkIn(const QImage &img, const QRect &r) {
  // Each distinct colour is kept once, in the order first met. The rectangle's right and bottom
  // edges are included.
  std::vector<QColor> found;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c != QColor(Qt::white) && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    }
  return found;
}

// Codes 1 to 5 give letters, with 4 and 5 sharing "T". Code 0, code 6 and anything outside the
// range give "-".
TEST(ClassLetter, GSNTTAndADashForEverythingElse) {
  const char *const letters[] = {"-", "G", "S", "N", "T", "T", "-"};
  for (int code = 0; code <= 6; ++code) EXPECT_EQ(CommentClassLetter(code), QString::fromLatin1(letters[code])) << code;
  EXPECT_EQ(CommentClassLetter(-1), "-");
  EXPECT_EQ(CommentClassLetter(255), "-");
}

TEST(ClassLegend, TextsAndColoursOnlyForEditionA3) {
  EXPECT_EQ(ClassLegendText(0), QStringLiteral("G:Good 정상"));
  EXPECT_EQ(ClassLegendText(1), QStringLiteral("S:Sensory trouble 감각"));
  EXPECT_EQ(ClassLegendText(2), QStringLiteral("N:Nerve trouble 신경"));
  EXPECT_EQ(ClassLegendText(3), QStringLiteral("T:Tinnitus suspicion 이명의심"));

  // The 10-pixel gaps keep each entry's ink inside its own rectangle.
  const std::array<QRect, kClassLegendEntries> rects = {QRect(0, 0, 200, 30), QRect(0, 40, 200, 30),
                                                        QRect(0, 80, 200, 30), QRect(0, 120, 200, 30)};
  QFont font;
  font.setPixelSize(14);
  for (const uint8_t edition : {kEditionRudovu, kEditionVador}) {
    QImage img(200, 150, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
      QPainter p(&img);
      PaintClassLegend(p, rects, font, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, edition);
    }
    for (int k = 0; k < kClassLegendEntries; ++k) {
      const std::vector<QColor> ink = InkIn(img, rects[static_cast<size_t>(k)]);
      ASSERT_FALSE(ink.empty()) << k;
      // Glyph edges blend with white; the full colour of the class (or black) must be there.
      const QColor expected = edition == kEditionRudovu ? CommentClassColor(static_cast<uint8_t>(k + 1)) : QColor(Qt::black);
      EXPECT_NE(std::find(ink.begin(), ink.end(), expected), ink.end()) << int(edition) << " entry " << k;
      if (edition != kEditionRudovu) {
        // For the other edition every pixel, blended edges included, must be grey, so no class
        // colour shows.
        for (const QColor &c : ink) EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue()) << k;
      }
    }
  }
}

}  // namespace
