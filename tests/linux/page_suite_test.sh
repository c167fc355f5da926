# The page-side suite (tests/pages/bridge-suite) run by the Linux program.

# suite_app: the suite's app folder in $CASE/app, with its data and module.
suite_app() {
  cp -r "$ROOT/tests/pages/bridge-suite" "$CASE/app"
  cp "$ROOT/tests/fixtures/modern-app/wasm/add.wasm" "$CASE/app/"
  python3 -c 'import sys; open(sys.argv[1], "wb").write(bytes(i % 251 for i in range(4096)))' "$CASE/app/data.bin"
}

test_linux_the_page_side_suite_passes_with_webkitgtk() {
  new_case page-suite
  suite_app
  mkdir -p "$CASE/work" "$CASE/outside"
  echo secret >"$CASE/outside/secret.txt"
  ln -s "$CASE/outside" "$CASE/work/link-out"
  ln -s "$CASE/outside/made-by-link.txt" "$CASE/work/dangling"
  pack_linux "$CASE/app" "[App]\nID=com.vantrel.test.suite\nName=Suite\nDirName=app\nIndexHtml=index.html\nAllow=files.read,files.write,window,clipboard,store,shell\nFileScope=$CASE/work\n"
  start_app "$CASE/work/" "$CASE/work/results.json" "$CASE/outside"
  wait_app 120
  [ -s "$CASE/work/results.json" ] || { cat "$CASE/app.log" >&2; fail "the suite wrote no results (exit $APP_RC)"; }
  python3 - "$CASE/work/results.json" <<'PY' || fail "the suite failed"
import json, sys
rows = json.load(open(sys.argv[1], encoding="utf-8-sig"))
bad = [n for n, r in rows.items() if not r["ok"]]
for name, r in rows.items():
    print("    | %-5s | %-52s | %s" % ("ok" if r["ok"] else "FAILS", name, r["detail"][:60]))
sys.exit(1 if bad else 0)
PY
  assert_eq 0 "$APP_RC" "the program's exit code after the page closed it"
  [ ! -e "$CASE/outside/made-by-link.txt" ] || fail "a write through a dangling link made a file outside the scope"
}
