#!/usr/bin/env bash
# Removes the fresh folders that earlier test runs left in memory and whose owner is gone, and
# says so in one line (nothing when there were none). The test commands run it before the tests.
#
#   scripts/remove-left-test-folders.sh
#
# A test binary names its folder varnel-test-<pid>-XXXXXX (platform/testing/testmain.cpp) and
# keeps it when a test failed or it was killed at its time limit; in /dev/shm (and in
# VARNEL_TEST_ROOT where that is in memory) each such folder holds memory until the machine
# restarts. A folder whose process still runs belongs to a run going on now (another test command
# on the same machine) and is left; so is one whose number a new process took meanwhile, until
# that one ends. What a failed binary moved to the disk stays for a look.
set -euo pipefail

places=(/dev/shm)
if [ -n "${VARNEL_TEST_ROOT:-}" ] && [ -d "$VARNEL_TEST_ROOT" ] &&
  [ "$(stat -f -c %T "$VARNEL_TEST_ROOT")" = tmpfs ] && [ "$(realpath "$VARNEL_TEST_ROOT")" != /dev/shm ]; then
  places+=("$VARNEL_TEST_ROOT")
fi

count=0
kib=0
for place in "${places[@]}"; do
  for folder in "$place"/varnel-test-*-??????; do
    [ -d "$folder" ] || continue
    pid=${folder##*/varnel-test-}
    pid=${pid%-*}
    case $pid in '' | *[!0-9]*) continue ;; esac
    [ -e "/proc/$pid" ] && continue
    kib=$((kib + $(du -sk "$folder" | cut -f1)))
    rm -rf -- "$folder"
    count=$((count + 1))
  done
done
if [ "$count" -gt 0 ]; then
  echo "tests: removed $count folders that earlier test runs left in memory ($((kib / 1024)) MB) in ${places[*]}"
fi
