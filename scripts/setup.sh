#!/usr/bin/env bash
# Installs the Debian packages Varnel needs:
#   setup.sh           what building and running the three programs needs (scripts/run.sh)
#   setup.sh --tests   that and what only the tests and benchmarks use (scripts/test.sh)
# Quick when everything is there: apt-get is called only for what is missing. Installing needs
# apt-get as root: the script runs it directly when started as root, through sudo otherwise,
# and says so plainly when neither is possible. One line on the terminal; apt-get's output goes
# to build/logs/setup.log and is shown only when installing fails.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=SCRIPTDIR/steps.sh
. "$ROOT/scripts/steps.sh"
STEP_PREFIX=setup

# Building and running: the compiler and build tools, Qt 6 with its Japanese texts, the X11
# client library's headers (the window manager is told what Qt does not tell it of a window in
# front; the pointer's XInput 2 events are read by the layout of its XInput header), the screen
# fonts, and xdg-open, which opens an exported CSV file in the user's program for it.
RUN_PACKAGES=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-translations-l10n libxcb1-dev libxcb-xinput-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fontconfig
  xdg-utils
)
# Only the tests and benchmarks: GoogleTest; poppler's pdftotext and pdfinfo read printed PDF
# pages; what only a window manager shows (the main window maximised after it appeared) is
# tested on a virtual X server with a small window manager; the benchmarks compare the record
# database with SQLite and use Google Benchmark. xvfb-run, which README's way of trying the
# program without a desktop uses, needs xauth: with --no-install-recommends xvfb comes without it.
# The real-desktop tests read a window's state from the window manager with xprop (x11-utils).
TEST_PACKAGES=(
  libgtest-dev libgmock-dev
  poppler-utils
  xvfb xauth openbox x11-utils
  libbenchmark-dev libsqlite3-dev
  # The real-desktop test types and clicks on that server with xdotool, as a user would.
  xdotool
  # The shared-folder test (scripts/shared-folder-test.sh): a GlusterFS volume mounted twice,
  # set up in a network namespace of its own.
  glusterfs-server glusterfs-client iproute2
)

packages=("${RUN_PACKAGES[@]}")
purpose="building and running"
case "${1:-}" in
  "") ;;
  --tests)
    packages+=("${TEST_PACKAGES[@]}")
    purpose="building, running and testing"
    ;;
  *)
    echo "usage: $0 [--tests]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: the Debian packages for $purpose are installed"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  cat >&2 <<MSG
setup: these Debian packages are missing: ${missing[*]}
setup: installing them needs apt-get as root, but this user is not root and sudo is not installed.
setup: run the set-up once as root, for instance
         su -c 'bash $ROOT/scripts/setup.sh ${1:-}'
       then run this command again.
MSG
  exit 1
fi

log_start "$ROOT/build/logs/setup.log"
# Run as root in someone else's checkout (su -c): the folders made here stay theirs, so their
# own build can write into build/ afterwards.
if [ "$(id -u)" -eq 0 ]; then
  owner="$(stat -c %u:%g "$ROOT")"
  [ "$owner" = "0:0" ] || chown "$owner" "$ROOT/build" "$ROOT/build/logs" "$STEP_LOG"
fi

install_missing() {
  # Noninteractive: no question waits for an answer nobody sees; the notices that come without a
  # terminal (apt-utils, invoke-rc.d, debconf) stay in the log.
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"
}
if [ ${#SUDO[@]} -gt 0 ]; then
  echo "setup: installing through sudo, which may ask for your password"
fi
step "installing ${#missing[@]} Debian packages for $purpose" install_missing "${missing[@]}"
