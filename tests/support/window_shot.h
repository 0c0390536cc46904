// Window grabs: tests assert on the pixels, and the pictures are saved only when RIDIRI_GRAB_DIR
// names a directory, so a person can look at them and ordinary test runs write nothing.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextDocument>
#include <QWidget>

inline void SaveImageShot(const QImage &image, const QString &fileName) {
  const QString dir = qEnvironmentVariable("RIDIRI_GRAB_DIR");
  if (!dir.isEmpty()) image.save(QDir(dir).filePath(fileName));
}

inline void SaveWindowShot(QWidget &window, const QString &fileName) {
  if (!qEnvironmentVariableIsEmpty("RIDIRI_GRAB_DIR")) SaveImageShot(window.grab().toImage(), fileName);
}

// Grabs the widget as the screen would show it, saving it under `fileName` as above.
inline QImage GrabShot(QWidget &window, const QString &fileName) {
  const QImage image = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
  SaveImageShot(image, fileName);
  return image;
}

// Pixels in `area` (clipped to the image) for which `match(QColor)` holds. Counting over a
// region, rather than probing single pixels, keeps the checks steady across fonts and machines.
template <typename Match>
int CountPixels(const QImage &image, const QRect &area, Match match) {
  const QRect r = area.intersected(image.rect());
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (match(image.pixelColor(x, y))) ++n;
  return n;
}

inline int CountColour(const QImage &image, const QRect &area, const QColor &colour) {
  return CountPixels(image, area, [&](const QColor &c) { return c.rgb() == colour.rgb(); });
}

// Distinct colours in `area`: a blank or single-colour grab has one.
inline int DistinctColours(const QImage &image, const QRect &area) {
  const QRect r = area.intersected(image.rect());
  QList<QRgb> seen;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb c = image.pixel(x, y) | 0xff000000u;
      if (!seen.contains(c)) {
        seen.append(c);
        if (seen.size() > 64) return static_cast<int>(seen.size());
      }
    }
  return static_cast<int>(seen.size());
}

// ---- Layout checks ------------------------------------------------------------------------

namespace layout_check {

// Clear pixels a label's text keeps from other controls.
constexpr int kLabelGapPx = 2;
// How far the middle of a label's text may sit above or below the middle of the control it
// labels, and how far right of its text that control may start.
constexpr int kLevelTolerancePx = 2;
constexpr int kLabelReachPx = 40;

inline QString Describe(const QWidget *w) {
  return QStringLiteral("%1 at %2,%3 %4x%5")
      .arg(QLatin1String(w->metaObject()->className()))
      .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height());
}

// A button's caption as shown: "&&" is an ampersand, a single "&" marks the mnemonic.
inline QString ShownButtonText(const QAbstractButton *button) {
  QString text = button->text();
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
  return text.remove(QLatin1Char('\r'));
}

// Height of `lines` set in `fm` from the top of the first line to the bottom of the last
// one's descent.
inline int TextBlockHeight(const QFontMetrics &fm, const QString &lines) {
  return fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignLeft | Qt::AlignTop, lines).height();
}

