#!/usr/bin/env bash
# How the tests of a build fare on a busy or a small machine, and what each one costs the
# processor. The time limit of a test (VARNEL_TEST_TIMEOUT, CMakeLists.txt) is there to catch a
# hang, not a slow machine: a test that needs more than half of it beside other work fails here.
#
#   scripts/tests-under-load.sh [build folder (build)] [ctest regex]
#       the whole suite (ctest -j 8) beside 24 busy loops on every processor
#   scripts/tests-under-load.sh --two-processors [build folder (build)] [ctest regex]
#       the slow tests (label slow, ctest -j 2) pinned with the busy loops to 2 processors
#       (taskset), beside 2 busy loops
#   scripts/tests-under-load.sh --mixed-work [build folder (build)] [ctest regex]
#       the whole suite (ctest -j 8) twice beside real work, once with the tests' fresh folders
#       in memory (/dev/shm) and once on the disk: a copy of the project (git archive of HEAD)
#       configured, built with ninja -j 8, cleaned and built again over and over; a writer that
#       writes and syncs 1 GiB files on the disk; a loop forking short processes. Busy loops
#       take only processor; a shared build machine also makes forks, page copies, file
#       restores and syncs wait, which is what stretches the tests that kill and restore.
#   scripts/tests-under-load.sh --processor-time [build folder (build)] [ctest regex]
#       each test alone, one after the other, on an idle machine: its processor time (user +
#       system, the programs it starts included)
# A ctest regex runs only the tests whose names match it.
#
#   VARNEL_BUSY_LOOPS   the number of busy loops (24; 2 with --two-processors)
#   VARNEL_TEST_JOBS    ctest's -j (8; 2 with --two-processors)
#   VARNEL_PROCESSORS   the processors of --two-processors (0,1)
#   VARNEL_DISK         with --mixed-work, the folder on the disk where the copy, the written
#                       files and the fresh folders of the run on the disk go (/tmp, or /var/tmp
#                       where /tmp is in memory)
#   VARNEL_MIXED_FOLDERS  with --mixed-work, which of its two runs are made: both (the run in
#                       memory, then the one on the disk), memory or disk. Each of the sanitizer
#                       build's two runs takes about an hour, so each can be made on its own.
#   VARNEL_SHOWN        how many of the slowest tests are shown (5)
#   VARNEL_PROCESSOR_BAR  with --processor-time, the processor time in seconds a test should
#                       stay under (20: the figure of a machine of ordinary speed; a machine
#                       several times faster takes a bar that much lower)
#
# One line per result. The reports are kept in <build>/logs/: tests-under-load.log,
# tests-on-two-processors.log, tests-beside-mixed-work-in-memory.log and -on-disk.log (and
# mixed-work-build.log, what the copy's builds printed), processor-time.log (every test, the
# costliest first). Ends with code 1 when a test failed, a test took more than half its limit, or (--processor-time) a test
# went over the bar.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
MODE=load
case "${1:-}" in
  --two-processors) MODE=two; shift ;;
  --processor-time) MODE=cpu; shift ;;
  --mixed-work) MODE=mixed; shift ;;
  -*) echo "usage: $0 [--two-processors | --mixed-work | --processor-time] [build folder] [ctest regex]" >&2; exit 2 ;;
esac
BUILD=${1:-$ROOT/build}
if [ ! -d "$BUILD" ]; then
  # The configuration scripts/test.sh gives the folder of that name.
  kind="-DCMAKE_BUILD_TYPE=RelWithDebInfo"
  [ "$(basename "$BUILD")" != build-asan ] || kind="-DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON"
  echo "tests: there is no build folder $BUILD: build the tests first, with scripts/test.sh (build/ and" \
    "build-asan/) or: cmake -S $ROOT -B $BUILD -G Ninja $kind -DVARNEL_TESTS=ON && cmake --build $BUILD -j 8" >&2
  exit 1
fi
BUILD=$(cd "$BUILD" && pwd)
FILTER=${2:-}
SHOWN=${VARNEL_SHOWN:-5}
LOGS="$BUILD/logs"
mkdir -p "$LOGS"

LIMIT=$(sed -n 's/^VARNEL_TEST_TIMEOUT:STRING=//p' "$BUILD/CMakeCache.txt" 2>/dev/null || true)
if [ -z "$LIMIT" ]; then
  echo "tests: no test build in $BUILD (configure it with -DVARNEL_TESTS=ON and build it first)" >&2
  exit 1
fi
HALF=$((LIMIT / 2))
# The sanitizer build's reports need what scripts/test.sh gives them.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

load() { cut -d' ' -f1 /proc/loadavg; }

