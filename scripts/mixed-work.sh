# shellcheck shell=bash
# The work of a shared build machine that the load scripts run tests beside, and the ending of
# everything they start; sourced by scripts/tests-under-load.sh and
# scripts/desktop-tests-under-load.sh (ROOT: the checkout).
#
# Busy loops take only processor. Real work also makes forks, page copies, file restores and
# syncs wait, which is what stretches the tests that kill and restore: start_mixed_work runs a
# copy of the project (git archive of HEAD) configured, built with ninja -j 8, cleaned and built
# again over and over; a writer that writes and syncs 1 GiB files on the disk; a loop forking
# short processes.
#
# What a script starts is ended by number when it ends, also on Ctrl+C or a failure: the busy
# loops are its own children; each piece of the mixed work runs in a session of its own (setsid),
# so that the end of its process group takes the compilers and dd it started along. The mixed
# work's folder (`work`: the copy, the written file) goes with it.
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
  # (a program a killed test had started may still be ending and writing there)
  for _ in 1 2 3 4 5; do
    [ -n "$work" ] && [ -e "$work" ] || break
    rm -rf -- "$work" 2>/dev/null || sleep 1
  done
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

# start_group <command...>: runs the command in the background in a session of its own.
start_group() {
  setsid "$@" &
  groups+=($!)
}

# stop_group <pid>: ends the session start_group started as pid, and waits until none of its
# processes is left.
stop_group() {
  kill -TERM -- "-$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
  while kill -0 -- "-$1" 2>/dev/null; do sleep 0.2; done
}

# disk_folder: the folder on the disk for the mixed work's files and the fresh folders of runs on
# the disk (VARNEL_DISK; /tmp, or /var/tmp where /tmp is in memory); ends the script where it is
# in memory.
disk_folder() {
  local disk=${VARNEL_DISK:-/tmp}
  [ "$(stat -f -c %T "$disk")" != tmpfs ] || [ -n "${VARNEL_DISK:-}" ] || disk=/var/tmp
  if [ "$(stat -f -c %T "$disk")" = tmpfs ]; then
    echo "tests: $disk is in memory; name a folder on a disk in VARNEL_DISK" >&2
    exit 1
  fi
  echo "$disk"
}

# start_writer <folder>: the writer of the mixed work, 1 GiB files written and synced in the
# folder one after the other.
start_writer() {
  start_group bash -c 'while :; do dd if=/dev/zero of="$1/written" bs=1M count=1024 conv=fsync status=none; rm -f "$1/written"; done' \
    writer "$1"
}

# start_mixed_work <build log>: makes `work` on the disk and starts the mixed work there; what the
# copy's builds print goes to the log, a line "mixed work: the copy was built" for each build.
start_mixed_work() {
  work=$(mktemp -d "$(disk_folder)/varnel-mixed-work-XXXXXX")
  mkdir "$work/copy"
  git -C "$ROOT" archive --format=tar HEAD | tar -x -C "$work/copy"
  # The copy is configured as scripts/test.sh configures the normal build, so its build runs what
  # a developer's does: compilers, the linker, the listing of every test binary.
  start_group bash -c 'while :; do
      cmake -S "$1/copy" -B "$1/copy/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_TESTS=ON &&
        cmake --build "$1/copy/build" -j 8 && echo "mixed work: the copy was built" &&
        cmake --build "$1/copy/build" --target clean || sleep 5
    done' mixed "$work" >"$1" 2>&1
  start_writer "$work"
  start_group bash -c 'while :; do /bin/true; done'
}

# mixed_work_builds <build log>: one line saying how many times the copy was built.
mixed_work_builds() {
  echo "mixed work: the copy of the project was built $(grep -c '^mixed work: the copy was built' "$1" || true)" \
    "times over (what it printed: $1)"
}
