# shellcheck shell=bash
# Sourced by the set-up scripts: how they run their steps. Each step prints one line on the
# terminal; what its commands print goes to the log file, which is shown (this step's part, in
# full) only when the step fails. Package managers and build tools print much that is not the
# user's to act on (progress, apt-utils and invoke-rc.d notices, compiler lines); a failure
# still shows all of it.
#
#   log_start <file>           starts the log file (emptied; its folder made)
#   step "<what>" cmd args...  runs cmd with its output in the log: "<what> ... done (N s)",
#                              or "failed", the step's output and the log's path, and exit 1
# STEP_PREFIX is printed before each line ("run", "test", "setup").

log_start() {
  STEP_LOG=$1
  mkdir -p "$(dirname "$STEP_LOG")"
  : >"$STEP_LOG"
}

step() {
  local what=$1
  shift
  local started=$SECONDS before
  before=$(wc -l <"$STEP_LOG")
  printf '%s: %s ... ' "$STEP_PREFIX" "$what"
  printf '=== %s\n$ %s\n' "$what" "$*" >>"$STEP_LOG"
  if "$@" >>"$STEP_LOG" 2>&1; then
    echo "done ($((SECONDS - started)) s)"
    return 0
  fi
  echo "failed"
  {
    echo "---- what it printed (the whole log: $STEP_LOG) ----"
    tail -n "+$((before + 1))" "$STEP_LOG"
    echo "---- end of the output of: $what ----"
  } >&2
  exit 1
}

# The number of parallel jobs for building and testing: VARNEL_JOBS when set, else one per core.
step_jobs() {
  if [ -n "${VARNEL_JOBS:-}" ]; then
    echo "$VARNEL_JOBS"
  else
    nproc
  fi
}
