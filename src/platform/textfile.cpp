#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage.h"

namespace {

QString Describe(const QString &path, const QString &what, const QString &reason) {
  return QStringLiteral("%1 \"%2\": %3").arg(what, QDir::toNativeSeparators(path), reason);
}

}  // namespace

QString RefusalWithReason(const QString &refusal, const QString &why) {
  return why.isEmpty() ? refusal : refusal + QStringLiteral("\r\n") + why;
}

namespace {

// Why a file could not be read: the verb of the message ("Cannot open", "Cannot read") and
// the reason, either our own words or the system's (`system`).
struct ReadProblem {
  QString what;
  QString reason;
  bool system = false;
};

ReadProblem SystemProblem(const char *what) {
  return {QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)), true};
}

// What a file that is not a regular file is, in words; empty for a regular file.
QString NotRegularReason(mode_t mode) {
  if (S_ISREG(mode)) return QString();
  if (S_ISDIR(mode)) return QStringLiteral("it is a folder");
  if (S_ISFIFO(mode)) return QStringLiteral("it is a named pipe, not a regular file");
  if (S_ISSOCK(mode)) return QStringLiteral("it is a socket, not a regular file");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("it is a device, not a regular file");
  return QStringLiteral("it is not a regular file");
}

QString TooLargeReason() {
  return QStringLiteral("it is larger than %1 bytes, far larger than any result file").arg(kMaxResultFileBytes);
}

// Reads a regular file whole. Anything else is refused by its type before it is opened, and
// the file is opened without waiting, so that a named pipe or a device chosen by mistake
// can never block the window that asked.
bool ReadRegularFile(const QString &path, QByteArray *bytes, ReadProblem *problem) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::stat(name.constData(), &info) != 0) {
    *problem = SystemProblem("Cannot open");
    return false;
  }
  if (QString why = NotRegularReason(info.st_mode); !why.isEmpty()) {
    *problem = {QStringLiteral("Cannot read"), why};
    return false;
  }
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *problem = SystemProblem("Cannot open");
    return false;
  }
  const auto fail = [&](const ReadProblem &p) {
    ::close(fd);
    *problem = p;
    return false;
  };
  // The name may have come to name something else between the two looks.
  if (::fstat(fd, &info) != 0) return fail(SystemProblem("Cannot read"));
  if (QString why = NotRegularReason(info.st_mode); !why.isEmpty()) return fail({QStringLiteral("Cannot read"), why});
  if (info.st_size > kMaxResultFileBytes) return fail({QStringLiteral("Cannot read"), TooLargeReason()});
  // Room for the size the file reports and one byte more, so that the end is seen in one
  // read; a file that grows, or reports no size (as some system files do), gets more room
  // as it needs it, up to one byte past the limit, which is how it is caught.
  QByteArray data(static_cast<qsizetype>(info.st_size) + 1, Qt::Uninitialized);
  qsizetype got = 0;
  for (;;) {
    if (got == data.size()) {
      if (data.size() > kMaxResultFileBytes) break;
      data.resize(std::min<qsizetype>(data.size() * 2 + 4096, kMaxResultFileBytes + 1));
    }
    const ssize_t n = ::read(fd, data.data() + got, static_cast<size_t>(data.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(SystemProblem("Cannot read"));
    if (n == 0) break;
    got += n;
  }
  ::close(fd);
  if (got > kMaxResultFileBytes) {
    *problem = {QStringLiteral("Cannot read"), TooLargeReason()};
    return false;
  }
  data.truncate(got);
  *bytes = std::move(data);
  return true;
}

// Why `bytes` are not text in CP949 as the result files are written; empty when they are.
QString Cp949TextProblem(const QByteArray &bytes) {
  // A UTF-8 byte-order mark decodes in CP949 to two characters that swallow the first
  // letter after it ("ID" of a measurement file): it must be named, not decoded.
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return QStringLiteral("it begins with a UTF-8 byte-order mark: it was saved in UTF-8, not in the Korean "
                          "code page CP949 of the result files, and its text would read garbled");
  const qsizetype bad = FirstUndecodableCp949Byte(bytes);
  if (bad < 0) return QString();
  // Lines as DecodeTextLines splits them: a line end is never part of a character, so the
  // first bad byte lies on the line that holds it.
  const qsizetype lineStart = bytes.lastIndexOf('\n', bad) + 1;
  const qsizetype line = bytes.left(lineStart).count('\n') + 1;
  return QStringLiteral("line %1 holds bytes that the Korean code page CP949 of the result files cannot decode "
                        "(the first is byte %2 of the line); the file may have been saved in another encoding, "
                        "such as UTF-8")
      .arg(line)
      .arg(bad - lineStart + 1);
}

// A save's refusal to replace the file at `path`, in two sentences: the refusal, then the
// reason on a line of its own.
FileStatus NotReplaceable(const QString &path, QString why) {
  why[0] = why[0].toUpper();
  return FileStatus::Failure(RefusalWithReason(
      Describe(path, QStringLiteral("Cannot write"), QStringLiteral("the file already there cannot be replaced.")),
      why + QLatin1Char('.')));
}

}  // namespace

