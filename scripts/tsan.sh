#!/usr/bin/env bash
# Builds the link, app and tools tests and the audiometry runs on the simulated device with
# ThreadSanitizer and runs them, each test in its own process. tools/tsan/qt.supp holds what
# Debian's Qt and GLib (not built with the sanitizer) make it report inside themselves; a race
# in our own code fails the run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${RIDIRI_TSAN_BUILD_DIR:-$here/build-tsan}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIDIRI_TSAN=ON -DRIDIRI_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target test_link test_app test_tools test_audiometry_devsim
export QT_QPA_PLATFORM=offscreen
# The tests start the simulated device as a child process; the child execs at once, so
# threads after the fork are no concern.
# The deepest access history: Qt's pool frees a task long after the UI thread allocated it, and
# with a shorter history the allocation's stack is lost, so the suppression naming Qt's own
# allocating function cannot match and the report fails the run at random.
export TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 history_size=7 suppressions=$here/tools/tsan/qt.supp"
cd "$build"
# Tests of targets not built here are listed as *_NOT_BUILT.
ctest --output-on-failure -j"$(nproc)" --timeout 300 -E '_NOT_BUILT$'
