#include "controls/audiogram_chart.h"
#include "shared/globals.h"
#include "support/window_shot.h"

#include <QDir>
#include <QMouseEvent>
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr std::array<int, 6> kNominalHz = {250, 500, 1000, 2000, 4000, 8000};

int ClientXOf(double hz, int ear) { return LogicalToClientX(LogicalX(hz, ear)); }
int ClientYOfLevel(int code) { return LogicalToClientY(LogicalY(code)); }

bool IsRgb(QRgb px, int r, int g, int b) { return qRed(px) == r && qGreen(px) == g && qBlue(px) == b; }

// True when a pixel of the colour lies within `radius` of (x, y): one-pixel lines may land a
// pixel off the exact mapped point.
bool ColourNear(const QImage &img, int x, int y, int r, int g, int b, int radius = 1) {
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (img.valid(x + dx, y + dy) && IsRgb(img.pixel(x + dx, y + dy), r, g, b)) return true;
  return false;
}

int CountColour(const QImage &img, const QRect &area, int r, int g, int b) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (IsRgb(img.pixel(x, y), r, g, b)) ++n;
  return n;
}

void MaybeSave(const QImage &img, const char *name) { SaveImageShot(img, QString::fromLatin1(name)); }

}  // namespace

TEST(AudiogramChartGeometry, EveryDrawnBandFallsInItsClickColumnInBothPanes) {
  for (int k = 0; k < 72; ++k) {
    const int hz = kBandFreqHz[static_cast<size_t>(k)];
    EXPECT_EQ(BandColumnAt(ClientXOf(hz, 0), 0), k) << hz << " Hz left";
    EXPECT_EQ(BandColumnAt(ClientXOf(hz, 1), chart::kRightPaneOffset), k) << hz << " Hz right";
  }
  for (int k = 0; k < 6; ++k) {
    const int hz = kNominalHz[static_cast<size_t>(k)];
    EXPECT_EQ(SixBandColumnAt(ClientXOf(hz, 0), 0), k) << hz << " Hz left";
    EXPECT_EQ(SixBandColumnAt(ClientXOf(hz, 1), chart::kRightPaneOffset), k) << hz << " Hz right";
  }
}

