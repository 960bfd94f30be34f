#!/usr/bin/env bash
# Refuses an include that reaches a folder its own folder may not use. The folders are layers:
# each library uses only those below it (the table below, as README.md's layout describes it),
# so the database knows nothing of screens, the screen library nothing of the workflow, and a
# list opens an entry screen through app/'s screen table rather than by including it.
# Tests (*_test.cpp, *_tests.cpp, *_test.h, *_fixture.h) may reach what their test binaries
# link, and the programs, whole-program tests, benchmarks and samples may reach everything.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=SCRIPTDIR/sources.sh
. scripts/sources.sh

# folder: the folders its code may include (itself always).
declare -A may_use=(
  [platform]=""
  [vmrdb]="platform"
  [vmrgui/input]="platform"
  [vmrgui]="platform vmrgui/input"
  [vmrcal]="platform"
  [app]="platform vmrdb vmrgui vmrgui/input vmrcal"
  [printing/vmrprseq]="platform"
  [printing]="platform vmrdb vmrgui vmrgui/input vmrcal app printing/vmrprseq"
  [forms]="platform vmrdb vmrgui vmrgui/input vmrcal app printing printing/vmrprseq"
  [approval]="platform vmrdb vmrgui vmrgui/input vmrcal app printing printing/vmrprseq forms"
  [lists]="platform vmrdb vmrgui vmrgui/input vmrcal app"
  [printutil]="platform"
  [caldialog]="platform vmrcal"
)

# One pass of awk over every file: "<file>:<line>: includes <target>, but ..." per fault.
rules=$(for folder in "${!may_use[@]}"; do echo "$folder=${may_use[$folder]}"; done)
count=$(source_files | tr -cd '\0' | wc -c)
require_sources "$count"
found=$(source_files | xargs -0 awk -v rules="$rules" '
    BEGIN {
      n = split(rules, lines, "\n")
      for (i = 1; i <= n; i++) {
        eq = index(lines[i], "=")
        folder = substr(lines[i], 1, eq - 1)
        layer[folder] = 1
        uses[folder] = substr(lines[i], eq + 1)
        allowed[folder] = " " folder " " uses[folder] " "
      }
    }
    FNR == 1 {
      folder = FILENAME
      sub(/\/[^\/]*$/, "", folder)
      if (folder == FILENAME) folder = "."
      # Tests reach what their test binaries link.
      skip = !(folder in layer) || FILENAME ~ /(_test\.cpp|_tests\.cpp|_test\.h|_fixture\.h)$/
    }
    skip { next }
    /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ {
      target = $0
      sub(/^[^"]*"/, "", target)
      sub(/".*$/, "", target)
      used = target
      if (sub(/\/[^\/]*$/, "", used) == 0) next
      # The layer of the included file: its folder, or the layer that folder lies in, as
      # platform/testing/ lies in platform/.
      while (!(used in layer) && index(used, "/") > 0) sub(/\/[^\/]*$/, "", used)
      if (index(allowed[folder], " " used " ") == 0)
        printf "%s:%d: includes %s, but %s/ may use only: %s\n", FILENAME, FNR, target, folder,
               (uses[folder] == "" ? "nothing" : uses[folder])
    }')

if [ -n "$found" ]; then
  echo "$found"
  echo "check-layers: the includes above reach a layer above their own (see the layout in README.md)" >&2
  exit 1
fi
