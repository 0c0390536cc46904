// Level slider drawn in flat colours with a one-pixel bevel. It behaves as the classic
// trackbar the level code was written for: position 0 at the top (or left), Up, Left,
// Page Up and wheel-up lower the position, Down, Right, Page Down and wheel-down raise it,
// and a selection range can be shown inside the channel. In a window the wheel reaches it
// only while it has the focus (the dialog layer's rule for every list and slider). Moves made
// by the operator are reported through userMoved(); positions set by the program are not.
#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QImage>
#include <QPen>
#include <QRect>
#include <QSlider>

// One darkening step: each of red, green and blue that is at least 51 loses 51.
QColor DarkenColor(const QColor &color);
// One lightening step: each of red, green and blue below 205 gains 51.
QColor LightenColor(const QColor &color);
// Mean of two colours per channel, rounded down.
QColor MixColors(const QColor &a, const QColor &b);

class CMacSliderCtrl : public QSlider {
  Q_OBJECT

 public:
  // Shape of the thumb: pointing down (horizontal) or right (vertical), pointing up or left,
  // or a plain rounded rectangle.
  enum class ThumbPointing { DownOrRight, UpOrLeft, Both };

  explicit CMacSliderCtrl(QWidget *parent = nullptr);
  explicit CMacSliderCtrl(Qt::Orientation orientation, QWidget *parent = nullptr);
  ~CMacSliderCtrl() override;

  // Set by the owner; afterwards the owner calls ComputeColors, CreatePens and update().
  QColor m_crSelection;
  QColor m_crChannel;
  QColor m_crThumb;

  // Derives the shades of the thumb colour and the mixes of the palette's shadow colours.
  void ComputeColors();
  // Rebuilds the pens from the current colours.
  void CreatePens();
  void DeletePens();

  // Position as the level code sees it. SetPos is a program move and reports nothing.
  void SetPos(int nPos) { setValue(nPos); }
  int GetPos() const { return value(); }

  // Selection range shown inside the channel; nothing is shown unless start < end.
  void SetSelection(int nStart, int nEnd);

  void SetThumbPointing(ThumbPointing pointing);

  // Derived colours, as last computed.
  QColor Highlight1() const { return m_crHilight1; }
  QColor Highlight2() const { return m_crHilight2; }
  QColor Shadow1() const { return m_crShadow1; }
  QColor Shadow2() const { return m_crShadow2; }
  QColor DarkShadowMix() const { return m_crDkShadowMix; }
  QColor FaceShadowMix() const { return m_crFaceShadowMix; }
  QColor Hilight3D() const { return m_cr3DHilight; }

  // Geometry of the current drawing, in widget pixels.
  QRect ThumbRect() const;
  QRect ChannelRect() const;

  // Draws the slider as a paint does, into a new picture of the widget's size.
  QImage RenderToImage();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The operator moved the slider (key, wheel, click on the channel, drag), also when the
  // position stayed where it was; carries the position after the move.
  void userMoved(int position);

 protected:
  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void timerEvent(QTimerEvent *event) override;

 private:
  struct Layout {
    bool vertical = true;
    int crossStart = 0;   // first pixel across the slide direction available to the thumb
    int crossEnd = 0;     // one past the last
    int channelStart = 0; // along the slide direction: thumb centre at the minimum
    int channelEnd = 0;   // thumb centre at the maximum
    QRect thumb;
    QRect channel;
  };

  void Init(Qt::Orientation orientation);
  Layout ComputeLayout() const;
  int CentreOfValue(const Layout &lay, int v) const;
  int ValueOfCentre(const Layout &lay, int centre) const;
  int AlongOf(const QPoint &p) const;
  void Render(QImage &image);

  QPen m_penThumb;
  QPen m_penHilight1;
  QPen m_penHilight2;
  QPen m_penShadow1;
  QPen m_penShadow2;
  QPen m_penDkShadowMix;
  QPen m_penFaceShadowMix;
  QPen m_pen3DHilight;

  QColor m_crHilight1;
  QColor m_crHilight2;
  QColor m_crShadow1;
  QColor m_crShadow2;
  QColor m_crDkShadowMix;
  QColor m_crFaceShadowMix;
  QColor m_cr3DHilight;

  int m_nSelStart = 0;
  int m_nSelEnd = 0;
  ThumbPointing m_thumbPointing = ThumbPointing::DownOrRight;

  // Operator moves seen during the event being handled.
  bool m_bActionSeen = false;
  // Dragging: offset of the press from the thumb centre. Paging: the pressed point.
  int m_nDragOffset = 0;
  int m_nPagePoint = 0;
  SliderAction m_pageAction = SliderNoAction;
  QBasicTimer m_pageRepeat;
  QImage m_buffer;
};
