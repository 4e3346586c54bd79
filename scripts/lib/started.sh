# shellcheck shell=bash
# Sourced by the bench scripts that start programs in the background: PIDS
# holds the ids of what they started, WORK their temporary folder (empty:
# none). stop_started ends those programs, waits for them and removes the
# folder; a script calls it between runs and on its way out.
PIDS=()
WORK=""
stop_started() {
  local p
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${PIDS[@]}"; do wait "$p" 2>/dev/null || true; done
  PIDS=()
  [ -n "$WORK" ] && rm -rf "$WORK"
  WORK=""
}
