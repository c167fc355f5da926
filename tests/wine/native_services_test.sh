# The native services with the real engine: a page reads back what it wrote,
# lists, copies and moves, keeps a store and its window's place across runs,
# opens web addresses only, and is refused every group vtl.ini does not allow.

# services_page DATA_FOLDER: the page that runs every service once and
# leaves what it got in window.results (window.done when finished).
services_page() {
  cat <<HTML
<!DOCTYPE html><meta charset="utf-8"><title>services</title><script>
const dir = "$(json_text "$(winpath "$1")")";
HTML
  cat <<'HTML'
const results = {};
const settle = (p) => p.then((v) => v, (e) => 'rejected: ' + e);
(async () => {
  const runs = await vtl.store.get({ key: 'runs' });
  results.runs = runs;
  await vtl.store.set({ key: 'runs', value: { count: (runs ? runs.count : 0) + 1, when: 'now' } });
  if (!runs) {
    await vtl.files.writeTextFile({ filePath: dir + '\\notes.txt', contents: 'héllo\nworld' });
    await vtl.files.appendTextFile({ filePath: dir + '\\notes.txt', contents: 'more ✓' });
    results.read = await vtl.files.readTextFile({ filePath: dir + '\\notes.txt' });
    await vtl.files.copyFile({ from: dir + '\\notes.txt', to: dir + '\\copy.txt' });
    results.copyAgain = await settle(vtl.files.copyFile({ from: dir + '\\notes.txt', to: dir + '\\copy.txt' }));
    await vtl.files.moveFile({ from: dir + '\\copy.txt', to: dir + '\\moved.txt' });
    await vtl.folders.createDir({ dirPath: dir + '\\a\\b' });
    results.list = (await vtl.folders.listDir({ dirPath: dir })).map((e) => `${e.name}:${e.kind}:${e.size}`);
    const stat = await vtl.files.stat({ filePath: dir + '\\moved.txt' });
    results.stat = [stat.exists, stat.kind, stat.size, Math.abs(Date.now() - stat.modified) < 600000];
    results.missing = await vtl.files.stat({ filePath: dir + '\\none.txt' });
    results.outside = await settle(vtl.files.readTextFile({ filePath: 'C:\\windows\\win.ini' }));
    results.escape = await settle(vtl.files.readTextFile({ filePath: dir + '\\..\\outside.txt' }));
    results.linked = await settle(vtl.files.readTextFile({ filePath: dir + '\\up\\outside.txt' }));
    results.opened = await vtl.shell.openExternal({ url: 'https://example.com/docs?a=1' });
    results.script = await settle(vtl.shell.openExternal({ url: 'javascript:alert(1)' }));
    results.file = await settle(vtl.shell.openExternal({ url: 'file:///C:/windows/win.ini' }));
    results.clipboard = await settle(vtl.clipboard.writeText({ text: 'x' }));
    await vtl.window.setTitle({ title: 'Services ✓' });
    await vtl.window.setBounds({ left: 40, top: 30, width: 700, height: 500 });
    results.title = await vtl.window.getTitle();
  }
  results.bounds = await vtl.window.getBounds();
  results.appData = await vtl.folders.getAppDataDir();
})().catch((e) => { results.error = String(e); }).finally(() => { window.results = results; window.done = true; });
</script>
HTML
}

services_run() {  # RUN: one run of the services page; its results in $CASE/results-RUN.json
  VANTREL_TEST_SHELL_LOG="$(winpath "$CASE/shell.jsonl")" RUN_TIMEOUT=60 run_until_done
  assert_eq 0 "$RC" "exit code (run $1)"
  printf '%s\n' "$RESULTS" >"$CASE/results-$1.json"
}

