#!/usr/bin/env bash
# Large files through the bridge against the real engine (Chromium behind
# the WebView2 stand-in, under Wine): a page reads a file into an
# ArrayBuffer with vtl.files.readFile and writes it back with writeFile,
# and fetches a stored entry of the same size from the package. Prints the
# times, the ratios against the fetch (the anchor: the same path through the
# browser, from the package) and the program process's peak memory, in
# which the stand-in's whole copies of each body (it runs inside the
# program; WebView2 runs in processes of its own) are the larger part.
# Nothing is asserted. Run after scripts/build.sh.
#   bench/file_transfer_bench.sh [MB]   (default 50: the stand-in's DevTools
#   pipe takes no message of 100 MB, so 75 MB is about its largest answer)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mb=${1:-50}
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-transfer.XXXXXX")
source scripts/wine-env.sh
source scripts/standin-processes.sh
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  end_standin_processes 10 "$work/transcript.jsonl" >/dev/null 2>&1 || true
  wine_env_stop
  [ -n "${KEEP_WORK:-}" ] && echo "kept: $work" || rm -rf "$work"
}
VANTREL_OWN_DISPLAY=1 wine_env_start
trap cleanup EXIT
mkdir -p "$work/app/app" "$work/data"
head -c $((mb << 20)) /dev/urandom >"$work/app/app/big.bin"   # random: stored, not deflated
cp "$work/app/app/big.bin" "$work/data/big.bin"
data=$(printf 'Z:%s' "$work/data" | tr / '\\' | sed 's/\\/\\\\/g')
cat >"$work/app/app/index.html" <<HTML
<!DOCTYPE html><meta charset="utf-8"><title>transfer</title><script>
const dir = "$data";
const time = async (work) => { const start = performance.now(); const n = await work(); return [performance.now() - start, n]; };
(async () => {
  const r = {};
  // Each twice; the second run of each counts (the first warms caches).
  for (let round = 0; round < 2; round++) {
    r.fetch = await time(async () => (await (await fetch('/big.bin')).arrayBuffer()).byteLength);
    r.read = await time(async () => (await vtl.files.readFile({ filePath: dir + '\\\\big.bin' })).byteLength);
    const bytes = new Uint8Array(await vtl.files.readFile({ filePath: dir + '\\\\big.bin' }));
    r.write = await time(async () => { await vtl.files.writeFile({ filePath: dir + '\\\\copy.bin', data: bytes }); return bytes.length; });
  }
  window.r = r;
})().catch((e) => { window.r = { error: String(e) }; });
</script>
HTML
printf '[App]\nID=com.vantrel.bench.transfer\nName=Transfer\nDirName=app\nSecureOrigin=1\nAllow=files.read,files.write\n' \
  >"$work/app/vtl.ini"
build/native/tools/pack/vantrel-pack --quiet --runtime build/windows/runtime/VantrelRuntime.exe --app "$work/app/app" \
  --ini "$work/app/vtl.ini" --loader build/windows/engines/standin/WebView2LoaderWin64.dll --output "$work/app.exe"
printf '%s\n' "wait-for !!window.r" "wait-for !!window.r" "wait-for !!window.r" "wait-for !!window.r" \
  "probe JSON.stringify(window.r)" "close-window" >"$work/scenario.txt"
VANTREL_STANDIN_ENGINE=chromium VANTREL_STANDIN_CHROMIUM_HELPER="$root/engines/standin/chromium/helper.mjs" \
  VANTREL_STANDIN_SCENARIO="$(printf 'Z:%s' "$work/scenario.txt" | tr / '\\')" \
  VANTREL_STANDIN_TRANSCRIPT="$(printf 'Z:%s' "$work/transcript.jsonl" | tr / '\\')" \
  timeout 300 "$WINE" "$work/app.exe" >/dev/null 2>&1 &
app=$!
# The program's resident memory, sampled while it works (the largest of
# the processes running the program file: Wine starts it through a loader).
start_kb="" peak_kb=0
for _ in $(seq 1 3000); do
  kill -0 "$app" 2>/dev/null || break
  kb=0
  for pid in $(pgrep -f 'vantrel-transfer.*app\.exe' || true); do
    now=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ "${now:-0}" -gt "$kb" ] && kb=$now
  done
  if [ "$kb" -gt 0 ]; then
    [ -n "$start_kb" ] || start_kb=$kb
    [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
  fi
  sleep 0.1
done
wait "$app" || true
app=""
python3 - "$work/transcript.jsonl" "$mb" "${start_kb:-0}" "$peak_kb" <<'PY'
import json, sys
mb, start, peak = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
result = None
for line in open(sys.argv[1], encoding="utf-8"):
    r = json.loads(line)
    if r.get("probe") == "JSON.stringify(window.r)":
        result = json.loads(json.loads(r["result"]))
if not result or "error" in result:
    sys.exit("no result: %s" % result)
fetch, read, write = (result[k][0] for k in ("fetch", "read", "write"))
print("%d MB: fetch of the packaged entry %.0f ms (anchor)" % (mb, fetch))
print("  readFile  %.0f ms = %.2f x the fetch (goal: at most 1.5)" % (read, read / fetch))
print("  writeFile %.0f ms = %.2f x the fetch (goal: at most 2)" % (write, write / fetch))
print("  program process: peak %d MiB = %.2f x the file (the stand-in's copies included)"
      % (peak >> 10, peak / 1024 / mb))
PY
