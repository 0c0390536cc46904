#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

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

FileStatus CheckFileTarget(const QString &path) {
  if (QFileInfo(path).isDir())
    return FileStatus::Failure(Describe(path, QStringLiteral("Cannot write"), QStringLiteral("a folder has that name")));
  return FileStatus::Success();
}

namespace {

// A uniquely named empty file beside `target` (short, so that a long target name cannot
// make it too long for the file system). Empty on failure.
QString SiblingTempName(const QString &target, QString *why) {
  QTemporaryFile tmp(QFileInfo(target).absolutePath() + QStringLiteral("/.ridiri-XXXXXX.tmp"));
  tmp.setAutoRemove(false);
  if (!tmp.open()) {
    *why = tmp.errorString();
    return QString();
  }
  return tmp.fileName();
}

bool WriteAndSync(const QString &path, const QByteArray &bytes, QString *why) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    *why = f.errorString();
    return false;
  }
  if (f.write(bytes) != bytes.size() || !f.flush() || ::fsync(f.handle()) != 0) {
    *why = f.error() != QFileDevice::NoError ? f.errorString() : QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  return true;
}

}  // namespace

FileStatus WriteFilesTogether(const std::vector<std::pair<QString, QByteArray>> &files) {
  for (const auto &f : files)
    if (FileStatus st = CheckFileTarget(f.first); !st) return st;

  std::vector<QString> temps;    // one per file, written in full before any target changes
  std::vector<QString> backups;  // a second name for each target that existed (empty if none)
  size_t placed = 0;             // targets already replaced
  const auto cleanUp = [&] {
    for (const QString &t : temps)
      if (!t.isEmpty()) QFile::remove(t);
    for (const QString &b : backups)
      if (!b.isEmpty()) QFile::remove(b);
  };
  const auto undo = [&] {
    // Put back what was replaced: the old file where there was one, nothing where not.
    for (size_t i = 0; i < placed; ++i) {
      const QByteArray target = QFile::encodeName(files[i].first);
      if (!backups[i].isEmpty()) {
        // Should even this fail, the old file stays under its temporary name: never removed.
        std::rename(QFile::encodeName(backups[i]).constData(), target.constData());
        backups[i].clear();
      } else {
        ::unlink(target.constData());
      }
    }
    cleanUp();
  };

  for (const auto &f : files) {
    QString why;
    const QString tmp = SiblingTempName(f.first, &why);
    if (tmp.isEmpty() || (temps.push_back(tmp), !WriteAndSync(tmp, f.second, &why))) {
      cleanUp();
      return FileStatus::Failure(Describe(f.first, QStringLiteral("Cannot write"), why));
    }
  }
  for (const auto &f : files) {
    QString backup;
    if (QFileInfo::exists(f.first)) {
      QString why;
      backup = SiblingTempName(f.first, &why);
      const QByteArray b = QFile::encodeName(backup);
      // A hard link (a copy where the file system has none) keeps the old file under a
      // second name while the target is replaced.
      const auto keepOld = [&] {
        if (::unlink(b.constData()) != 0) return false;
        return ::link(QFile::encodeName(f.first).constData(), b.constData()) == 0 || QFile::copy(f.first, backup);
      };
      if (backup.isEmpty() || !keepOld()) {
        if (why.isEmpty()) why = QString::fromLocal8Bit(std::strerror(errno));
        backups.push_back(backup);  // removed with the rest: the target itself is untouched
        undo();
        return FileStatus::Failure(Describe(f.first, QStringLiteral("Cannot write"), why));
      }
    }
    backups.push_back(backup);
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // rename replaces the target in one step: it holds the old file or the new, never half.
    if (std::rename(QFile::encodeName(temps[i]).constData(), QFile::encodeName(files[i].first).constData()) != 0) {
      const QString why = QString::fromLocal8Bit(std::strerror(errno));
      undo();
      return FileStatus::Failure(Describe(files[i].first, QStringLiteral("Cannot save"), why));
    }
    temps[i].clear();
    ++placed;
  }
  cleanUp();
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