inline bool IsPlainTextLabel(const QLabel *label) {
  if (!label->pixmap().isNull() || label->text().trimmed().isEmpty()) return false;
  const Qt::TextFormat format = label->textFormat();
  return format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

// The label's room for text, as QLabel lays it out (label coordinates).
inline QRect LabelRoom(const QLabel *label) {
  const int m = label->margin();
  QRect room = label->contentsRect().adjusted(m, m, -m, -m);
  int indent = label->indent();
  if (indent < 0) indent = label->frameWidth() > 0 ? QFontMetrics(label->font()).horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  if (indent > 0) {
    const Qt::Alignment a = label->alignment();
    if (a & Qt::AlignLeft) room.setLeft(room.left() + indent);
    if (a & Qt::AlignRight) room.setRight(room.right() - indent);
    if (a & Qt::AlignTop) room.setTop(room.top() + indent);
    if (a & Qt::AlignBottom) room.setBottom(room.bottom() - indent);
  }
  return room;
}

// Where a plain-text label sets its text, whole (label coordinates), as QLabel draws it:
// aligned in its room, broken at words when it wraps.
inline QRect LabelTextRect(const QLabel *label) {
  int flags = int(label->alignment());
  if (label->wordWrap()) flags |= Qt::TextWordWrap;
  return QFontMetrics(label->font()).boundingRect(LabelRoom(label), flags, label->text());
}

// Where a control puts ink, in its parent's coordinates: a label its (visible) text or its
// picture, a check box or radio button its indicator and caption, centred in its height,
// anything else its whole rectangle. Empty for an empty label.
inline QRect DrawnRect(const QWidget *w) {
  if (const auto *label = qobject_cast<const QLabel *>(w)) {
    if (!label->pixmap().isNull()) return w->geometry();
    if (!IsPlainTextLabel(label)) return QRect();
    return LabelTextRect(label).intersected(label->rect()).translated(w->pos());
  }
  const bool radio = qobject_cast<const QRadioButton *>(w) != nullptr;
  if (radio || qobject_cast<const QCheckBox *>(w)) {
    const QStyle *style = w->style();
    const int indicatorW = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, w);
    const int indicatorH = style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorHeight : QStyle::PM_IndicatorHeight, nullptr, w);
    const int spacing = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
    const QString text = ShownButtonText(static_cast<const QAbstractButton *>(w));
    const QFontMetrics fm(w->font());
    const int textW = text.isEmpty() ? 0 : spacing + fm.boundingRect(QRect(), Qt::AlignLeft, text).width();
    const int h = std::max(indicatorH, text.isEmpty() ? 0 : TextBlockHeight(fm, text));
    const QRect r(w->x(), w->y() + (w->height() - h) / 2, indicatorW + textW, h);
    return r.intersected(w->geometry());
  }
  return w->geometry();
}

// The last row (box coordinates) of a group box's title and top line as drawn above the
// columns `from`..`to` (box coordinates): the first row whose right part is all line, then
// every following row that still has ink in those columns (a title that the line runs
// through). -1 when no top line is found.
inline int GroupBoxTopBandBottom(const QImage &image, const QColor &back, int from, int to) {
  auto ink = [&](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return std::abs(c.red() - back.red()) + std::abs(c.green() - back.green()) + std::abs(c.blue() - back.blue()) > 24;
  };
  const int left = 4, right = image.width() - 5;  // inside the side lines
  const int quarter = image.width() * 3 / 4;
  if (right - quarter < 4) return -1;
  int line = -1;
  for (int y = 0; y < image.height() / 2 && line < 0; ++y) {
    int n = 0;
    for (int x = quarter; x <= right; ++x) n += ink(x, y);
    if (n * 5 >= (right - quarter + 1) * 4) line = y;
  }
  if (line < 0) return -1;
  from = std::max(from, left);
  to = std::min(to, right);
  int bottom = line;
  for (int y = line + 1; y < image.height() / 2; ++y) {
    bool any = false;
    for (int x = from; x <= to && !any; ++x) any = ink(x, y);
    if (!any) break;
    bottom = y;
  }
  return bottom;
}

// A control drawn behind `w` over all of it, such as a chart that fills the window.
inline bool IsBackdropOf(const QWidget *c, const QWidget *w) { return c->geometry().contains(w->geometry()); }

// Controls that take their name from a label beside them; buttons carry their own caption.
inline bool CanBeLabelled(const QWidget *c) {
  if (qobject_cast<const QLabel *>(c) || qobject_cast<const QGroupBox *>(c)) return false;
  if (qobject_cast<const QAbstractButton *>(c))
    return qobject_cast<const QRadioButton *>(c) || qobject_cast<const QCheckBox *>(c);
  return true;
}