test_real_engine_native_services_read_back_list_copy_move_and_keep_store_and_window_place() {
  new_case native-services
  mkdir -p "$CASE/data"
  echo 'secret' >"$CASE/outside.txt"
  ln -s .. "$CASE/data/up"  # a link out of the scoped folder
  services_page "$CASE/data" >"$CASE/app/index.html"
  pack_app "[App]\nID=com.vantrel.test.services\nName=Services\nDirName=app\nRememberWindow=1\nAllow=files.read, files.write, store, window, shell\nFileScope=\$APPDATA;$(winpath "$CASE/data" | sed 's/\\/\\\\/g')\n"
  services_run 1
  python3 - "$CASE/results-1.json" "$CASE/shell.jsonl" <<'PY' || fail "first run: $(cat "$CASE/results-1.json")"
import json, sys
r = json.load(open(sys.argv[1]))
checks = {
    "no error": "error" not in r,
    "first run": r["runs"] is None,
    "read back": r["read"] == "h\u00e9llo\r\nworld\r\nmore \u2713",
    "copy refuses to overwrite": "exists" in r["copyAgain"].lower(),
    "listed": r["list"] == ["a:folder:0", "moved.txt:file:26", "notes.txt:file:26", "up:folder:0"],
    "stat": r["stat"] == [True, "file", 26, True],  # BOM, text, CR LF: 26 bytes
    "missing": r["missing"] == {"exists": False},
    "outside the scope": "FileScope" in r["outside"],
    "up and out of the scope": "FileScope" in r["escape"],
    "through a link out of the scope": "FileScope" in r["linked"],
    "https opened": r["opened"] is True,
    "javascript refused": r["script"].startswith("rejected: Only http"),
    "file refused": r["file"].startswith("rejected: Only http"),
    "clipboard not allowed": "\"clipboard\"" in r["clipboard"],
    "title": r["title"] == "Services \u2713",
    "bounds": [r["bounds"][k] for k in ("left", "top", "width", "height")] == [40, 30, 700, 500],
    "shell log": [json.loads(l) for l in open(sys.argv[2])] == [{"open": "https://example.com/docs?a=1"}],
}
failed = [name for name, ok in checks.items() if not ok]
print("    failed checks:", failed, file=sys.stderr) if failed else None
sys.exit(1 if failed else 0)
PY
  [ "$(cat "$CASE/outside.txt")" = secret ] || fail "a file outside the scope changed"
  # The second run: the store and the window's place are what the first left.
  services_run 2
  python3 - "$CASE/results-2.json" <<'PY' || fail "second run: $(cat "$CASE/results-2.json")"
import json, sys
r = json.load(open(sys.argv[1]))
ok = r.get("runs") == {"count": 1, "when": "now"} and [r["bounds"][k] for k in ("left", "top", "width", "height")] == [40, 30, 700, 500]
sys.exit(0 if ok else 1)
PY
}

# Each group is refused while the Allow key does not list it.
test_real_engine_groups_not_allowed_are_refused() {
  new_case services-refused
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>refused</title><script>
const settle = (p) => p.then((v) => 'allowed: ' + JSON.stringify(v), (e) => String(e));
Promise.all([
  settle(vtl.files.readTextFile({ filePath: 'index.html' })),
  settle(vtl.folders.createDir({ dirPath: 'made' })),
  settle(vtl.shell.openExternal({ url: 'https://example.com/' })),
  settle(vtl.window.setTitle({ title: 'x' })),
  settle(vtl.clipboard.readText()),
  settle(vtl.store.keys()),
  settle(vtl.hello()),
]).then((all) => { window.results = all; window.done = true; });
</script>
HTML
  pack_app '[App]\nID=com.vantrel.test.refused\nName=Refused\nDirName=app\n'
  VANTREL_TEST_SHELL_LOG="$(winpath "$CASE/shell.jsonl")" RUN_TIMEOUT=60 run_until_done
  assert_eq 0 "$RC" "exit code"
  python3 - "$RESULTS" <<'PY' || fail "refusals: $RESULTS"
import json, sys
r = json.loads(sys.argv[1])
groups = ["files.read", "files.write", "shell", "window", "clipboard", "store"]
ok = all('does not list "%s"' % g in text for g, text in zip(groups, r)) and r[6] == 'allowed: "2021.10"'
sys.exit(0 if ok else 1)
PY
  [ ! -e "$CASE/shell.jsonl" ] || fail "a refused call opened something"
}

