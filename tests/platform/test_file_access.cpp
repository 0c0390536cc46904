// Who may read what the writers leave behind, and what the readers say when a file cannot be
// taken: new files follow the umask, replaced files keep their mode, and every refusal
// names its reason.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/profile.h"
#include "platform/textfile.h"
#include "support/file_helpers.h"

namespace {

class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }

 private:
  mode_t old_;
};

mode_t ModeOf(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Each shared writer, writing `path` (and, for the both-or-neither writer, a second file
// beside it with the same fate).
struct Writer {
  const char *name;
  std::function<FileStatus(const QString &)> write;
};

const Writer kWriters[] = {
    {"WriteFileAtomic", [](const QString &p) { return WriteFileAtomic(p, "bytes\r\n"); }},
    {"WriteTextLines", [](const QString &p) { return WriteTextLines(p, {QStringLiteral("line")}); }},
    {"WriteFilesTogether",
     [](const QString &p) { return WriteFilesTogether({{p, "a\r\n"}, {p + QStringLiteral(".second"), "b\r\n"}}); }},
    {"IniProfile::Save",
     [](const QString &p) {
       IniProfile ini;
       if (FileStatus st = ini.Load(p); !st) return st;
       ini.SetString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
       return ini.Save();
     }},
};

TEST(FileModes, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode) {
  struct Case {
    const char *what;
    mode_t umask;
    int existingMode;  // -1: the file does not exist yet
    mode_t expected;
  } const cases[] = {
      {"new, umask 022", 022, -1, 0644},
      {"new, umask 002", 002, -1, 0664},
      {"new, umask 077", 077, -1, 0600},
      {"replacing 0640, umask 022", 022, 0640, 0640},
      {"replacing 0640, umask 002", 002, 0640, 0640},
      {"replacing 0600, umask 000", 000, 0600, 0600},
      {"replacing 0664, umask 077", 077, 0664, 0664},
  };
  for (const Writer &w : kWriters) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(w.name) + ": " + c.what);
      QTemporaryDir dir;
      const QString path = dir.filePath(QStringLiteral("result.dgs"));
      const QString second = path + QStringLiteral(".second");
      if (c.existingMode >= 0) {
        for (const QString &p : {path, second}) {
          WriteRaw(p, "old\r\n");
          ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), static_cast<mode_t>(c.existingMode)), 0);
        }
      }
      ScopedUmask mask(c.umask);
      const FileStatus st = w.write(path);
      ASSERT_TRUE(st) << st.error.toStdString();
      EXPECT_EQ(ModeOf(path), c.expected) << std::oct << ModeOf(path);
      if (QFileInfo::exists(second)) {
        EXPECT_EQ(ModeOf(second), c.expected) << std::oct << ModeOf(second);
      }
      // No temporary file stays behind.
      const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
      for (const QString &name : left) EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << name.toStdString();
    }
  }
}

