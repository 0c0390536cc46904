#include "controls/mac_slider.h"

#include <QApplication>
#include "support/window_shot.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Records what userMoved carried.
struct MoveLog {
  explicit MoveLog(CMacSliderCtrl *s) {
    QObject::connect(s, &CMacSliderCtrl::userMoved, [this](int v) { values.push_back(v); });
  }
  std::vector<int> values;
};

QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }

// A slider as the level windows set it up: vertical, 0..103, left-pointing thumb, the owner's
// three colours, and a palette with known shadow colours so the mixes can be checked.
std::unique_ptr<CMacSliderCtrl> MakeLevelSlider() {
  auto s = std::make_unique<CMacSliderCtrl>();
  QPalette pal = s->palette();
  pal.setColor(QPalette::Window, QColor(240, 240, 240));
  pal.setColor(QPalette::Button, QColor(240, 240, 240));
  pal.setColor(QPalette::Dark, QColor(160, 160, 160));
  pal.setColor(QPalette::Shadow, QColor(105, 105, 105));
  pal.setColor(QPalette::Light, QColor(255, 255, 255));
  pal.setColor(QPalette::WindowText, QColor(0, 0, 0));
  s->setPalette(pal);
  s->resize(30, 240);
  s->setRange(0, 103);
  s->setPageStep(10);
  s->SetThumbPointing(CMacSliderCtrl::ThumbPointing::UpOrLeft);
  s->m_crThumb = QColor(204, 204, 255);
  s->m_crSelection = QColor(153, 153, 153);
  s->m_crChannel = QColor(204, 204, 204);
  s->ComputeColors();
  s->CreatePens();
  return s;
}

