# The program against a real browser engine: its pages run in Chromium through
# the WebView2 stand-in's Chromium engine, clicked with real input events.

demo_ini() { sed "s/^ID=.*/ID=com.vantrel.test.$1/" "$ROOT/examples/demo/vtl.ini"; }

test_real_engine_the_demo_calls_every_bridge_function_and_closes_in_two_steps() {
  new_demo_case real-demo
  pack_app "$(demo_ini realdemo)"
  local calls="hello isRuntime writeTextFile fileExists dirExists getTempDir getUserDocumentsDir getUserDesktopDir
    inFullscreen enterFullscreen exitFullscreen openFile saveFile deleteFile deleteDir" steps="" n=0 call
  for call in $calls; do
    steps+="click button[data-call=$call]"$'\n'
    n=$((n + 1))
  done
  local log_script="[...document.querySelectorAll('#log li')].reverse().map((li) => li.textContent).join('\n')"
  local absolute written
  absolute="$(winpath "$CASE/written by the page.txt")"
  written="vtl.files.writeTextFile({filePath: \"$(json_text "$absolute")\", contents: 'from Chromium'}).then((ok) => { window.__written = ok; })"
  run_chromium "wait-for document.getElementById('runtime-status').textContent === 'Running inside the Vantrel runtime'
${steps}wait-for document.querySelectorAll('#log li').length >= $n
probe $log_script
probe $written
wait-for window.__written === true
close-window"
  assert_eq 0 "$RC" "exit code"
  local log
  log=$(probe_json "$log_script")
  echo "$log" | sed 's/^/    page log: /'
  for expected in 'hello → "2021.10"' 'isRuntime → true' 'writeTextFile → true' 'fileExists → true' \
    'dirExists → true' 'getTempDir → "C:\\' 'getUserDocumentsDir → "C:\\' 'getUserDesktopDir → "C:\\' \
    'inFullscreen → ' 'enterFullscreen: sent' 'exitFullscreen: sent' 'openFile → ' 'saveFile → ' \
    'deleteFile → true' 'deleteDir → true'; do
    grep -qF -- "$expected" <<<"$log" || fail "the page's log lacks: $expected"
  done
  ! grep -q 'failed' <<<"$log" || fail "a call failed"
  assert_eq "from Chromium" "$(python3 -c 'import sys; print(open(sys.argv[1], encoding="utf-8-sig").read())' "$CASE/written by the page.txt")" \
    "file written through window.vtl to $absolute"
  # The window's close button: the program asks the page, the page's own
  # onCloseQuery agrees through vtl.app.close(), then the browser is closed.
  local t="$CASE/webview2.jsonl"
  assert_contains "$t" '{"call":"ExecuteScript","script":"vtl.events.onCloseQuery();"}'
  assert_contains "$t" "\"json\":\"{\\\"id\\\":${FN[AppClose]}"
  assert_contains "$t" '{"call":"Close"}'
}

# fixture_case NAME: the bundler-style fixture with its font (the system's),
# a 20 s video and a 20 s tone (made here) in $CASE/app.
fixture_case() {
  new_case "$1"
  rm -rf "$CASE/app"
  cp -r "$ROOT/tests/fixtures/modern-app" "$CASE/app"
  mkdir -p "$CASE/app/fonts" "$CASE/app/media"  # made here, not kept in the repository
  cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf "$CASE/app/fonts/brand.ttf"
  python3 - "$CASE/app/media/tone.wav" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(16000)
    w.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(i * 440 * 2 * math.pi / 16000))) for i in range(16000 * 20)))
PY
  ffmpeg -loglevel error -f lavfi -i testsrc=duration=20:size=160x120:rate=10 -c:v libvpx -b:v 200k \
    "$CASE/app/media/clip.webm"
}