FileStatus ReadFileBytes(const QString &path, QByteArray *bytes) {
  ReadProblem problem;
  if (!ReadRegularFile(path, bytes, &problem)) return FileStatus::Failure(Describe(path, problem.what, problem.reason));
  return FileStatus::Success();
}

FileStatus CheckCp949Text(const QString &path, const QByteArray &bytes) {
  const QString why = Cp949TextProblem(bytes);
  if (why.isEmpty()) return FileStatus::Success();
  return FileStatus::Failure(Describe(path, QStringLiteral("Cannot read"), why));
}

QString EmptyFileReason() { return QStringLiteral("it is empty (0 bytes)"); }

QString LoneCrReason() {
  return QStringLiteral("its lines end in CR alone (or in CR CR LF), not in CR LF as every line of the program's "
                        "files does");
}

namespace {
// Lines are split at LF alone: with CR line ends the whole file would be one line (read as cut
// short, or as lacking its tag), and CR CR LF would leave a CR at every line's end. A CR at the
// very end is a line end cut in half.
bool HasLoneCr(const QByteArray &bytes) {
  for (qsizetype cr = bytes.indexOf('\r'); cr >= 0 && cr + 1 < bytes.size(); cr = bytes.indexOf('\r', cr + 1))
    if (bytes[cr + 1] != '\n') return true;
  return false;
}
}  // namespace

FileStatus CheckTextFile(const QString &path, const QByteArray &bytes) {
  if (FileStatus st = CheckCp949Text(path, bytes); !st) return st;
  if (bytes.isEmpty()) return FileStatus::Failure(Describe(path, QStringLiteral("Cannot read"), EmptyFileReason()));
  if (HasLoneCr(bytes)) return FileStatus::Failure(Describe(path, QStringLiteral("Cannot read"), LoneCrReason()));
  return FileStatus::Success();
}

FileStatus CheckLastLineEnded(const QString &path, const QByteArray &bytes) {
  if (bytes.isEmpty() || bytes.endsWith('\n')) return FileStatus::Success();
  const qsizetype line = bytes.count('\n') + 1;  // as DecodeTextLines counts them
  return FileStatus::Failure(Describe(
      path, QStringLiteral("Cannot read"),
      QStringLiteral("it was cut short: its last line (line %1) has no line end, so the value at its end may be "
                     "incomplete")
          .arg(line)));
}