# What this script starts is ended by number when it ends, also on Ctrl+C or a failure: the
# busy loops are its own children; each piece of the mixed work runs in a session of its own
# (setsid), so that the end of its process group takes the compilers and dd it started along.
# The mixed work's folder (the copy, the written file) goes with it.
busy=()
groups=()
work=""
stop_all() {
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${groups[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  for pid in "${groups[@]}"; do
    wait "$pid" 2>/dev/null || true
    # The compilers of the group may still be ending; the folder goes once none is left.
    while kill -0 -- "-$pid" 2>/dev/null; do sleep 0.2; done
  done
  [ -z "$work" ] || rm -rf -- "$work"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# start_busy <count> [taskset processors]
start_busy() {
  local pin=()
  [ -z "${2:-}" ] || pin=(taskset -c "$2")
  for _ in $(seq "$1"); do
    "${pin[@]}" bash -c 'while :; do :; done' &
    busy+=($!)
  done
}

# times_of <ctest report>: "<seconds> <name>" for each test that ran, as ctest reports it
# ("12/825 Test #34: Suite.Name ....   Passed    1.23 sec"; a parametrised test's name is
# followed by "# GetParam() = ...").
times_of() {
  sed -n -E 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 \1/p' "$1"
}

# suite <report> <what> <ctest command...>: runs the command, then one line for the run (with the
# lowest and highest load seen every 5 s while it ran), one for each of the slowest tests and one
# for each over half the limit; false when a test failed or was over.
suite() {
  local report=$1 what=$2 started=$SECONDS ok=true over sampler loads
  shift 2
  bash "$ROOT/scripts/remove-left-test-folders.sh"
  loads=$(mktemp)
  (while :; do load >>"$loads"; sleep 5; done) &
  sampler=$!
  busy+=("$sampler")
  "$@" >"$report" 2>&1 || ok=false
  kill "$sampler"
  wait "$sampler" 2>/dev/null || true
  load >>"$loads"
  echo "$what: $(sed -n 's/^\(.* tests passed, .*\)$/\1/p' "$report") in $((SECONDS - started)) s" \
    "(load $(sort -n "$loads" | head -n 1) to $(sort -n "$loads" | tail -n 1) while it ran; report $report)"
  rm -f "$loads"
  $ok || grep -E '^\s*[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Exception|Not Run)' "$report" || true
  # A skipped test says why in the report: a part of a walk that starts past its end, a tool missing.
  sed -n -E 's/^\s*[0-9]+ - ([^ ]+).*\(Skipped\)$/  skipped: \1/p' "$report"
  # (sed reads to the end: head would leave sort a closed pipe, which pipefail makes a failure)
  times_of "$report" | sort -rn | sed -n "1,${SHOWN}p" | while read -r secs name; do
    printf '  %7.2f s of %d s  %s\n' "$secs" "$LIMIT" "$name"
  done
  over=$(times_of "$report" | awk -v half="$HALF" '$1 > half')
  if [ -n "$over" ]; then
    echo "$over" | while read -r secs name; do echo "  OVER half the limit ($HALF s): $secs s  $name"; done
    ok=false
  else
    echo "  every test within half its limit ($HALF s)"
  fi
  $ok
}

# start_group <command...>: runs the command in the background in a session of its own.
start_group() {
  setsid "$@" &
  groups+=($!)
}

case $MODE in
  load)
    busy_count=${VARNEL_BUSY_LOOPS:-24}
    jobs=${VARNEL_TEST_JOBS:-8}
    start_busy "$busy_count"
    suite "$LOGS/tests-under-load.log" "ctest -j $jobs beside $busy_count busy loops" \
      ctest --test-dir "$BUILD" --output-on-failure -j "$jobs" ${FILTER:+-R "$FILTER"}
    ;;
  two)
    busy_count=${VARNEL_BUSY_LOOPS:-2}
    jobs=${VARNEL_TEST_JOBS:-2}
    cpus=${VARNEL_PROCESSORS:-0,1}
    start_busy "$busy_count" "$cpus"
    suite "$LOGS/tests-on-two-processors.log" \
      "slow tests, ctest -j $jobs on processors $cpus beside $busy_count busy loops" \
      taskset -c "$cpus" ctest --test-dir "$BUILD" --output-on-failure -L slow -j "$jobs" ${FILTER:+-R "$FILTER"}
    ;;
  mixed)
    jobs=${VARNEL_TEST_JOBS:-8}
    disk=${VARNEL_DISK:-/tmp}
    folders=${VARNEL_MIXED_FOLDERS:-both}
    case $folders in
      both | memory | disk) ;;
      *) echo "tests: VARNEL_MIXED_FOLDERS is both, memory or disk, not '$folders'" >&2; exit 2 ;;
    esac
    [ "$(stat -f -c %T "$disk")" != tmpfs ] || disk=/var/tmp
    if [ "$(stat -f -c %T "$disk")" = tmpfs ]; then
      echo "tests: $disk is in memory; name a folder on a disk in VARNEL_DISK" >&2
      exit 1
    fi
    work=$(mktemp -d "$disk/varnel-mixed-work-XXXXXX")
    mkdir "$work/copy" "$work/tests-on-disk"
    git -C "$ROOT" archive --format=tar HEAD | tar -x -C "$work/copy"
    # The copy is configured as scripts/test.sh configures the normal build, so its build
    # runs what a developer's does: compilers, the linker, the listing of every test binary.
    start_group bash -c 'while :; do
        cmake -S "$1/copy" -B "$1/copy/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_TESTS=ON &&
          cmake --build "$1/copy/build" -j 8 && echo "mixed work: the copy was built" &&
          cmake --build "$1/copy/build" --target clean || sleep 5
      done' mixed "$work" >"$LOGS/mixed-work-build.log" 2>&1
    start_group bash -c 'while :; do dd if=/dev/zero of="$1/written" bs=1M count=1024 conv=fsync status=none; rm -f "$1/written"; done' \
      writer "$work"
    start_group bash -c 'while :; do /bin/true; done'
    ok=true
    [ "$folders" = disk ] || suite "$LOGS/tests-beside-mixed-work-in-memory.log" \
      "ctest -j $jobs beside mixed work, the fresh folders in memory (/dev/shm)" \
      env VARNEL_TEST_ROOT=/dev/shm ctest --test-dir "$BUILD" --output-on-failure -j "$jobs" ${FILTER:+-R "$FILTER"} || ok=false
    tests_on_disk="$work/tests-on-disk"
    [ "$folders" = memory ] || suite "$LOGS/tests-beside-mixed-work-on-disk.log" \
      "ctest -j $jobs beside mixed work, the fresh folders on the disk ($tests_on_disk)" \
      env VARNEL_TEST_ROOT="$tests_on_disk" ctest --test-dir "$BUILD" --output-on-failure -j "$jobs" ${FILTER:+-R "$FILTER"} || ok=false
    # What failed binaries kept there is moved out of the mixed work's folder, for a look.
    if [ -n "$(ls -A "$tests_on_disk")" ]; then
      kept=$(mktemp -d "$disk/varnel-tests-XXXXXX")
      mv "$tests_on_disk"/* "$kept"/
      echo "  the folders the failed binaries kept are in $kept"
    fi
    echo "mixed work: the copy of the project was built $(grep -c '^mixed work: the copy was built' "$LOGS/mixed-work-build.log" || true)" \
      "times over (what it printed: $LOGS/mixed-work-build.log)"
    $ok
    ;;
  cpu)
    bar=${VARNEL_PROCESSOR_BAR:-20}
    report="$LOGS/processor-time.log"
    runs="$LOGS/processor-time-runs.log"
    : >"$runs"
    list=$(ctest --test-dir "$BUILD" -N ${FILTER:+-R "$FILTER"} | sed -n -E 's/^ *Test +#([0-9]+): ([^ ]+).*$/\1 \2/p')
    if [ -z "$list" ]; then
      echo "processor time: no test of $BUILD matches '${FILTER}'" >&2
      exit 1
    fi
    echo "processor time of each test of $BUILD alone (load $(load) at the start) ..."
    failed=0
    TIMEFORMAT='%3U %3S %3R'
    results=""
    while read -r number name; do
      # bash's time counts every process the command waited for: ctest, the test binary and
      # the programs and copies the test starts.
      if ! t=$( { time ctest --test-dir "$BUILD" --output-on-failure -I "$number,$number" >>"$runs" 2>&1; } 2>&1 ); then
        echo "  FAILED  $name (output in $runs)"
        failed=$((failed + 1))
      fi
      read -r user sys wall <<<"$(echo "$t" | tail -n 1)"
      results+="$(awk -v u="$user" -v s="$sys" -v w="$wall" -v n="$name" \
        'BEGIN { printf "%8.2f s processor (%6.2f user + %6.2f system) %7.2f s wall  %s", u + s, u, s, w, n }')"$'\n'
    done <<<"$list"
    printf '%s' "$results" | sort -rn >"$report"
    count=$(wc -l <"$report")
    over=$(awk -v bar="$bar" '$1 > bar' "$report")
    head -n "$SHOWN" "$report"
    if [ -n "$over" ]; then
      echo "$over" | while read -r line; do echo "  OVER the bar: $line"; done
    fi
    total=$(awk '{ s += $1 } END { printf "%.1f", s }' "$report")
    echo "processor time: $count tests, $total s in all, $(printf '%s' "$over" | grep -c . || true) over $bar s," \
      "$failed failed (load $(load) at the end; every test in $report)"
    [ -z "$over" ] && [ "$failed" -eq 0 ]
    ;;
esac
