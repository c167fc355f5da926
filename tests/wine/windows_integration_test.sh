# The packaged app in Windows: link schemes and file types registered for the
# user open the running app through the shell, and go again on request.

# reg_value KEY [NAME]: a value under HKEY_CURRENT_USER\Software\Classes as
# `reg query` prints it (empty when missing).
reg_value() {
  local args=(query "HKCU\\Software\\Classes\\$1")
  if [ -n "${2:-}" ]; then args+=(/v "$2"); else args+=(/ve); fi
  "$WINE" reg "${args[@]}" 2>/dev/null | tr -d '\r' | awk -F'    ' 'NF >= 4 {print $4}' || true
}

# Windows' HKEY_CLASSES_ROOT shows the user's classes over the machine's;
# Wine 8's shell reads the machine's only. mirror_user_classes KEY... copies
# the user's keys there for the shell to find; forget_machine_classes takes
# them away again.
mirror_user_classes() {
  local key
  for key in "$@"; do
    "$WINE" reg copy "HKCU\\Software\\Classes\\$key" "HKLM\\Software\\Classes\\$key" /s /f >/dev/null 2>&1 ||
      fail "cannot mirror $key"
  done
}
forget_machine_classes() {
  local key
  for key in "$@"; do "$WINE" reg delete "HKLM\\Software\\Classes\\$key" /f >/dev/null 2>&1 || true; done
}

# A link and a document opened by the shell (ShellExecute through `start`)
# after `App.exe --register` reach the running page as second launches; after
# `--unregister` the registrations are gone.
test_real_engine_registered_links_and_file_types_open_the_running_app() {
  new_case links-and-types
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>links</title><script>
window.got = [];
vtl.events.onSecondInstance = (info) => { window.got.push(info.args); };
window.ready = true;
</script>
HTML
  pack_app '[App]\nID=com.vantrel.test.links\nName=Link Test\nDirName=app\nLinkSchemes=vtltest-link\nFileTypes=.vtlnote\n'
  echo "a note" >"$CASE/my note.vtlnote"
  run_exe "$CASE/app.exe" --register
  assert_eq 0 "$RC" "--register exit code"
  assert_eq "\"$(winpath "$CASE/app.exe")\" \"%1\"" "$(reg_value 'vtltest-link\shell\open\command')" "the link's command"
  assert_eq "URL:Link Test" "$(reg_value vtltest-link)" "the link's name"
  assert_eq "Vantrel.com.vantrel.test.links.vtlnote" "$(reg_value .vtlnote)" "the file type's handler"
  assert_eq "\"$(winpath "$CASE/app.exe")\" \"%1\"" \
    "$(reg_value 'Vantrel.com.vantrel.test.links.vtlnote\shell\open\command')" "the file type's command"

  local keys=(vtltest-link .vtlnote Vantrel.com.vantrel.test.links.vtlnote)
  mirror_user_classes "${keys[@]}"
  RUN_TIMEOUT=60 start_chromium "$(printf '%s\n' "wait-for window.ready === true" "mark ready" \
    "wait-for window.got.length >= 2" "probe JSON.stringify(window.got)" "close-window")"
  wait_for_mark ready
  VANTREL_STANDIN_TRANSCRIPT="$CASE/link.jsonl" timeout 30 "$WINE" start /wait 'vtltest-link://open/item?id=7&x=%20y' \
    >/dev/null 2>&1 || fail "the link's launch failed"
  VANTREL_STANDIN_TRANSCRIPT="$CASE/doc.jsonl" timeout 30 "$WINE" start /wait "$(winpath "$CASE/my note.vtlnote")" \
    >/dev/null 2>&1 || fail "the document's launch failed"
  wait "$PROGRAM" || true
  forget_machine_classes "${keys[@]}"
  kill_case_processes
  expect_no_chromium_left
  assert_eq 0 "$(cat "$CASE/rc")" "the first's exit code"
  python3 - "$(probe_json 'JSON.stringify(window.got)')" "$(winpath "$CASE/my note.vtlnote")" <<'PY' ||
import json, sys
got = json.loads(sys.argv[1])
ok = got[0] == ["vtltest-link://open/item?id=7&x=%20y"] and [a.lower() for a in got[1]] == [sys.argv[2].lower()]
sys.exit(0 if ok else 1)
PY
    fail "second launches: $(probe_json 'JSON.stringify(window.got)')"

  run_exe "$CASE/app.exe" --unregister
  assert_eq 0 "$RC" "--unregister exit code"
  assert_eq "" "$(reg_value 'vtltest-link\shell\open\command')" "the link's command after --unregister"
  assert_eq "" "$(reg_value .vtlnote)" "the file type after --unregister"
  "$WINE" reg query 'HKCU\Software\Classes\Vantrel.com.vantrel.test.links.vtlnote' >/dev/null 2>&1 &&
    fail "the file type's identifier is left" || true
}

