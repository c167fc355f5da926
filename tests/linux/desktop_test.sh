# The desktop services of the Linux program: the tray icon as a
# StatusNotifierItem, notifications, the window's menu bar and its keys,
# context menus, global shortcuts on the X display and start at login, each
# seen from outside the program: a stand-in desktop on a private session
# bus (desktop/desktop_bus.py), a tray host's calls (desktop/tray_client.py),
# real key events (xdotool) and another program holding a key (hold_key.py).

DESKTOP_TOOLS=$(dirname "${BASH_SOURCE[0]}")/desktop

# desktop_bus_start: a private session bus with the stand-in desktop on it,
# for the case's programs; $BUS_PID, $DESKTOP_PID, $CASE/desktop.jsonl.
desktop_bus_start() {
  local address
  dbus-daemon --session --nofork --nopidfile --print-address=1 >"$CASE/bus.address" 2>/dev/null &
  BUS_PID=$!
  for _ in $(seq 1 100); do [ -s "$CASE/bus.address" ] && break; timeout 0.1 tail -f /dev/null 2>/dev/null || true; done
  address=$(head -1 "$CASE/bus.address")
  [ -n "$address" ] || fail "no session bus"
  export DBUS_SESSION_BUS_ADDRESS=$address
  /usr/bin/python3 "$DESKTOP_TOOLS/desktop_bus.py" "$CASE/desktop.jsonl" 2>"$CASE/desktop.err" &
  DESKTOP_PID=$!
  wait_for_line '"ready": true' 30 || fail "the stand-in desktop did not start: $(cat "$CASE/desktop.err")"
}

desktop_bus_stop() {
  local pid
  for pid in ${DESKTOP_PID:-} ${BUS_PID:-}; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  DESKTOP_PID= BUS_PID=
  unset DBUS_SESSION_BUS_ADDRESS
}

# end_case_processes: ends the program, the helpers ($HELPER_PIDS) and the
# stand-in desktop a test started, by their ids.
end_case_processes() {
  [ -z "${APP_PID:-}" ] || { kill "$APP_PID" 2>/dev/null || true; end_group "$APP_PID"; }
  local pid
  for pid in ${HELPER_PIDS:-}; do kill "$pid" 2>/dev/null || true; done
  desktop_bus_stop
}

# wait_for_line TEXT [SECONDS]: until the stand-in desktop's log holds TEXT.
wait_for_line() {
  local limit=$((${2:-30} * 10)) i=0
  while ! grep -qF -- "$1" "$CASE/desktop.jsonl" 2>/dev/null && [ "$i" -lt "$limit" ]; do
    timeout 0.1 tail -f /dev/null 2>/dev/null || true
    i=$((i + 1))
  done
  grep -qF -- "$1" "$CASE/desktop.jsonl" 2>/dev/null
}

# log_value FILTER: a value of the stand-in desktop's log (python expression over `r`, the first line it fits).
log_value() {
  /usr/bin/python3 -c 'import json, sys
for line in open(sys.argv[1]):
    r = json.loads(line)
    try:
        value = eval(sys.argv[2])
    except Exception:
        continue
    if value is not None:
        print(value if isinstance(value, str) else json.dumps(value)); break' "$CASE/desktop.jsonl" "$1"
}

red_png() {
  convert -size 16x16 xc:red "$1"
}