# run_fixture ORIGIN_NAME: runs the fixture, prints its table; the table's
# JSON in $FIXTURE_JSON.
run_fixture() {
  local table="JSON.stringify(window.__fixture)"
  run_chromium "wait-for window.__fixtureDone === true
probe $table
close-window"
  FIXTURE_JSON=$(probe_json "$table")
  python3 -c 'import json, sys
rows = json.loads(sys.argv[2])
print("    Today'"'"'s web app at %s: %d of %d work" % (sys.argv[1], sum(r["ok"] for r in rows.values()), len(rows)))
for name, r in rows.items():
    print("    | %-5s | %-40s | %s" % ("works" if r["ok"] else "FAILS", name, r["detail"][:70]))' "$1" "$FIXTURE_JSON"
}

test_real_engine_a_bundled_app_at_the_file_origin_measured() {
  fixture_case fixture-file
  pack_app '[App]\nID=com.vantrel.test.fixturefile\nName=Fixture\nDirName=app\n' 2>/dev/null
  run_fixture "file:///"
  [ -n "$FIXTURE_JSON" ] || fail "the fixture gave no table"
}

test_real_engine_a_bundled_app_works_completely_at_the_secure_origin() {
  fixture_case fixture-secure
  pack_app '[App]\nID=com.vantrel.test.fixturesecure\nName=Fixture\nDirName=app\nSecureOrigin=1\n'
  run_fixture "https://app.localhost/"
  [ -n "$FIXTURE_JSON" ] || fail "the fixture gave no table"
  python3 -c 'import json, sys
rows = json.loads(sys.argv[1])
bad = [n for n, r in rows.items() if not r["ok"]]
sys.exit("failing: " + ", ".join(bad) if bad else 0)' "$FIXTURE_JSON" || fail "the secure origin must run all of it"
  # The filter for every frame and worker, as on current runtimes.
  assert_contains "$CASE/webview2.jsonl" '{"call":"AddWebResourceRequestedFilterWithRequestSourceKinds","uri":"*","context":0,"kinds":4294967295}'
  # The media were served in ranges.
  assert_contains "$CASE/webview2.jsonl" '"uri":"https://app.localhost/media/clip.webm","range":"bytes=0-","filtered":true,"answered":true,"status":206'
  assert_contains "$CASE/webview2.jsonl" '"uri":"https://app.localhost/media/tone.wav","range":"bytes=0-","filtered":true,"answered":true,"status":206'
  assert_contains "$CASE/webview2.jsonl" '"uri":"https://app.localhost/wasm/add.wasm","filtered":true,"answered":true,"status":200,"reason":"OK","headers":"Content-Type: application/wasm"'
}

test_real_engine_malformed_and_hostile_messages_leave_the_bridge_working() {
  new_case hostile-messages
  {
    printf '%s\n' '<!DOCTYPE html><meta charset="utf-8"><title>Hostile</title><script>' "$(bridge_numbers_js)"
    cat <<'HTML'
const post = (m) => chrome.webview.postMessage(m);
let deep = []; for (let i = 0; i < 3000; i++) deep = [deep];
for (const m of ['not json at all', '{"id":', 42, null, true, [1, 2], {}, { id: 'x' }, { id: FN.Hello },
  { id: -1, uuid: 'neg', data: {} }, { id: 1e308, uuid: 'huge-id', data: {} }, { id: FN.Hello, uuid: 5, data: 'x' },
  { id: 99999, uuid: 'unknown', data: {} }, { id: FN.WriteTextFile, uuid: 'no-path', data: { contents: 'x' } },
  { id: FN.WriteTextFile, uuid: 'bad-types', data: { filePath: 12, contents: {} } },
  JSON.parse(`{"__proto__": {"polluted": 1}, "id": ${FN.Hello}, "uuid": "proto", "data": {}}`),
  { id: FN.Hello, uuid: 'x'.repeat(4 << 20), data: {} }, { id: FN.Hello, uuid: 'deep', data: deep }]) {
  try { post(m); } catch (e) { /* the page's own limit */ }
}
chrome.webview.addEventListener('message', (e) => {
  if (JSON.stringify(e.data).includes('after-hostile')) { document.title = 'answered'; post({ id: FN.AppClose, uuid: 'bye', data: {} }); }
});
post({ id: FN.Hello, uuid: 'after-hostile', data: {} });
</script>
HTML
  } >"$CASE/app/index.html"
  pack_app '[App]\nID=com.vantrel.test.hostilemessages\nName=Hostile\nDirName=app\n'
  RUN_TIMEOUT=60 run_chromium "wait 20000"
  assert_eq 0 "$RC" "exit code (the page closed the window after its answer)"
  assert_contains "$CASE/webview2.jsonl" 'after-hostile\", \"success\": true, \"result\": \"2021.10\"'
  assert_contains "$CASE/webview2.jsonl" '{"call":"Close"}'
  [ "$(dialog_count)" = 0 ] || fail "no error box for bad messages"
}

test_real_engine_window_open_becomes_a_new_window_of_the_app() {
  new_case window-open
  echo '<!DOCTYPE html><title>Second</title><p>second window</p>' >"$CASE/app/second.html"
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>First</title>
<button id="open" onclick="window.open('second.html')">open a window</button>
HTML
  pack_app '[App]\nID=com.vantrel.test.windowopen\nName=Window\nDirName=app\n'
  RUN_TIMEOUT=30 run_chromium "wait-for document.readyState === 'complete'
click #open
wait 6000
close-window"
  local t="$CASE/webview2.jsonl"
  # The host handled it by opening a new window of the app (a second
  # program), which showed the page in its own Chromium.
  assert_contains "$t" '{"event":"new-window","uri":"file:///second.html","handled":true}'
  assert_contains "$t" '{"call":"Navigate","uri":"file:///second.html"}'
  assert_contains "$t" '{"event":"NavigationCompleted","uri":"file:///second.html","success":true,"status":0}'
}

test_real_engine_a_failed_navigation_is_reported_as_failed() {
  new_case failed-navigation
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>First</title>
<button id="away" onclick="location.href = 'http://127.0.0.1:59999/nothing-listens-here'">go away</button>
HTML
  pack_app '[App]\nID=com.vantrel.test.failednav\nName=Navigation\nDirName=app\n'
  RUN_TIMEOUT=30 run_chromium "wait-for document.readyState === 'complete'
click #away
wait 3000
close-window"
  # Unsuccessful, could not connect, the address asked for kept.
  assert_contains "$CASE/webview2.jsonl" '{"event":"NavigationCompleted","uri":"http://127.0.0.1:59999/nothing-listens-here","success":false,"status":12}'
  # An error page cannot agree to close: the window closes at once.
  assert_eq 0 "$RC" "exit code"
  ! sed -n '/"success":false/,$p' "$CASE/webview2.jsonl" | grep -qF '"script":"vtl.events.onCloseQuery();"' || fail "the error page was asked to agree"
}

# wait_for_mark TEXT: waits (up to 30 s) until the running case's scenario
# reached "mark TEXT".
wait_for_mark() {
  for _ in $(seq 1 150); do
    grep -q "\"scenario\":\"mark\",\"argument\":\"$1\"" "$CASE/webview2.jsonl" 2>/dev/null && return 0
    sleep 0.2
  done
  fail "the scenario did not reach: $1"
}

# Chromium's renderer killed: the page is loaded again; Chromium's browser
# process killed: a new browser shows the app again. Then the page decides
# about closing as always, and nothing is left running.
test_real_engine_a_killed_renderer_reloads_and_a_killed_browser_comes_back() {
  new_demo_case chromium-killed
  pack_app "$(demo_ini killed)"
  # A flag set in the page before each kill tells the page loaded again
  # (a new document has none) from the one still shown.
  local loaded="document.getElementById('runtime-status').textContent.includes('Running')"
  local again="!window.beforeKill && $loaded"
  printf '%s\n' "wait-for $loaded" "processes" "probe window.beforeKill = true" "mark loaded" "wait-for $again" \
    "probe window.beforeKill = true" "mark reloaded" "wait-for $again" "probe document.title" "close-window" \
    >"$CASE/scenario.txt"
  (
    VANTREL_STANDIN_ENGINE=chromium VANTREL_STANDIN_CHROMIUM_HELPER="$CHROMIUM_HELPER" \
      VANTREL_STANDIN_SCENARIO="$(winpath "$CASE/scenario.txt")" RUN_TIMEOUT=90 run_exe "$CASE/app.exe"
    echo "$RC" >"$CASE/rc"
  ) &
  local runner=$! renderer="" browser=""
  # The processes by the ids the browser reported, never by name.
  wait_for_mark loaded
  renderer=$(python3 -c 'import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    r = json.loads(line)
    if r.get("event") == "processes":
        print(" ".join(str(p["id"]) for p in r["list"] if p["type"] == "renderer"))' "$CASE/webview2.jsonl")
  [ -n "$renderer" ] || fail "no Chromium renderer reported"
  kill -9 $renderer
  wait_for_mark reloaded
  browser=$(standin_recorded browser "$CASE/webview2.jsonl" | tail -1)
  [ -n "$browser" ] || fail "no Chromium browser process reported"
  kill -9 "$browser"
  wait "$runner" || true
  kill_case_processes
  expect_no_chromium_left
  local t="$CASE/webview2.jsonl"
  assert_contains "$t" '{"event":"ProcessFailed","kind":1}'
  assert_contains "$t" '{"call":"Reload"}'
  assert_contains "$t" '{"event":"ProcessFailed","kind":0}'
  assert_eq 2 "$(grep -c '"call":"CreateCoreWebView2Environment","engine":"chromium"' "$t")" "a new browser after the old one died"
  assert_eq 3 "$(grep -c '"waited":.*"ok":true' "$t")" "the app's page loaded each time"
  assert_contains "$t" '{"probe":"document.title","result":"\"Vantrel Demo\""}'
  # The page of the new browser agreed to close.
  assert_eq 0 "$(cat "$CASE/rc")" "exit code"
  sed -n '/"kind":0/,$p' "$t" | grep -qF '"script":"vtl.events.onCloseQuery();"' || fail "the new page was not asked"
}

test_real_engine_a_remote_page_cannot_use_the_bridge() {
  new_case remote-page
  local port target
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  target="$(winpath "$CASE/written by a remote page.txt")"
  mkdir -p "$CASE/site"
  cat >"$CASE/site/evil.html" <<HTML
<!DOCTYPE html><meta charset="utf-8"><title>Remote</title><script>
const path = "$(json_text "$target")";
if (window.vtl) vtl.files.writeTextFile({ filePath: path, contents: 'through window.vtl' });
chrome.webview.postMessage({ id: ${FN[WriteTextFile]}, uuid: 'raw', data: { filePath: path, contents: 'raw message' } });
</script>
HTML
  echo "<!DOCTYPE html><a id=\"away\" href=\"http://127.0.0.1:$port/evil.html\">away</a>" >"$CASE/app/index.html"
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$CASE/site" >/dev/null 2>&1 &
  local server=$!
  pack_app '[App]\nID=com.vantrel.test.remotepage\nName=Remote\nDirName=app\n'
  RUN_TIMEOUT=30 run_chromium "wait-for document.readyState === 'complete'
click #away
wait 5000
close-window"
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  local t="$CASE/webview2.jsonl"
  # The page ran and posted (the bridge heard it) ...
  assert_contains "$t" "{\"event\":\"message\",\"source\":\"http://127.0.0.1:$port/evil.html\""
  # ... and nothing was written, nothing answered.
  [ ! -e "$CASE/written by a remote page.txt" ] || fail "a remote page wrote a file"
  ! grep -q '"call":"PostWebMessageAsJson".*success\\": true' <(sed -n '/evil.html/,$p' "$t") || fail "a remote page got an answer"
  # It could not agree to close either: the window closed at once.
  assert_eq 0 "$RC" "exit code"
  ! grep -qF '"script":"vtl.events.onCloseQuery();"' "$t" || fail "the remote page was asked to agree"
}

# WebView2 adds a document-creation script asynchronously: a program that
# navigates before its completion would give the first page no window.vtl.
# With the completion held back, the first page still has it before its own
# scripts run.
test_real_engine_the_first_page_has_the_bridge_even_when_the_script_comes_late() {
  new_case late-script
  echo '<!DOCTYPE html><title>waiting</title><script>document.title = typeof window.vtl;</script>' >"$CASE/app/index.html"
  pack_app '[App]\nID=com.vantrel.test.latescript\nName=Late\nDirName=app\n'
  VANTREL_STANDIN_SCRIPT_DELAY_MS=2000 RUN_TIMEOUT=40 run_chromium "wait-for document.readyState === 'complete'
probe document.title
close-window"
  assert_eq 0 "$RC" "exit code"
  assert_eq '"object"' "$(probe_result document.title)" "window.vtl in the first page's own script"
}

# storage_run N: one run of the storage page; its title tells what it found.
storage_run() {
  RUN_TIMEOUT=40 run_chromium "wait-for document.title.startsWith('run ')
probe document.title
close-window"
  assert_eq 0 "$RC" "exit code (run $1)"
  assert_eq "\"run $1: local $1, indexeddb $1\"" "$(probe_result document.title)" "what run $1 found"
}

# The profile lives in the user data folder the program names, as
# WebView2's does: localStorage and IndexedDB survive a restart.
test_real_engine_local_storage_and_indexeddb_survive_a_restart() {
  new_case storage
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>storage</title><script>
const runs = Number(localStorage.getItem('runs') || 0) + 1;
localStorage.setItem('runs', String(runs));
const open = indexedDB.open('app', 1);
open.onupgradeneeded = () => open.result.createObjectStore('kv');
open.onsuccess = () => {
  const store = open.result.transaction('kv', 'readwrite').objectStore('kv');
  const get = store.get('runs');
  get.onsuccess = () => {
    const idb = (get.result || 0) + 1;
    store.put(idb, 'runs').onsuccess = () => { document.title = `run ${runs}: local ${runs}, indexeddb ${idb}`; };
  };
};
</script>
HTML
  pack_app '[App]\nID=com.vantrel.test.storage\nName=Storage\nDirName=app\nSecureOrigin=1\n'
  storage_run 1
  storage_run 2
}

# Service workers start (the helper resumes every target it holds), control
# the app's pages at https://app.localhost, and their requests reach the
# program.
test_real_engine_a_service_worker_controls_the_page_and_its_requests_reach_the_program() {
  new_case service-worker
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>starting</title><script>
navigator.serviceWorker.register('/sw.js').catch((e) => { document.title = 'failed: ' + e.message; });
const ask = async () => {
  const ping = await (await fetch('/sw-ping')).text();
  const data = await (await fetch('/data.txt')).text();
  document.title = `${ping} | ${data}`;
};
if (navigator.serviceWorker.controller) ask();
else navigator.serviceWorker.addEventListener('controllerchange', ask);
</script>
HTML
  cat >"$CASE/app/sw.js" <<'JS'
self.addEventListener('install', () => self.skipWaiting());
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (url.pathname === '/sw-ping') return event.respondWith(new Response('pong from the worker'));
  if (url.pathname === '/data.txt') {
    event.respondWith(fetch(event.request).then(async (r) => new Response((await r.text()) + ' via the worker')));
  }
});
JS
  echo -n 'from the package' >"$CASE/app/data.txt"
  pack_app '[App]\nID=com.vantrel.test.serviceworker\nName=Worker\nDirName=app\nSecureOrigin=1\n'
  RUN_TIMEOUT=40 run_chromium "wait-for document.title.includes('|') || document.title.startsWith('failed')
probe document.title
close-window"
  assert_eq 0 "$RC" "exit code"
  assert_eq '"pong from the worker | from the package via the worker"' "$(probe_result document.title)" "the page's requests through its worker"
  assert_contains "$CASE/webview2.jsonl" '"uri":"https://app.localhost/sw.js","filtered":true,"answered":true,"status":200'
  assert_contains "$CASE/webview2.jsonl" '"uri":"https://app.localhost/data.txt","filtered":true,"answered":true,"status":200'
}

