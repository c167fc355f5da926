#!/usr/bin/env bash
# The program's memory over a long loop of requests and bridge calls, with
# the scripted stand-in (which keeps nothing per step: its transcript goes
# to a file). Prints the resident memory each minute and the growth per
# minute after the first (warm-up) minute; nothing is asserted.
# Usage: bench/long_run_memory.sh [SECONDS (300)]. Needs scripts/build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-300}
work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-long-run.XXXXXX")
export WINE_ROOT="$work/wine"
source scripts/wine-env.sh
wine_env_start
app=""
cleanup() { [ -n "$app" ] && kill "$app" 2>/dev/null; wine_env_stop; rm -rf "$work"; }
trap cleanup EXIT

mkdir -p "$work/app/app"
echo '<html><body>loop</body></html>' >"$work/app/app/index.html"
head -c $((300 << 10)) /dev/urandom >"$work/app/app/data.bin"
printf '[App]\nID=com.vantrel.bench.longrun\nName=Loop\nDirName=app\nAllowInstances=1\n' >"$work/app/vtl.ini"
build/native/tools/pack/vantrel-pack --quiet --runtime build/windows/runtime/VantrelRuntime.exe --app "$work/app/app" \
  --ini "$work/app/vtl.ini" --loader build/windows/engines/standin/WebView2LoaderWin64.dll --output "$work/app.exe"
# About a hundred requests and a hundred calls a second.
source scripts/bridge-functions.sh
python3 - "$work/scenario.txt" "$seconds" "${FN[Hello]}" "${FN[FileExists]}" <<'PY'
import sys
hello, file_exists = sys.argv[3], sys.argv[4]
with open(sys.argv[1], "w") as out:
    for i in range(int(sys.argv[2]) * 50):
        out.write("request file:///data.bin\nrequest-range bytes=1000-200000 file:///data.bin\n")
        out.write('message-json {"id":%s,"uuid":"u-%d","data":{}}\n' % (hello, i))
        out.write('message-json {"id":%s,"uuid":"f-%d","data":{"filePath":"index.html"}}\n' % (file_exists, i))
        out.write("wait 20\n")
PY
VANTREL_STANDIN_VERSION=120.0.2210.91 VANTREL_STANDIN_SCENARIO="$(printf 'Z:%s' "$work/scenario.txt" | tr / '\\')" \
  VANTREL_STANDIN_TRANSCRIPT="$(printf 'Z:%s' "$work/transcript.jsonl" | tr / '\\')" \
  "$WINE" "$work/app.exe" >/dev/null 2>&1 &
app=$!
sleep 5
pid=$(pgrep -f 'vantrel-long-run.*app\.exe' | head -1)
samples=()
for minute in $(seq 0 $((seconds / 60))); do
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  samples+=("$rss")
  echo "minute $minute: $((rss / 1024)) MiB resident, $(grep -c . "$work/transcript.jsonl") transcript lines"
  [ "$minute" -lt $((seconds / 60)) ] && sleep 60
done
python3 - "${samples[@]}" <<'PY'
import sys
s = [int(x) for x in sys.argv[1:]]
if len(s) > 2:
    print(f"growth after the first minute: {(s[-1] - s[1]) / 1024 / (len(s) - 2):.2f} MiB a minute")
PY
