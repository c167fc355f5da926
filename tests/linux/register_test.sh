# `App --register` and `--unregister`: one user's desktop integration, in
# the case's own XDG data and configuration folders.

test_linux_register_gives_the_user_an_entry_an_icon_and_handlers_and_unregister_takes_them_back() {
  new_case register
  local id=com.vantrel.test.register scheme=vtlregtest data
  data=$CASE/data
  mkdir -p "$CASE/app"
  printf '%s\n' '<!DOCTYPE html><meta charset="utf-8"><title>registered</title>' >"$CASE/app/index.html"
  pack_linux "$CASE/app" "[App]\nID=$id\nName=Register Test\nDirName=app\nIndexHtml=index.html\nLinkSchemes=$scheme\nFileTypes=.vtlregnote\n"
  # The window carries the app's icon before the desktop knows it by name.
  start_app
  wait_title registered >/dev/null || { wait_app 1; fail "the app did not start"; }
  local window
  window=$(xdotool search --onlyvisible --pid "$APP_PID" | head -1)
  xprop -id "$window" _NET_WM_ICON | head -c 200 | grep -q "_NET_WM_ICON(CARDINAL) = " || fail "the window has no icon"
  kill "$APP_PID"
  wait_app 30

  "$CASE/app.bin" --register >"$CASE/register.log" 2>&1 || { cat "$CASE/register.log" >&2; fail "--register failed"; }

  local entry=$data/applications/$id.desktop icon=$data/icons/hicolor/256x256/apps/$id.png
  [ -f "$entry" ] || fail "no .desktop entry"
  assert_contains "$entry" "Exec=\"$CASE/app.bin\" %u"
  assert_contains "$entry" "Icon=$id"
  [ -f "$icon" ] || fail "no icon in the user's icon theme: $(find "$data/icons" -type f 2>/dev/null)"
  assert_eq "PNG 256x256" "$(python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read(24)
print("PNG %dx%d" % struct.unpack(">II", d[16:24]) if d[:8] == b"\x89PNG\r\n\x1a\n" else "not a PNG")' "$icon")" "the icon"
  [ -f "$data/mime/packages/$id.xml" ] || fail "no file type description"
  assert_eq "$id.desktop" "$(xdg-mime query default x-scheme-handler/$scheme)" "the scheme's default handler"

  "$CASE/app.bin" --unregister >>"$CASE/register.log" 2>&1 || fail "--unregister failed"
  local left
  left=$(ls "$entry" "$icon" "$data/mime/packages/$id.xml" 2>/dev/null || true)
  [ -z "$left" ] || fail "left after --unregister: $left"
  [ -z "$(xdg-mime query default x-scheme-handler/$scheme)" ] || fail "the scheme still names the app"
}
