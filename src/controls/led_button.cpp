/*
 * Draws a lamp-style push button whose look comes from the current entry in a list of per-state
 * records (colour pair, optional icon, icon size). Setters change a state's icon, colours or the
 * current index and then request a repaint. Painting fills the background, puts the icon at one
 * edge and fits the caption into the rest. sizeHint uses the same gap and caption conversion, so
 * the size it asks for matches what is painted.
 */
#include "controls/led_button.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// Gap between the icon and the caption; kept even when a state has no icon.
constexpr int kCaptionGap = 3;

// Measuring and drawing both use these flags, so the measured box matches the drawn text; with
// TextShowMnemonic an ampersand marks an underlined shortcut rather than being shown.
constexpr int kCaptionFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;

// Turns Windows line endings into single newlines; sizeHint and DrawItem both call this, so they
// measure the same string.
QString CaptionText(const QString &text) {
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}

}  // namespace

// An indicator must not become a dialog's default button and take its Enter key.
CLedButton::CLedButton(QWidget *parent) : QPushButton(parent) {
  setAutoDefault(false);
  InitStates();
}

// Same setup as the parent-only constructor, so both start with two plain, unlit states.
CLedButton::CLedButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {
  setAutoDefault(false);
  InitStates();
}

CLedButton::~CLedButton() = default;

void CLedButton::InitStates() {
  // Clearing before resizing gives both states default records (null icon, 0 by 0), then the
  // palette colours, without a repaint.
  m_states.clear();
  m_states.resize(2);
  ResetStateColors(false);
}

void CLedButton::SetState(unsigned nState) {
  if (nState == m_nCurrentState) return;
  if (nState < GetNumberOfStates()) m_nCurrentState = nState;
  update();
}

bool CLedButton::SetStateIcon(unsigned nState, const QPixmap &icon) {
  if (nState >= GetNumberOfStates()) return false;
  LedData &d = m_states[static_cast<int>(nState)];
  d.icon = icon;
  // Drawn at its own size in device-independent pixels (0 by 0 for a null pixmap).
  const QSize size = icon.deviceIndependentSize().toSize();
  d.width = size.width();
  d.height = size.height();
  update();
  return true;
}

bool CLedButton::SetStateIcon(unsigned nState, const QString &fileName, const QSize &size) {
  if (nState >= GetNumberOfStates()) return false;
  // An empty name is treated as a request for no icon, not as a read failure.
  if (fileName.isEmpty()) return SetStateIcon(nState, QPixmap());
  QImageReader reader(fileName);
  // Without a valid size the image is read at its own size.
  if (size.isValid()) reader.setScaledSize(size);
  const QImage image = reader.read();
  if (image.isNull()) {
    // A failed read still clears the old icon, so a stale picture is never shown.
    SetStateIcon(nState, QPixmap());
    return false;
  }
  return SetStateIcon(nState, QPixmap::fromImage(image));
}

void CLedButton::ClearStateIcon(unsigned nState) {
  if (nState >= GetNumberOfStates()) return;
  LedData &d = m_states[static_cast<int>(nState)];
  d.icon = QPixmap();
  d.width = 0;
  d.height = 0;
}

void CLedButton::ResetStateColors(bool bRedraw) {
  const QColor text = palette().color(QPalette::Active, QPalette::ButtonText);
  const QColor face = palette().color(QPalette::Active, QPalette::Button);
  for (LedData &d : m_states) {
    d.textColor = text;
    d.backgroundColor = face;
  }
  if (bRedraw) update();
}

const CLedButton::LedData *CLedButton::StateData(unsigned nState) const {
  if (nState >= GetNumberOfStates()) return nullptr;
  return &m_states[static_cast<int>(nState)];
}

void CLedButton::SetCaptionAlignment(Qt::Alignment align) {
  // Only the horizontal bits are kept; DrawItem always centres the caption vertically.
  m_captionAlign = align & Qt::AlignHorizontal_Mask;
  update();
}

void CLedButton::SetIconOnRight(bool bRight) {
  m_bIconOnRight = bRight;
  update();
}

