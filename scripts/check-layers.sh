#!/usr/bin/env bash
# Refuses an include that reaches a folder its own folder may not use. The folders are layers:
# each library uses only those below it (the table below, as README.md's layout describes it),
# so the database knows nothing of screens, the screen library nothing of the workflow, and a
# list opens an entry screen through app/'s screen table rather than by including it.
# Tests (*_test.cpp, *_tests.cpp, *_test.h, *_fixture.h) may reach what their test binaries link, and the
# programs, whole-program tests, benchmarks and samples may reach everything.
set -euo pipefail
cd "$(dirname "$0")/.."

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

found=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  case "$file" in
    *_test.cpp | *_tests.cpp | *_test.h | *_fixture.h) continue ;;
  esac
  [ -n "${may_use[$folder]+set}" ] || continue
  allowed=" $folder ${may_use[$folder]} "
  # "#include "lists/listdefs.h"": the layer of the included file is what counts (its folder, or
  # the layer that folder lies in, as platform/testing/ lies in platform/).
  while IFS=: read -r line target; do
    used=$(dirname "$target")
    [ "$used" = "." ] && continue
    while [ -z "${may_use[$used]+set}" ] && [ "$used" != "${used%/*}" ]; do
      used=${used%/*}
    done
    case "$allowed" in
      *" $used "*) ;;
      *)
        echo "$file:$line: includes $target, but $folder/ may use only: ${may_use[$folder]:-nothing}"
        found=1
        ;;
    esac
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" \
             | sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/' || true)
done < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')

if [ "$found" -ne 0 ]; then
  echo "check-layers: the includes above reach a layer above their own (see the layout in README.md)" >&2
  exit 1
fi