TEST(FileModes, ReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another account";
  for (const Writer &w : kWriters) {
    SCOPED_TRACE(w.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("result.txt"));
    WriteRaw(path, "old\r\n");
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    ASSERT_TRUE(w.write(path));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 8765u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

TEST(FileModes, ALinkedResultIsWrittenThroughAndStaysALink) {
  for (const Writer &w : kWriters) {
    SCOPED_TRACE(w.name);
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("archive.dgs"));
    const QString link = dir.filePath(QStringLiteral("latest.dgs"));
    WriteRaw(real, "old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(w.write(link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_NE(ReadAll(real), QByteArray("old\r\n"));
    EXPECT_EQ(ModeOf(real), 0640u);
  }
}

// No writer puts a regular file where a named pipe or a device stands, nor where a link to
// one points: it says why, and the pipe, the device and the link stay as they were. (A
// device node of our own, made where the test may: never a system one.)
TEST(FileModes, NoWriterReplacesAPipeOrADevice) {
  for (const Writer &w : kWriters) {
    SCOPED_TRACE(w.name);
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const PipeDeadline deadline(fifo);
    const QString device = dir.filePath(QStringLiteral("null"));
    const bool haveDevice = ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    const QString toFifo = dir.filePath(QStringLiteral("to_fifo.dgs"));
    const QString toDevice = dir.filePath(QStringLiteral("to_null.dgs"));
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    ASSERT_TRUE(QFile::link(device, toDevice));
    const QString pipeReason = QStringLiteral("It is a named pipe, not a regular file.");
    const QString deviceReason = QStringLiteral("It is a device, not a regular file.");
    std::vector<std::pair<QString, QString>> targets = {{fifo, pipeReason}, {toFifo, pipeReason}};
    if (haveDevice) {
      targets.insert(targets.end(), {{device, deviceReason}, {toDevice, deviceReason}});
    } else {
      std::printf("note: no device node could be made here; pipes only\n");
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const auto &[target, reason] : targets) {
      SCOPED_TRACE(target.toStdString());
      const FileStatus st = w.write(target);
      EXPECT_EQ(st.error, QStringLiteral("Cannot write \"%1\": the file already there cannot be replaced.\r\n")
                                  .arg(QDir::toNativeSeparators(target)) +
                              reason);
      struct stat info {};
      ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
      EXPECT_TRUE(reason == pipeReason ? S_ISFIFO(info.st_mode) : S_ISCHR(info.st_mode));
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }
    EXPECT_TRUE(QFileInfo(toFifo).isSymLink());
    EXPECT_TRUE(QFileInfo(toDevice).isSymLink());
  }
}

// ---- Readers ----------------------------------------------------------------------------

// The error ReadFileBytes gives `path` to the account "nobody"; "<no error>" when it could
// read it.
QString ReadErrorAsNobody(const QString &path) {
  return AsNobody([&] {
    QByteArray bytes;
    const FileStatus st = ReadFileBytes(path, &bytes);
    return st ? QStringLiteral("<no error>") : st.error;
  });
}

TEST(FileRead, EveryRefusalSaysWhy) {
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain"));
  WriteRaw(plain, "x");
  const QString folder = dir.filePath(QStringLiteral("folder.dgs"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString huge = dir.filePath(QStringLiteral("huge.dgs"));
  WriteRaw(huge, QByteArray(kMaxResultFileBytes + 1, 'x'));
  const QString largest = dir.filePath(QStringLiteral("largest.dgs"));
  WriteRaw(largest, QByteArray(kMaxResultFileBytes, 'x'));
  const QString sparse = dir.filePath(QStringLiteral("sparse.dgs"));
  {
    // 4 GB that take no disk: the size alone refuses it, nothing is read.
    QFile f(sparse);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64(4) << 30));
  }
  const QString locked = dir.filePath(QStringLiteral("locked.dgs"));
  WriteRaw(locked, "[Roduziza]\r\nZOLK=ANALYSIS\r\n");
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
  // A named pipe with no writer: opening it to read would wait for one, for good.
  const QString pipe = dir.filePath(QStringLiteral("pipe.dgs"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const PipeDeadline deadline(pipe);

  struct Case {
    QString path;
    const char *reason;  // empty: read
    bool needsNonRoot = false;
  } const cases[] = {
      {largest, ""},
      {dir.filePath(QStringLiteral("missing.dgs")), "No such file or directory"},
      {plain + QStringLiteral("/a.dgs"), "Not a directory"},
      {folder, "it is a folder"},
      {huge, "larger than 1048576 bytes"},
      {sparse, "larger than 1048576 bytes"},
      {pipe, "it is a named pipe, not a regular file"},
      // Reading it would give nothing, as if the file were empty.
      {QStringLiteral("/dev/null"), "it is a device, not a regular file"},
      // Reading at address 0 of the process's own memory fails with an I/O error.
      {QStringLiteral("/proc/self/mem"), "Input/output error"},
      {locked, "Permission denied", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    QByteArray bytes;
    const FileStatus st = ReadFileBytes(c.path, &bytes);
    if (c.needsNonRoot && ::geteuid() == 0) {
      // Root reads whatever the mode says: an account without rights tries instead.
      const QString error = ReadErrorAsNobody(c.path);
      EXPECT_TRUE(error.contains(QString::fromLatin1(c.reason))) << error.toStdString();
      EXPECT_TRUE(error.contains(QDir::toNativeSeparators(c.path))) << error.toStdString();
      continue;
    }
    const QString reason = QString::fromLatin1(c.reason);
    if (reason.isEmpty()) {
      EXPECT_TRUE(st) << st.error.toStdString();
      EXPECT_EQ(bytes.size(), kMaxResultFileBytes);
      continue;
    }
    EXPECT_FALSE(st);
    EXPECT_TRUE(st.error.contains(reason)) << st.error.toStdString();
    EXPECT_TRUE(st.error.contains(QDir::toNativeSeparators(c.path))) << st.error.toStdString();
    // The INI profile reads the file a save replaces: a missing file is an empty profile,
    // where a save starts; any other refusal comes in the save's words, the reason below.
    if (QFileInfo::exists(c.path)) {
      IniProfile ini;
      const FileStatus profile = ini.Load(c.path);
      EXPECT_FALSE(profile);
      const QStringList shown = profile.error.split(QStringLiteral("\r\n"));
      const QString target = QStringLiteral("Cannot write \"%1\": ").arg(QDir::toNativeSeparators(c.path));
      if (c.path == folder) {
        EXPECT_EQ(profile.error, target + QStringLiteral("a folder has that name"));
        continue;
      }
      ASSERT_EQ(shown.size(), 2) << profile.error.toStdString();
      EXPECT_EQ(shown[0], target + QStringLiteral("the file already there cannot be replaced."));
      EXPECT_TRUE(shown[1].contains(reason, Qt::CaseInsensitive)) << shown[1].toStdString();
      EXPECT_TRUE(shown[1].front().isUpper() && shown[1].endsWith(QLatin1Char('.'))) << shown[1].toStdString();
    }
  }
}

// The read buffer is sized from the size the file reports; a regular file that reports none
// (as the kernel's own files do) is still read whole.
TEST(FileRead, AFileThatReportsNoSizeIsReadWhole) {
  QFile status(QStringLiteral("/proc/self/status"));
  ASSERT_TRUE(status.open(QIODevice::ReadOnly));
  ASSERT_EQ(QFileInfo(status.fileName()).size(), 0) << "it reports a size here";
  QByteArray bytes;
  const FileStatus st = ReadFileBytes(status.fileName(), &bytes);
  ASSERT_TRUE(st) << st.error.toStdString();
  EXPECT_TRUE(bytes.startsWith("Name:")) << bytes.left(40).toStdString();
  EXPECT_TRUE(bytes.contains("\nPid:")) << "read only in part";
}

// Text not in the code page of the result files is named before anything is used: a UTF-8
// byte-order mark, which would decode as two Korean characters that swallow the letter after
// it, and the first line holding a byte the code page cannot decode.
TEST(FileRead, TextNotInTheCodePageIsRefusedNamingTheLine) {
  const QByteArray hong("\xC8\xAB\xB1\xE6\xB5\xBF");  // 홍길동 in CP949
  const QByteArray hongUtf8 = QStringLiteral("홍길동").toUtf8();
  struct Case {
    const char *what;
    QByteArray bytes;
    const char *reason;  // empty: taken
  } const cases[] = {
      {"empty", "", ""},
      {"Korean in CP949, CR LF and LF", "ID : 1\t\r\nName : " + hong + "\t\nx", ""},
      {"byte-order mark before ID", "\xEF\xBB\xBFID : 1\t\r\n", "it begins with a UTF-8 byte-order mark"},
      {"byte-order mark before a section", "\xEF\xBB\xBF[Roduziza]\r\n", "it begins with a UTF-8 byte-order mark"},
      {"byte-order mark alone", "\xEF\xBB\xBF", "it begins with a UTF-8 byte-order mark"},
      {"UTF-8 Korean on line 2", "ID : 1\t\r\nName : " + hongUtf8 + "\t\r\n",
       "line 2 holds bytes that the Korean code page CP949 of the result files cannot decode (the first is byte 8 "
       "of the line)"},
      {"no character starts with 0x80", "a\r\nb\r\nabcd\x80\r\n", "line 3 holds bytes that the Korean code page "
                                                                       "CP949 of the result files cannot decode (the "
                                                                       "first is byte 5 of the line)"},
      {"lead byte before the line end", "a\n\xC8\r\nb", "line 2 holds bytes"},
      {"lead byte before LF alone", "a\n\xC8\nb", "line 2 holds bytes"},
      {"lead byte at the end", "a\r\nb\r\n" + hong + "\xC8", "line 3 holds bytes that the Korean code page CP949 "
                                                               "of the result files cannot decode (the first is "
                                                               "byte 7 of the line)"},
  };
  QTemporaryDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    WriteRaw(path, c.bytes);
    const FileStatus st = CheckCp949Text(path, c.bytes);
    if (*c.reason == 0) {
      EXPECT_TRUE(st) << st.error.toStdString();
      continue;
    }
    EXPECT_TRUE(st.error.startsWith(QStringLiteral("Cannot read \"%1\": ").arg(QDir::toNativeSeparators(path)) +
                                    QString::fromUtf8(c.reason)))
        << st.error.toStdString();
    // A save does not replace such a file: the lines it would keep would come back garbled.
    IniProfile ini;
    const FileStatus load = ini.Load(path);
    EXPECT_FALSE(load);
    EXPECT_TRUE(load.error.contains(QStringLiteral("the file already there cannot be replaced")));
  }
}

}  // namespace
