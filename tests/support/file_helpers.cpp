#include "support/file_helpers.h"

#include "platform/codepage.h"

#include <QFile>
#include <QList>
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

QString DataPath(const char *name) { return QStringLiteral(RIDIRI_TEST_DATA "/") + QLatin1String(name); }

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<cannot open>");
}

void WriteRaw(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray CutToPercent(const QByteArray &bytes, int percent) {
  const QByteArray head = bytes.left(bytes.size() * percent / 100);
  return head.left(head.lastIndexOf('\n') + 1);
}

QByteArray FirstLines(const QByteArray &bytes, int lines) {
  qsizetype end = 0;
  for (int i = 0; i < lines && end < bytes.size(); ++i) {
    const qsizetype nl = bytes.indexOf('\n', end);
    end = nl < 0 ? bytes.size() : nl + 1;
  }
  return bytes.left(end);
}

void ExpectSameAsGolden(const QString &written, const char *golden) {
  const QByteArray actual = ReadAll(written);
  const QByteArray expected = ReadAll(DataPath(golden));
  if (actual == expected) return;
  const QList<QByteArray> a = actual.split('\n');
  const QList<QByteArray> e = expected.split('\n');
  qsizetype i = 0;
  while (i < a.size() && i < e.size() && a[i] == e[i]) ++i;
  ADD_FAILURE() << golden << " differs at line " << i + 1 << "\n  expected: "
                << (i < e.size() ? FromCp949(e[i]).toStdString() : "<end>")
                << "\n  actual:   " << (i < a.size() ? FromCp949(a[i]).toStdString() : "<end>")
                << "\n--- written file ---\n" << FromCp949(actual).toStdString();
}

QString AsNobody(const std::function<QString()> &body) {
  int fds[2];
  if (::pipe(fds) != 0) return QStringLiteral("<no pipe>");
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    QByteArray out = "<could not give up root>";
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) out = body().toUtf8();
    (void)!::write(fds[1], out.constData(), static_cast<size_t>(out.size()));
    ::_exit(0);
  }
  ::close(fds[1]);
  QByteArray out;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return QString::fromUtf8(out);
}