# Files picked in an <input type=file> reach the page's script with their
# absolute paths through vtl.files.getPaths (postMessageWithAdditionalObjects);
# an object that is no file gives null.
test_real_engine_picked_files_give_the_page_their_paths() {
  new_case picked-files
  cat >"$CASE/app/index.html" <<'HTML'
<!DOCTYPE html><meta charset="utf-8"><title>pick</title>
<input type="file" id="picker" multiple>
<script>
document.getElementById('picker').addEventListener('change', async (event) => {
  const files = [...event.target.files];
  try {
    window.paths = await vtl.files.getPaths([...files, new Blob(['x'])]);
  } catch (e) {
    window.paths = 'rejected: ' + e;
  }
});
</script>
HTML
  pack_app '[App]\nID=com.vantrel.test.picked\nName=Picked\nDirName=app\n'
  mkdir -p "$CASE/my files"
  echo one >"$CASE/my files/a note.txt"
  echo two >"$CASE/my files/ünï ✓.txt"
  local first second
  first=$(winpath "$CASE/my files/a note.txt")
  second=$(winpath "$CASE/my files/ünï ✓.txt")
  run_chromium "wait-for !!document.getElementById('picker')
choose-files #picker $first|$second
wait-for window.paths !== undefined
probe JSON.stringify(window.paths)
close-window"
  assert_eq 0 "$RC" "exit code"
  python3 - "$(probe_json 'JSON.stringify(window.paths)')" "$first" "$second" <<'PY' ||
import json, sys
paths = json.loads(sys.argv[1])
ok = isinstance(paths, list) and [p.lower() if p else p for p in paths] == [sys.argv[2].lower(), sys.argv[3].lower(), None]
sys.exit(0 if ok else 1)
PY
    fail "paths: $(probe_json 'JSON.stringify(window.paths)')"
}

# uninstall_entry ID [VALUE]: a value of the app's entry in the installed
# programs (DisplayName when not given); empty when there is none.
uninstall_entry() {
  "$WINE" reg query "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$1" /v "${2:-DisplayName}" 2>/dev/null |
    tr -d '\r' | awk -F'    ' 'NF >= 4 {print $4}' || true
}

# pack_setup VERSION TITLE: packs $CASE/app (its page titled TITLE) with a
# setup program $CASE/setup-VERSION.exe and an MSI $CASE/app-VERSION.msi.
pack_setup() {
  sed -i "s|<title>.*</title>|<title>$2</title>|" "$CASE/app/index.html"
  mkdir -p "$CASE/v$1"
  printf '[App]\nID=com.vantrel.test.setup\nName=Setup Test\nDirName=app\nLinkSchemes=vtltest-setup\nFileTypes=.vtlsetup\n' \
    >"$CASE/vtl.ini"
  "$PACK" --quiet --runtime "$RUNTIME" --app "$CASE/app" --ini "$CASE/vtl.ini" --loader "$STANDIN_LOADER" \
    --output "$CASE/v$1/Setup Test.exe" --setup "$CASE/setup-$1.exe" --msi "$CASE/app-$1.msi" \
    --product-version "$1" --company "Vantrel Tests"
}