# bytes_page DATA_FOLDER SIZE: writes SIZE generated bytes with writeFile,
# reads them back with readFile, and leaves both hashes in window.results.
bytes_page() {
  cat <<HTML
<!DOCTYPE html><meta charset="utf-8"><title>bytes</title><script>
const dir = "$(json_text "$(winpath "$1")")", size = $2;
HTML
  cat <<'HTML'
const hex = async (data) => [...new Uint8Array(await crypto.subtle.digest('SHA-256', data))]
  .map((b) => b.toString(16).padStart(2, '0')).join('');
const settle = (p) => p.then((v) => v, (e) => 'rejected: ' + e);
(async () => {
  const results = {};
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = (i * 7 + (i >> 11)) & 255;
  results.sent = await hex(bytes);
  let start = performance.now();
  results.written = await settle(vtl.files.writeFile({ filePath: dir + '\\blob.bin', data: new Blob([bytes]) }));
  results.writeMs = Math.round(performance.now() - start);
  start = performance.now();
  const back = await settle(vtl.files.readFile({ filePath: dir + '\\blob.bin' }));
  results.readMs = Math.round(performance.now() - start);
  results.read = typeof back === 'string' ? back : await hex(back);
  // An address works once.
  const grant = await vtl.call(30005, { filePath: dir + '\\blob.bin' });
  results.first = (await fetch(grant.url)).status;
  results.second = (await fetch(grant.url)).status;
  window.results = results;
})().catch((e) => { window.results = { error: String(e) }; }).finally(() => { window.done = true; });
</script>
HTML
}

test_real_engine_bytes_written_by_a_page_are_read_back_whole() {
  new_case native-bytes
  mkdir -p "$CASE/data"
  bytes_page "$CASE/data" $((20 << 20)) >"$CASE/app/index.html"
  pack_app '[App]\nID=com.vantrel.test.bytes\nName=Bytes\nDirName=app\nSecureOrigin=1\nAllow=files.read,files.write\n'
  RUN_TIMEOUT=120 run_until_done
  assert_eq 0 "$RC" "exit code"
  local results
  results=$RESULTS
  echo "    $results"
  python3 - "$results" "$(sha256sum <"$CASE/data/blob.bin" | cut -d' ' -f1)" <<'PY' || fail "bytes: $results"
import json, sys
r = json.loads(sys.argv[1])
ok = r.get("written") is True and r["sent"] == r["read"] == sys.argv[2] and r["first"] == 200 and r["second"] == 404
sys.exit(0 if ok else 1)
PY
  [ "$(stat -c %s "$CASE/data/blob.bin")" = $((20 << 20)) ] || fail "the file on disk has the wrong size"
}

# A write over an existing file on a full disk (a 1 MiB tmpfs seen through
# Z:) is refused with the system's reason and the old content stays whole.
test_real_engine_a_write_on_a_full_disk_keeps_the_old_file() {
  new_case native-full-disk
  local disk="$CASE/disk"
  small_disk "$disk"
  head -c 8400 /dev/urandom >"$disk/blob.bin"
  local before
  before=$(sha256sum <"$disk/blob.bin")
  bytes_page "$disk" $((2 << 20)) >"$CASE/app/index.html"
  pack_app '[App]\nID=com.vantrel.test.fulldisk\nName=Full\nDirName=app\nSecureOrigin=1\nAllow=files.read,files.write\n'
  local results status=0
  RUN_TIMEOUT=60 run_until_done || status=1
  results=$RESULTS || status=1
  echo "    $results"
  python3 -c 'import json, sys; r = json.loads(sys.argv[1]); w = str(r.get("written")).lower(); sys.exit(0 if "not enough space" in w or "disk full" in w else 1)' "$results" ||
    { fail "the write did not fail with the reason"; status=1; }
  kept_on_small_disk "$disk" blob.bin "$before" || status=1
  return $status
}

