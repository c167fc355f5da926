#!/usr/bin/env bash
# The demo under Wine (./run-demo.sh --wine): packs the Windows program and
# runs it with our WebView2 stand-in, whose pages run in Debian's Chromium.
# Called by run-demo.sh with app_dir, ini, scenario, dev_url and seconds set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

out=build/demo
mkdir -p "$out"
pack() {
  build/native/tools/pack/vantrel-pack --runtime build/windows/runtime/VantrelRuntime.exe \
    --app "$app_dir" --ini "$ini" "$@"
}
exe="$out/VantrelDemo-wine.exe"
# No loader library of its own: on Windows it uses the one installed beside it.
pack --no-loader --output "$out/VantrelDemo.exe" >/dev/null
pack --loader build/windows/engines/standin/WebView2LoaderWin64.dll --output "$exe" ${dev_url:+--dev-url "$dev_url"}
echo "Packed $out/VantrelDemo.exe (for Windows) and $exe (with the Chromium-backed WebView2 stand-in)"

headless=1
if [ -n "${DISPLAY:-}" ] && [ "${VANTREL_HEADLESS:-0}" != 1 ]; then headless=0; fi
export VANTREL_OWN_DISPLAY=$headless
source scripts/wine-env.sh
wine_env_start
helper="$root/engines/standin/chromium/helper.mjs"
source scripts/standin-processes.sh
source scripts/bridge-functions.sh
cleanup() {
  wine_env_stop
  # The helper ends itself and Chromium when the program's connection
  # closes; what is left is ended by the ids the stand-in recorded.
  end_standin_processes 10 "${transcript:-}" >/dev/null || true
}
trap cleanup EXIT

# The program keeps its own copy of the loader per application: a fresh one.
app_id=$(sed -n 's/^[[:space:]]*ID[[:space:]]*=[[:space:]]*//p' "$ini" | head -1 | tr -d '\r')
[ -n "$app_id" ] && rm -rf "$(wine_local_appdata)/$app_id"

transcript="$out/webview2-transcript.jsonl"
screenshot="$out/screenshot.png"
rm -f "$transcript" "$screenshot"
export VANTREL_STANDIN_ENGINE=chromium VANTREL_STANDIN_CHROMIUM_HELPER="$helper"
export VANTREL_STANDIN_TRANSCRIPT="$("$WINE" winepath -w "$transcript" 2>/dev/null)"
if [ "$headless" = 1 ] && [ -n "$scenario" ]; then
  export VANTREL_STANDIN_SCENARIO="$("$WINE" winepath -w "$scenario" 2>/dev/null)"
fi

# Pictures of the screen while the program runs: at the scenario's mark, else
# every second once the page is painted (the last one before the window
# closed is kept).
closing() { grep -qE "\"call\":\"Close\"|vtl\\.events\\.onCloseQuery\\(\\);\"}|\\\\\"id\\\\\":${FN[AppClose]}" "$transcript" 2>/dev/null; }
# A picture taken once the window began to close is not kept.
shoot() {
  closing && return 0
  import -display "$DISPLAY" -window root "$out/.shot.png" 2>/dev/null || return 0
  if closing; then rm -f "$out/.shot.png"; else mv "$out/.shot.png" "$screenshot"; fi
}
(
  marked=0
  for i in $(seq 1 $((seconds * 2 + 20))); do
    sleep 0.5
    if [ -n "$scenario" ]; then
      if [ $marked = 0 ] && grep -q '"scenario":"mark","argument":"screenshot"' "$transcript" 2>/dev/null; then
        shoot; marked=1
      fi
    elif [ $((i % 2)) = 0 ] && grep -q '"first-paint"' "$transcript" 2>/dev/null; then
      shoot
    fi
  done
) &
shooter=$!

echo "Running $exe under Wine (display $DISPLAY$([ "$headless" = 1 ] && echo ", headless"))..."
set +e
if [ "$headless" = 1 ]; then
  timeout "$seconds" "$WINE" "$exe"
else
  "$WINE" "$exe"
fi
code=$?
set -e
kill "$shooter" 2>/dev/null || true
wait "$shooter" 2>/dev/null || true
[ "$code" = 124 ] && echo "Stopped after ${seconds}s (VANTREL_RUN_SECONDS)." || echo "The program exited with code $code"
if [ -f "$transcript" ]; then
  echo "What the program answered the page:"
  python3 - "$transcript" <<'PY'
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    record = json.loads(line)
    if record.get("event") == "request":
        answer = "%s %s" % (record.get("status"), record.get("headers")) if record.get("answered") else "not answered"
        print("  request  %-34s %s" % (record["uri"], answer))
    elif record.get("call") == "PostWebMessageAsJson":
        print("  reply    " + record["json"])
    elif record.get("event") == "engine-failed":
        print("  the browser did not start: " + record["reason"])
    elif "probe" in record:
        value = json.loads(record["result"] or "null")
        if isinstance(value, str) and value:
            print("  the page's log:")
            for entry in value.split("\n"):
                print("    " + entry)
    elif record.get("event") == "WindowCloseRequested":
        print("  the page asked to close the window")
    elif record.get("call") == "Close":
        print("  window closed")
PY
fi
[ -f "$screenshot" ] && echo "Screenshot: $screenshot"
exit $([ "$code" = 124 ] && echo 0 || echo "$code")