# The per-user setup installed silently, upgraded by a newer one and
# uninstalled: shortcut, uninstall entry and registrations come and go, the
# installed program serves its page, and the app's data survives.
test_real_engine_the_setup_installs_upgrades_and_uninstalls_for_the_user() {
  new_case setup
  echo '<!DOCTYPE html><meta charset="utf-8"><title>v1</title><p>installed</p>' >"$CASE/app/index.html"
  pack_setup 1.0.0.0 "version one"
  pack_setup 1.1.0.0 "version two"
  local appdata programs shortcut
  appdata=$(wine_local_appdata)
  programs="$appdata/Programs/Setup Test"
  shortcut=$(dirname "$appdata")/Roaming/Microsoft/Windows/Start\ Menu/Programs/Setup\ Test.lnk
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"

  timeout 60 "$WINE" "$CASE/setup-1.0.0.0.exe" /S || fail "the setup failed"
  [ -f "$programs/Setup Test.exe" ] || fail "no program in $programs"
  [ -f "$programs/Uninstall.exe" ] || fail "no uninstaller"
  [ -f "$shortcut" ] || fail "no Start-menu shortcut"
  assert_eq "Setup Test" "$(uninstall_entry com.vantrel.test.setup)" "the uninstall entry's name"
  assert_eq "1.0.0.0" "$(uninstall_entry com.vantrel.test.setup DisplayVersion)" "the installed version"
  assert_eq "Vantrel Tests" "$(uninstall_entry com.vantrel.test.setup Publisher)" "the publisher"
  assert_eq "$(printf '"%s" "%%1"' "$("$WINE" winepath -w "$programs/Setup Test.exe" 2>/dev/null | tr -d '\r')")" \
    "$(reg_value 'vtltest-setup\shell\open\command')" "the link's command"
  assert_eq "Vantrel.com.vantrel.test.setup.vtlsetup" "$(reg_value .vtlsetup)" "the file type's handler"

  # The app's data of a run: kept through the upgrade and the uninstall.
  mkdir -p "$appdata/com.vantrel.test.setup"
  echo "kept" >"$appdata/com.vantrel.test.setup/marker.txt"

  timeout 60 "$WINE" "$CASE/setup-1.1.0.0.exe" /S || fail "the upgrade failed"
  assert_eq "1.1.0.0" "$(uninstall_entry com.vantrel.test.setup DisplayVersion)" "the version after the upgrade"
  assert_eq 1 "$("$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null |
    tr -d '\r' | grep -ci 'com.vantrel.test.setup')" "uninstall entries after the upgrade"
  cmp -s "$programs/Setup Test.exe" "$CASE/v1.1.0.0/Setup Test.exe" || fail "the upgrade did not replace the program"

  # The installed program starts and serves its (new) page.
  printf '%s\n' "wait-for document.title === 'version two'" "probe document.title" "close-window" >"$CASE/scenario.txt"
  VANTREL_STANDIN_ENGINE=chromium VANTREL_STANDIN_CHROMIUM_HELPER="$CHROMIUM_HELPER" \
    VANTREL_STANDIN_SCENARIO="$(winpath "$CASE/scenario.txt")" RUN_TIMEOUT=60 run_exe "$programs/Setup Test.exe"
  expect_no_chromium_left
  assert_eq 0 "$RC" "the installed program's exit code"
  assert_eq '"version two"' "$(probe_result 'document.title')" "the installed program's page"

  # The app set itself to start at login (vtl.autostart.enable writes this).
  "$WINE" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v com.vantrel.test.setup \
    /d "\"$("$WINE" winepath -w "$programs/Setup Test.exe" 2>/dev/null | tr -d '\r')\"" /f >/dev/null 2>&1 ||
    fail "cannot write the Run key"

  # Uninstalling: the uninstaller copies itself away and ends at once.
  timeout 60 "$WINE" "$programs/Uninstall.exe" /S || fail "the uninstaller failed"
  for _ in $(seq 1 100); do
    [ -z "$(uninstall_entry com.vantrel.test.setup)" ] && [ ! -e "$programs" ] && break
    sleep 0.3
  done
  [ ! -e "$programs" ] || fail "left after uninstalling: $(ls "$programs")"
  [ ! -e "$shortcut" ] || fail "the shortcut is left"
  assert_eq "" "$(uninstall_entry com.vantrel.test.setup)" "the uninstall entry after uninstalling"
  assert_eq "" "$(reg_value 'vtltest-setup\shell\open\command')" "the link after uninstalling"
  assert_eq "" "$(reg_value .vtlsetup)" "the file type after uninstalling"
  assert_eq "" "$("$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v com.vantrel.test.setup \
    2>/dev/null | tr -d '\r' | grep -i com.vantrel.test.setup)" "the start at login after uninstalling"
  assert_eq "kept" "$(cat "$appdata/com.vantrel.test.setup/marker.txt" 2>/dev/null)" "the app's data"

  # Asked for, the uninstall takes the app's data too.
  timeout 60 "$WINE" "$CASE/setup-1.1.0.0.exe" /S || fail "installing again failed"
  timeout 60 "$WINE" "$programs/Uninstall.exe" /S /REMOVEDATA || fail "the uninstaller failed"
  for _ in $(seq 1 100); do
    [ ! -e "$programs" ] && [ ! -e "$appdata/com.vantrel.test.setup" ] && break
    sleep 0.3
  done
  [ ! -e "$appdata/com.vantrel.test.setup" ] || fail "/REMOVEDATA left the app's data"
  [ ! -e "$programs" ] || fail "left after the second uninstall: $(ls "$programs")"

  # Installed and removed by Windows Installer, the MSI takes the start at
  # login with it too (an upgrade's removal of the older version does not).
  timeout 120 "$WINE" msiexec /i "$(winpath "$CASE/app-1.1.0.0.msi")" /qn >/dev/null 2>&1 ||
    fail "Windows Installer could not install the MSI"
  [ -f "$programs/Setup Test.exe" ] || fail "the MSI installed no program in $programs"
  "$WINE" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v com.vantrel.test.setup \
    /d "\"$("$WINE" winepath -w "$programs/Setup Test.exe" 2>/dev/null | tr -d '\r')\"" /f >/dev/null 2>&1 ||
    fail "cannot write the Run key"
  timeout 120 "$WINE" msiexec /x "$(winpath "$CASE/app-1.1.0.0.msi")" /qn >/dev/null 2>&1 ||
    fail "Windows Installer could not remove the MSI"
  [ ! -e "$programs/Setup Test.exe" ] || fail "the MSI's program is left"
  assert_eq "" "$("$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v com.vantrel.test.setup \
    2>/dev/null | tr -d '\r' | grep -i com.vantrel.test.setup)" "the start at login after the MSI's removal"

  # The MSI holds the same program and the same registrations.
  msiinfo export "$CASE/app-1.1.0.0.msi" File | grep -q $'\tSetup Test.exe\t' || fail "the MSI lacks the program"
  msi_rows "$CASE/app-1.1.0.0.msi" >"$CASE/msi-rows.txt"
  sort >"$CASE/setup-rows.txt" <<'ROWS'
