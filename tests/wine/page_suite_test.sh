# The page-side suite (tests/pages/bridge-suite), the same one the Linux
# program runs with WebKitGTK, run by the Windows program with its pages in
# Chromium behind the stand-in.

test_page_suite_passes_with_the_windows_program() {
  new_case page-suite
  rm -rf "$CASE/app"
  cp -r "$ROOT/tests/pages/bridge-suite" "$CASE/app"
  cp "$ROOT/tests/fixtures/modern-app/wasm/add.wasm" "$CASE/app/"
  python3 -c 'import sys; open(sys.argv[1], "wb").write(bytes(i % 251 for i in range(4096)))' "$CASE/app/data.bin"
  mkdir -p "$CASE/work" "$CASE/outside"
  pack_app "[App]\nID=com.vantrel.test.pagesuite\nName=Suite\nDirName=app\nIndexHtml=index.html\nSecureOrigin=1\nAllow=files.read,files.write,window,clipboard,store,shell\nFileScope=$(winpath "$CASE/work" | sed 's/\\/\\\\/g')\n"
  # The page closes the window itself once its results are written.
  start_chromium "wait-for document.getElementById('state').textContent === 'done'" \
    "$(winpath "$CASE/work/")" "$(winpath "$CASE/work/results.json")" "$(winpath "$CASE/outside")"
  wait "$PROGRAM" 2>/dev/null || true
  kill_case_processes
  expect_no_chromium_left
  [ -s "$CASE/work/results.json" ] || { show_run_end; fail "the suite wrote no results"; }
  python3 - "$CASE/work/results.json" <<'PY' || fail "the suite failed"
import json, sys
rows = json.load(open(sys.argv[1], encoding="utf-8-sig"))
for name, r in rows.items():
    print("    | %-5s | %-52s | %s" % ("ok" if r["ok"] else "FAILS", name, r["detail"][:60]))
sys.exit(0 if all(r["ok"] for r in rows.values()) else 1)
PY
  assert_eq 0 "$(cat "$CASE/rc")" "the program's exit code after the page closed it"
}
