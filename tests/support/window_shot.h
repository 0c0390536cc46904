// Window grabs: tests assert on the pixels, and the pictures are saved only when RIDIRI_GRAB_DIR
// names a directory, so a person can look at them and ordinary test runs write nothing.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyle>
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

// Shown captions of `window`'s labels, buttons and combo boxes (their current item) that do not fit their control
// in its font: a line wider than the room for text, or lines taller than the control. Each as
// "class at x,y wxh: text". Word-wrapped labels and pictures are left out.
inline QStringList ClippedCaptions(const QWidget &window) {
  QStringList out;
  for (const QWidget *w : window.findChildren<QWidget *>()) {
    if (!w->isVisibleTo(&window)) continue;
    const QFontMetrics fm(w->font());
    const QStyle *style = w->style();
    QStringList lines;
    int room = w->width();
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
      if (label->wordWrap() || !label->pixmap().isNull() || label->textFormat() == Qt::RichText) continue;
      lines = label->text().split(QLatin1Char('\n'));
    } else if (const auto *button = qobject_cast<const QAbstractButton *>(w)) {
      QString text = button->text();
      text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QChar(1), QLatin1Char('&'));
      lines = text.split(QLatin1Char('\n'));
      if (qobject_cast<const QCheckBox *>(w))
        room -= style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
      else if (qobject_cast<const QRadioButton *>(w))
        room -= style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
      else
        room -= 4;  // the button's frame
    } else if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
      // The closed box shows the current item; the drop-down list widens itself to its items.
      lines << combo->currentText();
      room -= 20;  // the frame and the drop-down arrow
    } else {
      continue;
    }
    for (QString &line : lines) line.remove(QLatin1Char('\r'));
    if (lines.join(QString()).trimmed().isEmpty()) continue;
    const QString name = QStringLiteral("%1 at %2,%3 %4x%5")
                             .arg(QLatin1String(w->metaObject()->className()))
                             .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height());
    for (const QString &line : lines)
      if (fm.horizontalAdvance(line) > room) out << QStringLiteral("%1: %2").arg(name, line);
    if (fm.height() * lines.size() > w->height() + 2) out << QStringLiteral("%1 (height): %2").arg(name, lines.join(QLatin1Char('|')));
  }
  return out;
}
