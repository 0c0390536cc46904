// Window grabs for a look at what the user sees: saved only when RIDIRI_GRAB_DIR names a
// directory, so ordinary test runs write nothing.
#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

inline void SaveWindowShot(QWidget &window, const QString &fileName) {
  const QString dir = qEnvironmentVariable("RIDIRI_GRAB_DIR");
  if (!dir.isEmpty()) window.grab().save(QDir(dir).filePath(fileName));
}
