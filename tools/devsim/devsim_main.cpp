// ridiri-devsim: plays one simulated device on a new pseudo-terminal until SIGINT or SIGTERM.
#include "devsim/sim_device.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

int main(int argc, char **argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  devsim::Options options;
  bool help = false;
  std::string error;
  if (!devsim::ParseOptions(args, &options, &help, &error)) {
    std::fprintf(stderr, "ridiri-devsim: %s\n(--help lists the options)\n", error.c_str());
    return 2;
  }
  if (help) {
    std::fputs(devsim::HelpText().c_str(), stdout);
    return 0;
  }

  // Block the ending signals before the device thread starts, so it inherits the mask and
  // the main thread takes them in sigwait.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);

  devsim::SimDevice device(options);
  if (!device.Start()) {
    std::fprintf(stderr, "ridiri-devsim: %s\n", device.LastError().c_str());
    return 1;
  }
  std::printf("%s\n", device.SlavePath().c_str());
  std::fflush(stdout);

  int sig = 0;
  sigwait(&ending, &sig);
  device.Stop();
  return 0;
}
