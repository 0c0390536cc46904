// For tests that start the built program: the program's single-instance lock is one per
// user in a fixed place, so two such tests running at once (in this run or in another run
// on the same machine under the same user) would meet each other's copy. Each takes this
// lock for as long as its copies run, and learns whether a copy that is no test's already
// runs. It is one per user as the program's own lock is, and made the same way: only the
// same user's copies are in each other's way, and another user's file under /tmp can
// neither block nor hold it.
#pragma once

#include "app/single_instance.h"

#include <QDeadlineTimer>
#include <QThread>

inline constexpr const char *kProgramRunsLockName = "ridiri-tests-program-runs";

class ProgramRunsLock {
 public:
  // Waits up to `waitMs` for the other tests' copies to end.
  explicit ProgramRunsLock(int waitMs = 240000) {
    QDeadlineTimer deadline(waitMs);
    while (!m_lock.Acquire()) {
      // Only a holder is waited for: a file that cannot be locked at all will not change.
      if (!m_lock.AlreadyRunning() || deadline.hasExpired()) return;
      QThread::msleep(50);
    }
    m_bHeld = true;
  }
  ProgramRunsLock(const ProgramRunsLock &) = delete;
  ProgramRunsLock &operator=(const ProgramRunsLock &) = delete;

  bool Held() const { return m_bHeld; }
  QString Path() const { return m_lock.Path(); }
  // True when the program's own lock is taken by a copy that no test started.
  static bool ProgramRunsOutsideTheTests() {
    CSingleInstanceLock probe(QString::fromLatin1(kSingleInstanceName));
    return !probe.Acquire() && probe.AlreadyRunning();
  }

 private:
  CSingleInstanceLock m_lock{QString::fromLatin1(kProgramRunsLockName)};
  bool m_bHeld = false;
};
