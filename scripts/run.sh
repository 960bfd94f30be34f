#!/usr/bin/env bash
# Sets up, builds and starts the main application in the current folder's "run" workspace.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$ROOT/build" -j "$(nproc)" --target varnelapp VMRPR VmrClDlg
mkdir -p "$ROOT/run"
cd "$ROOT/run"
exec "$ROOT/build/programs/varnelapp" "$@"
