# Helpers for the Windows tests: build packaged programs and run them under
# Wine with their dialogs recorded and answered (see dialog_automation.h).
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$ROOT/scripts/standin-processes.sh"
RUNTIME="$ROOT/build/windows/runtime/VantrelRuntime.exe"
PACK="$ROOT/build/native/tools/pack/vantrel-pack"
# The package password, read from its one source in the program.
PASSWORD=$(sed -n 's/.*kPackagePassword\[\] = "\(.*\)";.*/\1/p' "$ROOT/shared/package/package_password.h")
source "$ROOT/scripts/bridge-functions.sh"
WORK="$ROOT/build/wine/work"
STANDIN_LOADER="$ROOT/build/windows/engines/standin/WebView2LoaderWin64.dll"
STANDIN_INSTALLER="$ROOT/build/windows/tests/win32/standin_webview2_installer.exe"
SCREENSHOTS="$ROOT/build/screenshots"
# The stand-in loader reports an installed browser runtime unless a test says otherwise.
export VANTREL_STANDIN_VERSION=120.0.2210.91

source "$ROOT/tests/shell/runner.sh"

# call_json NAME UUID [DATA]: what a page posts to call the bridge function
# NAME (DATA: a JSON object, {} when left out).
call_json() {
  local number=${FN[$1]:-}
  [ -n "$number" ] || { echo "no bridge function named $1" >&2; return 1; }
  printf '{"id":%s,"uuid":"%s","data":%s}' "$number" "$2" "${3:-"{}"}"
}

# bridge_numbers_js: the function numbers as a page script's constant (FN.Hello, ...).
bridge_numbers_js() {
  local name list=""
  for name in "${!FN[@]}"; do list+="${list:+, }$name: ${FN[$name]}"; done
  printf 'const FN = { %s };' "$list"
}

# The scenario step of a page that agrees to close when asked.
AGREES_TO_CLOSE="on-script vtl.events.onCloseQuery(); | $(call_json AppClose u-close)"

# small_disk DIR: a 1 MiB tmpfs mounted at DIR (a disk that fills up; Wine
# sees it through Z:). kept_on_small_disk unmounts it after checking.
small_disk() {
  mkdir -p "$1"
  mount -t tmpfs -o size=1m tmpfs "$1" || fail "cannot mount a small disk (needs root)"
}

# kept_on_small_disk DIR NAME HASH: fails unless DIR holds NAME alone with
# the content whose sha256sum output was HASH (the old file whole, no
# temporary file left); unmounts DIR in any case.
kept_on_small_disk() {
  local status=0
  [ "$(sha256sum <"$1/$2")" = "$3" ] || { fail "the old content was lost"; status=1; }
  [ -z "$(ls "$1" | grep -vxF "$2")" ] || { fail "left on the disk: $(ls "$1")"; status=1; }
  umount "$1"
  return $status
}

# new_case NAME: a fresh folder for one test, in $CASE.
new_case() {
  CASE="$WORK/$1"
  rm -rf "$CASE"
  mkdir -p "$CASE/app"
  echo "<html><body>$1</body></html>" >"$CASE/app/index.html"
}

# new_demo_case NAME: like new_case, with a copy of the demo application as app.
new_demo_case() {
  new_case "$1"
  rm -rf "$CASE/app"
  cp -r "$ROOT/examples/demo/app" "$CASE/app"
}

# run_page STEPS [ARGS...]: runs $CASE/app.exe (with ARGS) with the stand-in
# playing the scenario STEPS (lines), after which the page agrees to close;
# exit code in $RC. Then ends what the case left running, unless KEEP_RUNNING=1.
run_page() {
  printf '%s\n' "$1" "$AGREES_TO_CLOSE" close \
    >"$CASE/scenario.txt"
  shift
  VANTREL_STANDIN_SCENARIO="$(winpath "$CASE/scenario.txt")" run_exe "$CASE/app.exe" "$@"
  [ "${KEEP_RUNNING:-0}" = 1 ] || kill_case_processes
}

# pack_app INI_TEXT [extra vantrel-pack args]: packs $CASE/app with the stand-in
# loader library into $CASE/app.exe.
pack_app() {
  printf '%b' "$1" >"$CASE/vtl.ini"
  shift
  "$PACK" --quiet --runtime "$RUNTIME" --app "$CASE/app" --ini "$CASE/vtl.ini" --loader "$STANDIN_LOADER" \
    --output "$CASE/app.exe" "$@"
}

