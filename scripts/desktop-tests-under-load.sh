#!/usr/bin/env bash
# Runs the tests that need a real desktop (their own Xvfb with openbox, the user's keys and clicks
# given by xdotool: RealDesktop.*, UnderWindowManager.*) again and again while busy loops keep
# every processor busy, as on a CI machine beside other work. One line per run with the load
# average; the ctest report of each run is kept in <build>/logs/. Ends with code 1 when a run
# failed or skipped a test (a skipped test proves nothing: Xvfb, openbox or xdotool missing).
#
#   scripts/desktop-tests-under-load.sh [runs (10)] [build folder (build)]
#   VARNEL_BUSY_LOOPS: the number of busy loops (8)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
RUNS=${1:-10}
BUILD=${2:-$ROOT/build}
BUSY=${VARNEL_BUSY_LOOPS:-8}
TESTS='^(RealDesktop|UnderWindowManager)\.'
LOGS="$BUILD/logs"
mkdir -p "$LOGS"

if ! ctest --test-dir "$BUILD" -N -R "$TESTS" | grep -q 'Total Tests: [1-9]'; then
  echo "desktop tests: none found in $BUILD (build it with -DVARNEL_TESTS=ON first)" >&2
  exit 1
fi

# The busy loops are this script's own children, ended by their numbers when it ends.
busy=()
stop_busy() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap stop_busy EXIT
for _ in $(seq "$BUSY"); do
  (while :; do :; done) &
  busy+=($!)
done

good=0
for run in $(seq "$RUNS"); do
  report="$LOGS/desktop-under-load-$run.log"
  load=$(cut -d' ' -f1 /proc/loadavg)
  started=$SECONDS
  if ctest --test-dir "$BUILD" -R "$TESTS" --output-on-failure >"$report" 2>&1; then
    if grep -q -E '\(Skipped\)|Not Run' "$report"; then
      echo "run $run of $RUNS: a test was skipped (load $load; $report)"
    else
      good=$((good + 1))
      echo "run $run of $RUNS: passed in $((SECONDS - started)) s (load $load at the start)"
    fi
  else
    echo "run $run of $RUNS: FAILED (load $load; $report)"
    grep -E '^\s*[0-9]+ - ' "$report" || true
  fi
done
echo "desktop tests: $good of $RUNS runs passed with $BUSY busy loops; load average now $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$good" -eq "$RUNS" ]