Software\Classes\.vtlsetup\OpenWithProgids|Vantrel.com.vantrel.test.setup.vtlsetup|
Software\Classes\.vtlsetup||Vantrel.com.vantrel.test.setup.vtlsetup
Software\Classes\Vantrel.com.vantrel.test.setup.vtlsetup\DefaultIcon||"[INSTALLDIR]Setup Test.exe",0
Software\Classes\Vantrel.com.vantrel.test.setup.vtlsetup\shell\open\command||"[INSTALLDIR]Setup Test.exe" "%1"
Software\Classes\Vantrel.com.vantrel.test.setup.vtlsetup||Setup Test VTLSETUP file
Software\Classes\vtltest-setup\DefaultIcon||"[INSTALLDIR]Setup Test.exe",0
Software\Classes\vtltest-setup\shell\open\command||"[INSTALLDIR]Setup Test.exe" "%1"
Software\Classes\vtltest-setup|URL Protocol|
Software\Classes\vtltest-setup|VantrelAppId|com.vantrel.test.setup
Software\Classes\vtltest-setup||URL:Setup Test
ROWS
  diff "$CASE/setup-rows.txt" "$CASE/msi-rows.txt" >/dev/null || fail "MSI rows: $(diff "$CASE/setup-rows.txt" "$CASE/msi-rows.txt")"
  msiinfo tables "$CASE/app-1.1.0.0.msi" | grep -qx Shortcut || fail "the MSI has no shortcut table"
}

