# shellcheck shell=bash
# Sourced by the checks: the C++ sources of the tree, with or without git (an unpacked archive
# has no .git and the machine may have no git at all). Build folders, the try-out workspace and
# version-control folders are not sources; everything else named *.cpp or *.h is.
#
#   source_files           every source, one NUL-terminated path relative to the top, sorted
#   require_sources <n>    fails when a check was given no file to look at (a check that saw
#                          nothing has proved nothing)

source_files() {
  find . \( -name .git -o -path './build*' -o -path ./run -o -path ./screenshots \) -prune \
    -o -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\0' | sort -z
}

require_sources() {
  if [ "$1" -eq 0 ]; then
    echo "${0##*/}: found no source files to check under $(pwd)" >&2
    exit 1
  fi
}
