// Indicator-lamp button: a push button that shows one of several states, each with its own
// icon and colours, beside an optional caption. The connection LED, the response lamp of the
// automatic test and the band LEDs of the fitting window are made of it; each owner uses two
// states, 0 = lamp off and 1 = lamp lit, and changes them only through SetState.
// This folder depends on Qt Widgets and src/shared only.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QVector>

class CLedButton : public QPushButton {
  Q_OBJECT

 public:
  // One state of the lamp. The button owns the icon.
  struct LedData {
    QColor textColor;        // caption colour while enabled
    QColor backgroundColor;  // fill of the whole button
    QPixmap icon;            // null = none
    int width = 0;           // icon size in pixels, as drawn
    int height = 0;
  };

  explicit CLedButton(QWidget *parent = nullptr);
  explicit CLedButton(const QString &text, QWidget *parent = nullptr);
  ~CLedButton() override;

  // Drops every state's icon and rebuilds two plain states in the palette's button colours.
  void InitStates();

  // Shows state n. The same state again changes nothing; an index beyond the states keeps
  // the current state but still repaints.
  void SetState(unsigned nState);
  unsigned GetState() const { return m_nCurrentState; }
  unsigned GetNumberOfStates() const { return static_cast<unsigned>(m_states.size()); }

  // Gives state n its icon, drawn at the pixmap's size. A null pixmap leaves the state
  // without an icon (true); an index beyond the states is refused (false).
  bool SetStateIcon(unsigned nState, const QPixmap &icon);
  // Loads the icon from a file or resource at the given size. An empty name leaves the state
  // without an icon (true); a picture that cannot be read leaves it without one and answers
  // false, like an index beyond the states.
  bool SetStateIcon(unsigned nState, const QString &fileName, const QSize &size);
  void ClearStateIcon(unsigned nState);

  // Every state back to the palette's button text on button face; with bRedraw, repaints.
  void ResetStateColors(bool bRedraw);

  const LedData *StateData(unsigned nState) const;

  // Where the caption goes: Qt::AlignLeft (the default), Qt::AlignHCenter or Qt::AlignRight.
  void SetCaptionAlignment(Qt::Alignment align);
  // Icon at the right edge and caption left of it, instead of icon at the left edge.
  void SetIconOnRight(bool bRight);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
  void changeEvent(QEvent *event) override;

  // Paints the whole item rectangle in the current state's background colour.
  virtual void DrawBackground(QPainter &painter, const QRect &rcItem);

 private:
  void DrawItem(QPainter &painter);
  // SetState accepts only existing states, so the current one always exists.
  const LedData &CurrentState() const { return m_states[static_cast<int>(m_nCurrentState)]; }

  QVector<LedData> m_states;
  unsigned m_nCurrentState = 0;
  Qt::Alignment m_captionAlign = Qt::AlignLeft;
  bool m_bIconOnRight = false;
};