# pack_raw INI_TEXT [FILES...]: packs past the packer's checks (Info-ZIP with
# the package password, then cat), for packages the packer refuses to make:
# $CASE/vtl.ini, $CASE/app/* and FILES (relative to $CASE) into $CASE/app.exe.
pack_raw() {
  printf '%b' "$1" >"$CASE/vtl.ini"
  shift
  rm -f "$CASE/pkg.zip"
  (cd "$CASE" && zip -q -r -P "$PASSWORD" pkg.zip vtl.ini app "$@")
  cat "$RUNTIME" "$CASE/pkg.zip" >"$CASE/app.exe"
}

# 64-bit FNV-1a of a file, as the WebView2 double reports response bodies.
fnv1a64() {
  python3 -c 'import sys
h = 0xcbf29ce484222325
for b in open(sys.argv[1], "rb").read():
    h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
print("%016x" % h)' "$1"
}

# json_text TEXT: TEXT as the content of a JSON string (for scenario lines).
json_text() { python3 -c 'import json, sys; print(json.dumps(sys.argv[1])[1:-1])' "$1"; }

# Windows path of a file in the Linux file system (Wine's Z: drive).
winpath() { printf 'Z:%s' "$(printf '%s' "$1" | tr '/' '\\')"; }

# screenshot NAME: saves the virtual screen as $SCREENSHOTS/NAME.png.
screenshot() {
  mkdir -p "$SCREENSHOTS"
  if command -v import >/dev/null 2>&1; then
    import -display "$DISPLAY" -window root "$SCREENSHOTS/$1.png" 2>/dev/null || echo "    (screenshot $1 failed)"
  fi
}

# run_exe_with_screenshot NAME SECONDS EXE [args]: like run_exe, with a
# screenshot taken SECONDS after the start (dialogs wait longer to be answered,
# unless SHOT_DIALOG_DELAY_MS says otherwise).
run_exe_with_screenshot() {
  local name=$1 after=$2
  shift 2
  ( sleep "$after"; screenshot "$name" ) &
  local shooter=$!
  VANTREL_TEST_DIALOG_DELAY_MS=${SHOT_DIALOG_DELAY_MS:-$(( after * 1000 + 1500 ))} run_exe "$@"
  wait "$shooter" 2>/dev/null || true
}

# run_exe EXE [args]: runs with dialogs logged to $CASE/dialogs.jsonl and
# answered with their default button; the exit code is in $RC. WINE_LANG
# sets the user's language (e.g. es_ES.UTF-8). Wine's own errors (none in a
# sound run) go with the program's to $CASE/stderr.txt.
run_exe() {
  local exe=$1
  shift
  set +e
  env ${WINE_LANG:+LANG=$WINE_LANG LC_ALL=$WINE_LANG} \
    VANTREL_TEST_DIALOG_LOG="$CASE/dialogs.jsonl" VANTREL_STANDIN_TRANSCRIPT="$CASE/webview2.jsonl" VANTREL_TEST_DIALOG_ANSWER="${DIALOG_ANSWER:-default}" \
    VANTREL_STANDIN_HELPER_LOG="$CASE/helper.log" WINEDEBUG=-all,err+all \
    timeout "${RUN_TIMEOUT:-60}" "$WINE" "$exe" "$@" >"$CASE/stdout.txt" 2>"$CASE/stderr.txt"
  RC=$?
  set -e
  expect_no_violations "$CASE/webview2.jsonl"
}

# expect_no_violations TRANSCRIPT: fails when the stand-in recorded a breach
# of WebView2's contract (a call from another thread, a message loop inside
# a handler, a call after Close, ...): the program would fail on Windows.
expect_no_violations() {
  [ -f "$1" ] || return 0
  local found
  found=$(grep '"violation"' "$1" | head -5 || true)
  [ -z "$found" ] || fail "the program broke WebView2's contract: $found"
}

dialog_count() { [ -f "$CASE/dialogs.jsonl" ] && wc -l <"$CASE/dialogs.jsonl" | tr -d ' ' || echo 0; }

# run_test_program NAME [args]: runs build/windows/tests/win32/NAME.exe, which
# prints "N passed, N failed"; fails unless it exits 0 with no failure.
run_test_program() {
  local name=$1
  shift
  new_case "$name"
  set +e
  timeout 120 "$WINE" "$ROOT/build/windows/tests/win32/$name.exe" "$@" >"$CASE/out.txt" 2>&1
  local rc=$?
  set -e
  tr -d '\r' <"$CASE/out.txt" | grep -v '^ok ' | sed 's/^/    /' || true
  assert_eq 0 "$rc" "$name exit code"
  grep -q ' 0 failed' "$CASE/out.txt" || fail "$name reported failures"
}

# Ends every Windows process started from the current case's folder (Wine
# shows their command lines with Windows paths, so match the folder's name);
# what it ended is kept in $CASE/lingering.txt for show_run_end.
kill_case_processes() {
  local pids
  pids=$(case_processes)
  printf '%s' "$pids" >"$CASE/lingering.txt" || true
  [ -z "$pids" ] || kill $pids 2>/dev/null || true
  sleep 0.5
}