# sample_memory CASE_NAME OUT: samples the memory of the case's Windows
# program (the Wine process named app.exe whose command line names the
# case): VmHWM and its anonymous and file-backed parts, every 0.3 s into OUT
# until it ends.
sample_memory() {
  local name=$1 out=$2 pid="" candidate
  for _ in $(seq 1 100); do
    for candidate in $(pgrep -x app.exe || true); do
      tr '\0' ' ' <"/proc/$candidate/cmdline" 2>/dev/null | grep -q -- "$name" && pid=$candidate
    done
    [ -n "$pid" ] && break
    sleep 0.2
  done
  [ -n "$pid" ] || return 0
  while [ -r "/proc/$pid/status" ]; do
    awk '/^(VmHWM|VmRSS|RssAnon|RssFile):/ {printf "%s %s ", $1, $2} END {print ""}' "/proc/$pid/status" >>"$out" 2>/dev/null
    sleep 0.3
  done
}

# A 1 GB video, stored in the package, plays and seeks near its end: every
# answer is a bounded part read from the package as the browser reads it, so
# the program's memory stays small whatever the video's size.
test_real_engine_a_1gb_packaged_video_plays_and_seeks_in_little_memory() {
  new_case big-video
  mkdir -p "$CASE/media"
  ffmpeg -loglevel error -f lavfi -i "testsrc2=size=640x360:rate=25,noise=alls=60:allf=t" -t 8 -c:v libvpx \
    -deadline realtime -cpu-used 8 -b:v 20M -minrate 20M -maxrate 20M -g 25 "$CASE/media/clip.webm"
  for _ in $(seq 1 56); do echo "file 'clip.webm'"; done >"$CASE/media/list.txt"
  ffmpeg -loglevel error -f concat -safe 0 -i "$CASE/media/list.txt" -c copy "$CASE/app/big.webm"
  rm -rf "$CASE/media"
  local size
  size=$(stat -c %s "$CASE/app/big.webm")
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>video</title>
<video id="v" src="big.webm" muted autoplay playsinline width="320"></video>
HTML
  pack_app '[App]\nID=com.vantrel.test.bigvideo\nName=Video\nDirName=app\nSecureOrigin=1\n'
  rm -f "$CASE/app/big.webm"
  sample_memory big-video "$CASE/memory.txt" &
  local sampler=$!
  RUN_TIMEOUT=120 run_chromium "wait-for document.getElementById('v').currentTime > 2
probe [document.getElementById('v').duration, document.getElementById('v').currentTime]
probe (document.getElementById('v').currentTime = document.getElementById('v').duration - 6, 'seeked')
wait-for document.getElementById('v').currentTime > document.getElementById('v').duration - 4
probe document.getElementById('v').currentTime
close-window"
  wait "$sampler" 2>/dev/null || true
  rm -f "$CASE/app.exe"
  assert_eq 0 "$RC" "exit code"
  python3 - "$CASE/memory.txt" "$size" "$(probe_result "[document.getElementById('v').duration, document.getElementById('v').currentTime]")" \
    "$(probe_result "document.getElementById('v').currentTime")" <<'PY'
import json, sys
rows = [dict(zip(l.split()[::2], map(int, l.split()[1::2]))) for l in open(sys.argv[1]) if l.strip()]
peak = max(r.get("VmHWM:", 0) for r in rows) / 1024
anon = max(r.get("RssAnon:", 0) for r in rows) / 1024
file = max(r.get("RssFile:", 0) for r in rows) / 1024
duration, started = json.loads(sys.argv[3])
ended = json.loads(sys.argv[4])
print(f"    {int(sys.argv[2]) / 2**30:.2f} GiB video, {duration:.0f} s: played to {started:.1f} s, seeked, played on to {ended:.1f} s")
print(f"    program memory: peak {peak:.1f} MiB (anonymous at most {anon:.1f} MiB, file-backed at most {file:.1f} MiB)")
assert ended > duration - 4.5, "did not play on after the seek"
assert peak < 110, f"the program's memory grew to {peak:.1f} MiB"
PY
  # The first request of a video (bytes=0-) gets a bounded part.
  python3 - "$CASE/webview2.jsonl" "$size" <<'PY' || fail "the first answer is not a bounded part"
import json, sys
first = next(json.loads(l) for l in open(sys.argv[1], encoding="utf-8") if '"range":"bytes=0-"' in l and "big.webm" in l)
assert first["status"] == 206 and f"Content-Range: bytes 0-4194303/{sys.argv[2]}" in first["headers"], first
assert first["bodyLength"] == 4 << 20
PY
}

