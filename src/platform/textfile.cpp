#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "platform/codepage.h"

namespace {

QString Describe(const QString &path, const QString &what, const QString &reason) {
  return QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), reason);
}

}  // namespace

FileStatus ReadFileBytes(const QString &path, QByteArray *bytes) {
  QFile file(path);
  if (QFileInfo(path).isDir())
    return FileStatus::Failure(Describe(path, QStringLiteral("Cannot read"), QStringLiteral("it is a folder")));
  if (!file.open(QIODevice::ReadOnly))
    return FileStatus::Failure(Describe(path, QStringLiteral("Cannot open"), file.errorString()));
  *bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    return FileStatus::Failure(Describe(path, QStringLiteral("Cannot read"), file.errorString()));
  return FileStatus::Success();
}

FileStatus WriteFileAtomic(const QString &path, const QByteArray &bytes) {
  if (QFileInfo(path).isDir())
    return FileStatus::Failure(Describe(path, QStringLiteral("Cannot write"), QStringLiteral("a folder has that name")));
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly))
    return FileStatus::Failure(Describe(path, QStringLiteral("Cannot create"), file.errorString()));
  if (file.write(bytes) != bytes.size()) {
    const QString why = file.errorString();
    file.cancelWriting();
    return FileStatus::Failure(Describe(path, QStringLiteral("Cannot write"), why));
  }
  if (!file.commit())
    return FileStatus::Failure(Describe(path, QStringLiteral("Cannot save"), file.errorString()));
  return FileStatus::Success();
}

FileStatus RequireCp949(const QString &path, bool writing) {
  if (Cp949Available()) return FileStatus::Success();
  return FileStatus::Failure(
      Describe(path, writing ? QStringLiteral("Cannot write") : QStringLiteral("Cannot read"), Cp949MissingText()));
}

FileStatus ReadTextLines(const QString &path, QStringList *lines) {
  if (FileStatus st = RequireCp949(path, false); !st) return st;
  QByteArray bytes;
  if (FileStatus st = ReadFileBytes(path, &bytes); !st) return st;
  *lines = DecodeTextLines(bytes);
  return FileStatus::Success();
}

QStringList DecodeTextLines(const QByteArray &bytes) {
  QStringList lines;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0) end = bytes.size();
    qsizetype len = end - start;
    if (len > 0 && bytes[end - 1] == '\r') --len;
    lines.append(FromCp949(bytes.mid(start, len)));
    start = end + 1;
  }
  return lines;
}

QByteArray EncodeTextLines(const QStringList &lines) {
  QString text;
  for (const QString &line : lines) {
    text += line;
    text += QLatin1String("\r\n");
  }
  return ToCp949(text);
}

FileStatus WriteTextLines(const QString &path, const QStringList &lines) {
  if (FileStatus st = RequireCp949(path, true); !st) return st;
  return WriteFileAtomic(path, EncodeTextLines(lines));
}
