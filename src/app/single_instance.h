// The lock that keeps a second copy of the program from starting. It is held by the
// process, not by an object's lifetime alone: the kernel drops it when the process ends,
// however it ends, so a crash never leaves a stale lock behind.
#pragma once

#include <QString>

class CSingleInstanceLock {
 public:
  explicit CSingleInstanceLock(const QString &name);
  ~CSingleInstanceLock();
  CSingleInstanceLock(const CSingleInstanceLock &) = delete;
  CSingleInstanceLock &operator=(const CSingleInstanceLock &) = delete;

  // Takes the lock. Returns false when another holder (normally another process) has it;
  // an error that prevents locking at all also returns false, with AlreadyRunning() false.
  bool Acquire();
  // True when the last Acquire found the lock held elsewhere.
  bool AlreadyRunning() const { return m_bHeldElsewhere; }
  // The lock file, SingleInstanceLockPath(name).
  QString Path() const { return m_strPath; }

 private:
  QString m_strPath;
  int m_fd = -1;
  bool m_bHeldElsewhere = false;
};

// The lock's name.
inline constexpr const char *kSingleInstanceName = "mtx_running_test_app";

// The lock file of `name`: /tmp/<name>-<user id>.lock. One per user, in a fixed place, so
// that no environment variable (runtime or temporary folder) can give a copy a lock of its
// own. A lock that cannot be taken safely there (another user's file, a link) is an error,
// not a running copy.
QString SingleInstanceLockPath(const QString &name);