# The item appears on the bus with the page's tooltip and picture and its
# menu; the host's clicks on the menu's items and the middle click reach the
# page; a notification carries the app's name, title and text, and its
# click reaches the page; a hidden window comes back with a click on the
# icon; the menu's Quit ends the program and the item goes, as it goes when
# the program is killed.
test_linux_the_tray_item_its_menu_and_notifications_reach_the_page() {
  new_case desktop-tray
  # Whatever happens, what the test started ends with it.
  trap 'end_case_processes' EXIT
  desktop_bus_start
  mkdir -p "$CASE/app"
  red_png "$CASE/app/red.png"
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>starting</title><script>
const got = [];
const show = () => { document.title = "got " + JSON.stringify(got); };
let hidden = false;
vtl.events.onTrayClick = async () => {
  got.push("click");
  if (hidden) { await vtl.window.show(); hidden = false; got.push("shown"); }
  show();
};
vtl.events.onMenu = (choice) => {
  got.push("menu:" + choice.id + ":" + choice.source); show();
  if (choice.id === "open") vtl.notifications.show({ title: "Build done", body: "3 files written" });
  if (choice.id === "quit") vtl.app.close();
};
// The notification brings the window forward; then the page hides it,
// as it would on closing, until the icon is clicked.
vtl.events.onNotificationClick = async () => {
  got.push("notification"); show();
  await vtl.window.hide(); hidden = true;
};
vtl.tray.show({ tooltip: "Tray test", icon: "red.png", menu: [
  { id: "open", label: "&Open" }, { label: "More", submenu: [{ id: "deep", label: "Deep" }] },
  { separator: true }, { id: "quit", label: "&Quit" }] })
  .then(() => { document.title = "ready"; }, (e) => { document.title = "failed " + e; });
</script>
HTML
  pack_linux "$CASE/app" "[App]\nID=com.vantrel.test.tray\nName=Tray Test\nDirName=app\nIndexHtml=index.html\nAllow=tray, notifications, window\n"
  start_app
  local title item path
  title=$(wait_title ready 60) || fail "the tray was not shown: $(app_title)"
  wait_for_line '"item"' 30 || fail "no item reached the tray's host"
  item=$(log_value 'r["item"]')
  path=$(log_value 'r["path"]')
  local props
  props=$(/usr/bin/python3 "$DESKTOP_TOOLS/tray_client.py" "$item" "$path" props)
  assert_eq "Tray test" "$(echo "$props" | /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["Title"])')" "the tooltip"
  local icon
  icon=$(echo "$props" | /usr/bin/python3 -c 'import json, sys; p = json.load(sys.stdin); print(p["IconThemePath"] + "/" + p["IconName"] + ".png")')
  assert_eq "srgb(255,0,0)" "$(convert "$icon" -format '%[pixel:p{8,8}]' info: 2>/dev/null)" "the icon's picture (the page's red.png)"
  assert_eq '["Tray Test", "-", "_Open", "More", "Deep", "-", "_Quit"]' \
    "$(/usr/bin/python3 "$DESKTOP_TOOLS/tray_client.py" "$item" "$path" labels)" "the menu's labels"
  /usr/bin/python3 "$DESKTOP_TOOLS/tray_client.py" "$item" "$path" secondary >/dev/null
  wait_title 'got ["click"]' 30 >/dev/null || fail "the middle click did not reach the page: $(app_title)"
  /usr/bin/python3 "$DESKTOP_TOOLS/tray_client.py" "$item" "$path" click "_Open" >/dev/null
  wait_title 'got ["click","menu:open:tray"]' 30 >/dev/null || fail "the menu's choice did not reach the page: $(app_title)"
  wait_for_line '"notify"' 30 || fail "no notification"
  assert_eq '["Tray Test", "Build done", "3 files written", ["default", "Open"]]' \
    "$(log_value '[r["app"], r["summary"], r["body"], r["actions"]] if "notify" in r else None')" "the notification"
  [ -s "$(log_value 'r["icon"] if "notify" in r else None')" ] || fail "the notification has no icon file"
  gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
    --method org.freedesktop.Notifications.TestClick "$(log_value 'r["notify"]')" >/dev/null
  # The page hides the window when the notification's click reaches it.
  local i=0
  while [ -n "$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null)" ] && [ "$i" -lt 300 ]; do
    timeout 0.1 tail -f /dev/null 2>/dev/null || true
    i=$((i + 1))
  done
  [ -z "$(xdotool search --onlyvisible --pid "$APP_PID" 2>/dev/null)" ] ||
    fail "the notification's click did not reach the page (the window stayed): $(app_title)"
  /usr/bin/python3 "$DESKTOP_TOOLS/tray_client.py" "$item" "$path" secondary >/dev/null
  wait_title 'got ["click","menu:open:tray","notification","click","shown"]' 30 >/dev/null ||
    fail "the notification's click, or a click on the icon, did not reach the page: $(app_title)"
  /usr/bin/python3 "$DESKTOP_TOOLS/tray_client.py" "$item" "$path" click "_Quit" >/dev/null
  wait_app 60
  assert_eq 0 "$APP_RC" "the program's exit code after Quit"
  wait_for_line '"itemGone"' 30 || fail "the item stayed after the program ended"

  # Killed, the program leaves no item behind either: its bus name goes with it.
  : >"$CASE/desktop.jsonl"
  start_app
  wait_title ready 60 >/dev/null || fail "the tray was not shown again: $(app_title)"
  wait_for_line '"item"' 30 || fail "no item reached the tray's host"
  kill -KILL "$APP_PID"
  wait_app 30
  wait_for_line '"itemGone"' 30 || fail "the item of a killed program stayed"
}

