# Helpers of the Linux program's tests: each test packs an app with the
# Linux runtime and runs the real program under the run's own X display,
# with data, runtime and configuration folders of its case alone.
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WORK=$ROOT/build/linux-tests
RUNTIME=$ROOT/build/native/runtime/linux/VantrelRuntime
PACK=$ROOT/build/native/tools/pack/vantrel-pack

source "$ROOT/tests/shell/runner.sh"

# The run's X server, started once and ended by its process id.
xvfb_start() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local display
  read -r display <"$fifo"
  rm -f "$fifo"
  export DISPLAY=":$display"
}

xvfb_stop() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  true
}

# new_case NAME: $CASE, a fresh folder whose data/, run/ and config/ are
# the program's XDG folders.
new_case() {
  CASE=$WORK/$1
  rm -rf "$CASE"
  mkdir -p "$CASE/data" "$CASE/config"
  mkdir -m 700 "$CASE/run"
  export XDG_DATA_HOME=$CASE/data XDG_RUNTIME_DIR=$CASE/run XDG_CONFIG_HOME=$CASE/config
  export VANTREL_TEST_DIALOG_LOG=$CASE/dialogs.jsonl VANTREL_TEST_SHELL_LOG=$CASE/shell.jsonl
}

# pack_linux APP_DIR INI_TEXT [packer options]: $CASE/app.bin, the packed program.
pack_linux() {
  local dir=$1 ini=$2
  shift 2
  printf "$ini" >"$CASE/vtl.ini"
  "$PACK" --runtime "$RUNTIME" --app "$dir" --ini "$CASE/vtl.ini" --output "$CASE/app.bin" "$@" >"$CASE/pack.log" 2>&1 ||
    { cat "$CASE/pack.log" >&2; fail "packing failed"; }
}

# start_app ARGS...: starts $CASE/app.bin in a process group of its own
# (its browser processes with it); $APP_PID.
start_app() {
  setsid "$CASE/app.bin" "$@" >>"$CASE/app.log" 2>&1 &
  APP_PID=$!
}

# wait_app [SECONDS]: waits for the program to end (a guard against a hang,
# 120 s by default, not a pause), then ends whatever of its group is left.
# Sets $APP_RC (124 when it had to be ended).
wait_app() {
  timeout "${1:-120}" tail -s 0.1 --pid="$APP_PID" -f /dev/null 2>/dev/null || true
  if kill -0 "$APP_PID" 2>/dev/null; then
    kill -- -"$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_RC=124
  else
    wait "$APP_PID" 2>/dev/null && APP_RC=0 || APP_RC=$?
  fi
  end_group "$APP_PID"
}

# end_group PID: ends what is left of the process group PID started.
end_group() {
  pkill -TERM -g "$1" 2>/dev/null || true
  local i=0
  while pgrep -g "$1" >/dev/null 2>&1 && [ "$i" -lt 50 ]; do
    timeout 0.1 tail -f /dev/null 2>/dev/null || true
    i=$((i + 1))
  done
  pkill -KILL -g "$1" 2>/dev/null || true
}

# wait_for_file PATH [SECONDS]: until the file exists (or the program ended).
wait_for_file() {
  local limit=$((${2:-60} * 10)) i=0
  while [ ! -s "$1" ] && [ "$i" -lt "$limit" ]; do
    kill -0 "$APP_PID" 2>/dev/null || break
    timeout 0.1 tail -f /dev/null 2>/dev/null || true
    i=$((i + 1))
  done
  [ -s "$1" ]
}

screenshot() { import -display "$DISPLAY" -window root "$1" 2>/dev/null || true; }

# app_title [PID]: the title of the program's window (that of $APP_PID by default).
app_title() {
  local pid=${1:-$APP_PID} w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    xprop -notype -id "$w" _NET_WM_NAME 2>/dev/null | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p' | sed 's/\\"/"/g'
    return 0
  done
}

# wait_title PREFIX [SECONDS]: until the window's title starts with PREFIX
# (each look a tenth of a second after the last); prints the title.
wait_title() {
  local limit=$((${2:-60} * 10)) i=0 title=
  while [ "$i" -lt "$limit" ]; do
    title=$(app_title)
    case "$title" in "$1"*) printf '%s\n' "$title"; return 0 ;; esac
    kill -0 "$APP_PID" 2>/dev/null || break
    timeout 0.1 tail -f /dev/null 2>/dev/null || true
    i=$((i + 1))
  done
  echo "    the window's title stayed '$title' (waiting for '$1')" >&2
  return 1
}
