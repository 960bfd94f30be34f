#!/usr/bin/env bash
# Sets up, builds and starts the main application in the checkout's "run" workspace, saying
# what it starts and where that program keeps its data. Installs only what building and
# running need (the tests' tools come with scripts/test.sh).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"

# First of all: the program is a desktop window. Without a desktop session it could only fail
# after the whole set-up and build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: varnelapp needs a desktop session, and neither DISPLAY nor WAYLAND_DISPLAY is set: start this command in a terminal of the desktop (or, to try it on a virtual screen with a window manager, whose close box ends the print preview: apt-get update && apt-get install -y --no-install-recommends xvfb xauth openbox (as root), then xvfb-run -a -s '-screen 0 1280x1024x24' sh -c 'openbox >/dev/null 2>&1 & exec $0')" >&2
  exit 1
fi

# shellcheck source=SCRIPTDIR/steps.sh
. "$ROOT/scripts/steps.sh"
STEP_PREFIX=run
JOBS="$(step_jobs)"

# The logs of the earlier runs stay: the last one as run.log.1, the older ones up to run.log.5.
keep_earlier_logs() {
  local log=$1 n
  for n in 4 3 2 1; do
    [ -e "$log.$n" ] && mv -f "$log.$n" "$log.$((n + 1))"
  done
  [ -e "$log" ] && mv -f "$log" "$log.1"
  return 0
}

bash "$ROOT/scripts/setup.sh"
keep_earlier_logs "$ROOT/build/logs/run.log"
log_start "$ROOT/build/logs/run.log"
# build/ is shared with scripts/test.sh. Once the test command has built the tests there, they
# stay in and are built again with the programs: switching them off would leave the old test
# binaries in place, and ctest would go on listing and running them against older code.
if grep -qx 'VARNEL_TESTS:BOOL=ON' "$ROOT/build/CMakeCache.txt" 2>/dev/null; then
  step "configuring the build in build/ (with the tests the test command put there)" \
    cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_TESTS=ON
  step "building varnelapp, VMRPR, VmrClDlg and the tests" cmake --build "$ROOT/build" -j "$JOBS"
else
  step "configuring the build in build/" \
    cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_TESTS=OFF
  step "building varnelapp, VMRPR and VmrClDlg (some minutes the first time)" \
    cmake --build "$ROOT/build" -j "$JOBS" --target varnelapp VMRPR VmrClDlg
fi

WORK="$ROOT/run"
mkdir -p "$WORK"
cd "$WORK"
first_start=false
[ -e "$WORK/DataBase" ] || first_start=true

# The try-out workspace's own settings: the settlement forms (menu 精算書) are on, and the
# section [VARNEL] that every settings file must have names no built-in login (a line without
# "=" there is passed over). Written once; the user's changes stay.
if [ ! -e "$WORK/VMRGUI.INI" ]; then
  printf '[VARNEL]\nno built-in logins: add GUEST_LOGIN_WORD, ADMIN_LOGIN_NAME and ADMIN_LOGIN_PASSWORD lines for them\n[APPLICATION]\n精算書機能=1\n' >"$WORK/VMRGUI.INI"
  echo "run: wrote the settings file run/VMRGUI.INI for this try-out: the settlement forms (menu 精算書) are on, [APPLICATION] 精算書機能=1, and [VARNEL] names no built-in login; README.md names every key"
elif ! grep -q '^\[VARNEL\]' "$WORK/VMRGUI.INI"; then
  echo "run: run/VMRGUI.INI has no section [VARNEL], which every settings file must have: the program will say so and stop; add a line [VARNEL] (README.md, Settings)"
fi
SYSTEM_SETTINGS="${VARNEL_SYSCONFDIR:-/etc/varnel}/VMRGUI.INI"
if [ -e "$SYSTEM_SETTINGS" ]; then
  echo "run: $SYSTEM_SETTINGS exists, so the program reads that one instead of run/VMRGUI.INI"
fi

TEMP_BASE="${TEMP:-${TMP:-${TMPDIR:-/tmp}}}"
echo "run: starting build/programs/varnelapp in run/ (database run/DataBase, temporary files ${TEMP_BASE%/}/varnel-$(id -u))"
if $first_start; then
  echo "run: a new database: press ゲスト・ログイン, then open the menu ﾏｽﾀｰﾒﾝﾃ to enter departments, employees and approvers (README.md, \"A first try\")"
fi
exec "$ROOT/build/programs/varnelapp" "$@"
