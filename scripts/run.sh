#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, builds the program and runs it.
#   scripts/run.sh            starts the simulated audiometer on a pseudo-terminal and the
#                             program with that terminal in its port list; the simulated
#                             device ends when the program ends.
#   scripts/run.sh /dev/ttyX  runs the program alone with that serial port listed.
# Without a display ($DISPLAY and $WAYLAND_DISPLAY empty) the program runs under xvfb-run.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
build="${RIDIRI_RUN_BUILD_DIR:-$here/build-run}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIDIRI_SANITIZE=OFF -DRIDIRI_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target ridiri ridiri-devsim

app="$build/src/app/ridiri"
devsim="$build/tools/ridiri-devsim"

launcher=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found (\$DISPLAY and \$WAYLAND_DISPLAY are empty): running under xvfb-run." >&2
  launcher=(xvfb-run -a)
fi

if [ $# -ge 1 ]; then
  port="$1"
  [ -e "$port" ] || echo "Warning: $port does not exist." >&2
  RIDIRI_PORTS="$port${RIDIRI_PORTS:+:$RIDIRI_PORTS}" exec "${launcher[@]}" "$app"
fi

# The simulated device prints its pseudo-terminal's path as its first line of output.
fifo="$(mktemp -u)"
mkfifo "$fifo"
"$devsim" >"$fifo" &
devsim_pid=$!
stop_devsim() {
  kill "$devsim_pid" 2>/dev/null || true
  wait "$devsim_pid" 2>/dev/null || true
  rm -f "$fifo"
}
trap stop_devsim EXIT
trap 'exit 130' INT TERM HUP
exec 3<"$fifo"
if ! IFS= read -r -t 10 pty <&3; then
  echo "The simulated device did not start." >&2
  exit 1
fi
# Keep draining its output so that it never blocks on a full pipe.
cat <&3 >/dev/null &
echo "Simulated audiometer on $pty"
status=0
RIDIRI_PORTS="$pty${RIDIRI_PORTS:+:$RIDIRI_PORTS}" "${launcher[@]}" "$app" || status=$?
exit "$status"
