#!/usr/bin/env bash
# How the tests of a build fare on a busy or a small machine, and what each one costs the
# processor and waits on. The time limit of a test (VARNEL_TEST_TIMEOUT, CMakeLists.txt) is there
# to catch a hang, not a slow machine: a test that needs more than half of it beside other work
# fails here. What the modes measured, and how each figure was made, is in
# scripts/tests-under-load.md beside this script.
#
#   scripts/tests-under-load.sh [build folder (build)] [ctest regex]
#       the whole suite (ctest -j 8) beside 24 busy loops on every processor (VARNEL_BUSY_LOOPS=0:
#       on the machine as it is, idle if nothing else runs)
#   scripts/tests-under-load.sh --two-processors [build folder (build)] [ctest regex]
#       the slow tests (label slow, ctest -j 2) pinned with the busy loops to 2 processors
#       (taskset), beside 2 busy loops
#   scripts/tests-under-load.sh --mixed-work [build folder (build)] [ctest regex]
#       the whole suite (ctest -j 8) twice beside real work, once with the tests' fresh folders
#       in memory (/dev/shm) and once on the disk: a copy of the project (git archive of HEAD)
#       configured, built with ninja -j 8, cleaned and built again over and over; a writer that
#       writes and syncs 1 GiB files on the disk; a loop forking short processes; and, with
#       VARNEL_SECOND_SUITE, a second test suite run over and over, as a second developer's test
#       command. Busy loops take only processor; a shared build machine also makes forks, page
#       copies, file restores and syncs wait, which is what stretches the tests that kill and
#       restore. With VARNEL_MIXED_RUNS=2 each run is made twice in a row in the same build
#       folder: the second starts the tests ctest found costliest first, together.
#   scripts/tests-under-load.sh --processor-time [build folder (build)] [ctest regex]
#       each test alone, one after the other, on an idle machine: its processor time (user +
#       system, the programs it starts included)
#   scripts/tests-under-load.sh --disk-waits [build folder (build)] [ctest regex]
#       each test (VARNEL_TEST_JOBS at a time, 1 when unset) with its fresh folder on the disk
#       beside the writer of the mixed work, under strace (-f: the programs and copies it starts
#       included): what it makes that can wait on the disk or on the machine, the count of each
#       and the seconds spent in them (strace -T, wall time inside the call): durable flushes
#       (fsync, fdatasync, sync_file_range, syncfs), forks (processes, not threads), files made
#       (opens with O_CREAT: a file restore makes one per file), removals, renames, cuts
#       (ftruncate) and closes (on ext4 a close after a cut may push the file's bytes out), and
#       its wall time under strace; the tests that waited longest first.
#   scripts/tests-under-load.sh --shared-folder [build folder (build)]
#       the shared-folder test (scripts/shared-folder-test.sh, as root) twice under strace,
#       its syncs and forks traced alone: alone, then beside the writer of the mixed work syncing
#       1 GiB files on the disk of /tmp, where the test's volume lies; for each its time, its
#       durable flushes and the seconds spent in them, and those of each program (the test's
#       binary, the GlusterFS brick, clients and daemon). Not while another shared-folder test
#       runs on the machine.
# A ctest regex runs only the tests whose names match it.
#
#   VARNEL_BUSY_LOOPS   the number of busy loops (24; 2 with --two-processors)
#   VARNEL_TEST_JOBS    ctest's -j (8; 2 with --two-processors; with --disk-waits, the tests
#                       traced at once, 1)
#   VARNEL_PROCESSORS   the processors of --two-processors (0,1)
#   VARNEL_DISK         with --mixed-work, --disk-waits and --shared-folder, the folder on the
#                       disk where the copy, the written files and the fresh folders of the runs
#                       on the disk go (/tmp, or /var/tmp where /tmp is in memory)
#   VARNEL_MIXED_FOLDERS  with --mixed-work, which of its two runs are made: both (the run in
#                       memory, then the one on the disk), memory or disk. Each of the sanitizer
#                       build's two runs takes about an hour, so each can be made on its own.
#   VARNEL_MIXED_RUNS   with --mixed-work, how many times each of its runs is made in a row (1)
#   VARNEL_SECOND_SUITE with --mixed-work, a second whole suite run over and over beside each
#                       measured run, its fresh folders where that run's are, ctest -j of
#                       VARNEL_TEST_JOBS: "same" (this build folder's tests, through a copy of its
#                       test lists in <build>/logs/second-suite/, so that the two ctest runs keep
#                       their records apart), or another build folder (build-asan, say); none when
#                       unset. Each of its runs that ended is reported as the measured ones are.
#   VARNEL_SHOWN        how many of the slowest tests are shown (5)
#   VARNEL_PROCESSOR_BAR  with --processor-time, the processor time in seconds a test should
#                       stay under (20: the figure of a machine of ordinary speed; a machine
#                       several times faster takes a bar that much lower)
#
# One line per result. The reports are kept in <build>/logs/: tests-under-load.log,
# tests-on-two-processors.log, tests-beside-mixed-work-in-memory.log and -on-disk.log (-2.log,
# ... for the runs after the first; second-suite-in-memory-1.log, ... for the second suite's
# runs; mixed-work-build.log, what the copy's builds printed), processor-time.log (every test,
# the costliest first), disk-waits.log (every test, the longest waits first; what a test that
# failed under strace printed in disk-waits/), shared-folder-alone.log and -writer.log. Ends
# with code 1 when a test failed, a test took more than half its limit, or (--processor-time) a
# test went over the bar.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
MODE=load
case "${1:-}" in
  --two-processors) MODE=two; shift ;;
  --processor-time) MODE=cpu; shift ;;
  --mixed-work) MODE=mixed; shift ;;
  --disk-waits) MODE=waits; shift ;;
  --shared-folder) MODE=shared; shift ;;
  -*) echo "usage: $0 [--two-processors | --mixed-work | --processor-time | --disk-waits | --shared-folder] [build folder] [ctest regex]" >&2; exit 2 ;;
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

