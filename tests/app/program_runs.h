// For tests that start the built program: the program's single-instance lock is one per
// user in a fixed place, so two such tests running at once (in this run or in another run
// on the same machine under the same user) would meet each other's copy. Each takes this
// lock for as long as its copies run, and learns whether a copy that is no test's already
// runs.
#pragma once

#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class ProgramRunsLock {
 public:
  // Waits up to `waitMs` for the other tests' copies to end.
  explicit ProgramRunsLock(int waitMs = 240000) {
    const int fd = ::open("/tmp/ridiri-tests-program-runs.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    QDeadlineTimer deadline(waitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (deadline.hasExpired()) {
        ::close(fd);
        return;
      }
      QThread::msleep(50);
    }
    m_fd = fd;
  }
  ~ProgramRunsLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  ProgramRunsLock(const ProgramRunsLock &) = delete;
  ProgramRunsLock &operator=(const ProgramRunsLock &) = delete;

  bool Held() const { return m_fd >= 0; }
  // True when the program's own lock is taken by a copy that no test started.
  static bool ProgramRunsOutsideTheTests() {
    CSingleInstanceLock probe(QString::fromLatin1(kSingleInstanceName));
    return !probe.Acquire() && probe.AlreadyRunning();
  }

 private:
  int m_fd = -1;
};
