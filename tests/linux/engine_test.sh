# The Linux program's own behaviour with the real engine: storage across
# restarts, launches handed to the running instance, writes a kill cannot
# tear.

# page_app NAME ID HTML [ini lines]: an app of one page in $CASE/app, packed.
page_app() {
  new_case "$1"
  mkdir -p "$CASE/app"
  printf '%s\n' "$3" >"$CASE/app/index.html"
  pack_linux "$CASE/app" "[App]\nID=$2\nName=$1\nDirName=app\nIndexHtml=index.html\n${4:-}"
}

test_linux_local_storage_and_indexeddb_survive_a_restart() {
  page_app storage com.vantrel.test.storage '<!DOCTYPE html><meta charset="utf-8"><title>storage</title><script>
const runs = Number(localStorage.getItem("runs") || 0) + 1;
localStorage.setItem("runs", String(runs));
const open = indexedDB.open("app", 1);
open.onupgradeneeded = () => open.result.createObjectStore("kv");
open.onsuccess = () => {
  const store = open.result.transaction("kv", "readwrite").objectStore("kv");
  const get = store.get("runs");
  get.onsuccess = () => {
    const idb = (get.result || 0) + 1;
    store.put(idb, "runs").onsuccess = () => { document.title = `run ${runs}: local ${runs}, indexeddb ${idb}`; };
  };
};
</script>'
  local run title
  for run in 1 2; do
    start_app
    title=$(wait_title "run ") || fail "run $run showed no result"
    assert_eq "run $run: local $run, indexeddb $run" "$title" "what run $run found"
    kill "$APP_PID"  # a logout: the window closes as it would
    wait_app 30
    assert_eq 0 "$APP_RC" "exit code of run $run after SIGTERM"
  done
  [ -d "$CASE/data/com.vantrel.test.storage/WebKit" ] || fail "no WebKit data under \$XDG_DATA_HOME/<ID>/"
}

test_linux_a_second_launch_hands_its_arguments_to_the_running_page() {
  page_app second com.vantrel.test.second '<!DOCTYPE html><meta charset="utf-8"><title>starting</title><script>
vtl.events.onSecondInstance = (info) => { document.title = "second " + JSON.stringify(info); };
document.title = "ready";
</script>'
  start_app
  wait_title ready >/dev/null || fail "the first instance did not start"
  local first=$APP_PID
  mkdir -p "$CASE/elsewhere"
  (cd "$CASE/elsewhere" && "$CASE/app.bin" "myapp://callback?code=SECRET-42" --flag >"$CASE/second.log" 2>&1)
  assert_eq 0 "$?" "the second launch's exit code"
  local title
  title=$(wait_title "second ") || fail "the page heard nothing of the second launch"
  assert_eq "second {\"args\":[\"myapp://callback?code=SECRET-42\",\"--flag\"],\"cwd\":\"$CASE/elsewhere\"}" "$title" "what the page received"
  kill "$first"
  wait_app 30
}

test_linux_a_squatted_launch_socket_is_refused_and_said() {
  page_app squat com.vantrel.test.squat '<!DOCTYPE html><title>ready</title>'
  # Another program listens where the app's launches would go.
  python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(1); print("listening", flush=True); time.sleep(120)' \
    "$CASE/run/vantrel-com.vantrel.test.squat.launch" >"$CASE/squatter.log" 2>&1 &
  local squatter=$!
  while ! grep -q listening "$CASE/squatter.log" 2>/dev/null; do kill -0 "$squatter" || fail "no squatter"; timeout 0.1 tail -f /dev/null || true; done
  VANTREL_TEST_DIALOG_ANSWER=default start_app "myapp://callback?code=SECRET"
  wait_app 60
  kill "$squatter"; wait "$squatter" 2>/dev/null || true
  assert_eq 1 "$APP_RC" "exit code of an app that found its launch channel taken"
  assert_contains "$CASE/dialogs.jsonl" "Another program holds the name of this application's launch channel"
}

