# The desktop services of the Windows program with the real engine: the
# notification area's icon, its menu and clicks, notifications, the
# window's menu bar and its keys, context menus, global shortcuts and start
# at login, each seen from outside the program (tests/win32/desktop_probe).

PROBE="$ROOT/build/windows/tests/win32/desktop_probe.exe"

# probe ARGS...: runs the probe; its output (without CR) in $PROBED.
probe() {
  PROBED=$(timeout 60 "$WINE" "$PROBE" "$@" 2>/dev/null | tr -d '\r') || true
}

# red_icon FILE: a 16x16 icon file, red all over.
red_icon() {
  python3 - "$1" <<'PY'
import struct, sys
size = 16
pixels = b"\x00\x00\xff\xff" * size * size          # BGRA: red, opaque
mask = b"\x00" * (4 * size)                          # 32-bit rows of the AND mask
header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
image = header + pixels + mask
entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
open(sys.argv[1], "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + image)
PY
}

# wait_for_program_end: waits up to 60 s for the case's program to end by itself.
wait_for_program_end() {
  for _ in $(seq 1 300); do
    [ -z "$(case_processes)" ] && return 0
    sleep 0.2
  done
  fail "the program did not end"
}

# The icon appears with the page's picture; a click and the menu's choices
# reach the page; a notification is shown with its title and text and its
# click reaches the page; closing the window hides it (the page's choice)
# and a click on the icon shows it again; the menu's Quit ends the program
# and the icon goes.
test_real_engine_the_tray_icon_its_menu_and_notifications_reach_the_page() {
  new_case desktop-tray
  red_icon "$CASE/app/red.ico"
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>Tray Test</title><script>
window.got = [];
vtl.events.onTrayClick = () => {
  got.push("click");
  if (got.includes("hidden") && !got.includes("shown")) vtl.window.show().then(() => got.push("shown"));
};
vtl.events.onCloseQuery = () => vtl.window.hide().then(() => got.push("hidden"));
vtl.events.onMenu = (choice) => {
  got.push("menu:" + choice.id + ":" + choice.source);
  if (choice.id === "open") vtl.notifications.show({ title: "Build done", body: "3 files written" });
  if (choice.id === "quit") vtl.app.close();
};
vtl.events.onNotificationClick = () => got.push("notification");
vtl.tray.show({ tooltip: "Tray test", icon: "red.ico", menu: [
  { id: "open", label: "&Open" },
  { label: "More", submenu: [{ id: "deep", label: "Deep" }] },
  { separator: true },
  { id: "quit", label: "&Quit" }] }).then(() => { window.ready = true; }, (e) => { window.failed = String(e); });
</script>
HTML
  pack_app '[App]\nID=com.vantrel.test.tray\nName=Tray Test\nDirName=app\nAllow=tray, notifications, window\n'
  RUN_TIMEOUT=120 start_chromium "$(printf '%s\n' "wait-for window.ready === true || window.failed !== undefined" \
    "probe String(window.failed)" "mark ready" \
    "wait-for got.includes('click')" "mark clicked" \
    "wait-for got.includes('menu:open:tray')" "mark opened" \
    "wait-for got.includes('notification')" "mark notified" \
    "close-window" "wait-for got.includes('hidden')" "mark hidden" \
    "wait-for got.includes('shown')" "mark shown" \
    "probe JSON.stringify(got)")"
  wait_for_mark ready
  assert_eq '"undefined"' "$(probe_result 'String(window.failed)')" "tray.show's answer"
  probe tray-icons
  assert_eq "icons=1" "$(echo "$PROBED" | head -1)" "icons in the notification area"
  assert_eq "colour=ff0000" "$(echo "$PROBED" | sed -n 2p)" "the icon's picture (the page's red.ico)"
  probe tray-click left
  wait_for_mark clicked
  probe tray-click right
  probe menu-choose 1
  wait_for_mark opened
  probe balloon
  # Wine's tooltips do not give their title to another process: the text only.
  assert_eq "text=3 files written" "$(echo "$PROBED" | grep '^text=')" "the notification's text"
  probe notification-click "Tray Test"
  wait_for_mark notified
  wait_for_mark hidden
  probe window-visible "Tray Test"
  assert_eq "visible=0" "$PROBED" "the window after the page hid it on closing"
  probe tray-click left
  wait_for_mark shown
  probe window-visible "Tray Test"
  assert_eq "visible=1" "$PROBED" "the window after a click on the icon"
  probe tray-click right
  probe menu-choose 3  # Open, More, (separator), Quit
  wait_for_program_end
  assert_eq '["click","menu:open:tray","notification","hidden","click","shown"]' "$(probe_json 'JSON.stringify(got)')" \
    "what reached the page"
  probe tray-icons
  assert_eq "icons=0" "$PROBED" "icons left after the program ended"
  kill_case_processes
  expect_no_chromium_left
}

# The menu bar's shortcut and a choice made in it with keys, and a context
# menu's choice, reach the page; its Edit roles select, copy and paste in
# the page (as keys do, through the DevTools protocol); a global shortcut pressed while another
# program is in front reaches it too; one another program holds is refused
# with the reason; at the end the program's shortcut is free again.
test_real_engine_window_menus_context_menus_and_global_shortcuts_reach_the_page() {
  new_case desktop-menus
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>Menu Test</title><body>menus
<input id="a" value="hello"> <input id="b"><script>
window.got = [];
let popped = false;
// The edit roles act on the focused field: all of #a selected and copied,
// then pasted into #b.
document.addEventListener("copy", () => setTimeout(() => document.getElementById("b").focus()));
document.getElementById("b").addEventListener("input", (e) => got.push("pasted:" + e.target.value));
vtl.events.onMenu = (choice) => {
  got.push(choice.id + ":" + choice.source);
  if (choice.id === "export") document.getElementById("a").focus();
  if (choice.id === "new" && !popped) {
    popped = true;
    vtl.menu.popup([{ id: "cut-it", label: "Cut it" }, { id: "paste-it", label: "Paste it" }]);
  }
};
vtl.events.onShortcut = (info) => got.push("shortcut:" + info.accelerator);
(async () => {
  await vtl.menu.setWindowMenu([
    { label: "&File", submenu: [{ id: "new", label: "&New", accelerator: "Ctrl+N" }, { id: "export", label: "&Export" }] },
    { label: "&Edit", submenu: [{ role: "selectAll" }, { role: "copy" }, { role: "paste" }] }]);
  await vtl.shortcuts.register({ accelerator: "Ctrl+Alt+J" }).catch((e) => got.push("refused:" + e));
  await vtl.shortcuts.register({ accelerator: "Ctrl+Alt+K" });
  window.ready = true;
})().catch((e) => { window.failed = String(e); window.ready = true; });
</script>
HTML
  pack_app '[App]\nID=com.vantrel.test.menus\nName=Menu Test\nDirName=app\nAllow=menu, shortcuts\n'
  # Another program holds Ctrl+Alt+J before the app starts.
  timeout 120 "$WINE" "$PROBE" shortcut-hold Ctrl+Alt+J >"$CASE/holder.txt" 2>/dev/null &
  local holder=$!
  for _ in $(seq 1 100); do grep -q held "$CASE/holder.txt" && break; sleep 0.2; done
  grep -q held "$CASE/holder.txt" || fail "the other program could not hold Ctrl+Alt+J"
  # A person clicks into the page before typing: the keys then go to it.
  RUN_TIMEOUT=120 start_chromium "$(printf '%s\n' "wait-for window.ready === true" "probe String(window.failed)" \
    "click body" "mark ready" \
    "wait-for got.includes('paste-it:popup')" "mark popup" \
    "wait-for got.includes('export:window')" "mark bar" \
    "wait-for got.includes('pasted:hello')" "mark pasted" \
    "wait-for got.includes('shortcut:Ctrl+Alt+K')" "mark shortcut" \
    "probe JSON.stringify(got)" "close-window")"
  wait_for_mark ready
  assert_eq '"undefined"' "$(probe_result 'String(window.failed)')" "the page's set-up"
  probe keys "Menu Test" Ctrl+N
  probe menu-choose 2
  wait_for_mark popup
  # Typed into the page, the key reached the menu through the browser's
  # AcceleratorKeyPressed (as WebView2 offers it), which the program took.
  grep -q '"event":"AcceleratorKeyPressed","virtualKey":78,"handled":true' "$CASE/webview2.jsonl" ||
    fail "Ctrl+N did not reach the menu through AcceleratorKeyPressed"
  probe keys "Menu Test" F10 Down Down Enter
  wait_for_mark bar
  probe keys "Menu Test" F10 Right Down Enter
  probe keys "Menu Test" F10 Right Down Down Enter
  probe keys "Menu Test" F10 Right Down Down Down Enter
  wait_for_mark pasted
  probe shortcut-press Ctrl+Alt+K
  assert_eq "foreground=probe" "$PROBED" "another program in front"
  wait_for_mark shortcut
  wait_for_program_end
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  local got
  got=$(probe_json 'JSON.stringify(got)')
  assert_contains <(echo "$got") '"refused:The shortcut Ctrl+Alt+J is in use by another program'
  assert_contains <(echo "$got") '"new:window","paste-it:popup","export:window","pasted:hello","shortcut:Ctrl+Alt+K"'
  probe shortcut-free Ctrl+Alt+K
  assert_eq "free" "$PROBED" "Ctrl+Alt+K after the program ended"
  kill_case_processes
  expect_no_chromium_left
}

# run_key_value ID: the app's value in the user's Run key (empty when none).
run_key_value() {
  "$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v "$1" 2>/dev/null | tr -d '\r' |
    awk -F'    ' 'NF >= 4 {print $4}' || true
}

# Start at login names the program's real path with the page's arguments
# and reads back; disabled, it is gone (the setup's uninstaller takes it
# too: windows_integration_test.sh).
test_real_engine_start_at_login_is_written_read_back_and_removed() {
  new_case desktop-autostart
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>Autostart Test</title><script>
window.got = [];
(async () => {
  const disabling = (await vtl.app.getArgs()).includes("--disable");
  got.push(await vtl.autostart.isEnabled());
  got.push(disabling ? await vtl.autostart.disable() : await vtl.autostart.enable({ args: ["--hidden", "a b"] }));
  got.push(await vtl.autostart.isEnabled());
})().catch((e) => got.push(String(e))).then(() => { window.done = true; });
</script>
HTML
  pack_app '[App]\nID=com.vantrel.test.autostart\nName=Autostart Test\nDirName=app\nAllow=autostart\n'
  "$WINE" reg delete 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v com.vantrel.test.autostart /f \
    >/dev/null 2>&1 || true
  run_chromium "$(printf '%s\n' "wait-for window.done === true" "probe JSON.stringify(got)" "close-window")"
  assert_eq "[false,true,true]" "$(probe_json 'JSON.stringify(got)')" "isEnabled, enable, isEnabled"
  assert_eq "\"$(winpath "$CASE/app.exe")\" \"--hidden\" \"a b\"" "$(run_key_value com.vantrel.test.autostart)" \
    "the Run key's command"
  run_chromium "$(printf '%s\n' "wait-for window.done === true" "probe JSON.stringify(got)" "close-window")" --disable
  assert_eq "[true,true,false]" "$(probe_json 'JSON.stringify(got)')" "isEnabled, disable, isEnabled"
  assert_eq "" "$(run_key_value com.vantrel.test.autostart)" "the Run key after disable()"
}