# Two instances of one application writing the store at the same time:
# every key each one set is there afterwards (no write lost to the other's).
test_two_instances_writing_the_store_at_once_lose_nothing() {
  new_case store-instances
  local id=com.vantrel.test.storeinstances
  pack_app "[App]\nID=$id\nName=Store\nDirName=app\nAllowInstances=1\nAllow=store\n"
  rm -rf "$(wine_local_appdata)/$id"
  local name i pids=()
  for name in first second; do
    for i in $(seq 1 60); do
      echo "message-json $(call_json StoreSet "$name-$i" "{\"key\":\"$name-$i\",\"valueJson\":\"$i\"}")"
    done >"$CASE/$name.txt"
    printf '%s\n' 'wait 3000' "$AGREES_TO_CLOSE" close >>"$CASE/$name.txt"
    VANTREL_STANDIN_SCENARIO="$(winpath "$CASE/$name.txt")" VANTREL_STANDIN_TRANSCRIPT="$(winpath "$CASE/$name.jsonl")" \
      timeout 60 "$WINE" "$CASE/app.exe" >/dev/null 2>&1 &
    pids+=($!)
  done
  local status=0
  for i in "${pids[@]}"; do wait "$i" || status=1; done
  kill_case_processes
  [ "$status" = 0 ] || fail "an instance did not end well"
  python3 - "$(wine_local_appdata)/$id/store.json" <<'PY' || fail "keys lost: $(cat "$(wine_local_appdata)/$id/store.json")"
import json, sys
store = json.load(open(sys.argv[1]))
expected = {"%s-%d" % (n, i): i for n in ("first", "second") for i in range(1, 61)}
sys.exit(0 if store == expected else 1)
PY
  local answered
  answered=$(cat "$CASE/first.jsonl" "$CASE/second.jsonl" | grep -c '\\"success\\": true, \\"result\\": true')
  assert_eq 120 "$answered" "calls answered true"
}

# A second launch while the first runs: its arguments and working folder
# reach the first page's onSecondInstance, and it ends with 0.
test_real_engine_a_second_launch_hands_its_arguments_to_the_running_page() {
  new_case second-launch-args
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>first</title><script>
vtl.events.onSecondInstance = (info) => { window.got = info; document.title = 'launched again'; };
vtl.app.getArgs().then((args) => { window.ownArgs = args; });
</script>
HTML
  pack_app '[App]\nID=com.vantrel.test.secondargs\nName=Second\nDirName=app\n'
  mkdir -p "$CASE/somewhere else"
  RUN_TIMEOUT=60 start_chromium "$(printf '%s\n' "wait-for Array.isArray(window.ownArgs)" "mark ready" \
    "wait-for !!window.got" "probe JSON.stringify({own: window.ownArgs, got: window.got})" "close-window")" --first
  wait_for_mark ready
  local second=0
  (cd "$CASE/somewhere else" && VANTREL_STANDIN_TRANSCRIPT="$CASE/second.jsonl" \
    timeout 30 "$WINE" "$CASE/app.exe" report.pdf --flag "two words" 'ünï ✓' >/dev/null 2>&1) || second=$?
  wait "$PROGRAM" || true
  kill_case_processes
  expect_no_chromium_left
  assert_eq 0 "$second" "the second launch's exit code"
  assert_eq 0 "$(cat "$CASE/rc")" "the first's exit code"
  python3 - "$(probe_json 'JSON.stringify({own: window.ownArgs, got: window.got})')" "$(winpath "$CASE/somewhere else")" <<'PY' ||
import json, sys
r = json.loads(sys.argv[1])
ok = r["own"] == ["--first"] and r["got"]["args"] == ["report.pdf", "--flag", "two words", "\u00fcn\u00ef \u2713"] \
    and r["got"]["cwd"].rstrip("\\").lower() == sys.argv[2].lower()
sys.exit(0 if ok else 1)
PY
    fail "arguments: $(probe_json 'JSON.stringify({own: window.ownArgs, got: window.got})')"
}

