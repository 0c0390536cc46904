#include "app/single_instance.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// One fixed folder for every copy of a user, whatever its environment says: a copy started
// with another runtime or temporary folder must still meet the lock of the first.
constexpr const char *kLockFolder = "/tmp";
}  // namespace

QString SingleInstanceLockPath(const QString &name) {
  return QStringLiteral("%1/%2-%3.lock").arg(QLatin1String(kLockFolder), name).arg(::geteuid());
}

CSingleInstanceLock::CSingleInstanceLock(const QString &name) : m_strPath(SingleInstanceLockPath(name)) {}

CSingleInstanceLock::~CSingleInstanceLock() {
  // The file stays: removing it would let a third process lock a new file while a second
  // still waits on the old one.
  if (m_fd >= 0) ::close(m_fd);
}

bool CSingleInstanceLock::Acquire() {
  if (m_fd >= 0) return true;
  m_bHeldElsewhere = false;
  const QByteArray path = QFile::encodeName(m_strPath);
  // The folder is everybody's: a link planted at our name is not followed (O_NOFOLLOW), a
  // FIFO does not block the open (O_NONBLOCK), and only a plain file of our own with one
  // name is used, so another user can neither redirect nor hold our lock. O_CLOEXEC: a
  // child process must not inherit the lock and keep it past our end.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
    ::close(fd);
    return false;
  }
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
