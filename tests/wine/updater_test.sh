# The updater under Wine with the real engine: a local update server on
# 127.0.0.1 (tests/update/update_server.py), releases made by vantrel-pack.

UPDATE_SERVER="$ROOT/tests/update/update_server.py"

# start_update_server: serves $CASE/site; its port in $PORT, its id in $SERVER.
start_update_server() {
  mkdir -p "$CASE/site/cases"
  rm -f "$CASE/port" "$CASE/server.log"
  python3 "$UPDATE_SERVER" "$CASE/site" "$CASE/port" "$CASE/server.log" >/dev/null 2>&1 &
  SERVER=$!
  local i
  for i in $(seq 1 100); do [ -s "$CASE/port" ] && break; sleep 0.1; done
  PORT=$(cat "$CASE/port")
}

stop_update_server() {
  kill "$SERVER" 2>/dev/null || true
  wait "$SERVER" 2>/dev/null || true
}

# update_page: the app's page, the same in every version (version.js says
# which): 1.0.0 keeps data, checks and installs; a later version reports
# what it found in window.results.
update_page() {
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>update</title><script src="version.js"></script>
<h1 id="content"></h1><script>
(async () => {
  const content = document.getElementById('content');
  content.textContent = 'The content of ' + APP_VERSION;
  const results = { version: APP_VERSION, content: content.textContent };
  // Every version's scenario ends here: the results go where the test
  // reads them (the store call in the transcript), then the window closes.
  const finish = async () => {
    await vtl.store.set({ key: 'results', value: results });
    vtl.app.close();
  };
  try {
    if (APP_VERSION === '1.0.0') {
      await vtl.store.set({ key: 'kept', value: 'stored by 1.0.0' });
      localStorage.setItem('kept', 'local to 1.0.0');
      const check = await vtl.updater.check();
      await vtl.store.set({ key: 'check', value: check });
      let events = 0;
      vtl.events.onUpdateProgress = (p) => {
        events++;
        localStorage.setItem('progress', JSON.stringify({ events, received: p.received, total: p.total }));
      };
      await vtl.updater.install();
    } else {
      results.lastResult = await vtl.updater.lastResult();
      results.check = await vtl.store.get({ key: 'check' });
      results.kept = await vtl.store.get({ key: 'kept' });
      results.local = localStorage.getItem('kept');
      results.progress = JSON.parse(localStorage.getItem('progress'));
      results.args = await vtl.app.getArgs();
      finish();
    }
  } catch (e) {
    results.error = String(e);
    finish();
  }
})();
</script>
HTML
}

# pack_version VERSION OUTPUT: the app at VERSION, packed with the same
# runtime and resources as every other version.
pack_version() {
  echo "window.APP_VERSION = '$1';" >"$CASE/app/version.js"
  printf '[App]\nID=com.vantrel.test.updater\nName=Updater\nDirName=app\nSecureOrigin=1\nAllow=updater,store\nUpdateUrl=http://127.0.0.1:%s/latest.json\nUpdatePublicKey=%s\n' \
    "$PORT" "$(cat "$CASE/release.key.pub")" >"$CASE/vtl.ini"
  "$PACK" --quiet --runtime "$RUNTIME" --app "$CASE/app" --ini "$CASE/vtl.ini" --loader "$STANDIN_LOADER" \
    --app-version "$1" --output "$2" "${@:3}"
}

# page_results: what the last version's page stored as its results (JSON).
page_results() {
  python3 - "$CASE/webview2.jsonl" "${FN[StoreSet]}" <<'PY'
import json, sys
found = None
for line in open(sys.argv[1], encoding="utf-8"):
    record = json.loads(line)
    if record.get("event") != "message":
        continue
    message = json.loads(record["json"])
    if message.get("id") == int(sys.argv[2]) and message["data"].get("key") == "results":
        found = message["data"]["valueJson"]
print(found or "")
PY
}

# run_update_case [ARGS...]: runs $CASE/app.exe with the real engine; the
# program, and every program started in its place, until all have ended.
run_update_case() {
  RUN_TIMEOUT=120 KEEP_RUNNING=1 run_chromium "wait 110000" "$@"
  wait_for_case_end
  kill_case_processes
  expect_no_chromium_left
}

# wait_for_case_end: the program (and whatever it started in its place)
# has ended: every process of the case's folder is gone.
wait_for_case_end() {
  local i
  for i in $(seq 1 900); do
    [ -z "$(pgrep -f "work.$(basename "$CASE").app" || true)" ] && return 0
    sleep 0.1
  done
  fail "the case's programs still run after 90 s"
}

test_updater_checks_installs_and_restarts_into_the_new_version_keeping_the_apps_data() {
  new_case updater-flow
  start_update_server
  trap stop_update_server EXIT
  "$PACK" keygen --out "$CASE/release.key" >/dev/null
  update_page
  pack_version 2.0.0 "$CASE/v2.exe"
  local released
  released=$("$PACK" release --key "$CASE/release.key" --program "$CASE/v2.exe" \
    --base-url "http://127.0.0.1:$PORT/" --out "$CASE/site" --notes "Second")
  echo "    $released"
  pack_version 1.0.0 "$CASE/app.exe"
  local whole package
  whole=$(stat -c %s "$CASE/v2.exe")
  package=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["package"]["size"])' "$CASE/site/latest.json")
  echo "    the update: the package alone $package bytes, the whole program $whole bytes"

  run_update_case --from-the-test
  local results
  results=$(page_results)
  echo "    the new version found: $results"
  python3 - "$results" "$package" <<'PY'
import json, sys
r = json.loads(sys.argv[1]); size = int(sys.argv[2])
def need(cond, what):
    if not cond: sys.exit(f"    FAIL: {what}: {json.dumps(r)}")
need(r["version"] == "2.0.0" and r["content"] == "The content of 2.0.0", "the new version's page")
need(r["check"]["available"] and r["check"]["version"] == "2.0.0" and r["check"]["packageOnly"], "check() of 1.0.0")
need(r["check"]["size"] == size and r["check"]["notes"] == "Second", "check()'s size and notes")
need(r["lastResult"] == {"status": "updated", "version": "2.0.0", "previousVersion": "1.0.0"}, "lastResult()")
need(r["kept"] == "stored by 1.0.0" and r["local"] == "local to 1.0.0", "the store and localStorage kept")
need(r["progress"]["received"] == size and r["progress"]["total"] == size, "the download's progress")
need("--from-the-test" in r["args"], "the same arguments")
PY
  # The package alone was downloaded, and the program is the new one whole:
  # the running runtime followed by the new package, which is v2.exe.
  assert_contains "$CASE/server.log" "GET /v2-2.0.0.package 200"
  assert_eq "$(sha256sum <"$CASE/v2.exe")" "$(sha256sum <"$CASE/app.exe")" "the program after the update"
  [ ! -e "$CASE/app.update.exe" ] && [ ! -e "$CASE/app.previous.exe" ] || fail "files left beside the program: $(ls "$CASE")"
}