# Values past the JSON depth limit and a page's broken text (lone
# surrogates) are answered: refused with a reason, or kept with U+FFFD; the
# program goes on answering.
test_real_engine_a_deep_store_value_is_refused_and_lone_surrogates_are_answered() {
  new_case json-limits
  {
    echo '<!DOCTYPE html><meta charset="utf-8"><title>limits</title><script>'
    bridge_numbers_js
    echo "const dir = \"$(json_text "$(winpath "$CASE")")\";"
    cat <<'HTML'
const results = {};
const settle = (p) => p.then((v) => v, (e) => 'rejected: ' + e);
(async () => {
  // The value's text as the page-side script would send it, 100,000 levels deep.
  const deep = '['.repeat(100000) + ']'.repeat(100000);
  results.deep = await settle(vtl.call(FN.StoreSet, { key: 'deep', valueJson: deep }));
  results.stored = await settle(vtl.store.set({ key: 's', value: 'x\ud800y' }));
  results.got = await vtl.store.get({ key: 's' });
  results.written = await settle(vtl.files.writeTextFile({ filePath: dir + '\\s.txt', contents: 'a\udc00b' }));
  results.alive = await vtl.hello();
})().catch((e) => { results.error = String(e); }).finally(() => { window.results = results; window.done = true; });
</script>
HTML
  } >"$CASE/app/index.html"
  pack_app '[App]\nID=com.vantrel.test.jsonlimits\nName=Limits\nDirName=app\nAllow=store\n'
  RUN_TIMEOUT=60 run_until_done
  assert_eq 0 "$RC" "exit code"
  python3 - "$RESULTS" "$CASE/s.txt" <<'PY' || fail "answers: $RESULTS"
import json, sys
r = json.loads(sys.argv[1])
ok = ("nested deeper than 1000 levels" in r["deep"] and r["stored"] is True and r["got"] == "x\ufffdy"
      and r["written"] is True and r["alive"] == "2021.10"
      and open(sys.argv[2], "rb").read() == b"\xef\xbb\xbfa\xef\xbf\xbdb\r\n")
sys.exit(0 if ok else 1)
PY
}

# openPath hands the shell documents only: programs, scripts and files that
# carry code are refused, whatever Windows would do with them; folders are
# shown, even when their names look like programs.
test_real_engine_open_path_never_hands_the_shell_a_program_or_a_script() {
  new_case open-path
  local types="py pyw pyz sh pl rb ahk au3 tcl jnlp xll msu theme themepack rdp wsb ppkg exe lnk"
  mkdir -p "$CASE/data/x.exe" "$CASE/data/y.lnk"
  echo pdf >"$CASE/data/report.pdf"
  local t
  for t in $types; do echo x >"$CASE/data/file.$t"; done
  {
    echo '<!DOCTYPE html><meta charset="utf-8"><title>open</title><script>'
    echo "const dir = \"$(json_text "$(winpath "$CASE/data")")\", types = \"$types\".split(' ');"
    cat <<'HTML'
const settle = (p) => p.then((v) => v, (e) => 'rejected: ' + e);
(async () => {
  const results = { programs: [] };
  for (const t of types) results.programs.push(await settle(vtl.shell.openPath({ filePath: dir + '\\file.' + t })));
  results.document = await settle(vtl.shell.openPath({ filePath: dir + '\\report.pdf' }));
  results.folders = [await settle(vtl.shell.openPath({ filePath: dir + '\\x.exe' })),
                     await settle(vtl.shell.openPath({ filePath: dir + '\\y.lnk' }))];
  window.results = results;
})().catch((e) => { window.results = { error: String(e) }; }).finally(() => { window.done = true; });
</script>
HTML
  } >"$CASE/app/index.html"
  pack_app '[App]\nID=com.vantrel.test.openpath\nName=Open\nDirName=app\nAllow=shell\n'
  VANTREL_TEST_SHELL_LOG="$(winpath "$CASE/shell.jsonl")" RUN_TIMEOUT=60 run_until_done
  assert_eq 0 "$RC" "exit code"
  python3 - "$RESULTS" "$CASE/shell.jsonl" "$(winpath "$CASE/data")" <<'PY' \
    || fail "openPath: $RESULTS; shell: $(cat "$CASE/shell.jsonl" 2>/dev/null)"
import json, sys
r = json.loads(sys.argv[1])
log = [json.loads(line) for line in open(sys.argv[2])]
d = sys.argv[3]
ok = (all(p.startswith("rejected: Programs and scripts are not opened") for p in r["programs"])
      and r["document"] is True and r["folders"] == [True, True]
      and log == [{"open": d + "\\report.pdf"}, {"show": d + "\\x.exe"}, {"show": d + "\\y.lnk"}])
sys.exit(0 if ok else 1)
PY
}