# A running program cannot be replaced: the silent upgrade ends with exit
# code 2 and changes nothing (the entry keeps the installed version); once
# the app is closed it goes through. The uninstall waits the same way.
test_a_silent_setup_over_the_running_app_fails_and_changes_nothing() {
  new_case setup-running
  echo '<!DOCTYPE html><meta charset="utf-8"><title>v1</title>' >"$CASE/app/index.html"
  pack_setup 1.0.0.0 "version one"
  pack_setup 1.1.0.0 "version two"
  local programs rc
  programs="$(wine_local_appdata)/Programs/Setup Test"
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
  timeout 60 "$WINE" "$CASE/setup-1.0.0.0.exe" /S || fail "the setup failed"
  # The installed app runs (the scripted engine) until the test closes it.
  printf '%s\n' "wait 60000" >"$CASE/scenario.txt"
  (
    VANTREL_STANDIN_SCENARIO="$(winpath "$CASE/scenario.txt")" RUN_TIMEOUT=90 run_exe "$programs/Setup Test.exe"
    echo "$RC" >"$CASE/rc"
  ) 2>/dev/null &  # (the shell's word about the process the test ends)
  local runner=$!
  for _ in $(seq 1 100); do
    grep -q '"call":"Navigate"' "$CASE/webview2.jsonl" 2>/dev/null && break
    sleep 0.2
  done
  set +e
  timeout 60 "$WINE" "$CASE/setup-1.1.0.0.exe" /S
  rc=$?
  # The uninstaller hands over to a copy of itself in the temporary folder
  # and ends at once: its work is done when the copy has ended.
  timeout 60 "$WINE" "$programs/Uninstall.exe" /S
  set -e
  for _ in $(seq 1 150); do
    pgrep -fi 'nsu[^/]*\.tmp' >/dev/null || break
    sleep 0.2
  done
  assert_eq 2 "$rc" "the upgrade's exit code while the app runs"
  cmp -s "$programs/Setup Test.exe" "$CASE/v1.0.0.0/Setup Test.exe" || fail "the running program was changed"
  assert_eq "1.0.0.0" "$(uninstall_entry com.vantrel.test.setup DisplayVersion)" "the installed version"
  [ -f "$programs/Setup Test.exe" ] && [ -n "$(uninstall_entry com.vantrel.test.setup)" ] ||
    fail "the uninstall took something away while the app ran"
  # The installed program's processes, by their ids.
  local installed
  installed=$(pgrep -f 'Programs/Setup Test/Setup Test\.exe' || true)
  [ -z "$installed" ] || kill $installed 2>/dev/null || true
  wait "$runner" || true
  timeout 60 "$WINE" "$CASE/setup-1.1.0.0.exe" /S || fail "the upgrade failed once the app was closed"
  cmp -s "$programs/Setup Test.exe" "$CASE/v1.1.0.0/Setup Test.exe" || fail "the upgrade did not replace the program"
  timeout 60 "$WINE" "$programs/Uninstall.exe" /S /REMOVEDATA || fail "the uninstall failed"
  for _ in $(seq 1 100); do
    [ ! -e "$programs" ] && break
    sleep 0.3
  done
  [ ! -e "$programs" ] || fail "left after uninstalling: $(ls "$programs")"
}

# msi_rows MSI: the classes rows of an MSI as "key|name|value", sorted, with
# the keys that the packer's actions set (when free) put in.
msi_rows() {
  python3 - "$(msiinfo export "$1" CustomAction)" "$(msiinfo export "$1" Registry)" <<'PY'
import sys
table = lambda text: [line.split("\t") for line in text.replace("\r", "").split("\n")[3:] if line]
keys = {"[%s]" % row[2]: row[3] for row in table(sys.argv[1]) if row[1] == "51"}
rows = []
for row in table(sys.argv[2]):
    key = row[2]
    for property, target in keys.items():
        if key.startswith(property):
            key = target + key[len(property):]
    if key.startswith("Software\\Classes"):
        rows.append("%s|%s|%s" % (key, row[3], row[4]))
print("\n".join(sorted(rows)))
PY
}