# shellcheck source=SCRIPTDIR/mixed-work.sh
. "$ROOT/scripts/mixed-work.sh"

# times_of <ctest report>: "<seconds> <name>" for each test that ran, as ctest reports it
# ("12/825 Test #34: Suite.Name ....   Passed    1.23 sec"; a parametrised test's name is
# followed by "# GetParam() = ...").
times_of() {
  sed -n -E 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 \1/p' "$1"
}

# report_run <report> <what> <how>: one line for the run (what, ctest's count of passed tests,
# how), one for each of the slowest tests and one for each over half the limit; false when a test
# failed or was over.
report_run() {
  local report=$1 what=$2 how=$3 ok=true over
  echo "$what: $(sed -n 's/^\(.* tests passed, .*\)$/\1/p' "$report") $how"
  grep -q '^100% tests passed' "$report" || ok=false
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

# suite <report> <what> <ctest command...>: runs the command, then report_run with the time it
# took and the lowest and highest load seen every 5 s while it ran.
suite() {
  local report=$1 what=$2 started=$SECONDS sampler loads status=0
  shift 2
  bash "$ROOT/scripts/remove-left-test-folders.sh"
  loads=$(mktemp)
  (while :; do load >>"$loads"; sleep 5; done) &
  sampler=$!
  busy+=("$sampler")
  "$@" >"$report" 2>&1 || true
  kill "$sampler"
  wait "$sampler" 2>/dev/null || true
  load >>"$loads"
  report_run "$report" "$what" "in $((SECONDS - started)) s (load $(sort -n "$loads" | head -n 1) to $(sort -n "$loads" |
    tail -n 1) while it ran; report $report)" || status=1
  rm -f "$loads"
  return $status
}

