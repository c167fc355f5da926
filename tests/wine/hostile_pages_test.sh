# Pages that are not the application's own, closing while a command runs,
# a browser that fails, and paths that would reach more than they name.

test_pages_that_are_not_the_apps_own_get_no_bridge_and_no_permissions() {
  new_case foreign-page
  pack_app '[App]\nID=com.vantrel.test.foreign\nName=Foreign\nDirName=app\n'
  local target="$CASE/written-by-remote.txt" own="$CASE/written-by-own.txt" stray="$CASE/written-by-stray.txt"
  # A file on the disk that is none of the app's: foreign like a remote page.
  local evil
  evil="file:///$(winpath "$CASE/downloads/evil.html" | tr '\\' /)"
  mkdir -p "$CASE/downloads"
  echo '<script>vtl.files.writeTextFile({filePath: "x", contents: "x"})</script>' >"$CASE/downloads/evil.html"
  run_page "navigate $evil
message-json $(call_json WriteTextFile u-stray-write "{\"filePath\":\"$(json_text "$(winpath "$stray")")\",\"contents\":\"x\"}")
permission 4 $evil
navigate https://remote.example/page.html
message-json $(call_json WriteTextFile u-remote-write "{\"filePath\":\"$(json_text "$(winpath "$target")")\",\"contents\":\"x\"}")
message-json $(call_json Hello u-remote-hello)
permission 4 https://remote.example/page.html
navigate file:///index.html
message-json $(call_json WriteTextFile u-own-write "{\"filePath\":\"$(json_text "$(winpath "$own")")\",\"contents\":\"x\"}")
permission 4 file:///index.html"
  assert_eq 0 "$RC" "exit code"
  local t="$CASE/webview2.jsonl"
  [ ! -e "$target" ] || fail "the remote page wrote a file"
  [ ! -e "$stray" ] || fail "a file page that is none of the app's wrote a file"
  [ -e "$own" ] || fail "the application's own page could not write"
  ! grep 'PostWebMessageAsJson' "$t" | grep -q 'u-remote\|u-stray' || fail "a foreign page got an answer"
  assert_eq 2 "$(grep -c '{"event":"permission","kind":4,"state":0}' "$t")" "default permission state for both foreign pages"
  assert_contains "$t" '\"uuid\": \"u-own-write\", \"success\": true'
  assert_contains "$t" '{"event":"permission","kind":4,"state":0}'
  assert_contains "$t" '{"event":"permission","kind":4,"state":1}'
}

# The close arrives while a file dialog runs its own message loop; the
# dialog is answered (cancelled) later. Timing-dependent: several runs each.
test_closing_while_a_file_dialog_is_open_waits_for_the_command() {
  local fn kind run status=0
  for kind in OpenFile:open SaveFile:save; do
    IFS=: read -r fn name <<<"$kind"
    for run in 1 2 3; do
      new_case "close-during-$name-$run"
      pack_app "[App]\nID=com.vantrel.test.closedialog$run\nName=Close\nDirName=app\n"
      # The page agrees at once, but its close comes while the dialog is up.
      printf '%s\n' "$AGREES_TO_CLOSE" \
        "after $((run * 150)) close" "message-json $(call_json "$fn" u-dialog '{"title":"Pick"}')" \
        >"$CASE/scenario.txt"
      VANTREL_TEST_DIALOG_DELAY_MS=1500 VANTREL_STANDIN_SCENARIO="$(winpath "$CASE/scenario.txt")" RUN_TIMEOUT=30 \
        run_exe "$CASE/app.exe"
      kill_case_processes
      assert_eq 0 "$RC" "exit code ($name, run $run)" || status=1
      assert_contains "$CASE/dialogs.jsonl" '"kind":"filedialog","title":"Pick"' || status=1
      # The dialog's reply went out before the window closed.
      python3 - "$CASE/webview2.jsonl" <<'PY' || { fail "order of reply and close ($name, run $run)"; status=1; }
import json, sys
calls = [json.loads(line).get("call") or "" for line in open(sys.argv[1], encoding="utf-8")]
replies = [i for i, line in enumerate(open(sys.argv[1], encoding="utf-8")) if "u-dialog" in line and "PostWebMessageAsJson" in line]
closed = calls.index("Close") if "Close" in calls else -1
sys.exit(0 if replies and closed > replies[0] else 1)
PY
    done
  done
  return $status
}

