# What the updater's tests of both programs share (sourced by
# tests/wine/updater_test.sh and tests/linux/updater_test.sh): the app
# author's update server on 127.0.0.1, the app's page, its versions and
# releases made by vantrel-pack, the untrustworthy releases, and what the
# pages must have found. Each program's test file supplies run_update_case
# and page_results, $PROGRAM (the packed program) and UPDATE_PACK_OPTIONS.

UPDATE_SERVER="$ROOT/tests/update/update_server.py"

# start_update_server: serves $CASE/site; its port in $PORT, its id in
# $SERVER. The caller stops it (stop_update_server, by that id).
start_update_server() {
  mkdir -p "$CASE/site/cases"
  rm -f "$CASE/port" "$CASE/server.log"
  python3 "$UPDATE_SERVER" "$CASE/site" "$CASE/port" "$CASE/server.log" >/dev/null 2>&1 &
  SERVER=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$CASE/port" ] && break
    kill -0 "$SERVER" 2>/dev/null || break
    timeout 0.1 tail -f /dev/null 2>/dev/null || true
  done
  PORT=$(cat "$CASE/port")
}

stop_update_server() {
  kill "$SERVER" 2>/dev/null || true
  wait "$SERVER" 2>/dev/null || true
}

# The case's app: an identifier of its own, so no case finds another's record.
update_app_id() { echo "com.vantrel.test.$(basename "$CASE" | tr -d -)"; }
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
      results.args = await vtl.app.getArgs();
      if (results.args.includes('--just-check')) {
        results.check = await vtl.updater.check();
        try { await vtl.updater.install(); } catch (e) { results.installError = String(e); }
        return finish();
      }
      if (last.status !== 'none' || results.args.includes('--just-report')) {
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

# pack_version VERSION OUTPUT [INI LINES [packer options]]: the app at
# VERSION, packed with the same runtime and resources as every other version.
pack_version() {
  echo "window.APP_VERSION = '$1';" >"$CASE/app/version.js"
  printf '[App]\nID=%s\nName=Updater\nDirName=app\nSecureOrigin=1\nAllow=updater,store\nUpdateUrl=http://127.0.0.1:%s/latest.json\nUpdatePublicKey=%s\n%b' \
    "$(update_app_id)" "$PORT" "$(cat "$CASE/release.key.pub")" "${3:-}" >"$CASE/vtl.ini"
  "$PACK" --quiet --runtime "$RUNTIME" --app "$CASE/app" --ini "$CASE/vtl.ini" "${UPDATE_PACK_OPTIONS[@]}" \
    --app-version "$1" --output "$2" "${@:4}"
}

# release_version PROGRAM [release options]: its release in $CASE/site.
release_version() {
  "$PACK" release --key "$CASE/release.key" --program "$1" --base-url "http://127.0.0.1:$PORT/" \
    --out "$CASE/site" "${@:2}"
}

# new_update_case NAME: the case, its server (stopped when the test's shell
# ends), its key pair and its page.
new_update_case() {
  new_case "$1"
  mkdir -p "$CASE/app"
  start_update_server
  trap stop_update_server EXIT
  "$PACK" keygen --out "$CASE/release.key" >/dev/null
  update_page
}

# check_flow_results RESULTS PACKAGE_SIZE: what 2.0.0 found after 1.0.0
# checked, installed and restarted into it.
check_flow_results() {
  python3 - "$1" "$2" <<'PY'
import json, sys
r = json.loads(sys.argv[1] or "{}"); size = int(sys.argv[2])
def need(cond, what):
    if not cond: sys.exit(f"    FAIL: {what}: {json.dumps(r)}")
need(r.get("version") == "2.0.0" and r["content"] == "The content of 2.0.0", "the new version's page")
need(r["check"]["available"] and r["check"]["version"] == "2.0.0" and r["check"]["packageOnly"], "check() of 1.0.0")
need(r["check"]["size"] == size and r["check"]["notes"] == "Second", "check()'s size and notes")
need(r["lastResult"] == {"status": "updated", "version": "2.0.0", "previousVersion": "1.0.0"}, "lastResult()")
need(r["kept"] == "stored by 1.0.0" and r["local"] == "local to 1.0.0", "the store and localStorage kept")
need(r["progress"]["received"] == size and r["progress"]["total"] == size, "the download's progress")
need("--from-the-test" in r["args"], "the same arguments")
PY
}

# refusal_cases: a case folder in $CASE/site/cases for every way the
# release there can be untrustworthy or unreachable, made from it.
refusal_cases() {
  # The package signed by another Ed25519 key (OpenSSL's: the same raw
  # signature libsodium makes).
  local package
  package=$(ls "$CASE/site/"*.package)
  openssl genpkey -algorithm ed25519 -out "$CASE/other-key.pem" 2>/dev/null
  openssl pkeyutl -sign -inkey "$CASE/other-key.pem" -rawin -in "$package" -out "$CASE/other.sig"
  python3 - "$CASE/site" "$CASE/other.sig" <<'PY'
import base64, copy, json, os, sys
site, other_signature = sys.argv[1], base64.b64encode(open(sys.argv[2], "rb").read()).decode()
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
case("other-key", set_package("signature", other_signature))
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

# refusal_page: version 1.0.0 tries every case in turn: each install() asks
# for the manifest once, and the server answers with the next case.
refusal_page() {
  local cases
  cases=$(ls "$CASE/site/cases" | python3 -c 'import json, sys; print(json.dumps(sys.stdin.read().split()))')
  echo "$cases" >"$CASE/site/sequence.json"
  python3 - "$CASE/app/index.html" "$cases" <<'PY'
import sys
page, cases = sys.argv[1:3]
text = open(page).read().replace("await vtl.store.set({ key: 'kept'", """results.refusals = {};
      for (const name of %s) {
        try { await vtl.updater.install(); results.refusals[name] = 'installed'; }
        catch (e) { results.refusals[name] = String(e); }
      }
      return finish();
      await vtl.store.set({ key: 'kept'""" % cases, 1)
open(page, "w").write(text)
PY
}

# check_refusals RESULTS: each case refused with its reason.
check_refusals() {
  python3 - "$1" <<'PY'
import json, sys
refusals = json.loads(sys.argv[1] or "{}").get("refusals") or {}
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
}

# check_rolled_back RESULTS: 1.0.0, back, learnt that 2.0.0 was rolled back.
check_rolled_back() {
  python3 - "$1" <<'PY'
import json, sys
r = json.loads(sys.argv[1] or "{}")
last = r.get("lastResult", {})
if not (r.get("version") == "1.0.0" and last.get("status") == "rolledBack" and last.get("version") == "2.0.0"
        and "did not reach its start page" in last.get("reason", "")):
    sys.exit("    FAIL: lastResult() after the rollback: " + json.dumps(r))
PY
}

# The cases both programs pass, EXT their program's extension (exe, bin).
# The program's test file supplies run_update_case [ARGS...] (the program,
# and every one started in its place, until all have ended), page_results
# and update_data_dir.

update_flow_case() {
  local ext=$1 package results
  pack_version 2.0.0 "$CASE/v2.$ext"
  echo "    $(release_version "$CASE/v2.$ext" --notes Second)"
  pack_version 1.0.0 "$CASE/app.$ext"
  package=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["package"]["size"])' "$CASE/site/latest.json")
  echo "    the update: the package alone $package bytes, the whole program $(stat -c %s "$CASE/v2.$ext") bytes"
  run_update_case --from-the-test
  results=$(page_results)
  echo "    the new version found: $results"
  check_flow_results "$results" "$package"
  # The package alone was downloaded; the program is the new one whole: the
  # running runtime followed by the new package, which is v2.
  assert_contains "$CASE/server.log" "GET /v2-2.0.0.package 200"
  assert_eq "$(sha256sum <"$CASE/v2.$ext")" "$(sha256sum <"$CASE/app.$ext")" "the program after the update"
  [ -x "$CASE/app.$ext" ] || fail "the new program cannot be run"
  [ ! -e "$CASE/app.update.$ext" ] && [ ! -e "$CASE/app.previous.$ext" ] || fail "files left beside the program: $(ls "$CASE")"
}

update_refusals_case() {
  local ext=$1 before left
  pack_version 2.0.0 "$CASE/v2.$ext"
  release_version "$CASE/v2.$ext" >/dev/null
  refusal_cases
  refusal_page
  pack_version 1.0.0 "$CASE/app.$ext"
  before=$(sha256sum <"$CASE/app.$ext")
  run_update_case
  assert_eq "$before" "$(sha256sum <"$CASE/app.$ext")" "the program after every refusal"
  check_refusals "$(page_results)"
  left=$(ls "$CASE" | grep -E "\.(update|previous)\.$ext|\.part\$" || true)
  [ -z "$left" ] || fail "left beside the program: $left"
  [ ! -e "$(update_data_dir)/update.json" ] || fail "an update was recorded"
}

# A new version that ends before its first page (its vtl.ini asks for a
# password, and the prompt is cancelled) is rolled back at the next start.
update_rollback_case() {
  local ext=$1 results
  pack_version 2.0.0 "$CASE/v2.$ext" 'Password=never typed\n'
  release_version "$CASE/v2.$ext" >/dev/null
  pack_version 1.0.0 "$CASE/app.$ext"
  cp "$CASE/app.$ext" "$CASE/v1.$ext"
  run_update_case
  # 1.0.0 installed 2.0.0, which ended at its password prompt.
  assert_eq "$(sha256sum <"$CASE/v2.$ext")" "$(sha256sum <"$CASE/app.$ext")" "the program after the update"
  assert_eq "$(sha256sum <"$CASE/v1.$ext")" "$(sha256sum <"$CASE/app.previous.$ext")" "the kept previous version"
  # The user starts it again: 1.0.0 is back and learns why.
  run_update_case
  assert_eq "$(sha256sum <"$CASE/v1.$ext")" "$(sha256sum <"$CASE/app.$ext")" "the program after the rollback"
  results=$(page_results)
  echo "    the old version found: $results"
  check_rolled_back "$results"
  [ ! -e "$CASE/app.previous.$ext" ] && [ ! -e "$CASE/app.update.$ext" ] || fail "files left beside the program: $(ls "$CASE")"
}

# check_kill_moments EXT: the program killed at each moment of an update,
# from the download to the new version's first start (every process of the
# case at once, as a power cut would), and started again: the program in
# place is the old or the new one whole, and the one that runs. The
# program's test file supplies start_update_program (in the background),
# kill_update_programs, update_data_dir and marker_path.
check_kill_moments() {
  local ext=$1 moment v1 v2 now version
  pack_version 2.0.0 "$CASE/v2.$ext"
  release_version "$CASE/v2.$ext" >/dev/null
  pack_version 1.0.0 "$CASE/v1.$ext"
  v1=$(sha256sum <"$CASE/v1.$ext")
  v2=$(sha256sum <"$CASE/v2.$ext")
  for moment in downloaded candidate-written prepared handed-over taking-over took-over on-trial; do
    cp "$CASE/v1.$ext" "$CASE/app.$ext"
    rm -rf "$CASE/app.update.$ext" "$CASE/app.previous.$ext" "$(update_data_dir)" "$CASE/stopped"
    rm -f "$CASE/webview2.jsonl"
    VANTREL_TEST_UPDATE_STOP="$moment:$(marker_path "$CASE/stopped")" start_update_program
    local i
    for i in $(seq 1 600); do
      [ -s "$CASE/stopped" ] && break
      timeout 0.1 tail -f /dev/null 2>/dev/null || true
    done
    [ -s "$CASE/stopped" ] || { fail "the update never reached the moment $moment"; return 1; }
    kill_update_programs
    run_update_case --just-report
    now=$(sha256sum <"$CASE/app.$ext")
    version=$(python3 -c 'import json, sys; print(json.loads(sys.argv[1] or "{}").get("version", "none"))' "$(page_results)")
    echo "    killed at $moment: the program in place is $([ "$now" = "$v1" ] && echo 1.0.0 || { [ "$now" = "$v2" ] && echo 2.0.0 || echo "neither"; }), the next start ran $version"
    { [ "$now" = "$v1" ] && [ "$version" = 1.0.0 ]; } || { [ "$now" = "$v2" ] && [ "$version" = 2.0.0 ]; } ||
      fail "killed at $moment: the program in place and the one that ran do not agree"
  done
}