# What --disk-waits and --shared-folder trace (strace -f -T: one line per call of every process
# the command makes, its time inside the call at the end; a call that another thread's line cut
# in two is counted at its "resumed" half, which carries the time), and count_waits <trace file>
# <wall seconds> <name>: one line of counts and seconds spent, by what each call counts as.
calls=fsync,fdatasync,sync_file_range,syncfs,sync,clone,clone3,fork,vfork,open,openat,creat,rename,renameat,renameat2,unlink,unlinkat,rmdir,ftruncate,close
# shellcheck disable=SC2016
count='
  /<unfinished \.\.\.>$/ { next }
  {
    if (match($0, /<\.\.\. [a-z0-9_]+ resumed>/)) name = substr($0, RSTART + 5, RLENGTH - 14)
    else if (match($0, /^(\[pid +[0-9]+\] )?[0-9]* *[a-z0-9_]+\(/)) { name = substr($0, RSTART, RLENGTH - 1); sub(/^.*[] ]/, "", name) }
    else next
    t = match($0, /<[0-9.]+>$/) ? substr($0, RSTART + 1, RLENGTH - 2) + 0 : 0
    c = name
    if (name ~ /^(fsync|fdatasync|sync_file_range|syncfs|sync)$/) c = "sync"
    else if (name ~ /^(clone|clone3|fork|vfork)$/) c = $0 ~ /CLONE_THREAD/ ? "thread" : "fork"
    else if (name ~ /^(open|openat|creat)$/) c = ($0 ~ /O_CREAT/ || name == "creat") ? "made" : "open"
    else if (name ~ /^rename/) c = "rename"
    else if (name ~ /^(unlink|unlinkat|rmdir)$/) c = "remove"
    n[c]++; w[c] += t; all += t
  }
  END {
    printf "%8.2f s waited %8.2f s wall  syncs %d (%.2f s) forks %d (%.2f s) made %d (%.2f s) removed %d (%.2f s) renamed %d (%.2f s) cut %d (%.2f s) closed %d (%.2f s)  %s\n",
      all, wall, n["sync"], w["sync"], n["fork"], w["fork"], n["made"], w["made"], n["remove"], w["remove"],
      n["rename"], w["rename"], n["ftruncate"], w["ftruncate"], n["close"], w["close"], test
  }'
