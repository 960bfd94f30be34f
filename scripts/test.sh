#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build (build/) and an ASan+UBSan build
# (build-asan/). One line per step; the full output is in build/logs/test.log, and what the
# tests printed in build/logs/ctest-normal.log and build/logs/ctest-asan.log. A failing step
# shows its output and ends the command with a non-zero code.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
cd "$ROOT"
# shellcheck source=SCRIPTDIR/steps.sh
. "$ROOT/scripts/steps.sh"
STEP_PREFIX="test"
# One job per core for building and for tests: the machine is kept busy, not overloaded. Every
# test finishes within half its time limit on a machine that other work loads three times over,
# or on two processors (CMakeLists.txt; scripts/tests-under-load.sh checks it).
JOBS="$(step_jobs)"
LOGS="$ROOT/build/logs"

bash scripts/setup.sh --tests
log_start "$LOGS/test.log"
# Only platform/ (and the side programs' own windows) may reach Qt and the system directly.
step "checking that only the platform layer reaches Qt and the system" bash scripts/check-platform-use.sh
step "checking that each folder includes only the layers below it" bash scripts/check-layers.sh

# run_tests <build folder> <name>: ctest with its whole report in build/logs/ctest-<name>.log;
# on the terminal its closing lines, and on failure every line but those of passed tests.
PASSED=0
FAILED=0
run_tests() {
  local dir=$1 name=$2 report="$LOGS/ctest-$2.log" started=$SECONDS ok=true counts failed total
  # What failed or killed binaries of earlier runs left in memory goes before it fills it.
  bash "$ROOT/scripts/remove-left-test-folders.sh"
  echo "test: running the tests of $dir/ ($JOBS at a time; report in build/logs/ctest-$name.log) ..."
  ctest --test-dir "$dir" --output-on-failure -j "$JOBS" >"$report" 2>&1 || ok=false
  # "100% tests passed, 0 tests failed out of 548"
  counts=$(sed -n 's/^.* tests passed, \([0-9]*\) tests failed out of \([0-9]*\)$/\1 \2/p' "$report")
  if [ -n "$counts" ]; then
    read -r failed total <<<"$counts"
    FAILED=$((FAILED + failed))
    PASSED=$((PASSED + total - failed))
  fi
  if $ok; then
    sed -n '/tests passed, /,$p' "$report"
    echo "test: the tests of $dir/ passed ($((SECONDS - started)) s)"
    return 0
  fi
  grep -v -E '^ *Start +[0-9]+: |Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$report" >&2 || true
  echo "test: the tests of $dir/ failed ($((SECONDS - started)) s)" >&2
  [ -n "$counts" ] || FAILED=$((FAILED + 1))
  echo "test: $PASSED passed, $FAILED failed"
  exit 1
}

step "configuring the normal build in build/" \
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_TESTS=ON
step "building it (some minutes the first time)" cmake --build build -j "$JOBS"
run_tests build normal

# One DataBase folder on a GlusterFS volume mounted twice, two copies of the program working
# through it; where it cannot be set up (no root, no FUSE, no namespaces) it says why in one line.
shared_folder_test() {
  local report="$LOGS/shared-folder.log" started=$SECONDS
  echo "test: the shared-folder test on a GlusterFS volume (some minutes; report in build/logs/shared-folder.log) ..."
  if bash scripts/shared-folder-test.sh build >"$report" 2>&1; then
    if grep -q '^shared-folder test skipped: ' "$report"; then
      grep '^shared-folder test skipped: ' "$report"
    else
      echo "test: the shared-folder test passed ($((SECONDS - started)) s)"
    fi
    return 0
  fi
  cat "$report" >&2
  echo "test: the shared-folder test failed ($((SECONDS - started)) s)" >&2
  exit 1
}
shared_folder_test

step "configuring the sanitizer build in build-asan/" \
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON -DVARNEL_TESTS=ON
step "building it (some minutes the first time)" cmake --build build-asan -j "$JOBS"
# Leak reports of the font and display libraries Qt loads are not ours; leaks stay off.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tests build-asan asan
echo "test: $PASSED passed, $FAILED failed"
