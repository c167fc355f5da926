#!/usr/bin/env bash
# The demo natively (./run-demo.sh): packs the Linux program and runs it with
# WebKitGTK. Without a display of the user's the program gets one of its own,
# the demo's buttons are pressed with real key events (xdotool) and the window
# is closed from the page. Called by run-demo.sh with app_dir, ini, scenario,
# dev_url and seconds set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source tests/linux/lib.sh

out=build/demo
mkdir -p "$out"
program="$out/VantrelDemo"
build/native/tools/pack/vantrel-pack --runtime build/native/runtime/linux/VantrelRuntime --app "$app_dir" \
  --ini "$ini" --output "$program" ${dev_url:+--dev-url "$dev_url"} >/dev/null
echo "Packed $program (for Linux, with WebKitGTK)"

if [ -n "${DISPLAY:-}" ] && [ "${VANTREL_HEADLESS:-0}" != 1 ]; then
  echo "Running $program on display $DISPLAY..."
  set +e
  "$program"
  code=$?
  echo "The program exited with code $code"
  exit "$code"
fi

xvfb_start
screenshot_file="$out/screenshot.png"
rm -f "$screenshot_file"
CASE=$out
setsid "$program" >"$out/program.log" 2>&1 &
APP_PID=$!
finish() {
  end_group "$APP_PID"
  xvfb_stop
}
trap finish EXIT
echo "Running $program on its own display $DISPLAY..."

window=
for _ in $(seq 1 300); do
  window=$(xdotool search --pid "$APP_PID" --onlyvisible 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$APP_PID" 2>/dev/null || break
  timeout 0.1 tail -f /dev/null || true
done
[ -n "$window" ] || { cat "$out/program.log" >&2; echo "The program showed no window" >&2; exit 1; }

if [ -z "$scenario" ]; then
  # Another app: a picture once its page named itself, then it runs on.
  wait_title "" "$seconds" >/dev/null || true
  screenshot "$screenshot_file"
  timeout "$seconds" tail -s 0.2 --pid="$APP_PID" -f /dev/null || echo "Stopped after ${seconds}s (VANTREL_RUN_SECONDS)."
else
  wait_title "Vantrel Demo" 60 >/dev/null
  # The page gets the keyboard, then each button in turn: Tab to it, Return.
  xdotool windowfocus --sync "$window" mousemove --window "$window" 500 20 click 1
  press() { xdotool key --delay 40 $(for _ in $(seq 1 "$1"); do printf 'Tab '; done) Return; }
  press 1  # vtl.hello()
  press 1  # vtl.isRuntime()
  press 7  # past the file types, openFile, the checkbox, saveFile, the path and text: writeTextFile()
  press 1  # fileExists()
  press 1  # deleteFile()
  press 2  # past the folder: dirExists()
  press 1  # deleteDir()
  press 1  # getTempDir()
  press 1  # getUserDocumentsDir()
  press 1  # getUserDesktopDir()
  press 1  # inFullscreen()
  title=$(wait_title "Vantrel Demo — 11 answers" 30) || true
  echo "The window's title: $(app_title)"
  screenshot "$screenshot_file"
  # The page's own close: past enter/exitFullscreen and the checkbox to vtl.app.close().
  press 4
  timeout 30 tail -s 0.1 --pid="$APP_PID" -f /dev/null || echo "The window did not close."
fi
set +e
wait "$APP_PID" 2>/dev/null
code=$?
set -e
kill -0 "$APP_PID" 2>/dev/null || echo "The program exited with code $code"
[ -f "$screenshot_file" ] && echo "Screenshot: $screenshot_file"
exit 0