QSize CLedButton::sizeHint() const {
  int iconW = 0;
  int iconH = 0;
  for (const LedData &d : m_states) {
    iconW = std::max(iconW, d.width);
    iconH = std::max(iconH, d.height);
  }
  const QFontMetrics fm(font());
  const QString text = CaptionText(this->text());
  // With no caption the height is the tallest icon alone; the width still includes the gap. For
  // example, a 16 by 16 icon with a 40 by 14 caption gives 16 + 3 + 40 = 59 by 16.
  const QSize textSize = text.isEmpty() ? QSize(0, 0) : fm.size(Qt::TextShowMnemonic, text);
  return {iconW + kCaptionGap + textSize.width(), std::max(iconH, textSize.height())};
}

// Layouts can never squeeze the button below icon, gap and caption.
QSize CLedButton::minimumSizeHint() const { return sizeHint(); }

void CLedButton::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  DrawItem(painter);
}

void CLedButton::changeEvent(QEvent *event) {
  QPushButton::changeEvent(event);
  // The counterpart of a system colour change: every state takes the new button colours.
  if (event->type() == QEvent::PaletteChange) ResetStateColors(true);
}

void CLedButton::DrawBackground(QPainter &painter, const QRect &rcItem) {
  painter.fillRect(rcItem, CurrentState().backgroundColor);
}

void CLedButton::DrawItem(QPainter &painter) {
  const bool bDisabled = !isEnabled();
  const QRect rcItem = rect();
  DrawBackground(painter, rcItem);

  const LedData &state = CurrentState();

  // Icon at one edge, caption beside it; the gap stays when there is no icon.
  QRect rcCaption = rcItem;
  int iconX = rcItem.left();
  if (m_bIconOnRight) {
    // Example: width 100 with a 16-pixel icon puts the icon at x 84, and the caption ends at x 80,
    // leaving pixels 81 to 83 as the gap.
    iconX = rcItem.left() + rcItem.width() - state.width;
    rcCaption.setRight(iconX - kCaptionGap - 1);
  } else {
    rcCaption.setLeft(rcItem.left() + state.width + kCaptionGap);
  }
  if (!state.icon.isNull()) {
    // Example: height 20 with a 16-pixel icon gives a top of 2.
    const int iconY = rcItem.top() + (rcItem.height() - state.height) / 2;
    QPixmap pm = state.icon;
    if (bDisabled) {
      QStyleOption opt;
      opt.initFrom(this);
      // Works on a copy, so the stored icon keeps its normal look for when the button is enabled
      // again.
      pm = style()->generatedIconPixmap(QIcon::Disabled, pm, &opt);
    }
    painter.drawPixmap(QRect(iconX, iconY, state.width, state.height), pm);
  }

  const QString text = CaptionText(this->text());
  if (text.isEmpty()) return;

  Qt::Alignment hAlign = Qt::AlignLeft;
  // If both centre and right are set, centre wins.
  if (m_captionAlign & Qt::AlignHCenter)
    hAlign = Qt::AlignHCenter;
  else if (m_captionAlign & Qt::AlignRight)
    hAlign = Qt::AlignRight;

  // Measure inside the caption rectangle, then centre vertically and align horizontally
  // by the spare room (halves rounded down).
  painter.setFont(font());
  const QFontMetrics fm(font());
  // Wraps inside the caption width; the result can be narrower or shorter than the box, and that
  // difference is the spare room.
  const QRect measured =
      fm.boundingRect(QRect(0, 0, rcCaption.width(), rcCaption.height()),
                      kCaptionFlags | Qt::AlignLeft | Qt::AlignTop, text);
  const int spareW = rcCaption.width() - measured.width();
  const int spareH = rcCaption.height() - measured.height();
  int x = rcCaption.left();
  if (hAlign == Qt::AlignHCenter)
    x += spareW / 2;
  else if (hAlign == Qt::AlignRight)
    x += spareW;
  // Example: a caption box 81 by 20 holding text 40 by 14 centred gives x + 20 and y + 3.
  const QRect rcText(x, rcCaption.top() + spareH / 2, measured.width(), measured.height());
  const int flags = kCaptionFlags | static_cast<int>(hAlign) | Qt::AlignVCenter;

  if (!bDisabled) {
    painter.setPen(state.textColor);
    painter.drawText(rcText, flags, text);
  } else {
    // Embossed: a light copy one pixel down and right, the shadow colour in place.
    painter.setPen(palette().color(QPalette::Active, QPalette::Light));
    painter.drawText(rcText.translated(1, 1), flags, text);
    painter.setPen(palette().color(QPalette::Active, QPalette::Dark));
    painter.drawText(rcText, flags, text);
  }
}