CHROMIUM_HELPER="$ROOT/engines/standin/chromium/helper.mjs"

# run_chromium STEPS [ARGS...]: runs $CASE/app.exe (with ARGS) with its pages in a real Chromium
# (the stand-in's Chromium engine) playing scenario STEPS (click, probe,
# wait-for, close-window, ...); exit code in $RC. Then every process it
# started must be gone: the program, the helper and Chromium.
run_chromium() {
  printf '%s\n' "$1" >"$CASE/scenario.txt"
  VANTREL_STANDIN_ENGINE=chromium VANTREL_STANDIN_CHROMIUM_HELPER="$CHROMIUM_HELPER" \
    VANTREL_STANDIN_SCENARIO="$(winpath "$CASE/scenario.txt")" RUN_TIMEOUT=${RUN_TIMEOUT:-90} run_exe "$CASE/app.exe" "${@:2}"
  if [ ! -s "$CASE/webview2.jsonl" ]; then
    echo "    note: the program ended before the WebView2 stand-in recorded anything" >&2
    show_run_end
  fi
  [ "${KEEP_RUNNING:-0}" = 1 ] && return 0
  kill_case_processes
  expect_no_chromium_left
}

# start_chromium STEPS [ARGS...]: like run_chromium, but in the background
# (while the test does its part): the program's id in $PROGRAM, its exit
# code in $CASE/rc when it ends.
start_chromium() {
  printf '%s\n' "$1" >"$CASE/scenario.txt"
  shift
  (
    VANTREL_STANDIN_ENGINE=chromium VANTREL_STANDIN_CHROMIUM_HELPER="$CHROMIUM_HELPER" \
      VANTREL_STANDIN_SCENARIO="$(winpath "$CASE/scenario.txt")" RUN_TIMEOUT=${RUN_TIMEOUT:-90} run_exe "$CASE/app.exe" "$@"
    echo "$RC" >"$CASE/rc"
  ) &
  PROGRAM=$!
}

# case_processes: the ids of the case's Windows programs still running.
case_processes() { pgrep -f "work.$(basename "$CASE").app\\.exe" || true; }

# Fails (and ends them by their ids) when a helper or Chromium process the
# case's programs started is left; processes of others are never touched.
expect_no_chromium_left() {
  local left
  # 30 s: a helper whose program's connection outlives the program takes
  # it as gone after 15 s of silence, then gives Chromium 5 s to close.
  left=$(end_standin_processes 30 "$CASE/webview2.jsonl") || {
    fail "left running: $left"
    show_run_end
    return 1
  }
  if grep -q "taken as gone" "$CASE/helper.log" 2>/dev/null; then
    echo "    note: the program's connection outlived it; the helper ended by the program's silence" >&2
  fi
}

# run_until_done: runs $CASE/app.exe with the real engine until its page
# sets window.done, then closes the window as a person would; exit code in
# $RC, the page's window.results as JSON in $RESULTS (a run that gave none
# fails, showing how it ended).
run_until_done() {
  run_chromium "wait-for window.done === true
probe JSON.stringify(window.results)
close-window"
  RESULTS=$(probe_json 'JSON.stringify(window.results)')
}

# probe_result SCRIPT: the result the page gave for a "probe" step (JSON).
probe_result() {
  python3 -c 'import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    r = json.loads(line)
    if r.get("probe") == sys.argv[2]:
        print(r["result"])' "$CASE/webview2.jsonl" "$1" | tail -1
}

# probe_json SCRIPT: the JSON text a probe's script made (JSON.stringify(...)).
# Fails, showing how the run ended, when the run recorded no result for it.
probe_json() {
  local result
  result=$(probe_result "$1")
  if [ -z "$result" ]; then
    fail "the run gave no result for the probe: $1"
    show_run_end
    return 1
  fi
  python3 -c 'import json, sys; print(json.loads(sys.argv[1]))' "$result"
}

# show_run_end: how the case's last run ended (exit code, the transcript's
# last lines, the program's error output, its message boxes, the Chromium
# helper's log), on stderr.
show_run_end() {
  {
    echo "    exit code: ${RC:-none}"
    [ ! -s "$CASE/lingering.txt" ] || echo "    still running when the case ended its programs: $(tr '\n' ' ' <"$CASE/lingering.txt")"
    local file
    for file in webview2.jsonl stderr.txt dialogs.jsonl helper.log; do
      [ -s "$CASE/$file" ] || continue
      echo "    last lines of $file:"
      tail -n 25 "$CASE/$file" | cut -c1-400 | sed 's/^/      /'
    done
  } >&2
}
