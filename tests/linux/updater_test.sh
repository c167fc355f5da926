# The updater of the Linux program with WebKitGTK: a local update server on
# 127.0.0.1, releases made by vantrel-pack (tests/update/update_cases.sh).

source "$ROOT/tests/update/update_cases.sh"
UPDATE_PACK_OPTIONS=()

# page_results: what the last version's page stored as its results (JSON).
page_results() {
  python3 - "$CASE/data/$(update_app_id)/store.json" <<'PY'
import json, sys
try:
    print(json.dumps(json.load(open(sys.argv[1], encoding="utf-8")).get("results")))
except OSError:
    print("")
PY
}

# run_update_case [ARGS...]: runs $CASE/app.bin, and every program started
# in its place, until all have ended (each page closes its window when it
# is done); then ends what is left of their process group.
run_update_case() {
  start_app "$@"
  local i
  for i in $(seq 1 1200); do
    pgrep -f "$CASE/app\." >/dev/null || break
    timeout 0.1 tail -f /dev/null 2>/dev/null || true
  done
  pgrep -f "$CASE/app\." >/dev/null && fail "the case's programs still run after 120 s"
  end_group "$APP_PID"
  wait "$APP_PID" 2>/dev/null || true
}

update_data_dir() { echo "$CASE/data/$(update_app_id)"; }
marker_path() { echo "$1"; }
start_update_program() { start_app; }
kill_update_programs() {
  pkill -KILL -f "$CASE/app\." 2>/dev/null || true
  end_group "$APP_PID"
  wait "$APP_PID" 2>/dev/null || true
}

test_linux_updater_checks_installs_and_restarts_into_the_new_version_keeping_the_apps_data() {
  new_update_case updater-flow
  update_flow_case bin
}

test_linux_updater_refuses_what_cannot_be_trusted_and_leaves_the_program_as_it_was() {
  new_update_case updater-refusals
  update_refusals_case bin
}

test_linux_updater_rolls_back_a_version_that_does_not_reach_its_start_page() {
  new_update_case updater-rollback
  export VANTREL_TEST_DIALOG_ANSWER=2  # the password prompt: Cancel
  update_rollback_case bin
}

test_linux_updater_killed_at_any_moment_leaves_the_old_or_the_new_program_whole() {
  new_update_case updater-kills
  check_kill_moments bin
}

# A program where the user cannot replace it, in a mount namespace of its
# own: in a read-only folder (a per-machine install), and under /usr (the
# Debian package's place). check() says why, install() refuses with it.
test_linux_updater_says_why_a_program_it_cannot_replace_is_not_updated() {
  new_update_case updater-cannot
  pack_version 2.0.0 "$CASE/v2.bin"
  release_version "$CASE/v2.bin" >/dev/null
  mkdir -p "$CASE/ro"
  pack_version 1.0.0 "$CASE/ro/app.bin"
  local place expected results
  for place in read-only usr; do
    if [ "$place" = read-only ]; then
      setsid unshare --mount sh -c 'mount --bind "$0" "$0" && mount -o remount,ro,bind "$0" && exec "$0/app.bin" --just-check' \
        "$CASE/ro" >>"$CASE/app.log" 2>&1 &
      expected="This program is in a folder you cannot write ($CASE/ro/)"
    else
      setsid unshare --mount sh -c 'mount --bind "$0" /usr/src && exec /usr/src/app.bin --just-check' \
        "$CASE/ro" >>"$CASE/app.log" 2>&1 &
      expected="This program was installed by the system's package manager, which updates it"
    fi
    APP_PID=$!
    wait_app 60
    results=$(page_results)
    echo "    $place: $results"
    python3 - "$results" "$expected" <<'PY'
import json, sys
r, expected = json.loads(sys.argv[1] or "{}"), sys.argv[2]
check = r.get("check", {})
if not (check.get("available") and check.get("cannotInstall", "").startswith(expected)
        and r.get("installError", "").startswith(expected)):
    sys.exit("    FAIL: expected check() and install() to say: " + expected)
PY
    rm -f "$CASE/data/$(update_app_id)/store.json"
  done
  [ -z "$(ls "$CASE/ro" | grep -v '^app.bin$')" ] || fail "written beside the program: $(ls "$CASE/ro")"
}