# The menu bar's shortcut and a choice made in it with keys, and a context
# menu's choice, reach the page; its Edit roles select, copy and paste in
# the page; a global shortcut pressed while another
# window has the focus reaches it; one another program holds is refused with
# the reason; when the program ends its shortcut is free again.
test_linux_window_menus_context_menus_and_global_shortcuts_reach_the_page() {
  new_case desktop-menus
  mkdir -p "$CASE/app"
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>starting</title><body>menus
<input id="a" value="hello"> <input id="b"><script>
const got = [];
let popped = false;
// The edit roles act on the focused field: all of #a selected and copied,
// then pasted into #b.
document.addEventListener("copy", () => setTimeout(() => document.getElementById("b").focus()));
document.getElementById("b").addEventListener("input", (e) => { got.push("pasted:" + e.target.value); show(); });
const show = () => { document.title = "got " + JSON.stringify(got); };
vtl.events.onMenu = (choice) => {
  got.push(choice.id + ":" + choice.source); show();
  if (choice.id === "export") document.getElementById("a").focus();
  if (choice.id === "new" && !popped) {
    popped = true;
    vtl.menu.popup([{ id: "cut-it", label: "Cut it" }, { id: "paste-it", label: "Paste it" }]);
  }
};
vtl.events.onShortcut = (info) => { got.push("shortcut:" + info.accelerator); show(); };
(async () => {
  await vtl.menu.setWindowMenu([
    { label: "&File", submenu: [{ id: "new", label: "&New", accelerator: "Ctrl+N" }, { id: "export", label: "&Export" }] },
    { label: "&Edit", submenu: [{ role: "selectAll" }, { role: "copy" }, { role: "paste" }] }]);
  await vtl.shortcuts.register({ accelerator: "Ctrl+Alt+J" }).catch((e) => got.push("refused:" + e));
  await vtl.shortcuts.register({ accelerator: "Ctrl+Alt+K" });
})().then(() => { document.title = "ready " + JSON.stringify(got); }, (e) => { document.title = "failed " + e; });
</script>
HTML
  pack_linux "$CASE/app" "[App]\nID=com.vantrel.test.menus\nName=Menu Test\nDirName=app\nIndexHtml=index.html\nAllow=menu, shortcuts\n"
  trap 'end_case_processes' EXIT
  /usr/bin/python3 "$DESKTOP_TOOLS/hold_key.py" ctrl+alt+j >"$CASE/holder.txt" 2>&1 &
  local holder=$!
  HELPER_PIDS="$holder"
  for _ in $(seq 1 100); do grep -q held "$CASE/holder.txt" && break; timeout 0.1 tail -f /dev/null 2>/dev/null || true; done
  grep -q held "$CASE/holder.txt" || fail "the other program could not hold Ctrl+Alt+J: $(cat "$CASE/holder.txt")"
  start_app
  local title window
  title=$(wait_title "ready" 60) || fail "the page did not set its menus: $(app_title)"
  assert_eq 'ready ["refused:The shortcut Ctrl+Alt+J is in use by another program (or by the desktop): choose another one"]' \
    "$title" "the refusal of a held shortcut"
  window=$(xdotool search --onlyvisible --pid "$APP_PID" | head -1)
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+n
  wait_title_contains '"new:window"' || fail "the menu bar's shortcut did not reach the page: $(app_title)"
  xdotool key Down Down Return
  wait_title_contains '"paste-it:popup"' || fail "the context menu's choice did not reach the page: $(app_title)"
  xdotool windowfocus --sync "$window"
  xdotool key F10 Down Down Return
  wait_title_contains '"export:window"' || fail "the menu bar's choice did not reach the page: $(app_title)"
  xdotool key F10 Right Down Return
  xdotool key F10 Right Down Down Return
  xdotool key F10 Right Down Down Down Return
  wait_title_contains '"pasted:hello"' || fail "the Edit menu's roles did not act on the page: $(app_title)"
  # Another window in front: a global shortcut still reaches the page.
  xmessage -geometry +700+500 "another program" &
  local other=$!
  HELPER_PIDS="$HELPER_PIDS $other"
  local otherWindow=
  for _ in $(seq 1 100); do
    otherWindow=$(xdotool search --onlyvisible --classname xmessage 2>/dev/null | head -1) || true
    [ -n "$otherWindow" ] && break
    timeout 0.1 tail -f /dev/null 2>/dev/null || true
  done
  xdotool windowfocus --sync "$otherWindow"
  assert_eq "$otherWindow" "$(xdotool getwindowfocus)" "the window in front"
  xdotool key --clearmodifiers ctrl+alt+k
  wait_title_contains '"shortcut:Ctrl+Alt+K"' || fail "the global shortcut did not reach the page: $(app_title)"
  kill "$other" "$holder" 2>/dev/null || true
  wait "$other" "$holder" 2>/dev/null || true
  kill "$APP_PID" 2>/dev/null || true
  wait_app 30
  # Ended, the program holds no key any more.
  /usr/bin/python3 "$DESKTOP_TOOLS/hold_key.py" ctrl+alt+k >"$CASE/after.txt" 2>&1 &
  holder=$!
  for _ in $(seq 1 100); do [ -s "$CASE/after.txt" ] && break; timeout 0.1 tail -f /dev/null 2>/dev/null || true; done
  kill "$holder" 2>/dev/null || true
  wait "$holder" 2>/dev/null || true
  assert_eq "held" "$(head -1 "$CASE/after.txt")" "Ctrl+Alt+K after the program ended"
}

