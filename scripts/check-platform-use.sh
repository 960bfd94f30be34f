#!/usr/bin/env bash
# Refuses code outside the platform layer that reaches the window system or the operating
# system directly: a Qt or POSIX header, std::filesystem, or a read or change of the
# environment. Such code belongs behind platform/ (tests use platform/testing/testsupport.h).
# printutil/ and caldialog/ are exempt (their windows are Qt widgets), and so are the files
# listed in scripts/platform-use-allowed.txt, each with the reason it still needs its use.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=SCRIPTDIR/sources.sh
. scripts/sources.sh

allowed=()
while IFS= read -r line; do
  line="${line%%#*}"
  line="${line//[[:space:]]/}"
  [ -n "$line" ] && allowed+=("$line")
done < scripts/platform-use-allowed.txt

# Qt headers start with Q; the POSIX headers are the operating system's (not the C or C++ library's).
pattern='#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]*|Qt[A-Za-z]*/[^>"]*)[>"]'
pattern+='|#[[:space:]]*include[[:space:]]*<(unistd|fcntl|dirent|pthread|signal|spawn|poll|termios|pwd|grp|dlfcn|semaphore|sched|strings|libgen|netdb|glob|fnmatch|wordexp|syslog|utime|langinfo|iconv|sys/[^>]*|arpa/[^>]*|netinet/[^>]*)\.h>'
pattern+='|#[[:space:]]*include[[:space:]]*<filesystem>|std::filesystem'
pattern+='|\b(getenv|secure_getenv|setenv|unsetenv|putenv|clearenv)[[:space:]]*\(|\benviron\b'

# The files to look at: all but those of the exempt folders and the allowed list.
files=()
checked=0
while IFS= read -r -d '' file; do
  case "$file" in platform/* | printutil/* | caldialog/*) continue ;; esac
  checked=$((checked + 1))
  for a in "${allowed[@]}"; do
    [ "$file" = "$a" ] && continue 2
  done
  files+=("$file")
done < <(source_files)
require_sources "$checked"

# One pass over them all ("<file>:<line>:<text>" per line; a program per file costs much where
# starting one is slow). Comments do not count: the part of a line after "//" is left out.
hits=""
if [ ${#files[@]} -gt 0 ]; then
  hits=$(printf '%s\0' "${files[@]}" |
    xargs -0 awk '{ text = $0; sub(/\/\/.*$/, "", text); print FILENAME ":" FNR ":" text }' |
    grep -aE "^[^:]*:[0-9]+:.*($pattern)" || true)
fi

if [ -n "$hits" ]; then
  echo "$hits"
  echo "check-platform-use: the uses above belong behind platform/ (tests: platform/testing/testsupport.h)" >&2
  exit 1
fi