# A dialog is shown after the browser's event returned, so the browser goes
# on answering the page meanwhile; a close requested at any moment around it
# (before it opens, as it opens, while it is up, as it closes) is honoured
# once it has closed, the page asked as usual.
test_a_dialog_leaves_the_page_answered_and_a_close_around_it_is_honoured() {
  local at status=0
  for at in 0 1 300 1450; do
    new_case "dialog-close-$at"
    pack_app "[App]\nID=com.vantrel.test.dialogclose$at\nName=Dialog\nDirName=app\n"
    {
      echo "$AGREES_TO_CLOSE"
      [ "$at" = 0 ] && echo "close"
      echo "message-json $(call_json OpenFile u-dialog '{"title":"Pick"}')"
      [ "$at" = 0 ] || echo "after $at close"
      echo 'after 400 request file:///index.html'
      echo "after 600 message-json $(call_json Hello u-meanwhile)"
      echo 'wait 4000'
    } >"$CASE/scenario.txt"
    VANTREL_TEST_DIALOG_DELAY_MS=1500 VANTREL_STANDIN_SCENARIO="$(winpath "$CASE/scenario.txt")" RUN_TIMEOUT=30 \
      run_exe "$CASE/app.exe" || status=1
    kill_case_processes
    assert_eq 0 "$RC" "exit code (close at $at ms)" || status=1
    assert_contains "$CASE/dialogs.jsonl" '"kind":"filedialog","title":"Pick"' || status=1
    python3 - "$CASE/webview2.jsonl" "$at" <<'PY' || { fail "order around the dialog (close at $at ms)"; status=1; }
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
def first(test):
    return next(i for i, e in enumerate(lines) if test(e))
dialog_reply = first(lambda e: e.get("call") == "PostWebMessageAsJson" and "u-dialog" in e["json"])
meanwhile = first(lambda e: e.get("call") == "PostWebMessageAsJson" and "u-meanwhile" in e["json"])
asked_for = first(lambda e: e.get("scenario") == "request")
request = next(i for i, e in enumerate(lines) if i > asked_for and e.get("event") == "request" and e.get("answered"))
closed = first(lambda e: e.get("call") == "Close")
# Answered while the dialog was up, before its own reply; closed after it.
assert meanwhile < dialog_reply and request < dialog_reply, (meanwhile, request, dialog_reply)
assert dialog_reply < closed
asked = [i for i, e in enumerate(lines) if e.get("script") == "vtl.events.onCloseQuery();"]
assert asked and max(asked) < closed
PY
  done
  return $status
}

# Moving the window tells the browser (its pop-ups follow); another
# monitor's scale gives the window the suggested size and the browser the
# new client area.
test_moving_the_window_and_a_new_scale_reach_the_browser() {
  new_case window-moves
  pack_app '[App]\nID=com.vantrel.test.windowmoves\nName=Moves\nDirName=app\nWidth=640\nHeight=480\n'
  run_page 'move-window 40 30
wait 300
dpi-changed 144
wait 300'
  assert_eq 0 "$RC" "exit code"
  local t="$CASE/webview2.jsonl"
  assert_contains "$t" '{"call":"NotifyParentWindowPositionChanged"}'
  python3 - "$t" <<'PY' || fail "the browser's bounds did not follow the new scale"
import json, sys
bounds = [json.loads(l)["bounds"] for l in open(sys.argv[1], encoding="utf-8") if '"put_Bounds"' in l]
first, last = bounds[0], bounds[-1]
width = lambda b: b[2] - b[0]
# 1.5 times the window: the client area grows by about as much.
assert width(last) > width(first) * 1.4, (first, last)
PY
}

test_a_failed_browser_shows_why_and_closes_on_the_first_click() {
  new_case browser-failed
  pack_app '[App]\nID=com.vantrel.test.failed\nName=Failed Browser\nDirName=app\nWidth=640\nHeight=360\n'
  VANTREL_STANDIN_ENVIRONMENT_RESULT=0x80004005 VANTREL_TEST_DIALOG_LOG="$CASE/dialogs.jsonl" \
    "$WINE" "$CASE/app.exe" >/dev/null 2>&1 &
  local app=$! status=0
  ( sleep 3; screenshot browser-failed ) &
  local shooter=$!
  run_test_program close_button_test || status=1
  wait "$shooter" 2>/dev/null || true
  local rc=0
  wait "$app" || rc=$?
  assert_eq 0 "$rc" "exit code" || status=1
  [ ! -s "$CASE/dialogs.jsonl" ] || { fail "a dialog was shown: $(cat "$CASE/dialogs.jsonl")"; status=1; }
  CASE="$WORK/browser-failed" kill_case_processes
  return $status
}

