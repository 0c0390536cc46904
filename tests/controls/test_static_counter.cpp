// The seven-segment counter: the formatter that stands between a format string and printf,
// the segment geometry, the bar's length, painting and mouse editing.
#include "controls/static_counter.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(SafeFormat, InterpretsOneNumericConversionAndPercentOnly) {
  struct Case {
    const char *format;
    double value;
    const char *expected;
  };
  const Case cases[] = {
      {"%.3d", 7, "007"},
      {"%.3d", -7, "-007"},
      {"00:%02d:%02d", 5, "00:05:%02d"},   // a second conversion is text
      {"00:00:00", 42, "00:00:00"},        // a clock text without conversion stays as it is
      {"%5.2f", 3.14159, " 3.14"},
      {"%d", 2.9, "2"},                    // an integer conversion truncates the value
      {"%f", 2, "2.000000"},               // a float conversion of an integer is converted
      {"100%% %d", 3, "100% 3"},
      {"%s", 1, "%s"},                     // strings, pointers and stores are never read
      {"%n%p%c", 1, "%n%p%c"},
      {"%ld", 1, "%ld"},                   // length modifiers are not ours to honour
      {"%*d", 9, "%*d"},                   // no width from the argument list
      {"%999d", 1, "%999d"},               // width of three digits: text
      {"%-4dX", 12, "12  X"},
      {"%x", 255, "ff"},
      {"%", 1, "%"},
      {"", 1, ""},
      {"%d", 1e300, "9223372036854775807"},  // saturated, not undefined
      {"%d", std::numeric_limits<double>::quiet_NaN(), "0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(SafeFormatValue(QString::fromLatin1(c.format), c.value).toStdString(), c.expected)
        << c.format << " with " << c.value;
}

TEST(SafeFormat, HugeFloatIsCutToTheBufferNotOverrun) {
  const QString s = SafeFormatValue(QStringLiteral("%99.99f"), 1e308);
  EXPECT_FALSE(s.isEmpty());
  EXPECT_LT(s.size(), 512);
}

TEST(CounterGeometry, SegmentSizesFromTheHeight) {
  struct Case {
    int height;
    bool bar;
    int barHeight;
    int t, L;
  };
  const Case cases[] = {
      {10, true, 10, 1, 1},   // h = 2: both fall back to 1
      {70, true, 6, 3, 23},   // h = 66
      {70, false, 6, 4, 24},  // h = 70
      {65, true, 6, 3, 21},   // the clock of the automatic test: 65 px high, bar 6
  };
  for (const Case &c : cases) {
    const counter::SegmentSizes s = counter::ComputeSegmentSizes(c.height, c.bar, c.barHeight);
    EXPECT_EQ(s.thickness, c.t) << c.height;
    EXPECT_EQ(s.length, c.L) << c.height;
  }
}

TEST(CounterGeometry, ColonTakesLessRoomAndTheNextDigitStartsOneLengthAfterIt) {
  const counter::SegmentSizes s{3, 23};
  const std::vector<int> xs = counter::CharacterPositions(QStringLiteral("12:34"), s);
  ASSERT_EQ(xs.size(), 5u);
  EXPECT_EQ(xs[0], 0);
  EXPECT_EQ(xs[1], 23 + 12);       // digit after digit: L + 4t
  EXPECT_EQ(xs[2], 35 + 3 + 23);   // the colon: t + L
  EXPECT_EQ(xs[3], 61 + 1 + 23);   // after the colon: 1 + L
  EXPECT_EQ(xs[4], 85 + 35);
}

TEST(CounterGeometry, CodesAndStrokesOfTheCharacters) {
  EXPECT_EQ(counter::CharCode('0'), 0xFC);
  EXPECT_EQ(counter::CharCode('8'), 0xFE);
  EXPECT_EQ(counter::CharCode('4'), 0x66);
  EXPECT_EQ(counter::CharCode('-'), 0x02);
  EXPECT_EQ(counter::CharCode(' '), counter::kCodeNone);
  EXPECT_EQ(counter::CharCode('A'), counter::kCodeNone);

  const counter::SegmentSizes s{3, 23};
  // '1' lights b and c only.
  const std::vector<QLine> one = counter::CharacterStrokes(counter::CharCode('1'), 10, s);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_EQ(one[0], QLine(10 + 26, 6, 10 + 26, 29));   // b: (x+L+t, 2t) .. (x+L+t, L+2t)
  EXPECT_EQ(one[1], QLine(10 + 26, 35, 10 + 26, 55));  // c: (x+L+t, L+4t) .. (x+L+t, 2L+3t)
  EXPECT_EQ(counter::CharacterStrokes(counter::kCodeAllDim, 0, s).size(), 7u);
  const std::vector<QLine> colon = counter::CharacterStrokes(counter::kCodeColon, 0, s);
  ASSERT_EQ(colon.size(), 2u);
  EXPECT_EQ(colon[0], QLine(12, 23, 11 + 6, 23));
  EXPECT_EQ(colon[1], QLine(12, 49, 17, 49));
  const std::vector<QLine> point = counter::CharacterStrokes(counter::kCodePoint, 0, s);
  ASSERT_EQ(point.size(), 1u);
  EXPECT_EQ(point[0], QLine(6, 58, 11, 58));
}

TEST(CounterGeometry, BarLengthWithinTheStripAndEmptyForAnEmptyRange) {
  EXPECT_EQ(counter::BarFillLength(0, 0, 100, 200), 0);
  EXPECT_EQ(counter::BarFillLength(100, 0, 100, 200), 200);
  EXPECT_EQ(counter::BarFillLength(50, 0, 100, 200), 100);
  EXPECT_EQ(counter::BarFillLength(5, 5, 5, 200), 0);        // the old division by zero
  EXPECT_EQ(counter::BarFillLength(5, 5, 5.001, 200), 0);    // |100 max - 100 min| truncates to 0
  EXPECT_EQ(counter::BarFillLength(-50, 0, 100, 200), 0);
  EXPECT_EQ(counter::BarFillLength(500, 0, 100, 200), 200);
  EXPECT_EQ(counter::PaddedText("1", 4), "   1");
  EXPECT_EQ(counter::PaddedText("12345", 4), "12345");
  EXPECT_EQ(counter::PaddedText("", 100).size(), 40);
}

TEST(C3DBarColours, LightenAndDarkenPerChannel) {
  C3DBar bar;
  EXPECT_EQ(bar.m_crHighlight1, QColor(51, 151, 51));
  EXPECT_EQ(bar.m_crHighlight2, QColor(102, 202, 102));
  EXPECT_EQ(bar.m_crHighlight3, QColor(153, 253, 153));
  EXPECT_EQ(bar.m_crShadow1, QColor(0, 49, 0));
  EXPECT_EQ(bar.m_crShadow2, QColor(0, 49, 0));
}

class CounterWidget : public ::testing::Test {
 protected:
  QImage Paint() {
    QImage img(c.size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    c.Render(p);
    return img;
  }
  void Click(Qt::MouseButton b) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), b, b, Qt::NoModifier);
    QApplication::sendEvent(&c, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&c, &release);
  }
  CStaticCounter c;
};

