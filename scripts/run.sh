#!/usr/bin/env bash
# Sets up, builds and starts the main application in the checkout's "run" workspace, saying
# what it starts and where that program keeps its data.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$ROOT/build" -j "$(nproc)" --target varnelapp VMRPR VmrClDlg
mkdir -p "$ROOT/run"
cd "$ROOT/run"

PROGRAMS="$ROOT/build/programs"
TEMP_BASE="${TEMP:-${TMP:-${TMPDIR:-/tmp}}}"
echo "run: starting $PROGRAMS/varnelapp in $ROOT/run"
echo "run: its data: the database in $ROOT/run/DataBase, settings in ${VARNEL_SYSCONFDIR:-/etc/varnel}/VMRGUI.INI"
echo "     (else $ROOT/run/VMRGUI.INI), temporary files in ${TEMP_BASE%/}/varnel-$(id -u)"
cat <<MSG
run: on a new database, ゲスト・ログイン opens the master maintenance, where the first departments
     and employees are entered; they then log in with their own login names.
run: the two side programs can also be tried on their own, from $PROGRAMS:
       VMRPR                                   the print utility's empty preview window
       VMRPR PREVIEW <file>                    a print-sequence file in the preview
       VMRPR_PDF=<out.pdf> VMRPR PRINT <file>  the same file printed into a PDF file
       VmrClDlg                                the calendar, opened by hand
MSG
exec "$PROGRAMS/varnelapp" "$@"
