// The readers that take a path get each input through one file in a private temporary
// folder, rewritten for every run.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

inline QString WriteFuzzInput(const uint8_t *data, size_t size, const QString &name) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
  f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
  return path;
}