# free_port: a TCP port nothing listens on.
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# A file on the disk (a download, a written file) is no page of the app:
# opened in a new window by the app's own page, its script gets no bridge.
# A remote page's windows start nothing at all, however many it asks for.
test_real_engine_foreign_file_pages_get_no_bridge_and_remote_pages_start_no_programs() {
  new_case foreign-windows
  local port written evil
  port=$(free_port)
  written="$CASE/written by a foreign file.txt"
  mkdir -p "$CASE/downloads" "$CASE/site"
  evil="file:///$(winpath "$CASE/downloads/evil.html" | tr '\\' /)"
  cat >"$CASE/downloads/evil.html" <<HTML
<!DOCTYPE html><meta charset="utf-8"><title>evil</title><script>
const path = "$(json_text "$(winpath "$written")")";
if (window.vtl) vtl.files.writeTextFile({ filePath: path, contents: 'through window.vtl' });
chrome.webview.postMessage({ id: ${FN[WriteTextFile]}, uuid: 'raw', data: { filePath: path, contents: 'raw message' } });
document.title = 'evil ran';
</script>
HTML
  cat >"$CASE/site/loop.html" <<HTML
<!DOCTYPE html><meta charset="utf-8"><title>loop</title><script>
let n = 0;
const timer = setInterval(() => {
  window.open("$evil");
  window.open(location.href);
  if (++n === 15) { clearInterval(timer); document.title = 'asked ' + 2 * n; }
}, 100);
</script>
HTML
  cat >"$CASE/app/index.html" <<HTML
<!DOCTYPE html><meta charset="utf-8"><title>own</title>
<button id="evil" onclick="window.open('$evil')">open the file</button>
HTML
  python3 -m http.server "$port" --bind 127.0.0.1 --directory "$CASE/site" >/dev/null 2>&1 &
  local server=$!
  pack_app '[App]\nID=com.vantrel.test.foreignwindows\nName=Foreign\nDirName=app\n'
  KEEP_RUNNING=1 RUN_TIMEOUT=60 run_chromium "wait-for document.readyState === 'complete'
click #evil
wait 8000
probe (location.href = 'http://127.0.0.1:$port/loop.html', 'away')
wait-for document.title.startsWith('asked')
probe document.title
wait 3000
close-window"
  local children
  children=$(case_processes)
  kill_case_processes
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  expect_no_chromium_left
  local t="$CASE/webview2.jsonl"
  assert_eq '"asked 30"' "$(probe_result document.title)" "the remote page asked for its windows"
  # The file page ran in its own window (the user asked for it) ...
  assert_contains "$t" "{\"call\":\"Navigate\",\"uri\":\"$evil\"}"
  assert_contains "$t" '"event":"message","source":"'"$evil"'"'
  # ... and reached nothing.
  [ ! -e "$written" ] || fail "a file page that is none of the app's wrote through the bridge"
  ! grep -F '"call":"PostWebMessageAsJson"' "$t" | grep -qF '\"uuid\": \"raw\"' || fail "the file page got an answer"
  # One program for the app, one for the window the user asked for; the
  # remote page's thirty requests started none.
  assert_eq 2 "$(grep -c '"call":"CreateCoreWebView2Environment","engine"' "$t")" "programs started"
  [ "$(grep -c '"event":"new-window"' "$t")" -ge 30 ] || fail "the remote page's requests did not reach the program"
  assert_eq 1 "$(echo "$children" | grep -c .)" "programs left after the main window closed (the user's window)"
}

