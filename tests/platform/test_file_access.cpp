// Who may read what the writers leave behind, and what the readers say when a file cannot be
// taken: new files follow the umask, replaced files keep their mode, and every refusal
// names its reason.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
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
    // The line and INI readers pass the same reason on.
    QStringList lines;
    const FileStatus text = ReadTextLines(c.path, &lines);
    EXPECT_FALSE(text);
    EXPECT_EQ(text.error, st.error);
    // (A missing file is an empty profile to the INI reader: that is where a save starts.)
    if (QFileInfo::exists(c.path)) {
      IniProfile ini;
      const FileStatus profile = ini.Load(c.path);
      EXPECT_FALSE(profile);
      EXPECT_EQ(profile.error, st.error);
    }
  }
}

}  // namespace
