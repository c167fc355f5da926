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
      // Back after an update that did not work: say so, install nothing.
      const last = await vtl.updater.lastResult();
      if (last.status !== 'none') {
        results.lastResult = last;
        return finish();
      }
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

# pack_version VERSION OUTPUT [INI LINES]: the app at VERSION (an app of
# its own for each case), packed with the same runtime and resources as
# every other version.
pack_version() {
  echo "window.APP_VERSION = '$1';" >"$CASE/app/version.js"
  printf '[App]\nID=com.vantrel.test.%s\nName=Updater\nDirName=app\nSecureOrigin=1\nAllow=updater,store\nUpdateUrl=http://127.0.0.1:%s/latest.json\nUpdatePublicKey=%s\n%b' \
    "$(basename "$CASE" | tr -d -)" "$PORT" "$(cat "$CASE/release.key.pub")" "${3:-}" >"$CASE/vtl.ini"
  "$PACK" --quiet --runtime "$RUNTIME" --app "$CASE/app" --ini "$CASE/vtl.ini" --loader "$STANDIN_LOADER" \
    --app-version "$1" --output "$2"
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

# refusal_cases: a case folder in $CASE/site/cases for every way a release
# can be untrustworthy or unreachable, made from the real release there.
refusal_cases() {
  "$PACK" release --key "$CASE/other.key" --program "$CASE/v2.exe" --base-url "http://127.0.0.1:$PORT/" \
    --out "$CASE/other-release" >/dev/null
  python3 - "$CASE/site" "$CASE/other-release/latest.json" <<'PY'
import copy, json, os, sys
site, other = sys.argv[1], json.load(open(sys.argv[2]))
manifest = json.load(open(os.path.join(site, "latest.json")))
package_name = os.path.basename(manifest["package"]["url"])
package = open(os.path.join(site, package_name), "rb").read()

def case(name, change=None, manifest_text=None, file=None, behaviour=None):
    folder = os.path.join(site, "cases", name)
    os.makedirs(folder, exist_ok=True)
    m = copy.deepcopy(manifest)
    if change: change(m)
    with open(os.path.join(folder, "latest.json"), "w") as f:
        f.write(manifest_text if manifest_text is not None else json.dumps(m))
    if file is not None:
        open(os.path.join(folder, package_name), "wb").write(file)
    if behaviour:
        json.dump(behaviour, open(os.path.join(folder, "behaviour.json"), "w"))

def set_package(key, value):
    return lambda m: m["package"].__setitem__(key, value)

changed = bytearray(package); changed[len(changed) // 2] ^= 1
case("bad-signature", set_package("signature", manifest["program"]["signature"]))
case("other-key", set_package("signature", other["package"]["signature"]))
case("truncated", file=package[:-100])
case("oversized", file=package + b"x" * 4096)
case("wrong-hash", file=bytes(changed))
case("lower-version", lambda m: m.__setitem__("version", "0.9.0"))
case("other-app", lambda m: m.__setitem__("appId", "com.example.other"))
case("http-elsewhere", set_package("url", "http://example.com/" + package_name))
case("server-500", behaviour={"status": 500})
case("stall", behaviour={"stall": "/" + package_name, "after": 1000})
case("not-json", manifest_text="<html><body>Not found</body></html>")
case("manifest-over-1mb", lambda m: m.__setitem__("notes", "n" * (1 << 20)))
case("refused", set_package("url", "http://127.0.0.1:1/" + package_name))
PY
}

test_updater_refuses_what_cannot_be_trusted_and_leaves_the_program_as_it_was() {
  new_case updater-refusals
  start_update_server
  trap stop_update_server EXIT
  "$PACK" keygen --out "$CASE/release.key" >/dev/null
  "$PACK" keygen --out "$CASE/other.key" >/dev/null
  update_page
  pack_version 2.0.0 "$CASE/v2.exe"
  "$PACK" release --key "$CASE/release.key" --program "$CASE/v2.exe" --base-url "http://127.0.0.1:$PORT/" \
    --out "$CASE/site" >/dev/null
  refusal_cases
  # Version 1.0.0 tries every case in turn: each install() asks for the
  # manifest once, and the server answers it with the next case.
  local cases
  cases=$(ls "$CASE/site/cases" | python3 -c 'import json, sys; print(json.dumps(sys.stdin.read().split()))')
  echo "$cases" >"$CASE/site/sequence.json"
  python3 - "$CASE/app/index.html" "$cases" <<'PY'
import sys
page, cases = sys.argv[1:3]
text = open(page).read().replace("if (APP_VERSION === '1.0.0') {", """if (APP_VERSION === '1.0.0') {
      results.refusals = {};
      for (const name of %s) {
        try { await vtl.updater.install(); results.refusals[name] = 'installed'; }
        catch (e) { results.refusals[name] = String(e); }
      }
      return finish();""" % cases, 1)
open(page, "w").write(text)
PY
  pack_version 1.0.0 "$CASE/app.exe"
  local before
  before=$(sha256sum <"$CASE/app.exe")
  run_update_case
  local results
  results=$(page_results)
  assert_eq "$before" "$(sha256sum <"$CASE/app.exe")" "the program after every refusal"
  python3 - "$results" <<'PY'
import json, sys
refusals = json.loads(sys.argv[1]).get("refusals") or {}
expected = {
    "bad-signature": "does not verify", "other-key": "does not verify",
    "truncated": "bytes where its manifest declares", "oversized": "expected: stopped",
    "wrong-hash": "SHA-256 differs", "lower-version": "no newer version", "other-app": "another application",
    "http-elsewhere": "plain http is allowed for 127.0.0.1 and localhost only", "server-500": "answered HTTP 500",
    "stall": "did not answer in time", "not-json": "is not JSON", "manifest-over-1mb": "expected: stopped",
    "refused": "refused the connection",
}
bad = 0
for name, text in expected.items():
    got = refusals.get(name, "(not tried)")
    ok = text in got
    bad += not ok
    print("    %-5s %-18s %s" % ("ok" if ok else "FAIL", name, got[:150]))
sys.exit(1 if bad else 0)
PY
  local left
  left=$(ls "$CASE" | grep -E '\.(update|previous)\.exe|\.part$' || true)
  [ -z "$left" ] || fail "left beside the program: $left"
  [ ! -e "$(wine_local_appdata)/com.vantrel.test.updaterrefusals/update.json" ] || fail "an update was recorded"
}

# A new version that ends before its first page (here: its vtl.ini asks for
# a password, and the prompt is closed) is rolled back at the next start.
test_updater_rolls_back_a_version_that_does_not_reach_its_start_page() {
  new_case updater-rollback
  start_update_server
  trap stop_update_server EXIT
  "$PACK" keygen --out "$CASE/release.key" >/dev/null
  update_page
  pack_version 2.0.0 "$CASE/v2.exe" 'Password=never typed\n'
  "$PACK" release --key "$CASE/release.key" --program "$CASE/v2.exe" --base-url "http://127.0.0.1:$PORT/" \
    --out "$CASE/site" >/dev/null
  pack_version 1.0.0 "$CASE/app.exe"
  cp "$CASE/app.exe" "$CASE/v1.exe"
  run_update_case
  # 1.0.0 installed 2.0.0, which ended at its password prompt.
  assert_eq "$(sha256sum <"$CASE/v2.exe")" "$(sha256sum <"$CASE/app.exe")" "the program after the update"
  assert_eq "$(sha256sum <"$CASE/v1.exe")" "$(sha256sum <"$CASE/app.previous.exe")" "the kept previous version"
  # The user starts it again: 1.0.0 is back and learns why.
  run_update_case
  assert_eq "$(sha256sum <"$CASE/v1.exe")" "$(sha256sum <"$CASE/app.exe")" "the program after the rollback"
  local results
  results=$(page_results)
  echo "    the old version found: $results"
  python3 - "$results" <<'PY'
import json, sys
r = json.loads(sys.argv[1])
last = r.get("lastResult", {})
if not (r["version"] == "1.0.0" and last.get("status") == "rolledBack" and last.get("version") == "2.0.0"
        and "did not reach its start page" in last.get("reason", "")):
    sys.exit("    FAIL: lastResult() after the rollback: " + json.dumps(r))
PY
  [ ! -e "$CASE/app.previous.exe" ] && [ ! -e "$CASE/app.update.exe" ] || fail "files left beside the program: $(ls "$CASE")"
}