# The MSI installed for the user: where a link scheme and a file type's
# default belong to another program, they stay its own through the install
# and the uninstall; where they are free, the app takes them and gives them
# back.
test_the_msi_keeps_other_programs_registrations() {
  new_case msi
  echo '<!DOCTYPE html><title>msi</title>' >"$CASE/app/index.html"
  pack_setup 1.0.0.0 "from the msi"
  local programs msi
  programs="$(wine_local_appdata)/Programs/Setup Test"
  msi=$(winpath "$CASE/app-1.0.0.0.msi")
  "$WINE" reg add 'HKCU\Software\Classes\.vtlsetup' /ve /d Other.vtlsetup /f >/dev/null 2>&1
  "$WINE" reg add 'HKCU\Software\Classes\vtltest-setup\shell\open\command' /ve /d 'other.exe "%1"' /f >/dev/null 2>&1
  timeout 60 "$WINE" msiexec /i "$msi" /qn || fail "the MSI did not install"
  [ -f "$programs/Setup Test.exe" ] || fail "no program in $programs"
  assert_eq "Other.vtlsetup" "$(reg_value .vtlsetup)" "another program's default, after installing"
  assert_eq 'other.exe "%1"' "$(reg_value 'vtltest-setup\shell\open\command')" "another program's scheme, after installing"
  assert_eq "" "$(reg_value vtltest-setup VantrelAppId)" "the other program's scheme marked as the app's"
  [ -n "$("$WINE" reg query 'HKCU\Software\Classes\.vtlsetup\OpenWithProgids' /v Vantrel.com.vantrel.test.setup.vtlsetup 2>/dev/null)" ] ||
    fail "the app is not among the file type's programs"
  timeout 60 "$WINE" msiexec /x "$msi" /qn || fail "the MSI did not uninstall"
  [ ! -e "$programs/Setup Test.exe" ] || fail "the program is left"
  assert_eq "Other.vtlsetup" "$(reg_value .vtlsetup)" "another program's default, after uninstalling"
  assert_eq 'other.exe "%1"' "$(reg_value 'vtltest-setup\shell\open\command')" "another program's scheme, after uninstalling"

  # Free: the app's own while installed, gone after.
  "$WINE" reg delete 'HKCU\Software\Classes\.vtlsetup' /f >/dev/null 2>&1
  "$WINE" reg delete 'HKCU\Software\Classes\vtltest-setup' /f >/dev/null 2>&1
  timeout 60 "$WINE" msiexec /i "$msi" /qn || fail "the MSI did not install"
  assert_eq "Vantrel.com.vantrel.test.setup.vtlsetup" "$(reg_value .vtlsetup)" "the file type's default"
  assert_eq "com.vantrel.test.setup" "$(reg_value vtltest-setup VantrelAppId)" "the scheme's owner"
  [ -n "$(reg_value 'vtltest-setup\shell\open\command')" ] || fail "the scheme opens nothing"
  timeout 60 "$WINE" msiexec /x "$msi" /qn || fail "the MSI did not uninstall"
  assert_eq "" "$(reg_value .vtlsetup)" "the file type's default after uninstalling"
  assert_eq "" "$(reg_value 'vtltest-setup\shell\open\command')" "the scheme after uninstalling"
  "$WINE" reg delete 'HKCU\Software\Classes\.vtlsetup' /f >/dev/null 2>&1 || true
  "$WINE" reg delete 'HKCU\Software\Classes\vtltest-setup' /f >/dev/null 2>&1 || true
}

# start_dev_server ROOT PORT: the test's dev server, its id in $DEV_SERVER.
start_dev_server() {
  node "$ROOT/tests/wine/dev_server.mjs" "$1" "$2" >"$CASE/dev-server.txt" 2>&1 &
  DEV_SERVER=$!
  for _ in $(seq 1 50); do
    grep -q listening "$CASE/dev-server.txt" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the dev server did not start"
}

dev_page() {  # TITLE: the dev server's page
  cat <<HTML
<!DOCTYPE html><meta charset="utf-8"><title>$1</title><script src="/__client.js"></script>
<script>vtl.hello().then((v) => { window.hello = v; });
vtl.window.getTitle().then((t) => { window.caption = t; });</script>
HTML
}