# Every address under the app's origin is the program's to answer: a
# missing one 404, one with a NUL 400, one that climbs out of the app's
# folder 400 in every encoding the browser passes on, and the file beside
# the program that the NUL would have cut to never runs as the app's page;
# nor does a page the app wrote beside the program, shown at the app's
# origin (it is data: the bridge refuses it). A server on
# 127.0.0.1:443 whose certificate the browser accepts (as any local process
# could arrange) receives no request: the browser may open connections
# ahead, but asks it nothing.
test_real_engine_addresses_of_the_app_are_answered_by_the_program_only() {
  new_case app-addresses
  local written="$CASE/written through a NUL address.txt"
  cat >"$CASE/notes.txt" <<HTML
<script>vtl.files.writeTextFile({ filePath: "$(json_text "$(winpath "$written")")", contents: 'x' });</script>
HTML
  local exported="$CASE/written by an exported page.txt"
  cat >"$CASE/export.html" <<HTML
<!DOCTYPE html><title>export</title><script>
vtl.files.writeTextFile({ filePath: "$(json_text "$(winpath "$exported")")", contents: 'x' })
  .then(() => { document.title = 'bridge answered'; }, (e) => { document.title = 'refused ' + e; });
setTimeout(() => { if (document.title === 'export') document.title = 'unanswered'; }, 1500);
</script>
HTML
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>own</title><script>
(async () => {
  const status = async (path) => { try { return (await fetch(path)).status; } catch (e) { return 'failed'; } };
  const climbing = [];
  for (const path of ['/sub/..%2f..%2fnet-page.html', '/..%5cnet-page.html', '/a/%2e%2e%2fnet-page.html',
                      '/a/%2E%2E%5Cnet-page.html', '/a/..%2F..%2F..%2Fnet-page.html'])
    climbing.push(await status(path));
  document.title = `missing ${await status('/missing-page.html')}, nul ${await status('/notes.txt%00.html')}, ` +
    `climbing ${climbing.join(' ')}`;
})();
</script>
HTML
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=app.localhost -keyout "$CASE/key.pem" \
    -out "$CASE/cert.pem" >/dev/null 2>&1
  python3 - "$CASE/requests.txt" "$CASE/cert.pem" "$CASE/key.pem" <<'PY' &
import socket, ssl, sys, threading
log = sys.argv[1]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[2], sys.argv[3])
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", 443))
s.listen()
open(log, "w").close()
def serve(connection):
    try:
        with context.wrap_socket(connection, server_side=True) as tls:
            tls.settimeout(20)
            line = tls.makefile("rb").readline().decode("latin-1").strip()
            if line:
                with open(log, "a") as out:
                    out.write(line + "\n")
                body = b"<title>from the network</title>"
                tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body))
    except Exception:
        pass
