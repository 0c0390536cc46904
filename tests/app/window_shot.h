// Window grabs: tests assert on the pixels, and the pictures are saved only when RIDIRI_GRAB_DIR
// names a directory, so a person can look at them and ordinary test runs write nothing.
#pragma once

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>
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