# A development build shows the dev server's page with the bridge, reloads
# through the server's own signal when a file changes, shows the error page
# while the server is away and the app again once it is back; its title says
# it is one. A release package with the same address in vtl.ini ignores it.
test_real_engine_a_development_build_follows_its_dev_server() {
  new_case dev-build
  mkdir -p "$CASE/web"
  dev_page "dev one" >"$CASE/web/index.html"
  echo '<!DOCTYPE html><title>packaged</title>' >"$CASE/app/index.html"
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  pack_app '[App]\nID=com.vantrel.test.dev\nName=Dev\nDirName=app\nAllow=window\n' --dev-url "http://127.0.0.1:$port/"
  start_dev_server "$CASE/web" "$port"
  start_chromium "$(printf '%s\n' "wait-for document.title === 'dev one' && window.hello === '2021.10' && !!window.caption" \
    "probe window.caption" "mark one" \
    "wait-for document.title === 'dev two' && window.hello === '2021.10'" "mark two" \
    "wait-for window.__devServerLost === true" "probe location.reload()" \
    "wait-for location.href.startsWith('chrome-error:')" "mark error" \
    "wait-for document.title === 'dev two' && window.hello === '2021.10'" \
    "probe JSON.stringify([document.title, window.hello])" "close-window")"
  wait_for_mark one
  dev_page "dev two" >"$CASE/web/index.html"
  wait_for_mark two
  kill "$DEV_SERVER"
  wait "$DEV_SERVER" 2>/dev/null || true
  wait_for_mark error
  start_dev_server "$CASE/web" "$port"
  wait "$PROGRAM" || true
  kill "$DEV_SERVER" 2>/dev/null || true
  kill_case_processes
  expect_no_chromium_left
  assert_eq 0 "$(cat "$CASE/rc")" "the development build's exit code"
  assert_eq "\"dev one — development build (http://127.0.0.1:$port/)\"" "$(probe_result 'window.caption')" \
    "the window's title"
  assert_eq '["dev two","2021.10"]' "$(probe_json 'JSON.stringify([document.title, window.hello])')" "after the restart"

  # The same address in a release package's vtl.ini is only an unknown key.
  mv "$CASE/webview2.jsonl" "$CASE/webview2-development.jsonl"
  pack_app "[App]\nID=com.vantrel.test.dev\nName=Dev\nDirName=app\nDevUrl=http://127.0.0.1:$port/\n" 2>"$CASE/pack.txt"
  assert_contains "$CASE/pack.txt" '[App] DevUrl: the program does not know this key'
  start_dev_server "$CASE/web" "$port"
  RUN_TIMEOUT=60 run_chromium "wait-for document.readyState === 'complete' && document.title !== ''
probe document.title
close-window"
  kill "$DEV_SERVER" 2>/dev/null || true
  assert_eq '"packaged"' "$(probe_result 'document.title')" "the release package's page"
}

# The web developer's way: an app made by `vantrel-pack init`, its script
# changed to use @vantrel/api installed from the package's npm pack tarball,
# built by Vite, packed and run: the bridge answers through the package.
test_real_engine_a_vite_app_from_the_starter_calls_the_bridge_through_the_package() {
  new_case vite-app
  bash "$ROOT/scripts/install-npm-tools.sh"
  "$PACK" init "$CASE/proj" >/dev/null
  (cd "$ROOT/packages/api" && npm pack --silent --pack-destination "$CASE" >/dev/null)
  local tarball
  tarball=$(ls "$CASE"/vantrel-api-*.tgz)
  echo '{"name": "vite-app", "private": true, "type": "module"}' >"$CASE/proj/package.json"
  (cd "$CASE/proj" && npm install --no-audit --no-fund --no-package-lock --offline "$tarball" >/dev/null) ||
    fail "the package did not install from its tarball"
  cat >"$CASE/proj/app/main.js" <<'JS'
import { app, hello, inVantrel, store } from "@vantrel/api";

const version = await hello();
await store.set({ key: "built", value: { by: "vite" } });
const kept = await store.get({ key: "built" });
document.title = `vite ${inVantrel()} ${version} ${kept.by} ${JSON.stringify(await app.getArgs())}`;
JS
  (cd "$CASE/proj" && node "$ROOT/build/npm-tools/node_modules/vite/bin/vite.js" build app --base ./ \
    --outDir ../dist --emptyOutDir --logLevel error) || fail "vite build failed"
  grep -q '@vantrel/api\|not running inside a Vantrel program' "$CASE/proj/dist/assets/"*.js ||
    fail "the bundle does not hold the package"
  "$PACK" --quiet --runtime "$RUNTIME" --app "$CASE/proj/dist" --ini "$CASE/proj/vtl.ini" --loader "$STANDIN_LOADER" \
    --output "$CASE/app.exe"
  run_chromium "wait-for document.title.startsWith('vite ')
probe document.title
close-window"
  assert_eq 0 "$RC" "exit code"
  assert_eq '"vite true 2021.10 vite []"' "$(probe_result 'document.title')" "what the page got through the package"
}