# wait_title_contains TEXT: until the window's title holds TEXT (30 s at most).
wait_title_contains() {
  local i=0 title=
  while [ "$i" -lt 300 ]; do
    title=$(app_title)
    case "$title" in *"$1"*) return 0 ;; esac
    kill -0 "$APP_PID" 2>/dev/null || break
    timeout 0.1 tail -f /dev/null 2>/dev/null || true
    i=$((i + 1))
  done
  return 1
}

# Start at login is an XDG autostart entry that names the program with the
# page's arguments; disabled, it is gone.
test_linux_start_at_login_is_an_autostart_entry() {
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
  return got;
})().then((got) => { document.title = "done " + JSON.stringify(got); }, (e) => { document.title = "done " + e; });
</script>
HTML
  pack_linux "$CASE/app" "[App]\nID=$id\nName=Autostart Test\nDirName=app\nIndexHtml=index.html\nAllow=autostart\n"
  start_app
  local title
  title=$(wait_title "done" 60) || true
  kill "$APP_PID" 2>/dev/null || true
  wait_app 30
  assert_eq 'done [false,true,true]' "$title" "isEnabled, enable, isEnabled"
  assert_contains "$entry" "Exec=\"$CASE/app.bin\" \"--hidden\" \"a b\""
  assert_contains "$entry" "Name=Autostart Test"

  start_app --disable
  title=$(wait_title "done" 60) || true
  kill "$APP_PID" 2>/dev/null || true
  wait_app 30
  assert_eq 'done [true,true,false]' "$title" "isEnabled, disable, isEnabled"
  [ ! -e "$entry" ] || fail "the autostart entry is left"
}
