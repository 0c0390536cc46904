#include "app/single_instance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
QString LockPathFor(const QString &name) {
  const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtimeDir.isEmpty() && QDir(runtimeDir).exists())
    return QDir(runtimeDir).filePath(name + QStringLiteral(".lock"));
  return QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2.lock").arg(name).arg(::getuid()));
}
}  // namespace

CSingleInstanceLock::CSingleInstanceLock(const QString &name) : m_strPath(LockPathFor(name)) {}

CSingleInstanceLock::~CSingleInstanceLock() {
  // The file stays: removing it would let a third process lock a new file while a second
  // still waits on the old one.
  if (m_fd >= 0) ::close(m_fd);
}

bool CSingleInstanceLock::Acquire() {
  if (m_fd >= 0) return true;
  m_bHeldElsewhere = false;
  const QByteArray path = QFile::encodeName(m_strPath);
  // O_CLOEXEC: a child process must not inherit the lock and keep it past our end.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      m_fd = fd;
      return true;
    }
    if (errno == EINTR) continue;
    m_bHeldElsewhere = (errno == EWOULDBLOCK);
    ::close(fd);
    return false;
  }
}