# A link inside the scope that leads to a missing file outside it: writing
# through it makes nothing outside (appending is refused; a whole-file write
# or a copy replaces the link itself, inside the scope).
test_real_engine_a_dangling_link_in_the_scope_reaches_nothing_outside() {
  new_case dangling-link
  mkdir -p "$CASE/data" "$CASE/outside"
  echo mine >"$CASE/data/a.txt"
  ln -s ../outside/appended.txt "$CASE/data/append.txt"
  ln -s ../outside/copied.txt "$CASE/data/copy.txt"
  ln -s ../outside/written.txt "$CASE/data/write.txt"
  {
    echo '<!DOCTYPE html><meta charset="utf-8"><title>links</title><script>'
    echo "const dir = \"$(json_text "$(winpath "$CASE/data")")\";"
    cat <<'HTML'
const settle = (p) => p.then((v) => v, (e) => 'rejected: ' + e);
(async () => {
  window.results = {
    append: await settle(vtl.files.appendTextFile({ filePath: dir + '\\append.txt', contents: 'x' })),
    copy: await settle(vtl.files.copyFile({ from: dir + '\\a.txt', to: dir + '\\copy.txt', overwrite: true })),
    write: await settle(vtl.files.writeTextFile({ filePath: dir + '\\write.txt', contents: 'x' })),
  };
})().catch((e) => { window.results = { error: String(e) }; }).finally(() => { window.done = true; });
</script>
HTML
  } >"$CASE/app/index.html"
  pack_app "[App]\nID=com.vantrel.test.dangling\nName=Links\nDirName=app\nAllow=files.read, files.write\nFileScope=$(winpath "$CASE/data" | sed 's/\\/\\\\/g')\n"
  RUN_TIMEOUT=60 run_until_done
  assert_eq 0 "$RC" "exit code"
  echo "    $RESULTS"
  [ -z "$(ls -A "$CASE/outside")" ] || fail "written outside the scope: $(ls "$CASE/outside")"
  printf '%s' "$RESULTS" | grep -q '"append":"rejected: ' || fail "appending through the link was not refused"
}

LAUNCH_PIPE_TEST="$ROOT/build/windows/tests/win32/launch_pipe_test.exe"

# launch_pipe_helper MODE ARGS...: the helper program in the background, its
# id in $HELPER, back once it says it is in place.
launch_pipe_helper() {
  "$WINE" "$LAUNCH_PIPE_TEST" "$@" >"$CASE/helper-$1.txt" 2>&1 &
  HELPER=$!
  for _ in $(seq 1 150); do
    grep -q ready "$CASE/helper-$1.txt" 2>/dev/null && return 0
    kill -0 "$HELPER" 2>/dev/null || break
    sleep 0.2
  done
  fail "the $1 helper is not in place: $(cat "$CASE/helper-$1.txt")"
}

# A program that made the application's launch pipe first receives nothing:
# the application says why and does not start, and a later launch with a
# sign-in callback's shape hands it nothing either.
test_a_squatted_launch_pipe_receives_nothing_and_the_user_is_told() {
  new_case squatted-pipe
  pack_app '[App]\nID=com.vantrel.test.squatted\nName=Squatted\nDirName=app\n'
  launch_pipe_helper squat com.vantrel.test.squatted "$(winpath "$CASE/received.bin")"
  local status=0
  run_page "wait 100"
  assert_eq 1 "$RC" "exit code of the launch whose pipe was taken" || status=1
  assert_contains "$CASE/dialogs.jsonl" "launch channel" || status=1
  run_page "wait 100" 'myapp://callback?code=SECRET-CODE-42'
  assert_eq 1 "$RC" "exit code of the launch with a callback" || status=1
  kill "$HELPER" 2>/dev/null || true
  wait "$HELPER" 2>/dev/null || true
  [ ! -s "$CASE/received.bin" ] || { fail "the squatter received: $(tr -d '\0' <"$CASE/received.bin")"; status=1; }
  ! grep -q '"call":"CreateCoreWebView2Environment"' "$CASE/webview2.jsonl" 2>/dev/null \
    || { fail "a browser started although the pipe was taken"; status=1; }
  return $status
}

