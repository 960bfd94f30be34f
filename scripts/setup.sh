#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Varnel needs.
# Quick when everything is already there: apt-get is only called for what is missing. Installing
# needs apt-get as root: the script runs it directly when started as root, through sudo
# otherwise, and says so plainly when neither is possible.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 qt6-translations-l10n
  qt6-qpa-plugins libgl-dev
  fonts-ipafont-gothic fonts-ipafont-mincho fontconfig
  libgtest-dev libgmock-dev googletest libbenchmark-dev libsqlite3-dev
  poppler-utils xdg-utils
  # What only a window manager shows (the main window maximised after it appeared) is tested
  # on a virtual X server with a small window manager.
  xvfb openbox
  # The shared-folder test (scripts/shared-folder-test.sh): a GlusterFS volume mounted twice,
  # set up in a network namespace of its own.
  glusterfs-server glusterfs-client iproute2
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
  echo "setup: installing with apt-get: ${missing[*]}"
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
  echo "setup: installing with apt-get through sudo (it may ask for your password): ${missing[*]}"
else
  cat >&2 <<MSG
setup: these Debian packages are missing: ${missing[*]}
setup: installing them needs apt-get as root, but this user is not root and sudo is not installed.
setup: run the set-up once as root, for instance
         su -c 'bash $(cd "$(dirname "$0")" && pwd)/setup.sh'
       then run this command again.
MSG
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