test_linux_writes_killed_at_any_moment_leave_the_old_or_the_new_file() {
  page_app torn com.vantrel.test.torn '<!DOCTYPE html><meta charset="utf-8"><title>writing</title><script>
(async () => {
  const [target] = await vtl.app.getArgs();
  const big = "n".repeat(16 * 1024 * 1024);
  document.title = "writing";
  for (;;) await vtl.files.writeTextFile({ filePath: target, contents: big });
})();
</script>'
  local target=$CASE/target.txt kill_no before after whole=0
  for kill_no in 1 2 3 4 5; do
    head -c 2097152 /dev/zero | tr '\0' 'o' >"$target"
    before=$(stat -c %Y.%i "$target")
    start_app "$target"
    # Killed the moment the target changes (a new file took its name).
    while [ "$(stat -c %Y.%i "$target" 2>/dev/null)" = "$before" ] && kill -0 "$APP_PID" 2>/dev/null; do :; done
    kill -KILL "$APP_PID"
    wait_app 10
    after=$(python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); print("old" if d == b"o" * 2097152 else "new" if d.rstrip(b"\r\n").lstrip(b"\xef\xbb\xbf") == b"n" * (16 << 20) else "torn %d" % len(d))' "$target")
    case "$after" in old | new) whole=$((whole + 1)) ;; *) fail "kill $kill_no left a $after file" ;; esac
  done
  ls "$CASE" | grep -q '^~vtl' && { start_app "$target"; wait_title writing >/dev/null; kill "$APP_PID"; wait_app 30; }
  echo "    $whole of 5 kills left a whole file"
}
test_linux_a_1gb_packaged_video_plays_and_seeks_in_little_memory() {
  new_case big-video
  mkdir -p "$CASE/app" "$CASE/media"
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
<script>
const v = document.getElementById('v');
const until = (test) => new Promise((done) => { const look = () => (test() ? done() : setTimeout(look, 100)); look(); });
// Until it has played, the title tells how far the element got.
const progress = setInterval(() => {
  document.title = 'video ' + JSON.stringify({ ready: v.readyState, network: v.networkState, at: v.currentTime, paused: v.paused, seeking: v.seeking, ended: v.ended });
}, 500);
(async () => {
  await until(() => v.currentTime > 2);
  const started = v.currentTime;
  v.currentTime = v.duration - 6;
  await until(() => v.currentTime > v.duration - 4);
  clearInterval(progress);
  document.title = 'played ' + JSON.stringify([v.duration, started, v.currentTime]);
})();
v.onerror = () => { clearInterval(progress); document.title = 'error ' + (v.error && v.error.message); };
</script>
HTML
  pack_linux "$CASE/app" '[App]\nID=com.vantrel.test.bigvideo\nName=Video\nDirName=app\n'
  rm -f "$CASE/app/big.webm"
  start_app_with_media_buffer
  # The program's own memory while it plays: its private (anonymous) pages;
  # its file-backed pages are mostly WebKit's libraries, shared with every
  # program that uses them.
  (while [ -r "/proc/$APP_PID/status" ]; do
    awk '/^(VmHWM|RssAnon|RssFile):/ {printf "%s %s ", $1, $2} END {print ""}' "/proc/$APP_PID/status" 2>/dev/null
    timeout 0.3 tail -f /dev/null || true
  done) >"$CASE/memory.txt" &
  local sampler=$! title
  title=$(wait_title "played " 180) || {
    wait_app 1
    grep -v '^$' "$CASE/app.log" | tail -5 | sed 's/^/    | /'
    fail "the video did not play and seek"
  }
  kill "$APP_PID"
  wait_app 30
  wait "$sampler" 2>/dev/null || true
  rm -f "$CASE/app.bin"
  python3 - "$size" "${title#played }" "$CASE/memory.txt" <<'PY'
import json, sys
duration, started, ended = json.loads(sys.argv[2])
rows = [dict(zip(l.split()[::2], map(int, l.split()[1::2]))) for l in open(sys.argv[3]) if l.strip()]
peak = max(r.get("VmHWM:", 0) for r in rows) / 1024
anon = max(r.get("RssAnon:", 0) for r in rows) / 1024
shared = max(r.get("RssFile:", 0) for r in rows) / 1024
print(f"    {int(sys.argv[1]) / 2**30:.2f} GiB video, {duration:.0f} s: played to {started:.1f} s, seeked, played on to {ended:.1f} s")
print(f"    the program's memory: private at most {anon:.1f} MiB; with the libraries' pages {peak:.1f} MiB at most ({shared:.1f} MiB file-backed)")
assert ended > duration - 4.5, "did not play on after the seek"
assert anon < 100, f"the program's own memory grew to {anon:.1f} MiB"
PY
}

