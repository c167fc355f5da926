#!/usr/bin/env bash
# The Linux program against the bare engine, side by side in one run, under
# a display of its own (prints ratios; asserts nothing):
#   - start to first paint of the demo page, and its idle memory (PSS of the
#     whole process group), against a bare GTK + WebKitGTK window
#     (vantrel_webkit_bare) loading the same page from a local file;
#   - a bridge round trip (vtl.hello()) against the engine's own message
#     round trip (a script message handler answered by evaluating a script);
#   - readFile of 100 MB against a fetch of a stored 100 MB package entry.
# Usage: bench/linux_engine_bench.sh [RUNS] (default 5), after a build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tests/linux/lib.sh"
runs=${1:-5}
# Both with the renderer the program picks where no GPU render node is (as here
# under Xvfb), so the engine paints the same way in both.
[ -e /dev/dri/renderD128 ] || export WEBKIT_DISABLE_DMABUF_RENDERER=1
bare=$root/build/native/bench/vantrel_webkit_bare
WORK=$root/build/bench-linux
rm -rf "$WORK"
mkdir -p "$WORK"
xvfb_start
trap xvfb_stop EXIT

# The demo page, told to say when it first painted.
paint_js='<script>addEventListener("DOMContentLoaded", () => requestAnimationFrame(() => requestAnimationFrame(() => { document.title = "painted"; })));</script>'
new_case paint
cp -r "$root/examples/demo/app" "$CASE/app"
sed -i "s|</head>|$paint_js</head>|" "$CASE/app/index.html"
pack_linux "$CASE/app" '[App]\nID=com.vantrel.bench.paint\nName=Vantrel Demo\nDirName=app\nIndexHtml=index.html\nWidth=1000\nHeight=700\n'
paint_case=$CASE

now_ms() { date +%s%3N; }
group_pss_kib() {
  local total=0 pid
  for pid in $(pgrep -g "$1"); do
    total=$((total + $(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
# measure_start LABEL COMMAND...: "ms kib" of one start: to the first paint,
# then the group's memory after two idle seconds.
measure_start() {
  local start painted
  shift
  start=$(now_ms)
  setsid "$@" >/dev/null 2>&1 &
  APP_PID=$!
  wait_title painted 60 >/dev/null
  painted=$(now_ms)
  sleep 2
  echo "$((painted - start)) $(group_pss_kib "$APP_PID")"
  kill -- -"$APP_PID" 2>/dev/null || true
  wait "$APP_PID" 2>/dev/null || true
  end_group "$APP_PID"
}

echo "Start to first paint and idle memory ($runs runs each, alternating; medians)"
: >"$WORK/starts.txt"
for run in $(seq 1 "$runs"); do
  rm -rf "$paint_case/data" "$WORK/bare-data"
  mkdir -p "$paint_case/data"
  echo "program $(measure_start program "$paint_case/app.bin")" >>"$WORK/starts.txt"
  echo "bare $(measure_start bare "$bare" "file://$paint_case/app/index.html" "$WORK/bare-data")" >>"$WORK/starts.txt"
done

# Round trips and file reads: one page for the program, one for the bare engine.
new_case calls
mkdir -p "$CASE/app"
head -c $((100 * 1024 * 1024)) /dev/urandom >"$CASE/app/big.bin"
cp "$CASE/app/big.bin" "$CASE/disk.bin"
cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>calls</title><script>
(async () => {
  const [file] = await vtl.app.getArgs();
  const trips = 2000;
  for (let i = 0; i < 100; i++) await vtl.hello();
  let t = performance.now();
  for (let i = 0; i < trips; i++) await vtl.hello();
  const bridge = (performance.now() - t) / trips;
  const best = async (work) => { let low = Infinity; for (let i = 0; i < 3; i++) { const s = performance.now(); await work(); low = Math.min(low, performance.now() - s); } return low; };
  const read = await best(async () => { if ((await vtl.files.readFile({ filePath: file })).byteLength !== 104857600) throw new Error('short'); });
  const fetched = await best(async () => { if ((await (await fetch('big.bin')).arrayBuffer()).byteLength !== 104857600) throw new Error('short'); });
  document.title = 'calls ' + JSON.stringify({ bridge, read, fetched });
})().catch((e) => { document.title = 'calls failed ' + e; });
</script>
HTML
pack_linux "$CASE/app" '[App]\nID=com.vantrel.bench.calls\nName=Calls\nDirName=app\nIndexHtml=index.html\nAllow=files.read\n' --store
rm -f "$CASE/app/big.bin"
start_app "$CASE/disk.bin"
calls=$(wait_title "calls " 300) || calls="calls failed"
kill "$APP_PID"; wait_app 30
cat >"$CASE/bare.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>echo</title><script>
let pending;
window.__echo = (message) => pending(message);
const echo = (message) => new Promise((done) => { pending = done; window.webkit.messageHandlers.echo.postMessage(JSON.stringify(message)); });
(async () => {
  const trips = 2000;
  for (let i = 0; i < 100; i++) await echo({ id: i });
  const t = performance.now();
  for (let i = 0; i < trips; i++) await echo({ id: i });
  document.title = 'echo ' + JSON.stringify({ echo: (performance.now() - t) / trips });
})();
</script>
HTML
setsid "$bare" "file://$CASE/bare.html" "$CASE/bare-data" >/dev/null 2>&1 &
APP_PID=$!
echo_result=$(wait_title "echo " 120) || echo_result="echo failed"
kill -- -"$APP_PID" 2>/dev/null || true; wait "$APP_PID" 2>/dev/null || true; end_group "$APP_PID"

python3 - "$WORK/starts.txt" "${calls#calls }" "${echo_result#echo }" <<'PY'
import json, statistics, sys
rows = [l.split() for l in open(sys.argv[1]) if l.strip()]
def median(kind, column):
    return statistics.median(float(r[column]) for r in rows if r[0] == kind)
p_ms, b_ms = median("program", 1), median("bare", 1)
p_mb, b_mb = median("program", 2) / 1024, median("bare", 2) / 1024
print(f"  start to first paint: program {p_ms:.0f} ms, bare engine {b_ms:.0f} ms: {p_ms / b_ms:.2f}x (goal <= 1.15x)")
print(f"  idle memory (PSS of the process group): program {p_mb:.1f} MiB, bare engine {b_mb:.1f} MiB: {p_mb - b_mb:+.1f} MiB (goal <= +15 MB)")
try:
    calls, echo = json.loads(sys.argv[2]), json.loads(sys.argv[3])
    print(f"  round trip: vtl.hello() {calls['bridge'] * 1000:.0f} us, the engine's own message {echo['echo'] * 1000:.0f} us: {calls['bridge'] / echo['echo']:.2f}x (goal <= 1.5x)")
    print(f"  100 MB: readFile {calls['read']:.0f} ms, fetch of a stored entry {calls['fetched']:.0f} ms: {calls['read'] / calls['fetched']:.2f}x (goal <= 1.5x)")
except ValueError:
    print("  the call figures failed:", sys.argv[2], sys.argv[3])
PY
