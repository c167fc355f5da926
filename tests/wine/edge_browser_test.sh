# The browser control in a real window against the WebView2 double.

test_browser_control_creates_navigates_and_closes() {
  new_case edge-browser
  cat >"$CASE/scenario.txt" <<'SCENARIO'
# what the page does after the first navigation
message-json {"text":"from the page","n":1}
title Changed by the page
wait 100
close
SCENARIO
  VANTREL_STANDIN_SCENARIO="$(winpath "$CASE/scenario.txt")" VANTREL_STANDIN_TRANSCRIPT="$(winpath "$CASE/transcript.jsonl")" \
    run_test_program edge_browser_test "$(winpath "$STANDIN_LOADER")"
  # run_test_program works in a case folder of its own.
  local t="$WORK/edge-browser/transcript.jsonl"
  assert_contains "$t" '{"call":"CreateCoreWebView2Controller","parent":true}'
  assert_contains "$t" '{"call":"settings.put","name":"IsScriptEnabled","value":true}'
  assert_contains "$t" '{"call":"Navigate","uri":"file:///app/index.html"}'
  assert_contains "$t" '"uri":"file:///app/index.html","filtered":true,"answered":true,"status":200,"reason":"OK","headers":"Content-Type: text/html; charset=utf-8","bodyLength":14'
  assert_contains "$t" '{"call":"PostWebMessageAsJson","json":"{\"echo\": {\"text\":\"from the page\",\"n\":1}}"}'
  assert_eq '{"call":"Close"}' "$(tail -n 1 "$t")" "the controller is closed last"
}

# The stand-in refuses what WebView2 refuses (see standin_contract_test.cpp);
# each refusal is written to the transcript as a violation.
test_the_standin_keeps_the_threading_contract() {
  new_case standin-contract
  VANTREL_STANDIN_TRANSCRIPT="$(winpath "$CASE/transcript.jsonl")" \
    run_test_program standin_contract_test "$(winpath "$STANDIN_LOADER")"
  local t="$WORK/standin-contract/transcript.jsonl"
  assert_eq 2 "$(grep -c '"violation":"apartment"' "$t")" "apartment violations in the transcript"
  assert_eq 1 "$(grep -c '"violation":"wrong-thread"' "$t")" "wrong-thread violations in the transcript"
}