TEST(AudiogramChartGeometry, ClickColumnsAtTheirEdges) {
  struct Case {
    int x, pane, band, six;
  };
  const Case cases[] = {
      {34, -1, -1, -1},  {35, 0, 0, 0},     {58, 0, 0, 0},     {59, 0, 1, 0},    {79, 0, 5, 0},
      {80, 0, 5, 1},     {309, 0, 53, 4},   {310, 0, 54, 5},   {390, 0, 70, 5},  {393, 0, 71, 5},
      {394, 0, -1, -1},  {395, 0, -1, -1},  {396, -1, -1, -1}, {431, -1, -1, -1}, {432, 397, 0, 0},
      {455, 397, 0, 0},  {456, 397, 1, 0},  {790, 397, 71, 5}, {791, 397, -1, -1}, {792, 397, -1, -1},
      {793, -1, -1, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(PaneOffsetAt(c.x), c.pane) << "x " << c.x;
    if (c.pane < 0) continue;
    EXPECT_EQ(BandColumnAt(c.x, c.pane), c.band) << "x " << c.x;
    EXPECT_EQ(SixBandColumnAt(c.x, c.pane), c.six) << "x " << c.x;
  }
}

TEST(AudiogramChartGeometry, LevelLadder) {
  struct Case {
    int y, level;
  };
  const Case cases[] = {{0, 0},    {54, 0},    {55, 1},    {57, 1},    {58, 2},  {59, 2},
                        {60, 3},   {113, 22},  {114, 23},  {118, 23},  {119, 24}, {327, 102},
                        {328, 103}, {359, 103}, {5000, 103}};
  for (const Case &c : cases) EXPECT_EQ(LevelCodeAtY(c.y), c.level) << "y " << c.y;

  // Rising, and every level 0..103 reachable by some row.
  std::array<bool, 104> seen{};
  int previous = 0;
  for (int y = 0; y < 400; ++y) {
    const int level = LevelCodeAtY(y);
    ASSERT_GE(level, previous) << "y " << y;
    previous = level;
    seen[static_cast<size_t>(level)] = true;
  }
  for (int level = 0; level <= 103; ++level) EXPECT_TRUE(seen[static_cast<size_t>(level)]) << level;

  // A click on a drawn level reads back that level within one step (the ladder's rows and
  // the drawing's rounding differ by a pixel here and there); a ladder off by the 29 hidden
  // rows would be ten levels out.
  for (int code = 0; code <= 103; ++code) {
    const int got = LevelCodeAtY(ClientYOfLevel(code));
    EXPECT_LE(std::abs(got - code), 1) << code << " read " << got;
  }
}

TEST(AudiogramChartGeometry, HitTestAcceptsOnlyRowsOfTheSixBandWindowAndKnowsTheEar) {
  EXPECT_FALSE(HitTestChart({100, 41}).inPane);
  EXPECT_FALSE(HitTestChart({100, 360}).inPane);
  EXPECT_FALSE(HitTestChart({410, 200}).inPane);

  const ChartHit top = HitTestChart({100, 42});
  EXPECT_TRUE(top.inPane);
  EXPECT_EQ(top.ear, 0);
  EXPECT_EQ(top.levelCode, 0);

  const ChartHit right = HitTestChart({100 + 397, 359});
  EXPECT_TRUE(right.inPane);
  EXPECT_EQ(right.ear, 1);
  EXPECT_EQ(right.paneOffset, 397);
  EXPECT_EQ(right.bandColumn, BandColumnAt(100, 0));
  EXPECT_EQ(right.sixBandColumn, 1);
  EXPECT_EQ(right.levelCode, 103);

  const ChartHit edge = HitTestChart({394, 200});
  EXPECT_TRUE(edge.inPane);
  EXPECT_EQ(edge.bandColumn, -1);
  EXPECT_EQ(edge.sixBandColumn, -1);
}

TEST(AudiogramChartGeometry, LogicalToClientMapping) {
  EXPECT_EQ(LogFreqPos(800), 29030);
  EXPECT_EQ(LogFreqPos(175), 22430);
  EXPECT_EQ(LogFreqPos(195), 22900);
  EXPECT_EQ(LogFreqPos(190), 22787);
  EXPECT_EQ(LogFreqPos(1000), 30000);
  EXPECT_EQ(LogicalX(800, 0), 21030);
  EXPECT_EQ(LogicalX(800, 1), 42030);

  // x * 800 / 42290 - 250; y shown 29 rows above where it is drawn: 45 - y * 185 / 700 - 29.
  EXPECT_EQ(LogicalToClient(0, 0), QPoint(-250, 16));
  EXPECT_EQ(LogicalToClient(42290, -700), QPoint(550, 201));
  EXPECT_EQ(LogicalToClient(21030, -30), QPoint(148, 24));
  // The 0 dB HL grid line and an untested level (code 5) share a row.
  EXPECT_EQ(ClientYOfLevel(5), LogicalToClientY(-200));
  // Code 0 (-5 dB HL) above the 0 dB line, 103 (98 dB HL) inside the lowest band (client 308..359).
  EXPECT_LT(ClientYOfLevel(0), LogicalToClientY(-200));
  EXPECT_GT(ClientYOfLevel(103), 308);
  EXPECT_LT(ClientYOfLevel(103), 359);
  // Logical pen widths draw as on the screen: a pixel or so.
  EXPECT_EQ(LogicalPenWidth(71), 1);
  EXPECT_EQ(LogicalPenWidth(10), 1);
  EXPECT_EQ(LogicalPenWidth(5), 1);
  EXPECT_EQ(LogicalPenWidth(212), 4);
}

class AudiogramChartPicture : public ::testing::Test {
 protected:
  static SixBandChartState TwoEars() {
    SixBandChartState st;
    st.levels = {5, 20, 40, 60, 80, 103,   // left
                 0, 10, 30, 50, 70, 90};   // right
    st.transducer = 2;
    return st;
  }
};

TEST_F(AudiogramChartPicture, FrameBandsAndGridColours) {
  const QImage img = RenderSixBandChart(chart::kSixBandClientSize, TwoEars());
  MaybeSave(img, "audiogram_chart_two_ears.png");
  ASSERT_EQ(img.size(), chart::kSixBandClientSize);

  EXPECT_TRUE(IsRgb(img.pixel(0, 200), 190, 190, 190));   // background outline
  EXPECT_TRUE(IsRgb(img.pixel(20, 420), 240, 240, 240));  // background
  // Pane frames in the grid pen, shown from client row 43.
  EXPECT_TRUE(IsRgb(img.pixel(200, 42), 50, 50, 50));
  EXPECT_TRUE(IsRgb(img.pixel(34, 200), 50, 50, 50));
  EXPECT_TRUE(IsRgb(img.pixel(432 - 1, 200), 50, 50, 50));
  EXPECT_TRUE(IsRgb(img.pixel(200, 41), 240, 240, 240));

  // Grey bands, sampled right of the right pane's first band column, clear of grid and curves.
  struct Band {
    int y, grey;
  };
  const Band bands[] = {{50, 255}, {130, 245}, {200, 235}, {265, 225}, {340, 210}};
  const int xIn = 440;
  for (const Band &b : bands) {
    EXPECT_TRUE(IsRgb(img.pixel(xIn, b.y), b.grey, b.grey, b.grey)) << "y " << b.y << " " << std::hex << img.pixel(xIn, b.y);
  }

  // Grid: a vertical line at 1 kHz and a horizontal line at 50 dB HL, both panes.
  for (int ear = 0; ear < 2; ++ear) {
    const int x1k = ClientXOf(1000, ear);
    EXPECT_TRUE(IsRgb(img.pixel(x1k, 315), 192, 192, 192)) << "ear " << ear;
    const int y50 = LogicalToClientY(-700);
    const int xMid = (ClientXOf(300, ear) + ClientXOf(400, ear)) / 2;
    EXPECT_TRUE(IsRgb(img.pixel(xMid, y50), 192, 192, 192)) << "ear " << ear;
  }
}

TEST_F(AudiogramChartPicture, EachEarDrawsItsOwnLevelsInItsOwnColours) {
  const SixBandChartState st = TwoEars();
  const QImage img = RenderSixBandChart(chart::kSixBandClientSize, st);
  for (int band = 0; band < 6; ++band) {
    const int hz = kNominalHz[static_cast<size_t>(band)];
    const int leftCode = st.levels[static_cast<size_t>(band)];
    const int rightCode = st.levels[static_cast<size_t>(6 + band)];
    // Left: blue cross (0, 0, 240) at its point; right: red disc (240, 0, 0) at its point.
    EXPECT_TRUE(ColourNear(img, ClientXOf(hz, 0), ClientYOfLevel(leftCode), 0, 0, 240)) << hz;
    EXPECT_TRUE(ColourNear(img, ClientXOf(hz, 1), ClientYOfLevel(rightCode), 240, 0, 0, 0)) << hz;
    // Neither ear shows up at the other ear's level.
    EXPECT_FALSE(ColourNear(img, ClientXOf(hz, 0), ClientYOfLevel(rightCode), 240, 0, 0, 3)) << hz;
    EXPECT_FALSE(ColourNear(img, ClientXOf(hz, 1), ClientYOfLevel(leftCode), 0, 0, 240, 3)) << hz;
  }
  // The polylines between the marks: pure blue left, pure red right.
  for (int band = 0; band < 5; ++band) {
    for (int ear = 0; ear < 2; ++ear) {
      const int x0 = ClientXOf(kNominalHz[static_cast<size_t>(band)], ear);
      const int x1 = ClientXOf(kNominalHz[static_cast<size_t>(band + 1)], ear);
      const int y0 = ClientYOfLevel(st.levels[static_cast<size_t>(ear * 6 + band)]);
      const int y1 = ClientYOfLevel(st.levels[static_cast<size_t>(ear * 6 + band + 1)]);
      const bool found = ear == 0 ? ColourNear(img, (x0 + x1) / 2, (y0 + y1) / 2, 0, 0, 255)
                                  : ColourNear(img, (x0 + x1) / 2, (y0 + y1) / 2, 255, 0, 0);
      EXPECT_TRUE(found) << "ear " << ear << " segment " << band;
    }
  }
  // The transducer tag in its colour between the panes.
  EXPECT_GT(CountColour(img, QRect(390, 5, 80, 70), 200, 60, 60), 20);
}

TEST_F(AudiogramChartPicture, UntestedLevelsLieOnTheZeroLineAndAreMarked) {
  SixBandChartState st;  // all twelve levels 5
  const QImage img = RenderSixBandChart(chart::kSixBandClientSize, st);
  const int y0 = LogicalToClientY(-200);
  // Line or mark colour all along the 0 dB HL line, from the 250 Hz to the 8000 Hz point.
  for (int x = ClientXOf(250, 0); x <= ClientXOf(8000, 0); ++x) {
    const QRgb px = img.pixel(x, y0);
    EXPECT_TRUE(IsRgb(px, 0, 0, 255) || IsRgb(px, 0, 0, 240)) << "left x " << x;
  }
  for (int x = ClientXOf(250, 1); x <= ClientXOf(8000, 1); ++x) {
    const QRgb px = img.pixel(x, y0);
    EXPECT_TRUE(IsRgb(px, 255, 0, 0) || IsRgb(px, 240, 0, 0)) << "right x " << x;
  }
  for (int hz : kNominalHz) {
    EXPECT_TRUE(ColourNear(img, ClientXOf(hz, 0), y0, 0, 0, 240)) << hz;
    EXPECT_TRUE(ColourNear(img, ClientXOf(hz, 1), y0, 240, 0, 0, 0)) << hz;
  }
}

TEST_F(AudiogramChartPicture, TransducerTagAndHiddenCurves) {
  SixBandChartState st = TwoEars();
  auto tagArea = [](const QImage &img) { return img.copy(QRect(390, 5, 80, 70)); };
  st.transducer = 1;
  const QImage headphones = tagArea(RenderSixBandChart(chart::kSixBandClientSize, st));
  st.transducer = 2;
  const QImage earphones = tagArea(RenderSixBandChart(chart::kSixBandClientSize, st));
  st.transducer = 0;
  const QImage none = tagArea(RenderSixBandChart(chart::kSixBandClientSize, st));
  EXPECT_NE(headphones, earphones);
  EXPECT_EQ(none, earphones);  // no transducer reads "E/P" too

  // The automatic window before results: frame only, outlines over the bands.
  st.curvesShown = false;
  st.cursor.shown = true;
  st.style = ChartFrameStyle::kAutomatic;
  const QImage automatic = RenderSixBandChart(chart::kSixBandClientSize, st);
  MaybeSave(automatic, "audiogram_chart_automatic.png");
  const QRect panes(35, 43, 760, 318);
  EXPECT_EQ(CountColour(automatic, panes, 0, 0, 255), 0);
  EXPECT_EQ(CountColour(automatic, panes, 255, 0, 0), 0);
  EXPECT_GT(CountColour(automatic, panes, 50, 50, 50), 0);  // frames
  EXPECT_TRUE(IsRgb(automatic.pixel(0, 200), 225, 225, 225));
  EXPECT_TRUE(IsRgb(automatic.pixel(35, 200), 50, 50, 50));  // outline drawn over the band
}

TEST_F(AudiogramChartPicture, CursorTextStaysInsideThePane) {
  // Leftmost text pixel below the dot row, inside the right pane.
  auto textStart = [](const SixBandChartState &st) {
    const QImage img = RenderSixBandChart(chart::kSixBandClientSize, st);
    const int y = ClientYOfLevel(st.cursor.levelCode);
    for (int x = 432; x < 793; ++x)
      for (int row = y + 4; row <= y + 12; ++row) {
        const QRgb px = img.pixel(x, row);
        if (qRed(px) < 90 && qGreen(px) < 90 && qBlue(px) < 90) return x;
      }
    return -1;
  };
  SixBandChartState st;
  st.levels.fill(103);  // curves out of the way
  st.cursor = ChartCursor{true, chart::kRightPaneOffset, 56, 40};
  const int at6650 = textStart(st);
  EXPECT_NEAR(at6650, ClientXOf(6650, 1), 2);
  st.cursor.bandColumn = 60;  // 8370 Hz: text at 7040 Hz
  const int at8370 = textStart(st);
  EXPECT_NEAR(at8370, ClientXOf(7040, 1), 2);
  MaybeSave(RenderSixBandChart(chart::kSixBandClientSize, st), "audiogram_chart_cursor.png");

  // The dot sits at the band's own frequency and level.
  const QImage img = RenderSixBandChart(chart::kSixBandClientSize, st);
  EXPECT_TRUE(ColourNear(img, ClientXOf(8370, 1), ClientYOfLevel(40), 50, 50, 50, 0));
}

TEST(AudiogramChartWidgetTest, ShowsTheRenderedChartAndReportsClicks) {
  AudiogramChartWidget w;
  SixBandChartState st;
  st.levels = {10, 20, 30, 40, 50, 60, 60, 50, 40, 30, 20, 10};
  st.cursor = ChartCursor{true, 0, 20, 30};
  st.transducer = 1;
  w.setState(st);
  const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
  MaybeSave(shown, "audiogram_chart_widget.png");
  EXPECT_EQ(shown, RenderSixBandChart(w.size(), st));

  QPoint pressed(-1, -1), released(-1, -1);
  QObject::connect(&w, &AudiogramChartWidget::mousePressed, [&](QPoint p) { pressed = p; });
  QObject::connect(&w, &AudiogramChartWidget::mouseReleased, [&](QPoint p) { released = p; });
  QMouseEvent down(QEvent::MouseButtonPress, QPointF(120, 200), QPointF(120, 200), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &down);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(500, 210), QPointF(500, 210), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &up);
  EXPECT_EQ(pressed, QPoint(120, 200));
  EXPECT_EQ(released, QPoint(500, 210));
}