# WebKitGTK's media player buffers what it plays in a file under /var/tmp (a
# place of its own choosing). Where a machine has no writable /var/tmp (some
# build sandboxes), the program runs with a /var/tmp of its own there.
start_app_with_media_buffer() {
  if [ -w /var/tmp ]; then
    start_app "$@"
    return
  fi
  [ "$(id -u)" -eq 0 ] || fail "/var/tmp is not writable and this run may not mount one of its own"
  echo "    /var/tmp is not writable here: the program runs with a /var/tmp of its own"
  setsid unshare --mount sh -c '{ [ -d /var/tmp ] || mount -t tmpfs tmpfs /var; mkdir -p /var/tmp; mount -t tmpfs tmpfs /var/tmp; } && exec "$@"' sh \
    "$CASE/app.bin" "$@" >>"$CASE/app.log" 2>&1 &
  APP_PID=$!
}

test_linux_without_a_writable_var_tmp_the_program_says_why_media_will_not_play() {
  page_app no-media-buffer com.vantrel.test.nomediabuffer '<!DOCTYPE html><title>ready</title>'
  setsid unshare --mount sh -c 'mount -t tmpfs -o ro tmpfs /var/tmp && exec "$0"' "$CASE/app.bin" >"$CASE/app.log" 2>&1 &
  APP_PID=$!
  wait_title ready >/dev/null || { wait_app 1; fail "the app did not start"; }
  kill "$APP_PID"
  wait_app 30
  assert_contains "$CASE/app.log" "vantrel: /var/tmp is not writable: WebKitGTK cannot buffer <video> and <audio>"
}

test_linux_without_webkitgtk_the_program_says_what_to_install() {
  page_app no-webkit com.vantrel.test.nowebkit '<!DOCTYPE html><title>ready</title>'
  # The engine's library hidden in a mount namespace of this run alone.
  local library
  library=$(readlink -f /usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0)
  set +e
  VANTREL_TEST_DIALOG_ANSWER=default unshare --mount sh -c 'mount --bind /dev/null "$1" && exec "$2"' sh "$library" \
    "$CASE/app.bin" >"$CASE/app.log" 2>&1
  local code=$?
  set -e
  assert_eq 1 "$code" "exit code without WebKitGTK"
  assert_contains "$CASE/app.log" "This application needs WebKitGTK, which is not installed."
  assert_contains "$CASE/app.log" "sudo apt install libwebkit2gtk-4.1-0"
}

test_linux_get_paths_names_the_files_the_user_picked() {
  page_app paths com.vantrel.test.paths '<!DOCTYPE html><meta charset="utf-8"><title>ready</title>
<style>input { position: fixed; inset: 0; width: 100%; height: 100%; }</style>
<input type="file" id="f"><script>
const input = document.getElementById("f");
input.onchange = async () => {
  document.title = "paths " + JSON.stringify(await vtl.files.getPaths([...input.files, "not a file"]));
};
</script>'
  mkdir -p "$CASE/picked"
  echo "some text" >"$CASE/picked/notes one.txt"
  VANTREL_TEST_DIALOG_PICK="$CASE/picked/notes one.txt" start_app
  wait_title ready >/dev/null || fail "the page did not load"
  # A person's click on the file input opens the chooser (answered by the test).
  local window
  window=$(xdotool search --onlyvisible --pid "$APP_PID" | head -1)
  xdotool mousemove --window "$window" 200 200 click 1
  local title
  title=$(wait_title "paths ") || fail "the page got no paths"
  assert_eq "paths [\"$CASE/picked/notes one.txt\",null]" "$title" "what getPaths answered"
  assert_contains "$CASE/dialogs.jsonl" '"kind":"filedialog"'
  kill "$APP_PID"
  wait_app 30
}

