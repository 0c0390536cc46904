#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Exits non-zero on any failure.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
# A real printer (a cups-pdf queue) for the end-to-end print test, where this runs as root;
# there the test then fails rather than skips without it.
"$here/scripts/setup-pdf-printer.sh"
[ "$(id -u)" -eq 0 ] && export RIDIRI_REQUIRE_PRINTER=1
build="${RIDIRI_BUILD_DIR:-$here/build-test}"
# Warnings are errors here: the build is kept warning-free.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIDIRI_SANITIZE=ON -DRIDIRI_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# Qt's plugin loader and fontconfig keep caches for the life of the process that the leak
# checker reports as leaks; leak detection is off, every other check is on.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 300
