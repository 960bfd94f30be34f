#!/usr/bin/env bash
# Runs the tests that need a real desktop (their own Xvfb with openbox, the user's keys and clicks
# given by xdotool: RealDesktop.*, UnderWindowManager.*, parametrised ones included) again and
# again beside other work, as on a CI machine or a shared build machine. One line per run with the
# load average; a run that failed names its failed tests and the first failures' words (each test
# says what it waited for in vain), and its ctest report is kept in <build>/logs/. Ends with
# code 1 when a run failed or skipped a test (a skipped test proves nothing: Xvfb, openbox or
# xdotool missing).
#
#   scripts/desktop-tests-under-load.sh [--mixed-work | --writer] [runs (10)] [build folder (build)] [ctest regex]
#       beside busy loops on every processor, or (--mixed-work) beside real work: a copy of the
#       project (git archive of HEAD) configured, built with ninja -j 8, cleaned and built again
#       over and over, a writer that writes and syncs 1 GiB files on the disk, and a loop forking
#       short processes (what scripts/tests-under-load.sh --mixed-work runs beside the suite), or
#       (--writer) beside the busy loops and that writer alone, which leaves the processors to the
#       loops and the tests on a machine where others build. A ctest regex runs only the desktop
#       tests whose names match it as well.
#   VARNEL_BUSY_LOOPS   the number of busy loops (8; 0 with --mixed-work, where they come on top)
#   VARNEL_DESKTOP_COPIES  how many runs go at once (1)
#   VARNEL_DISK         with --mixed-work or --writer, the folder on the disk where the copy and
#                       the written files go (/tmp, or /var/tmp where /tmp is in memory;
#                       scripts/mixed-work.sh)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
MIXED=false
WRITER=false
case "${1:-}" in
  --mixed-work) MIXED=true; shift ;;
  --writer) WRITER=true; shift ;;
esac
RUNS=${1:-10}
BUILD=${2:-$ROOT/build}
FILTER=${3:-}
if $MIXED; then BUSY=${VARNEL_BUSY_LOOPS:-0}; else BUSY=${VARNEL_BUSY_LOOPS:-8}; fi
TESTS='^(RealDesktop|UnderWindowManager)[./]'
LOGS="$BUILD/logs"
mkdir -p "$LOGS"

# The desktop tests of the build that match the regex, by their numbers ("-I 3,3,,7,9").
numbers=$(ctest --test-dir "$BUILD" -N -R "$TESTS" | sed -n -E 's/^ *Test +#([0-9]+): ([^ ]+).*$/\1 \2/p' |
  { if [ -n "$FILTER" ]; then grep -E " .*${FILTER}" || true; else cat; fi; } | cut -d' ' -f1 | paste -sd, -)
if [ -z "$numbers" ]; then
  echo "desktop tests: none found in $BUILD${FILTER:+ matching '$FILTER'} (build it with -DVARNEL_TESTS=ON first)" >&2
  exit 1
fi

# shellcheck source=SCRIPTDIR/mixed-work.sh
. "$ROOT/scripts/mixed-work.sh"
start_busy "$BUSY"
beside="$BUSY busy loops"
if $MIXED; then
  start_mixed_work "$LOGS/desktop-mixed-work-build.log"
  beside="mixed work (a build, a syncing writer, forks)"
  [ "$BUSY" = 0 ] || beside="$beside and $BUSY busy loops"
elif $WRITER; then
  work=$(mktemp -d "$(disk_folder)/varnel-writer-XXXXXX")
  start_writer "$work"
  beside="$BUSY busy loops and a writer syncing 1 GiB files to the disk"
fi

# run <number>: one run of the tests, its line, and its result in the tally ("passed", "failed" or
# "skipped", with the load at its start).
tally="$LOGS/desktop-under-load-tally.txt"
: >"$tally"
run() {
  local n=$1 report="$LOGS/desktop-under-load-$1.log" load started=$SECONDS
  load=$(cut -d' ' -f1 /proc/loadavg)
  if ctest --test-dir "$BUILD" -I "0,0,0,$numbers" --output-on-failure >"$report" 2>&1; then
    if grep -q -E '\(Skipped\)|Not Run' "$report"; then
      echo "run $n of $RUNS: a test was skipped (load $load; $report)"
      echo "skipped $load" >>"$tally"
    else
      echo "run $n of $RUNS: passed in $((SECONDS - started)) s (load $load at the start)"
      echo "passed $load" >>"$tally"
      rm -f "$report"
    fi
  else
    echo "run $n of $RUNS: FAILED (load $load; $report)"
    grep -E '^\s*[0-9]+ - ' "$report" || true
    grep -m 2 -A 4 -E ': Failure$' "$report" | sed 's/^/    /' || true
    echo "failed $load" >>"$tally"
  fi
}
# VARNEL_DESKTOP_COPIES runs at once, each copy taking every COPIES-th run: each test starts its own
# display, so copies never meet (ctest's own records of the last run are shared, and of no use here).
COPIES=${VARNEL_DESKTOP_COPIES:-1}
copies=()
for copy in $(seq "$COPIES"); do
  (for n in $(seq "$copy" "$COPIES" "$RUNS"); do run "$n"; done) &
  copies+=($!)
done
for pid in "${copies[@]}"; do wait "$pid" || true; done
good=$(grep -c '^passed' "$tally" || true)
echo "desktop tests: $good of $RUNS runs passed ($(grep -c '^failed' "$tally" || true) failed," \
  "$(grep -c '^skipped' "$tally" || true) skipped), $COPIES at once beside $beside; load" \
  "$(cut -d' ' -f2 "$tally" | sort -n | head -n 1) to $(cut -d' ' -f2 "$tally" | sort -n | tail -n 1) at the runs' starts," \
  "now $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$good" -eq "$RUNS" ]