count_waits() {
  awk -v wall="$2" -v test="$3" "$count" "$1"
}
# syncs_by_program <trace file>: for each program of a trace made with execve traced too, its
# durable flushes and the seconds spent in them, the most first (a process is its program's
# from its execve on; a fork or thread is its parent's until it makes one of its own).
syncs_by_program() {
  awk '
    { pid = $1 }
    / execve\("/ { p = $0; sub(/^[^"]*"/, "", p); sub(/".*$/, "", p); sub(/^.*\//, "", p); running[pid] = p }
    (/ execve\("/ || /<\.\.\. execve resumed>/) && / = 0 </ { program[pid] = running[pid] }
    /<unfinished \.\.\.>$/ { next }
    / (clone|clone3|fork|vfork)\(.* = [0-9]+ </ || /<\.\.\. (clone|clone3|fork|vfork) resumed>.* = [0-9]+ </ {
      child = $0; sub(/^.* = /, "", child); sub(/ .*$/, "", child); program[child] = program[pid]
    }
    / (fsync|fdatasync|sync_file_range|syncfs|sync)\(/ || /<\.\.\. (fsync|fdatasync|sync_file_range|syncfs|sync) resumed>/ {
      name = (pid in program) ? program[pid] : "?"
      n[name]++
      if (match($0, /<[0-9.]+>$/)) w[name] += substr($0, RSTART + 1, RLENGTH - 2)
    }
    END { for (p in n) printf "%8.2f s in %6d durable flushes by %s\n", w[p], n[p], p }' "$1" | sort -rn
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
    folders=${VARNEL_MIXED_FOLDERS:-both}
    runs=${VARNEL_MIXED_RUNS:-1}
    second=${VARNEL_SECOND_SUITE:-}
    case $folders in
      both | memory | disk) ;;
      *) echo "tests: VARNEL_MIXED_FOLDERS is both, memory or disk, not '$folders'" >&2; exit 2 ;;
    esac
    case $runs in
      '' | *[!0-9]* | 0) echo "tests: VARNEL_MIXED_RUNS is a number of runs, not '$runs'" >&2; exit 2 ;;
    esac
    if [ "$second" = same ]; then
      # The same tests through a copy of the build folder's test lists (they name the binaries
      # and their folders by full path): ctest keeps its records (the costs it orders the tests
      # by, the last run's log) in the folder it is given, which two runs at once must not share.
      second_lists="$LOGS/second-suite"
      mkdir -p "$second_lists"
      (cd "$BUILD" && find . -path ./logs -prune -o -name CTestTestfile.cmake -print) | while read -r f; do
        mkdir -p "$second_lists/$(dirname "$f")"
        cp "$BUILD/$f" "$second_lists/$f"
      done
    elif [ -n "$second" ]; then
      if [ ! -f "$second/CTestTestfile.cmake" ]; then
        echo "tests: VARNEL_SECOND_SUITE is same or a build folder with its tests, not '$second'" >&2
        exit 2
      fi
      second_lists=$(cd "$second" && pwd)
    fi
    rm -f "$LOGS"/second-suite-*.log "$LOGS"/tests-beside-mixed-work-*.log
    disk=$(disk_folder)
    start_mixed_work "$LOGS/mixed-work-build.log"
    mkdir "$work/tests-on-disk" "$work/second-on-disk"
    ok=true
    # mixed_runs <in-memory | on-disk> <fresh folders' root> <words for it>: the measured runs of
    # one placement, with the second suite beside them when there is one.
    mixed_runs() {
      local where=$1 root=$2 words=$3 k report second_group=""
      if [ -n "$second" ]; then
        second_root=$root
        [ "$where" = in-memory ] || second_root="$work/second-on-disk"
        # Each run that ends is renamed from .part to .log; the one under way when the measured
        # runs end is stopped and its report dropped.
        start_group env VARNEL_TEST_ROOT="$second_root" bash -c 'k=0; while :; do
            k=$((k + 1))
            ctest --test-dir "$1" --output-on-failure -j "$2" >"$3-$k.part" 2>&1
            mv "$3-$k.part" "$3-$k.log"
          done' second "$second_lists" "$jobs" "$LOGS/second-suite-$where"
        second_group=${groups[-1]}
      fi
      for k in $(seq "$runs"); do
        report="$LOGS/tests-beside-mixed-work-$where.log"
        [ "$k" = 1 ] || report="$LOGS/tests-beside-mixed-work-$where-$k.log"
        suite "$report" "ctest -j $jobs beside mixed work${second:+ and a second suite}, the fresh folders $words, run $k of $runs" \
          env VARNEL_TEST_ROOT="$root" ctest --test-dir "$BUILD" --output-on-failure -j "$jobs" ${FILTER:+-R "$FILTER"} || ok=false
      done
      [ -n "$second_group" ] || return 0
      stop_group "$second_group"
      rm -f "$LOGS/second-suite-$where"-*.part
      local ended=0 second_ok=true
      while read -r report; do
        [ -f "$report" ] || continue
        ended=$((ended + 1))
        report_run "$report" "the second suite beside it ($second_lists), run $ended" "(report $report)" || second_ok=false
      done < <(printf '%s\n' "$LOGS/second-suite-$where"-*.log | sort -V)
      [ "$ended" -gt 0 ] || echo "the second suite beside it ($second_lists): no run of it ended"
      # The folders of the run that was stopped are no failure's: they go, unless a run that
      # ended failed (its folders are among them, for a look).
      $second_ok || ok=false
      if $second_ok && [ "$where" = on-disk ]; then
        rm -rf -- "${work:?}/second-on-disk"
        mkdir "$work/second-on-disk"
      fi
    }
    [ "$folders" = disk ] || mixed_runs in-memory /dev/shm "in memory (/dev/shm)"
    tests_on_disk="$work/tests-on-disk"
    [ "$folders" = memory ] || mixed_runs on-disk "$tests_on_disk" "on the disk ($tests_on_disk)"
    # What failed binaries kept there is moved out of the mixed work's folder, for a look.
    if [ -n "$(find "$tests_on_disk" "$work/second-on-disk" -mindepth 1 -maxdepth 1)" ]; then
      kept=$(mktemp -d "$disk/varnel-tests-XXXXXX")
      for f in "$tests_on_disk"/* "$work/second-on-disk"/*; do [ ! -e "$f" ] || mv "$f" "$kept"/; done
      echo "  the folders the failed binaries kept are in $kept"
    fi
    mixed_work_builds "$LOGS/mixed-work-build.log"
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
  waits)
    jobs=${VARNEL_TEST_JOBS:-1}
    report="$LOGS/disk-waits.log"
    traces="$LOGS/disk-waits"
    list=$(ctest --test-dir "$BUILD" -N ${FILTER:+-R "$FILTER"} | sed -n -E 's/^ *Test +#([0-9]+): ([^ ]+).*$/\1 \2/p')
    if [ -z "$list" ]; then
      echo "disk waits: no test of $BUILD matches '${FILTER}'" >&2
      exit 1
    fi
    disk=$(disk_folder)
    work=$(mktemp -d "$disk/varnel-disk-waits-XXXXXX")
    mkdir "$work/tests"
    rm -rf "$traces"
    mkdir -p "$traces"
    start_writer "$work"
    echo "disk waits of each test of $BUILD, $jobs at a time, the fresh folders in $work/tests beside a writer" \
      "syncing 1 GiB files there (load $(load) at the start) ..."
    # trace_one <number> <name>: the test under strace; its line in <traces>/<number>.line, its
    # report in <traces>/<number>.out (kept when it failed). The trace itself (some megabytes a
    # test) goes once counted.
    trace_one() {
      local t
      TIMEFORMAT=%3R
      if ! t=$( { time VARNEL_TEST_ROOT="$work/tests" strace -f -qq -T --seccomp-bpf -e trace="$calls" -o "$traces/$1.trace" \
        ctest --test-dir "$BUILD" --output-on-failure -I "$1,$1" >"$traces/$1.out" 2>&1; } 2>&1); then
        echo "  FAILED  $2 (output in $traces/$1.out)"
        touch "$traces/$1.failed"
      else
        rm -f "$traces/$1.out"
      fi
      # (a test ctest reports failed still waited as it did)
      count_waits "$traces/$1.trace" "$(echo "$t" | tail -n 1)" "$2" >"$traces/$1.line"
      rm -f "$traces/$1.trace"
    }
    # (the waits name the tests' pids: the writer is a child too, and never ends)
    running=()
    while read -r number name; do
      trace_one "$number" "$name" &
      running+=($!)
      if [ "${#running[@]}" -ge "$jobs" ]; then
        ended=""
        wait -n -p ended "${running[@]}" || true
        for i in "${!running[@]}"; do [ "${running[$i]}" != "$ended" ] || unset 'running[i]'; done
      fi
    done <<<"$list"
    [ "${#running[@]}" -eq 0 ] || wait "${running[@]}" || true
    cat "$traces"/*.line | sort -rn >"$report"
    rm -f "$traces"/*.line
    failed=$(find "$traces" -name '*.failed' | wc -l)
    rm -f "$traces"/*.failed
    head -n "$SHOWN" "$report"
    awk '{ w += $1; s += $8; f += $12; m += $16 }
      END { printf "disk waits: %d tests, %.1f s waited in all; %d durable flushes, %d forks, %d files made\n", NR, w, s, f, m }' "$report"
    echo "disk waits: $failed failed (load $(load) at the end; every test in $report)"
    [ "$failed" -eq 0 ]
    ;;
  shared)
    if [ ! -x "$BUILD/tests/shared_folder_tests" ]; then
      echo "shared folder: $BUILD/tests/shared_folder_tests is not built" >&2
      exit 1
    fi
    disk=$(disk_folder)
    # The test's volume (the brick and the daemons' state) lies in /tmp (scripts/shared-folder-test.sh).
    [ "$(stat -c %d /tmp)" = "$(stat -c %d "$disk")" ] ||
      echo "shared folder: /tmp, where the test's volume lies, is not on the disk of $disk, where the writer writes"
    ok=true
    for beside in alone writer; do
      report="$LOGS/shared-folder-$beside.log"
      trace="$LOGS/shared-folder-$beside.trace"
      if [ "$beside" = writer ]; then
        work=$(mktemp -d "$disk/varnel-shared-folder-XXXXXX")
        start_writer "$work"
      fi
      started=$SECONDS
      low=$(load)
      result=passed
      # Only the syncs and the forks and programs that tell whose they are: the daemons make a
      # great many opens and closes, and a stop at each would slow the volume itself.
      strace -f -qq -T --seccomp-bpf -e trace=fsync,fdatasync,sync_file_range,syncfs,sync,clone,clone3,fork,vfork,execve -o "$trace" \
        bash "$ROOT/scripts/shared-folder-test.sh" "$BUILD" >"$report" 2>&1 || result=failed
      wall=$((SECONDS - started))
      ! grep -q '^shared-folder test skipped: ' "$report" || result="skipped ($(sed -n 's/^shared-folder test skipped: //p' "$report"))"
      [ "$result" != failed ] || ok=false
      words="alone"
      [ "$beside" = alone ] || words="beside a writer syncing 1 GiB files in $work"
      echo "the shared-folder test $words: $result in $wall s (load $low at the start, $(load) at the end; report $report)"
      count_waits "$trace" "$wall" "" | sed 's/^/  /'
      syncs_by_program "$trace" | sed -n "1,${SHOWN}p" | sed 's/^/  /'
      rm -f "$trace"
      if [ "$beside" = writer ]; then
        stop_group "${groups[-1]}"
        rm -rf -- "$work"
        work=""
      fi
    done
    $ok
    ;;
esac
