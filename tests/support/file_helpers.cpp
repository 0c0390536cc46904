/*
 * Helpers for file tests: paths into the test data directory, raw reads and writes, ways to cut a
 * sample short, a golden-file comparison that names the first differing line, a way to run code
 * under an unprivileged file-system identity, and makers of unusual input files. PipeDeadline
 * supports the named-pipe file from MakeForeignFiles. Its watcher thread frees any reader still
 * blocked on the pipe once a deadline passes, and its destructor turns that into a test failure.
 * Each maker writes its files into dir and returns, per file, the text the reader is expected to
 * report.
 */
#include "support/file_helpers.h"

#include "platform/codepage.h"
#include "platform/textfile.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fcntl.h>
#include <chrono>
#include <grp.h>
#include <limits.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

QString DataPath(const char *name) { return QStringLiteral(RIDIRI_TEST_DATA "/") + QLatin1String(name); }

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  // A file that cannot be opened yields a marker text instead of an empty array, so a comparison
  // against an expected empty file still fails.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot open>");
}

void WriteRaw(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  // An ASSERT here returns from this helper only; the calling test carries on after a failed
  // write.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray CutToPercent(const QByteArray &bytes, int percent) {
  // Keeps the given share of the bytes, then drops the partial last line. At 50 percent, 1000
  // bytes keep 500, cut back to just after the last newline in them. With no newline in that head
  // the result is empty, since lastIndexOf gives -1.
  const QByteArray head = bytes.left(bytes.size() * percent / 100);
  return head.left(head.lastIndexOf('\n') + 1);
}

QByteArray FirstLines(const QByteArray &bytes, int lines) {
  qsizetype end = 0;
  // Stops when the bytes run out, so asking for more lines than exist gives the whole array, and a
  // last line without a newline runs to the end.
  for (int i = 0; i < lines && end < bytes.size(); ++i) {
    const qsizetype nl = bytes.indexOf('\n', end);
    end = nl < 0 ? bytes.size() : nl + 1;
  }
  return bytes.left(end);
}

QByteArray CutAfter(const QByteArray &bytes, const QByteArray &after, const QByteArray &cut) {
  const qsizetype from = bytes.indexOf(after);
  // cut is searched for only from the first place of after, and the result keeps cut whole; if
  // either is missing the test fails and the bytes come back uncut.
  const qsizetype at = from < 0 ? -1 : bytes.indexOf(cut, from);
  if (at < 0) {
    ADD_FAILURE() << "\"" << cut.toStdString() << "\" after \"" << after.toStdString() << "\" is not in the file";
    return bytes;
  }
  return bytes.left(at + cut.size());
}

void ExpectSameAsGolden(const QString &written, const char *golden) {
  const QByteArray actual = ReadAll(written);
  const QByteArray expected = ReadAll(DataPath(golden));
  if (actual == expected) return;
  const QList<QByteArray> a = actual.split('\n');
  const QList<QByteArray> e = expected.split('\n');
  qsizetype i = 0;
  while (i < a.size() && i < e.size() && a[i] == e[i]) ++i;
  // Lines are decoded from CP949 so that Korean text in the failure message is readable.
  ADD_FAILURE() << golden << " differs at line " << i + 1 << "\n  expected: "
                << (i < e.size() ? FromCp949(e[i]).toStdString() : "<end>")
                << "\n  actual:   " << (i < a.size() ? FromCp949(a[i]).toStdString() : "<end>")
                << "\n--- written file ---\n" << FromCp949(actual).toStdString();
}

QString AsNobody(const std::function<QString()> &body) {
  // The calling thread alone takes nobody's file-system identity (fsuid and fsgid are kept per
  // thread, and the raw setgroups call changes this thread's groups only). A child made with
  // fork() would do instead, but in a process with other threads the child can stop for good
  // on an allocator lock that one of them held at the fork, as runs under load showed.
  gid_t groups[NGROUPS_MAX];
  const int count = ::getgroups(NGROUPS_MAX, groups);
  // The groups are saved first so the same list can be put back at the end; if they cannot be read
  // or cleared, nothing is changed and body does not run.
  if (count < 0 || ::syscall(SYS_setgroups, 0, nullptr) != 0) return QStringLiteral("<could not give up root>");
  ::setfsgid(65534);
  ::setfsuid(65534);
  // Leaving uid 0 for the file-system identity drops the capabilities that let root read any
  // file; setfsuid answers with the previous value, so it is asked again to see that it took.
  const bool dropped = ::setfsuid(65534) == 65534 && ::setfsgid(65534) == 65534;
  const QString out = dropped ? body() : QStringLiteral("<could not give up root>");
  ::setfsuid(0);
  ::setfsgid(0);
  ::syscall(SYS_setgroups, count, groups);
  return out;
}

// Shared by the constructor's watcher thread and the destructor; done and freed are read and
// written only under mutex.
struct PipeDeadline::State {
  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;
  bool freed = false;
  std::thread watch;
};