FileStatus ReadFileToReplace(const QString &path, QByteArray *bytes) {
  bytes->clear();
  if (FileStatus st = CheckFileTarget(path); !st) return st;
  if (!QFileInfo::exists(path)) return FileStatus::Success();
  ReadProblem problem;
  QByteArray data;
  if (ReadRegularFile(path, &data, &problem)) {
    problem.reason = Cp949TextProblem(data);
    // Its lines would be kept as they are, lone CRs and all: the result could not be read
    // again.
    if (problem.reason.isEmpty() && HasLoneCr(data)) problem.reason = LoneCrReason();
  }
  if (problem.reason.isEmpty()) {
    *bytes = std::move(data);
    return FileStatus::Success();
  }
  // The save keeps the lines of the file it replaces that the result does not hold, so a
  // file it cannot read it does not replace.
  return NotReplaceable(path, problem.system ? QStringLiteral("it cannot be read: ") + problem.reason : problem.reason);
}

FileStatus WriteFileAtomic(const QString &path, const QByteArray &bytes) { return WriteFilesTogether({{path, bytes}}); }

FileStatus CheckFileTarget(const QString &path) {
  struct stat info {};
  // stat follows a symbolic link: what counts is what a write would replace.
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return FileStatus::Success();
  if (S_ISDIR(info.st_mode))
    return FileStatus::Failure(Describe(path, QStringLiteral("Cannot write"), QStringLiteral("a folder has that name")));
  // A named pipe or a device is never replaced by a regular file (run as root through a
  // link, that could replace a system device).
  if (QString why = NotRegularReason(info.st_mode); !why.isEmpty()) return NotReplaceable(path, why);
  return FileStatus::Success();
}

namespace {

QString ErrnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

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

// A new file beside `target` that will become it, open for writing. A new result is
// created with 0666, so that the umask (and a folder's default ACL) applies as to any new
// file. When the target exists the file starts private and then takes the target's owner
// (where allowed) and mode, so that replacing a result never changes who may read it and no
// one can open the file in between. -1 on failure.
int CreateReplacement(const QString &target, QString *tmpPath, QString *why) {
  struct stat old {};
  const bool replacing = ::stat(QFile::encodeName(target).constData(), &old) == 0;
  const QString folder = QFileInfo(target).absolutePath();
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const QString name = folder + QStringLiteral("/.ridiri-%1.tmp")
                                      .arg(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 8, 36,
                                           QLatin1Char('0'));
    fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                replacing ? 0600 : 0666);
    if (fd >= 0) *tmpPath = name;
    else if (errno != EEXIST) break;
  }
  if (fd < 0) {
    *why = ErrnoText();
    return -1;
  }
  if (replacing) {
    // Owner and group first, since changing them may clear mode bits. Only root may give
    // the file away; anyone may keep the group if they belong to it. Otherwise the file
    // stays ours, with the old mode.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
      *why = ErrnoText();
      ::close(fd);
      ::unlink(QFile::encodeName(*tmpPath).constData());
      tmpPath->clear();
      return -1;
    }
  }
  return fd;
}

bool WriteAllAndSync(int fd, const QByteArray &bytes, QString *why) {
  const char *p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *why = n < 0 ? ErrnoText() : QStringLiteral("nothing could be written");
      return false;
    }
    p += n;
    left -= n;
  }
  if (::fsync(fd) != 0) {
    *why = ErrnoText();
    return false;
  }
  return true;
}

// The file a path names: a symbolic link is written through, not replaced.
QString WrittenPath(const QString &path) {
  const QFileInfo info(path);
  if (info.isSymLink() && info.exists()) return info.canonicalFilePath();
  return path;
}

}  // namespace

FileStatus WriteFilesTogether(const std::vector<std::pair<QString, QByteArray>> &requested) {
  for (const auto &f : requested)
    if (FileStatus st = CheckFileTarget(f.first); !st) return st;
  std::vector<std::pair<QString, QByteArray>> files;
  for (const auto &f : requested) files.emplace_back(WrittenPath(f.first), f.second);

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
    QString tmp;
    const int fd = CreateReplacement(f.first, &tmp, &why);
    bool written = fd >= 0;
    if (written) {
      temps.push_back(tmp);
      written = WriteAllAndSync(fd, f.second, &why);
      if (::close(fd) != 0 && written) {
        why = ErrnoText();
        written = false;
      }
    }
    if (!written) {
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
