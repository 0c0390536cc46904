#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs each of them, from its seed corpus in fuzz/corpus/, for a bounded time.
#   scripts/fuzz.sh                  every target for 20 s (what CI runs)
#   scripts/fuzz.sh -t 3600 -r 10000000 [target ...]
#                                    up to 3600 s or 10 million executions each, side by side
# New inputs found go to build-fuzz/corpus/<target>, crashes to build-fuzz/crashes/.
# Prints one line a target: executions, executions per second, crashes. Exits non-zero when
# any target crashed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
seconds=20
runs=0
parallel=0
while getopts "t:r:p" opt; do
  case "$opt" in
    t) seconds="$OPTARG" ;;
    r) runs="$OPTARG" ;;
    p) parallel=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build="${RIDIRI_FUZZ_BUILD_DIR:-$here/build-fuzz}"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRIDIRI_FUZZ=ON -DRIDIRI_WERROR=ON \
  -DRIDIRI_TESTS=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/crashes" "$build/tmp"
# Readers that take a path get their input through a file in a temporary folder: keep it here.
export TMPDIR="$build/tmp"
run_one() {
  local t="$1" work="$build/corpus/$1" log="$build/$1.log" dict=()
  mkdir -p "$work"
  [ -f "$here/fuzz/dict/$t.dict" ] && dict=(-dict="$here/fuzz/dict/$t.dict")
  local status=0
  "$build/fuzz/$t" "$work" "$here/fuzz/corpus/$t" "${dict[@]}" -max_total_time="$seconds" -runs="${runs/#0/-1}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" >"$log" 2>&1 ||
    status=$?
  local execs rate
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  rate=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  if [ "$status" -ne 0 ]; then
    echo "$t executions $execs per_second $rate crashes 1 (see $log)"
    grep -E "check failed|ERROR|SUMMARY" "$log" | head -5
    return 1
  fi
  echo "$t executions $execs per_second $rate crashes 0"
}
failed=0
if [ "$parallel" -eq 1 ]; then
  pids=()
  for t in "${targets[@]}"; do run_one "$t" & pids+=($!); done
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
else
  for t in "${targets[@]}"; do run_one "$t" || failed=1; done
fi
exit "$failed"
