// An X server for tests that need a real one: Xvfb on a free display, started and stopped by
// the test itself.
#pragma once

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts Xvfb with one screen of `screen` ("800x600x24") on a free display and points DISPLAY
// at it. Returns its process id, or 0 when it cannot start.
inline pid_t StartXvfb(const char *screen) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
           static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string display;
  char c = 0;
  while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n') display += c;
  close(fds[0]);
  if (pid <= 0) return 0;
  if (display.empty()) {
    waitpid(pid, nullptr, 0);
    return 0;
  }
  setenv("DISPLAY", (":" + display).c_str(), 1);
  return pid;
}

// Ends a process the test started and waits for it; `pid` is 0 afterwards.
inline void StopChild(pid_t &pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  pid = 0;
}
