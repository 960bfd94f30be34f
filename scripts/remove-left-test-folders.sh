#!/usr/bin/env bash
# Removes the fresh folders that earlier test runs left in memory and whose owner is gone, and
# says in one line what it removed and what it left and why (nothing when there was neither). The
# test commands run it before the tests, under `set -e`: it never stops them, so it ends with code
# 0 whatever it met, and leaves what it cannot take.
#
#   scripts/remove-left-test-folders.sh [folder ...]
#
# It looks in the folders given, else in /dev/shm and in VARNEL_TEST_ROOT where that is in memory
# (the test binaries refuse a relative one, so only a whole path can hold their folders).
#
# A test binary names its folder varnel-test-<pid>-XXXXXX (platform/testing/testmain.cpp) and
# keeps it when a test failed or it was killed at its time limit; in /dev/shm (and in
# VARNEL_TEST_ROOT where that is in memory) each such folder holds memory until the machine
# restarts. What a failed binary moved to the disk stays for a look.
#
# Whether its owner is gone: the binary holds a lock (flock) on the file "lock" in its folder for
# its whole life, which the kernel drops when the process ends and which every process that sees
# the folder sees, in any PID namespace. The pid in the name tells nothing there: a test command in
# a container that shares /dev/shm, or under `unshare -p`, finds another process or none under
# that number. So a folder with that file is taken only when this script takes the lock itself
# (flock -n, from util-linux, an essential package that every Debian system has, so
# scripts/setup.sh need not install it). The binary's forked copies and the programs it starts do
# not hold the lock (testmain.cpp): the folder lives as long as the binary. A binary that ends
# while this script looks removes its folder itself, its lock last but held to its end: a lock
# or folder found gone between the look and the lock is its binary's doing, neither stuck nor
# said, and the lock is opened without being made (flock given a path makes a missing file, in a
# folder going away). The lock taken is held until the folder is removed, so that a removal
# running beside this one finds the folder in use.
#
# A folder without the file comes from a binary built before the lock (or one killed in the
# moment between making its folder and locking it), and nothing shows from here whether its
# owner runs in another namespace. It is taken by its pid, which is no longer a process here, once
# it is a day old (OLD_AFTER_MINUTES); until then it is left and said. A day is far longer than
# any binary lives: under ctest at most its time limit (minutes), and run by hand with all its
# tests no longer than the suite takes. The time of the top folder is the time of its making: a
# binary makes its subfolders at its start and never adds to the top folder afterwards (and a
# removal that fails puts it back). Such folders are made no more once the old build folders
# are built again, so waiting a day costs memory once, not for good.
#
# What is not the caller's is left, root's run included: another user's folder (mkdtemp makes it
# 0700, so it can be neither measured nor removed by anyone but its owner and root), and a link
# that only looks like a folder (passed over without a word). A folder of the caller's that holds a
# read-only folder (one a test made so and did not put back, as it was killed at its limit) is made
# writable and removed; one that still cannot be removed is left and said, the first with the
# reason.
# No `set -e`: each step that can fail is looked at where it is taken, and the script goes on.
set -uo pipefail

OLD_AFTER_MINUTES=1440