int CountColour(const QImage &image, const QRect &area, QRgb colour) {
  int n = 0;
  const QRect r = area.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

void SendKey(QWidget *w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

void SendWheel(QWidget *w, int angleY) {
  const QPointF pos(w->width() / 2.0, w->height() / 2.0);
  QWheelEvent wheel(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, angleY), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &wheel);
}

void SendMouse(QWidget *w, QEvent::Type type, const QPoint &at) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons buttons =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

TEST(MacSliderColours, StepsAndMixesRoundAsIntegers) {
  struct Case {
    QColor in, darker, lighter;
  } cases[] = {
      {QColor(204, 204, 255), QColor(153, 153, 204), QColor(255, 255, 255)},
      {QColor(205, 51, 50), QColor(154, 0, 50), QColor(205, 102, 101)},
      {QColor(0, 255, 204), QColor(0, 204, 153), QColor(51, 255, 255)},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(DarkenColor(c.in), c.darker) << c.in.name().toStdString();
    EXPECT_EQ(LightenColor(c.in), c.lighter) << c.in.name().toStdString();
  }
  // The mean rounds down, also when the second colour is the darker one.
  EXPECT_EQ(MixColors(QColor(160, 160, 160), QColor(105, 105, 105)), QColor(132, 132, 132));
  EXPECT_EQ(MixColors(QColor(105, 0, 255), QColor(160, 1, 254)), QColor(132, 0, 254));
}

TEST(MacSliderColours, ShadesOfTheLevelWindowsThumb) {
  auto s = MakeLevelSlider();
  EXPECT_EQ(s->Highlight1(), QColor(255, 255, 255));
  EXPECT_EQ(s->Highlight2(), QColor(255, 255, 255));
  EXPECT_EQ(s->Shadow1(), QColor(153, 153, 204));
  EXPECT_EQ(s->Shadow2(), QColor(102, 102, 153));
  EXPECT_EQ(s->DarkShadowMix(), QColor(132, 132, 132));
  EXPECT_EQ(s->FaceShadowMix(), QColor(200, 200, 200));
  EXPECT_EQ(s->Hilight3D(), QColor(255, 255, 255));
}

TEST(MacSliderDrawing, DraggedThumbIsDarkerAndColoursComeBack) {
  auto s = MakeLevelSlider();
  s->SetPos(50);
  const QRect thumb = s->ThumbRect();
  const QImage normal = s->RenderToImage();
  EXPECT_GT(CountColour(normal, thumb, Rgb(204, 204, 255)), 20);
  EXPECT_EQ(CountColour(normal, thumb, Rgb(51, 51, 102)), 0);

  // Pressed, the body takes the darkened colour and the grips its second shadow.
  s->setSliderDown(true);
  const QImage pressed = s->RenderToImage();
  // Body pixels beside the grips, in the point and at the right end.
  for (const QPoint body : {QPoint(thumb.left() + 3, thumb.top() + 5),
                            QPoint(thumb.right() - 2, thumb.top() + 5)}) {
    EXPECT_EQ(normal.pixel(body) & 0xFFFFFF, Rgb(204, 204, 255) & 0xFFFFFF);
    EXPECT_EQ(pressed.pixel(body) & 0xFFFFFF, Rgb(153, 153, 204) & 0xFFFFFF);
  }
  EXPECT_GT(CountColour(pressed, thumb, Rgb(51, 51, 102)), 0);
  // The owner's colour and its shades are as before the drawing.
  EXPECT_EQ(s->m_crThumb, QColor(204, 204, 255));
  EXPECT_EQ(s->Shadow1(), QColor(153, 153, 204));
  s->setSliderDown(false);
}

TEST(MacSliderDrawing, PositionZeroIsAtTheTop) {
  auto s = MakeLevelSlider();
  s->SetPos(0);
  const QRect top = s->ThumbRect();
  s->SetPos(103);
  const QRect bottom = s->ThumbRect();
  EXPECT_LT(top.center().y(), bottom.center().y());
  EXPECT_GE(top.top(), 0);
  EXPECT_LE(bottom.bottom(), s->height() - 1);
  // The pointed thumb has its point on the left, where the window frame colour meets the
  // background near the left edge of the thumb rectangle only at mid height.
  const QImage img = s->RenderToImage();
  const int midY = bottom.top() + bottom.height() / 2;
  EXPECT_EQ(img.pixel(bottom.left(), midY) & 0xFFFFFF, 0u);
  EXPECT_NE(img.pixel(bottom.left(), bottom.top()) & 0xFFFFFF, 0u);
}

TEST(MacSliderDrawing, DisabledShowsFaceChannelAndNoGrips) {
  auto s = MakeLevelSlider();
  s->SetPos(20);
  const QRect thumb = s->ThumbRect();
  const QRect channel = s->ChannelRect();
  const QPoint inChannel(channel.center().x(), channel.bottom() - 4);

  const QImage enabled = s->RenderToImage();
  EXPECT_EQ(enabled.pixel(inChannel) & 0xFFFFFF, Rgb(204, 204, 204) & 0xFFFFFF);
  EXPECT_GT(CountColour(enabled, thumb, Rgb(102, 102, 153)), 0);  // grip shadows

  s->setEnabled(false);
  const QImage disabled = s->RenderToImage();
  EXPECT_EQ(disabled.pixel(inChannel) & 0xFFFFFF, Rgb(240, 240, 240) & 0xFFFFFF);
  EXPECT_EQ(CountColour(disabled, thumb, Rgb(102, 102, 153)), 0);
  EXPECT_EQ(s->m_crChannel, QColor(204, 204, 204));
}

TEST(MacSliderDrawing, SelectionFillsOnlyItsPartOfTheChannel) {
  auto s = MakeLevelSlider();
  s->SetPos(103);  // thumb out of the way at the bottom
  s->SetSelection(0, 52);
  const QRect ch = s->ChannelRect();
  const QImage img = s->RenderToImage();
  const int x = ch.center().x();
  const int n = ch.height();
  const int b = 52 * n / 103;
  EXPECT_EQ(img.pixel(x, ch.top() + 3) & 0xFFFFFF, Rgb(153, 153, 153) & 0xFFFFFF);
  EXPECT_EQ(img.pixel(x, ch.top() + b - 3) & 0xFFFFFF, Rgb(153, 153, 153) & 0xFFFFFF);
  EXPECT_EQ(img.pixel(x, ch.top() + b + 1) & 0xFFFFFF, Rgb(204, 204, 204) & 0xFFFFFF);
}

TEST(MacSliderDrawing, NoSelectionWhenEmptyOrWithoutARange) {
  struct Case {
    int min, max, selStart, selEnd;
  } cases[] = {
      {0, 103, 40, 40},  // empty selection
      {0, 103, 60, 10},  // reversed
      {5, 5, 0, 10},     // no range to place a selection on
      {0, 0, 0, 10},
      {10, 3, 0, 10},
  };
  for (const Case &c : cases) {
    auto s = MakeLevelSlider();
    s->setRange(c.min, c.max);
    s->SetSelection(c.selStart, c.selEnd);
    const QImage img = s->RenderToImage();
    EXPECT_EQ(CountColour(img, img.rect(), Rgb(153, 153, 153)), 0)
        << c.min << ".." << c.max << " sel " << c.selStart << ".." << c.selEnd;
  }
}

TEST(MacSliderInput, KeysAndWheelMoveAsTheTrackbar) {
  struct Case {
    const char *what;
    int key;    // 0 = wheel
    int wheel;  // angle delta
    int expected;
  } cases[] = {
      {"Up", Qt::Key_Up, 0, 49},          {"Left", Qt::Key_Left, 0, 49},
      {"Down", Qt::Key_Down, 0, 51},      {"Right", Qt::Key_Right, 0, 51},
      {"PageUp", Qt::Key_PageUp, 0, 40},  {"PageDown", Qt::Key_PageDown, 0, 60},
      {"Home", Qt::Key_Home, 0, 0},       {"End", Qt::Key_End, 0, 103},
      {"wheel up", 0, 120, -1},           {"wheel down", 0, -120, +1},
  };
  for (const Case &c : cases) {
    auto s = MakeLevelSlider();
    s->SetPos(50);
    MoveLog moved(s.get());
    if (c.key)
      SendKey(s.get(), c.key);
    else
      SendWheel(s.get(), c.wheel);
    if (c.key) {
      EXPECT_EQ(s->GetPos(), c.expected) << c.what;
    } else if (c.expected < 0) {
      EXPECT_LT(s->GetPos(), 50) << c.what;
    } else {
      EXPECT_GT(s->GetPos(), 50) << c.what;
    }
    ASSERT_EQ(moved.values.size(), 1u) << c.what;
    EXPECT_EQ(moved.values[0], s->GetPos()) << c.what;
  }
}

TEST(MacSliderInput, MoveAtTheEndIsStillReported) {
  auto s = MakeLevelSlider();
  s->SetPos(0);
  MoveLog moved(s.get());
  SendKey(s.get(), Qt::Key_Up);
  EXPECT_EQ(s->GetPos(), 0);
  EXPECT_EQ(moved.values, std::vector<int>{0});
  // Keys the slider does not use pass on and report nothing.
  SendKey(s.get(), Qt::Key_Return);
  EXPECT_EQ(moved.values.size(), 1u);
}

TEST(MacSliderInput, ProgramMovesReportNothing) {
  auto s = MakeLevelSlider();
  MoveLog moved(s.get());
  int changed = 0;
  QObject::connect(s.get(), &QAbstractSlider::valueChanged, [&changed](int) { ++changed; });
  s->SetPos(30);
  s->setValue(31);
  s->setRange(0, 20);  // clamps the position
  s->SetSelection(0, 10);
  // A repaint after the program's moves must not report them late either.
  s->RenderToImage();
  s->repaint();
  EXPECT_EQ(s->GetPos(), 20);
  EXPECT_GE(changed, 3);
  EXPECT_TRUE(moved.values.empty());
}

// A closed window's controls are deleted later, through the slider's own event handler,
// which must not touch the slider once the base handler has deleted it.
TEST(MacSliderInput, ADeferredDeleteLeavesNothingTouchedAfterwards) {
  auto s = MakeLevelSlider();
  QPointer<CMacSliderCtrl> watch(s.get());
  s.release()->deleteLater();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the sanitizers fail a late touch
  EXPECT_TRUE(watch.isNull());
}

TEST(MacSliderInput, DragAndChannelClicks) {
  auto s = MakeLevelSlider();
  s->SetPos(20);
  MoveLog moved(s.get());

  const QPoint grab = s->ThumbRect().center();
  SendMouse(s.get(), QEvent::MouseButtonPress, grab);
  EXPECT_TRUE(s->isSliderDown());
  SendMouse(s.get(), QEvent::MouseMove, grab + QPoint(0, 60));
  const int dragged = s->GetPos();
  EXPECT_GT(dragged, 40);
  SendMouse(s.get(), QEvent::MouseButtonRelease, grab + QPoint(0, 60));
  EXPECT_FALSE(s->isSliderDown());
  ASSERT_FALSE(moved.values.empty());
  EXPECT_EQ(moved.values.back(), dragged);

  // A click on the channel below the thumb pages down, above it pages up.
  const int before = s->GetPos();
  const QPoint below(s->ChannelRect().center().x(), s->height() - 3);
  SendMouse(s.get(), QEvent::MouseButtonPress, below);
  SendMouse(s.get(), QEvent::MouseButtonRelease, below);
  EXPECT_EQ(s->GetPos(), before + 10);
  const QPoint above(s->ChannelRect().center().x(), 3);
  SendMouse(s.get(), QEvent::MouseButtonPress, above);
  SendMouse(s.get(), QEvent::MouseButtonRelease, above);
  EXPECT_EQ(s->GetPos(), before);
}

TEST(MacSliderDrawing, ShapesAndOrientationsPaintWithoutStrayPixels) {
  // Every thumb shape in both orientations: the thumb's fill stays inside its rectangle.
  for (Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
    using TP = CMacSliderCtrl::ThumbPointing;
    for (auto shape : {TP::DownOrRight, TP::UpOrLeft, TP::Both}) {
      CMacSliderCtrl s(o);
      s.resize(o == Qt::Vertical ? QSize(30, 200) : QSize(200, 30));
      s.setRange(0, 100);
      s.SetPos(37);
      s.setTickPosition(QSlider::TicksBothSides);
      s.setTickInterval(10);
      s.SetThumbPointing(shape);
      s.m_crThumb = QColor(204, 204, 255);
      s.ComputeColors();
      s.CreatePens();
      const QImage img = s.RenderToImage();
      const QRgb fill = Rgb(204, 204, 255);
      const QRect thumb = s.ThumbRect();
      const int inside = CountColour(img, thumb, fill);
      EXPECT_GT(inside, 10);
      EXPECT_EQ(CountColour(img, img.rect(), fill), inside);
      EXPECT_TRUE(o == Qt::Vertical ? thumb.width() > thumb.height()
                                    : thumb.height() > thumb.width());
    }
  }
}

// What the widget puts on screen is the current state's drawing: a pressed, released or disabled
// slider never shows a stale picture, and a horizontal one shows its tick marks.
TEST(MacSliderDrawing, GrabShowsTheCurrentState) {
  auto s = MakeLevelSlider();
  s->SetPos(40);
  s->SetSelection(0, 86);
  const auto grab = [](CMacSliderCtrl &w, const char *name) {
    const QImage shown = GrabShot(w, QString::fromLatin1(name));
    EXPECT_EQ(shown, w.RenderToImage().convertToFormat(QImage::Format_RGB32)) << name;
    return shown;
  };
  const QRect thumb = s->ThumbRect();
  const QImage level = grab(*s, "slider_level.png");
  EXPECT_GT(CountColour(level, thumb, Rgb(204, 204, 255)), 20);
  EXPECT_GT(CountColour(level, s->ChannelRect(), Rgb(153, 153, 153)), 20);  // the selection
  s->setSliderDown(true);
  const QImage pressed = grab(*s, "slider_pressed.png");
  EXPECT_NE(pressed, level);  // the darkened thumb (its colours are checked on RenderToImage above)
  s->setSliderDown(false);
  EXPECT_EQ(grab(*s, "slider_released.png"), level);
  s->setEnabled(false);
  EXPECT_NE(grab(*s, "slider_disabled.png"), level);

  CMacSliderCtrl h(Qt::Horizontal);
  h.resize(200, 34);
  h.setRange(0, 97);
  h.SetPos(30);
  h.setTickPosition(QSlider::TicksBelow);
  h.setTickInterval(10);
  const QImage horizontal = grab(h, "slider_horizontal.png");
  // Eleven ticks (0, 10, ..., 90 and the end) below the channel in the text colour; the thumb
  // may cover one or two of them.
  const QRgb tick = h.palette().color(QPalette::Active, QPalette::WindowText).rgb();
  const QRect thumbH = h.ThumbRect();
  int tickColumns = 0;
  for (int x = 0; x < horizontal.width(); ++x) {
    if (x >= thumbH.left() - 1 && x <= thumbH.right() + 1) continue;
    if (CountColour(horizontal, QRect(x, h.ChannelRect().bottom() + 2, 1, h.height()), tick) >= 2) ++tickColumns;
  }
  EXPECT_GE(tickColumns, 9);
  EXPECT_LE(tickColumns, 11 * 2);  // one or two pixels wide each
}

}  // namespace