# A client that connects to the running application's pipe and never
# writes holds it for a moment only: the next real launch is delivered.
test_real_engine_a_stalled_launch_client_does_not_swallow_the_next_launch() {
  new_case stalled-client
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>first</title><script>
vtl.events.onSecondInstance = (info) => { window.got = info; };
window.listening = true;
</script>
HTML
  pack_app '[App]\nID=com.vantrel.test.stalled\nName=Stalled\nDirName=app\n'
  RUN_TIMEOUT=60 start_chromium "$(printf '%s\n' "wait-for window.listening === true" "mark ready" \
    "wait-for !!window.got" "probe JSON.stringify(window.got.args)" "close-window")"
  wait_for_mark ready
  launch_pipe_helper stall com.vantrel.test.stalled
  local second=0
  VANTREL_STANDIN_TRANSCRIPT="$CASE/second.jsonl" timeout 30 "$WINE" "$CASE/app.exe" after-the-stall >/dev/null 2>&1 \
    || second=$?
  wait "$PROGRAM" || true
  kill "$HELPER" 2>/dev/null || true
  wait "$HELPER" 2>/dev/null || true
  kill_case_processes
  expect_no_chromium_left
  assert_eq 0 "$second" "the second launch's exit code"
  assert_eq '["after-the-stall"]' "$(probe_json 'JSON.stringify(window.got.args)')" "what the page got"
}

# A one-time file address that leaks to an opaque origin (a sandboxed frame,
# which sends "Origin: null" as file:/// pages do) is refused there when
# the app lives at its secure origin; the app's own fetch reads it.
test_real_engine_an_opaque_origin_is_refused_a_file_address() {
  new_case opaque-origin
  echo 'file bytes' >"$CASE/data.bin"
  {
    echo '<!DOCTYPE html><meta charset="utf-8"><title>opaque</title><script>'
    bridge_numbers_js
    echo "const file = \"$(json_text "$(winpath "$CASE/data.bin")")\";"
    cat <<'HTML'
(async () => {
  // The address itself, as readFile gets it before it fetches.
  const leaked = await vtl.call(FN.ReadFile, { filePath: file });
  const frame = document.createElement('iframe');
  frame.sandbox = 'allow-scripts';
  frame.srcdoc = '<script>fetch(' + JSON.stringify(leaked.url) + ').then((r) => parent.postMessage(r.status, "*"),' +
    ' () => parent.postMessage("failed", "*"));<\/script>';
  const fromFrame = new Promise((resolve) => window.addEventListener('message', (e) => resolve(e.data)));
  document.body.appendChild(frame);
  const frameStatus = await fromFrame;
  const own = await vtl.call(FN.ReadFile, { filePath: file });
  const ownStatus = (await fetch(own.url)).status;
  window.results = { frame: frameStatus, own: ownStatus };
})().catch((e) => { window.results = { error: String(e) }; }).finally(() => { window.done = true; });
</script>
HTML
  } >"$CASE/app/index.html"
  pack_app '[App]\nID=com.vantrel.test.opaque\nName=Opaque\nDirName=app\nSecureOrigin=1\nAllow=files.read\n'
  RUN_TIMEOUT=60 run_until_done
  assert_eq 0 "$RC" "exit code"
  # The refusal carries no CORS header, so the frame sees a failed fetch;
  # the program's answer is in the transcript.
  assert_eq '{"frame":"failed","own":200}' "$RESULTS" "what the pages saw"
  grep '"uri":"https://vtl.localhost/file/' "$CASE/webview2.jsonl" | grep -q '"answered":true,"status":403' \
    || fail "the program did not refuse the opaque origin: $(grep -o '"uri":"https://vtl.localhost/file/[^}]*' "$CASE/webview2.jsonl")"
}