// A named box of a drawn picture or page: a label's text cell, a chart's frame.
struct NamedBox {
  QString name;
  QRectF box;
};

// Each label box that overlaps or comes closer than `gap` to another label box or to one of
// `frames`, as "a on b".
inline QStringList OverlappingBoxes(const QList<NamedBox> &labels, const QList<NamedBox> &frames, double gap = 0) {
  auto describe = [](const NamedBox &b) {
    return QStringLiteral("\"%1\" (%2,%3 %4x%5)")
        .arg(b.name)
        .arg(b.box.x(), 0, 'f', 1).arg(b.box.y(), 0, 'f', 1)
        .arg(b.box.width(), 0, 'f', 1).arg(b.box.height(), 0, 'f', 1);
  };
  QStringList out;
  for (qsizetype i = 0; i < labels.size(); ++i) {
    const QRectF reach = labels[i].box.adjusted(-gap, -gap, gap, gap);
    for (qsizetype j = i + 1; j < labels.size(); ++j)
      if (reach.intersects(labels[j].box))
        out << QStringLiteral("%1 on %2").arg(describe(labels[i]), describe(labels[j]));
    for (const NamedBox &f : frames)
      if (reach.intersects(f.box)) out << QStringLiteral("%1 on %2").arg(describe(labels[i]), describe(f));
  }
  return out;
}

}  // namespace layout_check

