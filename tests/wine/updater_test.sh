# The updater under Wine with the real engine: a local update server on
# 127.0.0.1, releases made by vantrel-pack (tests/update/update_cases.sh).

source "$ROOT/tests/update/update_cases.sh"
UPDATE_PACK_OPTIONS=(--loader "$STANDIN_LOADER")

# page_results: what the last version's page stored as its results (JSON),
# from the page's store call in the transcript.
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

# run_update_case [ARGS...]: runs $CASE/app.exe with the real engine, and
# every program started in its place, until all have ended (each page
# closes its window when it is done).
run_update_case() {
  RUN_TIMEOUT=120 KEEP_RUNNING=1 run_chromium "wait 110000" "$@"
  local i
  for i in $(seq 1 900); do
    [ -z "$(pgrep -f "work.$(basename "$CASE").app" || true)" ] && break
    timeout 0.1 tail -f /dev/null 2>/dev/null || true
  done
  [ -z "$(pgrep -f "work.$(basename "$CASE").app" || true)" ] || fail "the case's programs still run after 90 s"
  kill_case_processes
  expect_no_chromium_left
}

update_data_dir() { echo "$(wine_local_appdata)/$(update_app_id)"; }
marker_path() { winpath "$1"; }
start_update_program() { RUN_TIMEOUT=120 start_chromium "wait 110000"; }
# Every program of the case, whatever its name, and then what they started.
kill_update_programs() {
  pkill -KILL -f "work.$(basename "$CASE").app" 2>/dev/null || true
  wait "$PROGRAM" 2>/dev/null || true
  expect_no_chromium_left
}

test_updater_checks_installs_and_restarts_into_the_new_version_keeping_the_apps_data() {
  new_update_case updater-flow
  update_flow_case exe
}

test_updater_refuses_what_cannot_be_trusted_and_leaves_the_program_as_it_was() {
  new_update_case updater-refusals
  update_refusals_case exe
}

test_updater_rolls_back_a_version_that_does_not_reach_its_start_page() {
  new_update_case updater-rollback
  update_rollback_case exe
}

# A program signed with Authenticode by the packer is released whole (its
# signature covers the package), signed for the update over its final
# bytes: 1.0.0 installs it and it still verifies in place.
test_updater_installs_a_release_signed_with_authenticode() {
  new_update_case updater-signed
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$CASE/key.pem" -out "$CASE/cert.pem" -days 1 \
    -subj "/CN=Vantrel Test Signer" 2>/dev/null
  pack_version 2.0.0 "$CASE/v2.exe" "" --sign-cert "$CASE/cert.pem" --sign-key "$CASE/key.pem"
  echo "    $(release_version "$CASE/v2.exe" --notes Second)"
  python3 - "$CASE/site/latest.json" <<'PY'
import json, sys
m = json.load(open(sys.argv[1]))
if "package" in m: sys.exit("    FAIL: a signed program was offered as its package alone")
PY
  osslsigncode verify -CAfile "$CASE/cert.pem" -in "$CASE/site/v2-2.0.0.exe" >/dev/null 2>&1 ||
    fail "the released program's Authenticode signature does not verify"
  pack_version 1.0.0 "$CASE/app.exe"
  run_update_case --from-the-test
  local results
  results=$(page_results)
  python3 - "$results" "$(stat -c %s "$CASE/v2.exe")" <<'PY'
import json, sys
r = json.loads(sys.argv[1] or "{}")
if not (r.get("version") == "2.0.0" and not r["check"]["packageOnly"] and r["check"]["size"] == int(sys.argv[2])
        and r["lastResult"]["status"] == "updated"):
    sys.exit("    FAIL: the signed release: " + json.dumps(r))
PY
  assert_contains "$CASE/server.log" "GET /v2-2.0.0.exe 200"
  assert_eq "$(sha256sum <"$CASE/v2.exe")" "$(sha256sum <"$CASE/app.exe")" "the program after the update"
  osslsigncode verify -CAfile "$CASE/cert.pem" -in "$CASE/app.exe" >/dev/null 2>&1 ||
    fail "the updated program's Authenticode signature does not verify"
}

test_updater_killed_at_any_moment_leaves_the_old_or_the_new_program_whole() {
  new_update_case updater-kills
  check_kill_moments exe
}

# The Windows packer makes keys and releases too: a release it wrote
# installs like the Linux packer's.
test_updater_installs_a_release_made_by_the_windows_packer() {
  new_update_case updater-windows-packer
  local packer="$ROOT/build/windows/tools/pack/vantrel-pack.exe"
  rm -f "$CASE/release.key" "$CASE/release.key.pub"
  "$WINE" "$packer" keygen --out "$(winpath "$CASE/release.key")" >"$CASE/keygen.txt" 2>&1 ||
    { cat "$CASE/keygen.txt" >&2; fail "keygen under Wine failed"; }
  tr -d '\r' <"$CASE/release.key.pub" >"$CASE/release.key.pub.unix" && mv "$CASE/release.key.pub.unix" "$CASE/release.key.pub"
  release_version() {
    "$WINE" "$packer" release --key "$(winpath "$CASE/release.key")" --program "$(winpath "$1")" \
      --base-url "http://127.0.0.1:$PORT/" --out "$(winpath "$CASE/site")" "${@:2}" 2>&1 | tr -d '\r'
  }
  update_flow_case exe
}