PipeDeadline::PipeDeadline(const QString &path, int seconds) : state_(std::make_unique<State>()) {
  State *st = state_.get();
  st->watch = std::thread([st, name = QFile::encodeName(path), seconds] {
    std::unique_lock<std::mutex> lock(st->mutex);
    // Returns without touching the pipe if the destructor sets done before the deadline; the
    // predicate also covers spurious wakeups and a notify sent before the wait began.
    if (st->wake.wait_for(lock, std::chrono::seconds(seconds), [st] { return st->done; })) return;
    // From then on every reader that comes to wait is set free. Without a reader waiting
    // this open fails at once and nothing happens.
    do {
      // O_NONBLOCK makes the write-side open fail at once when no reader holds the pipe, instead
      // of blocking the watcher.
      const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        st->freed = true;
        ::close(fd);
      }
    } while (!st->wake.wait_for(lock, std::chrono::milliseconds(50), [st] { return st->done; }));
  });
}

PipeDeadline::~PipeDeadline() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // done is set under the mutex so the watcher cannot test the predicate and then miss the
    // notify that follows.
    state_->done = true;
  }
  state_->wake.notify_all();
  // Joined before state_ is freed, since the thread holds a raw pointer to it; freed is read after
  // the join, when nothing else writes it.
  state_->watch.join();
  if (state_->freed) ADD_FAILURE() << "a reader waited on a named pipe until it was set free";
}

std::vector<ForeignFile> MakeForeignFiles(const QString &dir, const QByteArray &sample, int koreanLine,
                                          const QString &ext) {
  const auto path = [&](const char *stem) { return dir + QLatin1Char('/') + QLatin1String(stem) + QLatin1Char('.') + ext; };
  std::vector<ForeignFile> files;
  const QString lineWords = QStringLiteral("line %1 holds bytes that the Korean code page CP949");
  // The third field is the text the reader's refusal is expected to hold; for the UTF-8 copy that
  // names the caller's koreanLine.
  files.push_back({QStringLiteral("converted to UTF-8"), path("utf8"), lineWords.arg(koreanLine), {}});
  WriteRaw(files.back().path, FromCp949(sample).toUtf8());
  files.push_back({QStringLiteral("UTF-8 byte-order mark"), path("bom"), QStringLiteral("UTF-8 byte-order mark"), {}});
  WriteRaw(files.back().path, "\xEF\xBB\xBF" + sample);
  // 0x80 starts no character in CP949.
  QList<QByteArray> lines = sample.split('\n');
  EXPECT_GT(lines.size(), 4);
  // The byte goes at the end of the fourth line but before its CR, so the line end keeps its
  // shape.
  if (lines.size() > 4) lines[3].insert(lines[3].endsWith('\r') ? lines[3].size() - 1 : lines[3].size(), '\x80');
  files.push_back({QStringLiteral("undecodable byte on line 4"), path("bad_byte"), lineWords.arg(4), {}});
  WriteRaw(files.back().path, lines.join('\n'));
  files.push_back({QStringLiteral("named pipe"), path("pipe"), QStringLiteral("it is a named pipe, not a regular file"), {}});
  EXPECT_EQ(::mkfifo(QFile::encodeName(files.back().path).constData(), 0600), 0);
  // Held through shared_ptr so copies of the returned entries share one watcher, which reports a
  // freed reader when the last copy goes.
  files.back().deadline = std::make_shared<PipeDeadline>(files.back().path);
  return files;
}

std::vector<LineEndFile> MakeLineEndFiles(const QString &dir, const QByteArray &sample, const QString &ext) {
  // The sample must end in CR LF and hold no CR CR, so each replace below yields exactly the
  // line-end shape its entry names.
  EXPECT_TRUE(sample.endsWith("\r\n"));
  EXPECT_FALSE(sample.contains("\r\r"));
  const auto refusal = [](const QString &path, const QString &reason) {
    return QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
  };
  struct Made {
    const char *what;
    const char *stem;
    QByteArray bytes;
    QString reason;  // empty: taken
  } const made[] = {
      {"lines ended in CR alone", "cr", QByteArray(sample).replace("\r\n", "\r"), LoneCrReason()},
      {"lines ended in CR CR LF", "crcrlf", QByteArray(sample).replace("\r\n", "\r\r\n"), LoneCrReason()},
      {"empty", "empty", QByteArray(), EmptyFileReason()},
      {"the sample itself", "good", sample, QString()},
      {"the sample with empty lines after it", "trailing", sample + "\r\n\r\n\r\n", QString()},
      {"the sample with LF line ends", "lf", QByteArray(sample).replace("\r\n", "\n"), QString()},
  };
  std::vector<LineEndFile> files;
  for (const Made &m : made) {
    const QString path = dir + QLatin1Char('/') + QLatin1String(m.stem) + QLatin1Char('.') + ext;
    WriteRaw(path, m.bytes);
    // An empty reason means the file is expected to be read; otherwise the expected message quotes
    // the path with native separators.
    files.push_back({QLatin1String(m.what), path, m.reason.isEmpty() ? QString() : refusal(path, m.reason)});
  }
  return files;
}
