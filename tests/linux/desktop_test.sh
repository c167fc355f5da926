# The desktop services of the Linux program: start at login as an XDG
# autostart entry in the case's own configuration folder; the services not
# built for Linux yet say so.

test_linux_start_at_login_is_an_autostart_entry_and_missing_services_say_so() {
  new_case desktop-autostart
  local id=com.vantrel.test.autostart entry
  entry=$CASE/config/autostart/$id.desktop
  mkdir -p "$CASE/app"
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>starting</title><script>
(async () => {
  const got = [];
  const disabling = (await vtl.app.getArgs()).includes("--disable");
  got.push(await vtl.autostart.isEnabled());
  got.push(disabling ? await vtl.autostart.disable() : await vtl.autostart.enable({ args: ["--hidden", "a b"] }));
  got.push(await vtl.autostart.isEnabled());
  got.push(await vtl.tray.isSupported());
  got.push(await vtl.tray.show({ tooltip: "x" }).catch((e) => e));
  return got;
})().then((got) => { document.title = "done " + JSON.stringify(got); }, (e) => { document.title = "done " + e; });
</script>
HTML
  pack_linux "$CASE/app" "[App]\nID=$id\nName=Autostart Test\nDirName=app\nIndexHtml=index.html\nAllow=autostart, tray\n"
  start_app
  local title
  title=$(wait_title "done" 60) || true
  kill "$APP_PID" 2>/dev/null || true
  wait_app 30
  assert_eq 'done [false,true,true,false,"The tray icon is not available in the Linux program yet"]' "$title" \
    "what the page learnt"
  assert_contains "$entry" "Exec=\"$CASE/app.bin\" \"--hidden\" \"a b\""
  assert_contains "$entry" "Name=Autostart Test"

  start_app --disable
  title=$(wait_title "done" 60) || true
  kill "$APP_PID" 2>/dev/null || true
  wait_app 30
  assert_eq 'done [true,true,false,false,"The tray icon is not available in the Linux program yet"]' "$title" \
    "what the page learnt after disable()"
  [ ! -e "$entry" ] || fail "the autostart entry is left"
}