test_linux_a_folder_swapped_for_a_link_while_the_page_works_leads_nowhere_outside() {
  page_app swap com.vantrel.test.swap '<!DOCTYPE html><meta charset="utf-8"><title>working</title><script>
(async () => {
  const [scope] = await vtl.app.getArgs();
  let tries = 0, writes = 0, reads = 0, secrets = 0;
  const until = Date.now() + 15000;
  for (let i = 0; Date.now() < until; i++, tries++) {
    try { await vtl.files.writeTextFile({ filePath: scope + "/sub/f" + i + ".txt", contents: "x" }); writes++; } catch (e) {}
    try { if ((await vtl.files.readTextFile({ filePath: scope + "/sub/secret.txt" })).includes("SECRET")) secrets++; reads++; } catch (e) {}
    try { await vtl.files.appendTextFile({ filePath: scope + "/sub/log.txt", contents: "y" }); } catch (e) {}
  }
  document.title = "done " + JSON.stringify({ tries, writes, reads, secrets });
})();
</script>' "Allow=files.read,files.write\nFileScope=$WORK/swap/scope\n"
  mkdir -p "$CASE/scope/sub" "$CASE/outside"
  echo SECRET >"$CASE/outside/secret.txt"
  # Another process swaps the scoped folder for a link to the outside one, as fast as it can.
  python3 - "$CASE/scope" "$CASE/outside" >"$CASE/swapper.log" 2>&1 <<'PY' &
import ctypes, os, sys, time
scope, outside = sys.argv[1], sys.argv[2]
libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD, RENAME_EXCHANGE = -100, 2
os.symlink(outside, scope + "/sub-link")
def exchange():  # "sub" is always there: the folder or the link, swapped in one step
    if libc.renameat2(AT_FDCWD, (scope + "/sub").encode(), AT_FDCWD, (scope + "/sub-link").encode(), RENAME_EXCHANGE):
        raise OSError(ctypes.get_errno(), "renameat2")
def hold(seconds):  # each state about as long as a call takes: checks and uses fall on both sides
    end = time.perf_counter() + seconds
    while time.perf_counter() < end:
        pass
swaps = 0
while os.path.isdir(scope):
    exchange()
    hold(0.0003)
    exchange()
    hold(0.0003)
    swaps += 1
    if swaps % 1000 == 0:
        print(swaps, flush=True)
PY
  local swapper=$!
  start_app "$CASE/scope"
  local title
  title=$(wait_title "done " 60) || { kill "$swapper"; fail "the page did not finish"; }
  kill "$swapper"
  wait "$swapper" 2>/dev/null || true
  kill "$APP_PID"
  wait_app 30
  local leaked
  leaked=$(ls "$CASE/outside" | grep -v '^secret.txt$' | tr '\n' ' ' || true)
  echo "    ${title#done }; $(tail -1 "$CASE/swapper.log") swaps; left outside: ${leaked:-nothing}"
  [ -z "$leaked" ] || fail "files were made outside the scope: $leaked"
  python3 -c 'import json, sys; r = json.loads(sys.argv[1]); sys.exit(1 if r["secrets"] or not r["writes"] else 0)' "${title#done }" ||
    fail "the page read the outside secret or wrote nothing: ${title#done }"
}