me=$(id -u)
now=$(date +%s)
places=("$@")
if [ $# -eq 0 ]; then
  places=(/dev/shm)
  root=${VARNEL_TEST_ROOT:-}
  if [[ $root == /* ]] && [ -d "$root" ] && [ "$(stat -f -c %T "$root" 2>/dev/null)" = tmpfs ] &&
    [ "$(realpath "$root" 2>/dev/null)" != /dev/shm ]; then
    places+=("$root")
  fi
fi

removed=0
kib=0
others=0
owners=()
owner_ids=()
stuck=0
stuck_first=""
older=0

# size_of <folder>: its size in KiB, made readable first where a part of it is not (it is removed
# next).
size_of() {
  local size
  if ! size=$(du -sk -- "$1" 2>/dev/null); then
    chmod -R u+rwx -- "$1" 2>/dev/null
    size=$(du -sk -- "$1" 2>/dev/null)
  fi
  size=${size%%[[:space:]]*}
  echo "${size:-0}"
}

# remove <folder> <its time>: removes it, making it writable first where it has to; false, with the first
# reason on stdout, when some of it stays. What stays is still known for a left folder at the next
# run: its lock file goes last, and the time of a folder without one is put back.
remove() {
  local why
  remove_once "$1" 2>/dev/null && return 0
  chmod -R u+rwx -- "$1" 2>/dev/null
  why=$(remove_once "$1" 2>&1) && return 0
  touch -m -d "@$2" -- "$1" 2>/dev/null
  why=${why%%$'\n'*}
  echo "${why##*: }"
  return 1
}
remove_once() {
  local entry entries=()
  for entry in "$1"/* "$1"/.[!.]* "$1"/..?*; do
    if [ "$entry" != "$1/lock" ] && { [ -e "$entry" ] || [ -L "$entry" ]; }; then entries+=("$entry"); fi
  done
  if [ ${#entries[@]} -gt 0 ]; then rm -rf -- "${entries[@]}" || return 1; fi
  rm -rf -- "$1"
}

for place in "${places[@]}"; do
  for folder in "$place"/varnel-test-*-??????; do
    if [ ! -d "$folder" ] || [ -L "$folder" ]; then continue; fi
    pid=${folder##*/varnel-test-}
    pid=${pid%-*}
    case $pid in '' | *[!0-9]*) continue ;; esac
    # Its owner, and its time (see above).
    info=$(stat -c '%u %Y' -- "$folder" 2>/dev/null) || continue
    owner=${info% *}
    made=${info#* }
    if [ "$owner" != "$me" ]; then
      others=$((others + 1))
      [[ " ${owner_ids[*]} " == *" $owner "* ]] && continue
      owner_ids+=("$owner")
      name=$(id -nu "$owner" 2>/dev/null) || name=$owner
      owners+=("$name")
      continue
    fi
    # A top folder of the caller's that the caller cannot look into is made so again: the lock
    # lies inside. A live binary's folder is 0700, and stays so.
    if [ ! -r "$folder" ] || [ ! -w "$folder" ] || [ ! -x "$folder" ]; then chmod u+rwx -- "$folder" 2>/dev/null; fi
    lock=""
    if [ -e "$folder/lock" ] || [ -L "$folder/lock" ]; then
      # Opened without being made (flock given a path makes a missing file): its binary may end and
      # remove the folder at any moment, and a new lock must not appear in a folder going away.
      if ! { exec {lock}<"$folder/lock"; } 2>/dev/null; then
        # Gone since the look: its binary has ended and is removing it, or has removed it.
        if [ ! -e "$folder/lock" ] && [ ! -L "$folder/lock" ]; then continue; fi
        why=$({ : <"$folder/lock"; } 2>&1)
        stuck=$((stuck + 1))
        [ -n "$stuck_first" ] || stuck_first="$folder: ${why##*: }"
        continue
      fi
      # Held until the folder is removed, so that a removal running beside this one finds it in
      # use.
      why=$(flock -n -E 75 "$lock" 2>&1)
      case $? in
        0) ;;
        75) # in use
          exec {lock}<&-
          continue
          ;;
        *)
          exec {lock}<&-
          stuck=$((stuck + 1))
          [ -n "$stuck_first" ] || stuck_first="$folder: ${why##*: }"
          continue
          ;;
      esac
      # Free, because its binary ended after removing the folder itself (it holds the lock to its
      # end, past the removal): nothing is left to remove or to say.
      if [ ! -e "$folder" ]; then
        exec {lock}<&-
        continue
      fi
    else
      [ -e "/proc/$pid" ] && continue
      if [ $((now - made)) -lt $((OLD_AFTER_MINUTES * 60)) ]; then
        older=$((older + 1))
        continue
      fi
    fi
    size=$(size_of "$folder")
    why=$(remove "$folder" "$made")
    failed=$?
    [ -z "$lock" ] || exec {lock}<&-
    if [ "$failed" != 0 ]; then
      stuck=$((stuck + 1))
      [ -n "$stuck_first" ] || stuck_first="$folder: $why"
      continue
    fi
    removed=$((removed + 1))
    kib=$((kib + size))
  done
done

# folders <n>: "1 folder", "2 folders".
folders() { if [ "$1" -eq 1 ]; then echo "1 folder"; else echo "$1 folders"; fi; }

where=${places[0]}
for place in "${places[@]:1}"; do where+=" and $place"; done
said=""
if [ "$removed" -gt 0 ]; then
  said="removed $(folders "$removed") that earlier test runs left in $where ($((kib / 1024)) MB)"
fi
left=()
names=${owners[*]}
[ "$others" -eq 0 ] || left+=("$(folders "$others") of other users (${names// /, }), which only they can remove")
[ "$stuck" -eq 0 ] || left+=("$(folders "$stuck") that could not be removed even when made writable (the first: $stuck_first)")
[ "$older" -eq 0 ] || left+=("$(folders "$older") of test binaries older than the lock, until a day old, as nothing shows whether they are in use")
if [ ${#left[@]} -gt 0 ]; then
  if [ -n "$said" ]; then said+="; left there "; else said="left in $where "; fi
  said+=${left[0]}
  for part in "${left[@]:1}"; do said+=", $part"; done
fi
[ -z "$said" ] || echo "tests: $said"
exit 0