// Layout faults of `window`'s shown controls, each as "class at x,y wxh: ...":
// - a caption that does not fit its control in its font: a line wider than the room for
//   text (a word wider than a word-wrapped label), or lines taller than the control, their
//   descent included ("(height)"). Labels, buttons, combo boxes (their current item), and
//   one-line edits (a line of text). Pictures and rich-text labels are left out;
// - a control inside a group box that reaches into the box's title or top line;
// - a label whose text overlaps or touches (fewer than 2 clear pixels) another control;
// - a one-line label whose text is not level with the control it labels: the nearest edit,
//   combo box, check box, radio button or the like that starts right of its text, beside it.
// The last three look at the window's own controls (its direct children).
inline QStringList ClippedCaptions(const QWidget &window) {
  using namespace layout_check;
  QStringList out;
  for (const QWidget *w : window.findChildren<QWidget *>()) {
    if (!w->isVisibleTo(&window)) continue;
    const QFontMetrics fm(w->font());
    const QStyle *style = w->style();
    const QString name = Describe(w);
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
      if (!IsPlainTextLabel(label)) continue;
      const QRect room = LabelRoom(label);
      const QRect text = LabelTextRect(label);
      if (text.left() < room.left() || text.right() > room.right())
        out << QStringLiteral("%1: %2").arg(name, label->text());
      if (text.top() < room.top() || text.bottom() > room.bottom())
        out << QStringLiteral("%1 (height): %2").arg(name, label->text().split(QLatin1Char('\n')).join(QLatin1Char('|')));
      continue;
    }
    if (const auto *edit = qobject_cast<const QLineEdit *>(w)) {
      QStyleOptionFrame opt;
      opt.initFrom(edit);
      opt.rect = edit->rect();
      opt.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
      opt.midLineWidth = 0;
      const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &opt, edit) - edit->textMargins();
      constexpr int kEditMarginsPx = 2;  // QLineEdit's own margin above and below its line
      if (fm.height() > contents.height() - kEditMarginsPx) out << QStringLiteral("%1 (height): a line of text").arg(name);
      continue;
    }
    QStringList lines;
    int room = w->width();
    int roomHeight = w->height();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
      lines = ShownButtonText(button).split(QLatin1Char('\n'));
      if (qobject_cast<const QCheckBox *>(w)) {
        room -= style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
      } else if (qobject_cast<const QRadioButton *>(w)) {
        room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
      } else {
        room -= 4;  // the button's frame
        roomHeight -= 4;
      }
    } else if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
      // The closed box shows the current item; the drop-down list widens itself to its items.
      lines << combo->currentText();
      room -= 20;  // the frame and the drop-down arrow
      QStyleOptionComboBox opt;
      opt.initFrom(combo);
      opt.editable = combo->isEditable();
      opt.frame = combo->hasFrame();
      roomHeight = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo).height();
    } else {
      continue;
    }
    if (lines.join(QString()).trimmed().isEmpty()) continue;
    for (const QString &line : lines)
      if (fm.horizontalAdvance(line) > room) out << QStringLiteral("%1: %2").arg(name, line);
    if (TextBlockHeight(fm, lines.join(QLatin1Char('\n'))) > roomHeight)
      out << QStringLiteral("%1 (height): %2").arg(name, lines.join(QLatin1Char('|')));
  }

  // The window's own controls, as they are placed side by side.
  QList<QWidget *> shown;
  for (QWidget *w : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
    if (w->isVisibleTo(&window) && !w->isWindow()) shown << w;

  for (QWidget *w : shown) {
    auto *box = qobject_cast<QGroupBox *>(w);
    if (!box) continue;
    const QImage image = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor back = box->palette().color(QPalette::Window);
    for (const QWidget *c : shown) {
      if (c == box || qobject_cast<const QGroupBox *>(c) || IsBackdropOf(c, box)) continue;
      const QRect drawn = DrawnRect(c);
      if (drawn.isEmpty() || !box->geometry().contains(c->geometry().center())) continue;
      const int band = GroupBoxTopBandBottom(image, back, drawn.left() - box->x(), drawn.right() - box->x());
      if (band < 0) continue;
      const int clearFrom = box->y() + band + 1;
      if (drawn.top() < clearFrom)
        out << QStringLiteral("%1 inside \"%2\" box: on its title or top line (ends at y %3)")
                   .arg(Describe(c), box->title()).arg(clearFrom - 1);
    }
  }

  for (int i = 0; i < shown.size(); ++i) {
    const auto *label = qobject_cast<const QLabel *>(shown[i]);
    if (!label || !IsPlainTextLabel(label)) continue;
    const QRect text = DrawnRect(label);
    if (text.isEmpty()) continue;
    const QRect reach = text.adjusted(-kLabelGapPx, -kLabelGapPx, kLabelGapPx, kLabelGapPx);
    const QWidget *labelled = nullptr;
    for (int j = 0; j < shown.size(); ++j) {
      const QWidget *c = shown[j];
      if (j == i || qobject_cast<const QGroupBox *>(c) || IsBackdropOf(c, label)) continue;
      const auto *other = qobject_cast<const QLabel *>(c);
      if (other && j < i && IsPlainTextLabel(other)) continue;  // the pair was seen from that label
      const QRect drawn = DrawnRect(c);
      if (drawn.isEmpty()) continue;
      if (reach.intersects(drawn))
        out << QStringLiteral("%1: text \"%2\" touches %3").arg(Describe(label), label->text(), Describe(c));
      if (!CanBeLabelled(c)) continue;
      const QRect g = c->geometry();
      const bool beside = g.top() <= text.bottom() && g.bottom() >= text.top();
      const int distance = g.left() - text.right() - 1;
      if (beside && distance >= 0 && distance <= kLabelReachPx &&
          (!labelled || g.left() < labelled->geometry().left()))
        labelled = c;
    }
    // One line of text is set level with the control it names.
    if (!labelled || text.height() >= 2 * QFontMetrics(label->font()).lineSpacing()) continue;
    const double offset = (text.top() + text.bottom()) / 2.0 -
                          (labelled->geometry().top() + labelled->geometry().bottom()) / 2.0;
    if (std::abs(offset) > kLevelTolerancePx)
      out << QStringLiteral("%1: text \"%2\" sits %3 px %4 the middle of %5")
                 .arg(Describe(label), label->text())
                 .arg(std::abs(offset))
                 .arg(offset < 0 ? QStringLiteral("above") : QStringLiteral("below"), Describe(labelled));
  }
  return out;
}