# As WebView2 recommends: a page whose process exited is loaded again, an
# unresponsive one is waited for, a browser that exited is made anew and
# shows the app again; the page still decides about closing.
test_a_failed_browser_comes_back_and_a_crashed_page_reloads() {
  new_case process-recovered
  pack_app '[App]\nID=com.vantrel.test.processrecovered\nName=Process Recovered\nDirName=app\n'
  run_page 'fail-process 1
wait 500
fail-process 2
wait 300
fail-process 0
wait 1500'
  assert_eq 0 "$RC" "exit code"
  local t="$CASE/webview2.jsonl"
  assert_eq 1 "$(grep -c '{"call":"Reload"}' "$t")" "the page reloaded once"
  assert_eq 2 "$(grep -c '{"call":"CreateCoreWebView2Environment"}' "$t")" "a second browser"
  assert_eq 2 "$(grep -c '{"call":"Navigate","uri":"file:///index.html"}' "$t")" "the app shown again"
  # The new page has the page scripts and is asked before closing.
  assert_eq 3 "$(grep -c '{"event":"document","uri":"file:///index.html","scripts":1}' "$t")" "documents with the page scripts (first, reloaded, new browser)"
  sed -n '/"kind":0/,$p' "$t" | grep -qF '"script":"vtl.events.onCloseQuery();"' || fail "the new page was not asked"
}

test_a_browser_that_keeps_failing_shows_why_and_closes_without_the_page() {
  new_case process-failed
  pack_app '[App]\nID=com.vantrel.test.processfailed\nName=Process Failed\nDirName=app\n'
  printf '%s\n' 'fail-process 0' 'wait 1500' 'fail-process 0' 'wait 1500' 'fail-process 0' 'wait 1500' \
    'fail-process 0' 'wait 500' 'close' >"$CASE/scenario.txt"
  VANTREL_STANDIN_SCENARIO="$(winpath "$CASE/scenario.txt")" RUN_TIMEOUT=30 run_exe "$CASE/app.exe"
  kill_case_processes
  assert_eq 0 "$RC" "exit code"
  local t="$CASE/webview2.jsonl"
  assert_eq 4 "$(grep -c '{"call":"CreateCoreWebView2Environment"}' "$t")" "three recoveries, then no more"
  # The fourth failure stands: the window closes without asking the dead page.
  python3 - "$t" <<'PY' || fail "the dead page was asked"
import json, sys
events = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
last = max(i for i, e in enumerate(events) if e.get("event") == "ProcessFailed")
assert not any(e.get("script") == "vtl.events.onCloseQuery();" for e in events[last:])
PY
}

test_delete_dir_removes_exactly_the_folder_it_names() {
  new_case delete-dir
  pack_app '[App]\nID=com.vantrel.test.deletedir\nName=Delete\nDirName=app\n'
  mkdir -p "$CASE/victims/a" "$CASE/victims/b" "$CASE/victims/keep" "$CASE/victims/gone"
  touch "$CASE/victims/a/x.log" "$CASE/victims/b/y.log"
  local base
  base=$(winpath "$CASE/victims")
  run_page "message-json $(call_json DeleteDir u-wild "{\"dirPath\":\"$(json_text "$base\\*")\"}")
message-json $(call_json DeleteDir u-nul "{\"dirPath\":\"$(json_text "$base\\a")\\u0000$(json_text "$base\\b")\"}")
message-json $(call_json FileDelete u-files "{\"filePath\":\"$(json_text "$base\\a\\*.log")\"}")
message-json $(call_json DeleteDir u-one "{\"dirPath\":\"$(json_text "$base\\gone")\"}")"
  assert_eq 0 "$RC" "exit code"
  local t="$CASE/webview2.jsonl" uuid
  for uuid in u-wild u-nul u-files; do assert_contains "$t" "\\\"uuid\\\": \\\"$uuid\\\", \\\"success\\\": true, \\\"result\\\": false"; done
  assert_contains "$t" '\"uuid\": \"u-one\", \"success\": true, \"result\": true'
  [ -d "$CASE/victims/a" ] && [ -d "$CASE/victims/b" ] && [ -d "$CASE/victims/keep" ] || fail "a folder not named was deleted"
  [ -f "$CASE/victims/a/x.log" ] || fail "a file matching the wildcard was deleted"
  [ ! -d "$CASE/victims/gone" ] || fail "the folder named was not deleted"
}

# A remote page's message nested 200,000 levels deep is handed to the
# program as WebView2 hands it over (the stand-in reads no deeper than it
# must); the program ignores it and goes on answering its own page.
test_a_deeply_nested_message_from_a_remote_page_leaves_the_program_running() {
  new_case deep-remote-message
  pack_app '[App]\nID=com.vantrel.test.deepmessage\nName=Deep\nDirName=app\n'
  local deep
  deep=$(python3 -c 'print("{\"a\":" * 200000 + "1" + "}" * 200000)')
  run_page "navigate https://remote.example/page.html
message-json $deep
navigate file:///index.html
message-json $(call_json Hello u-after)"
  assert_eq 0 "$RC" "exit code"
  assert_contains "$CASE/webview2.jsonl" '\"uuid\": \"u-after\", \"success\": true'
}