TEST_F(CounterWidget, PaintsLitAndDimSegmentsAndPadsWithDimEights) {
  c.resize(300, 70);
  c.m_nMinChars = 4;
  c.m_nBarHeight = 6;
  c.SetFormatString(QStringLiteral("%d"));
  c.SetIntValue(1);
  const QImage img = Paint();
  ASSERT_TRUE(c.SizesComputed());
  EXPECT_EQ(c.Sizes().thickness, 3);
  EXPECT_EQ(c.Sizes().length, 23);
  // Padded place 0: segment a only dim. Place 3 ('1'): b lit, a dim.
  const int x3 = counter::CharacterPositions("   1", c.Sizes())[3];
  EXPECT_EQ(QColor(img.pixel(12, 3)), QColor(33, 85, 33));
  EXPECT_EQ(QColor(img.pixel(x3 + 26, 15)), QColor(100, 255, 100));
  EXPECT_EQ(QColor(img.pixel(x3 + 12, 3)), QColor(33, 85, 33));
  // Background black between characters.
  EXPECT_EQ(QColor(img.pixel(x3 - 3, 30)), QColor(0, 0, 0));

  // Sizes stay those of the first paint.
  c.resize(300, 140);
  Paint();
  EXPECT_EQ(c.Sizes().length, 23);
}

TEST_F(CounterWidget, EmptyRangeDrawsAnEmptyStrip) {
  c.resize(100, 40);
  c.SetRange(5, 5);
  const QImage img = Paint();  // must not divide by zero
  EXPECT_NE(QColor(img.pixel(50, 36)), QColor(153, 253, 153));
}

TEST_F(CounterWidget, ClicksStepTheValueWithinTheRangeAndReformat) {
  c.resize(100, 40);
  c.SetFormatString(QStringLiteral("%.3d"));
  c.ResetValue();
  Click(Qt::LeftButton);  // lowers, never below the minimum
  EXPECT_EQ(c.Value(), 0.0f);
  EXPECT_EQ(c.Text(), "000");
  Click(Qt::RightButton);
  Click(Qt::RightButton);
  EXPECT_EQ(c.Value(), 2.0f);
  EXPECT_EQ(c.Text(), "002");

  // A clock text has no conversion: only the value moves.
  c.SetFormatString(QStringLiteral("00:01:07"));
  Click(Qt::RightButton);
  EXPECT_EQ(c.Value(), 3.0f);
  EXPECT_EQ(c.Text(), "00:01:07");

  c.SetEditable(false);
  Click(Qt::RightButton);
  EXPECT_EQ(c.Value(), 3.0f);

  c.SetEditable(true);
  c.SetFormatString(QStringLiteral("%d"));
  for (int i = 0; i < 120; ++i) Click(Qt::RightButton);
  EXPECT_EQ(c.Value(), 100.0f);
  EXPECT_EQ(c.Text(), "100");
}

TEST_F(CounterWidget, FloatModeFollowsTheFormat) {
  c.SetFormatString(QStringLiteral("%.2f"));
  EXPECT_TRUE(c.FloatMode());
  c.SetFormatString(QStringLiteral("f%d"));  // the 'f' must stand after the first character
  EXPECT_FALSE(c.FloatMode());
  c.SetFloatValue(1.5f);
  EXPECT_EQ(c.Text(), "f1");
}

}  // namespace
