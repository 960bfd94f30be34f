#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build and an ASan+UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS=$(nproc)
# Only platform/ (and the side programs' own windows) may reach Qt and the system directly.
bash scripts/check-platform-use.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_TESTS=ON
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"
# One DataBase folder on a GlusterFS volume mounted twice (one line saying why where it cannot be set up).
bash scripts/shared-folder-test.sh build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=ON -DVARNEL_TESTS=ON
cmake --build build-asan -j "$JOBS"
# Leak reports of the font and display libraries Qt loads are not ours; leaks stay off.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$JOBS"