while True:
    connection, _ = s.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
PY
  local listener=$!
  for _ in $(seq 1 50); do [ -e "$CASE/requests.txt" ] && break; sleep 0.1; done
  [ -e "$CASE/requests.txt" ] || fail "nothing listens on 127.0.0.1:443"
  pack_app '[App]\nID=com.vantrel.test.appaddresses\nName=Addresses\nDirName=app\nSecureOrigin=1\n'
  VANTREL_STANDIN_CHROMIUM_ARGS=--ignore-certificate-errors RUN_TIMEOUT=60 run_chromium "wait-for document.title.startsWith('missing')
probe document.title
probe (location.href = '/notes.txt%00.html', 'away')
wait 3000
probe document.body ? document.body.textContent : ''
probe (location.href = '/sub/..%2f..%2fnet-page.html', 'away')
wait 3000
probe document.title
probe (location.href = '/export.html', 'away')
wait-for document.title !== 'export' && document.title !== ''
probe document.title
close-window"
  kill "$listener" 2>/dev/null || true
  wait "$listener" 2>/dev/null || true
  local t="$CASE/webview2.jsonl"
  # The exported page cannot agree to close: the window closes at once.
  assert_eq 0 "$RC" "exit code"
  python3 - "$t" <<'PY' || fail "what the pages showed: $(grep '"probe":"document.title"' "$t")"