test_linux_window_open_becomes_a_window_of_the_app_that_ends_with_the_main_one() {
  page_app child com.vantrel.test.child '<!DOCTYPE html><meta charset="utf-8"><title>main</title><script>
if (location.search === "?child") {
  document.title = "child " + (window.vtl ? "with the bridge" : "without");
} else {
  addEventListener("load", () => { window.open("index.html?child"); });
}
</script>'
  start_app
  local child="" i
  for i in $(seq 1 300); do
    child=$(xdotool search --onlyvisible --name "^child " 2>/dev/null | head -1 || true)
    [ -n "$child" ] && break
    timeout 0.1 tail -f /dev/null || true
  done
  [ -n "$child" ] || fail "no child window appeared"
  local child_pid
  child_pid=$(xdotool getwindowpid "$child")
  [ "$child_pid" != "$APP_PID" ] || fail "the child window is the main program's own"
  assert_eq "child with the bridge" "$(app_title "$child_pid")" "the child window's page"
  # Opened by a script, not by the user: it ends with the main window.
  kill "$APP_PID"
  wait_app 30
  timeout 30 tail -s 0.1 --pid="$child_pid" -f /dev/null || true
  if kill -0 "$child_pid" 2>/dev/null; then
    kill "$child_pid"
    fail "the child window outlived the main one"
  fi
}

test_linux_a_remote_page_in_the_window_reached_through_a_redirect_cannot_use_the_bridge() {
  source "$ROOT/scripts/bridge-functions.sh"
  page_app remote com.vantrel.test.remote '<!DOCTYPE html><meta charset="utf-8"><title>app</title><script>
if (location.search === "?back") {
  vtl.hello().then((answer) => { document.title = "back " + answer; });
} else {
  addEventListener("load", () => { location.href = document.querySelector("meta[name=remote]").content; });
}
</script>'
  # The remote page, served on this machine behind a redirect (the server
  # answers the folder's address without its slash with a 301): it asks the
  # program to close its window (as the app's own page may) and to write a
  # file, then goes back to the app.
  mkdir -p "$CASE/site/hop"
  cat >"$CASE/site/hop/index.html" <<HTML
<!DOCTYPE html><meta charset="utf-8"><title>remote</title><script>
window.chrome.webview.postMessage({ id: ${FN[AppClose]}, uuid: "remote-close", data: {} });
window.chrome.webview.postMessage({ id: ${FN[WriteTextFile]}, uuid: "remote-write", data: { filePath: "$CASE/written-by-remote.txt", contents: "x" } });
location.href = "app://localhost/index.html?back";
</script>
HTML
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$CASE/site" >"$CASE/server.log" 2>&1 &
  local server=$! port=""
  for _ in $(seq 1 100); do
    port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$CASE/server.log" | head -1)
    [ -n "$port" ] && break
    timeout 0.1 tail -f /dev/null || true
  done
  [ -n "$port" ] || { kill "$server"; fail "the local server did not start"; }
  # The app's page learns the remote address from a meta tag.
  sed -i "s|<title>app</title>|<title>app</title><meta name=\"remote\" content=\"http://127.0.0.1:$port/hop\">|" "$CASE/app/index.html"
  pack_linux "$CASE/app" "[App]\nID=com.vantrel.test.remote\nName=remote\nDirName=app\nIndexHtml=index.html\n"
  start_app
  local title
  title=$(wait_title "back " 60) || { kill "$server"; fail "the window did not come back to the app (closed by the remote page?)"; }
  kill "$server"
  wait "$server" 2>/dev/null || true
  assert_eq "back 2021.10" "$title" "the app's page after the remote one"
  kill -0 "$APP_PID" || fail "the program ended"
  [ ! -e "$CASE/written-by-remote.txt" ] || fail "the remote page wrote a file through the bridge"
  grep -q '"GET /hop HTTP/1.1" 301' "$CASE/server.log" || fail "the redirect was never asked for"
  grep -q '"GET /hop/ HTTP/1.1" 200' "$CASE/server.log" || fail "the remote page was never loaded"
  kill "$APP_PID"
  wait_app 30
}
