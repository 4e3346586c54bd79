# shellcheck shell=bash
# Sourced after started.sh by the scripts that run the whole monitor: the
# demo's regions are taught in the panel's screen coordinates (1920x1080),
# and Qt's offscreen screen is 800x600, so a monitor run there looks beside
# the cavities. start_panel_screen LOG starts Xvfb at the panel's size on a
# free display (Xvfb picks it and writes its number to fd 3), adds it to
# PIDS and exports DISPLAY and QT_QPA_PLATFORM=xcb; its messages go to LOG.
# Returns non-zero, with those messages on stderr, when it cannot start.
start_panel_screen() {
  local log="$1" number xvfb
  number="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$number" >"$log" 2>&1 &
  xvfb=$!
  PIDS+=("$xvfb")
  for _ in $(seq 100); do
    [ -s "$number" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$number" ]; then
    rm -f "$number"
    echo "Xvfb could not start a screen of the panel's size:" >&2
    cat "$log" >&2
    return 1
  fi
  DISPLAY=":$(tr -d '[:space:]' <"$number")"
  QT_QPA_PLATFORM=xcb
  export DISPLAY QT_QPA_PLATFORM
  rm -f "$number"
}