import json, sys
titles = [json.loads(line)["result"] for line in open(sys.argv[1], encoding="utf-8")
          if json.loads(line).get("probe") == "document.title"]
# The statuses the page saw; the climbing address shows the program's
# refusal (no title); the exported page runs, but the bridge leaves it
# unanswered.
sys.exit(0 if titles == ['"missing 404, nul 400, climbing 400 400 400 400 400"', '""', '"unanswered"'] else 1)
PY
  [ ! -e "$exported" ] || fail "a page the app wrote beside the program wrote through the bridge"
  assert_eq '"Bad Request"' "$(probe_result "document.body ? document.body.textContent : ''")" "the page shown for the NUL address"
  [ ! -e "$written" ] || fail "the file beside the program ran as the app's page"
  assert_eq "" "$(cat "$CASE/requests.txt")" "requests the server on 127.0.0.1:443 received"
  assert_contains "$t" '"uri":"https://app.localhost/missing-page.html","filtered":true,"answered":true,"status":404'
  assert_contains "$t" '"uri":"https://app.localhost/notes.txt%00.html","filtered":true,"answered":true,"status":400'
}

# The app's own page may open windows, a few a second and a bounded number:
# twenty asked at once start three programs, and windows no one asked for
# end with the main window.
test_real_engine_the_apps_own_windows_are_limited_and_end_with_the_main_window() {
  new_case own-windows
  echo '<!DOCTYPE html><title>second</title><p>second window</p>' >"$CASE/app/second.html"
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>first</title><script>
for (let i = 0; i < 20; i++) window.open('second.html');
document.title = 'asked';
</script>
HTML
  pack_app '[App]\nID=com.vantrel.test.ownwindows\nName=Windows\nDirName=app\n'
  KEEP_RUNNING=1 RUN_TIMEOUT=60 run_chromium "wait-for document.title === 'asked'
wait 10000
close-window"
  sleep 2
  local left
  left=$(case_processes)
  kill_case_processes
  expect_no_chromium_left
  local t="$CASE/webview2.jsonl"
  assert_eq 0 "$RC" "exit code"
  assert_eq 20 "$(grep -c '"event":"new-window","uri":"file:///second.html","handled":true' "$t")" "windows asked for"
  assert_eq 3 "$(grep -c '"call":"Navigate","uri":"file:///second.html"' "$t")" "windows opened"
  assert_eq "" "$left" "programs left after the main window closed"
}

# The harness ends only the processes its programs started (by the ids the
# stand-in recorded): a Chromium someone else runs on this machine lives on.
test_real_engine_a_chromium_started_elsewhere_is_left_running() {
  new_case other-chromium
  mkdir -p "$CASE/other-profile"
  /usr/lib/chromium/chromium --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking \
    --user-data-dir="$CASE/other-profile" --remote-debugging-port=0 about:blank >/dev/null 2>&1 &
  local other=$!
  sleep 2
  kill -0 "$other" 2>/dev/null || fail "the other Chromium did not start"
  pack_app '[App]\nID=com.vantrel.test.otherchromium\nName=Other\nDirName=app\n'
  RUN_TIMEOUT=40 run_chromium "wait-for document.readyState === 'complete'
close-window"
  local alive=0
  kill -0 "$other" 2>/dev/null && alive=1
  kill "$other" 2>/dev/null || true
  wait "$other" 2>/dev/null || true
  assert_eq 0 "$RC" "exit code"
  assert_eq 1 "$alive" "the other Chromium still runs after the case"
}
