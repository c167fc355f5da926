# The Debian package the packer makes: installed with dpkg, the program
# starts from its .desktop entry and owns its link scheme, and removal
# leaves nothing behind.

test_linux_the_debian_package_installs_starts_from_its_entry_and_leaves_nothing() {
  new_case deb
  [ "$(id -u)" -eq 0 ] || fail "dpkg -i needs root (CI runs as root)"
  local id=com.vantrel.test.debpackage scheme=vtldebtest
  mkdir -p "$CASE/app"
  printf '%s\n' '<!DOCTYPE html><meta charset="utf-8"><title>starting</title><script>
vtl.app.getArgs().then((args) => { document.title = "started " + JSON.stringify(args); });
</script>' >"$CASE/app/index.html"
  pack_linux "$CASE/app" "[App]\nID=$id\nName=Deb Package Test\nDirName=app\nIndexHtml=index.html\nLinkSchemes=$scheme\nFileTypes=.vtldebnote\n" \
    --deb "$CASE/app.deb"
  dpkg-deb -c "$CASE/app.deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' >"$CASE/files.txt"
  # Removed again whatever happens below.
  trap 'dpkg -r com.vantrel.test.debpackage >/dev/null 2>&1 || true' EXIT
  dpkg -i "$CASE/app.deb" >"$CASE/dpkg.log" 2>&1 || { cat "$CASE/dpkg.log" >&2; fail "dpkg -i failed"; }

  assert_eq "$id.desktop" "$(xdg-mime query default x-scheme-handler/$scheme)" "the scheme's default handler"
  assert_eq "application/x-$id-vtldebnote" "$(echo note >"$CASE/n.vtldebnote"; gio info -a standard::content-type "$CASE/n.vtldebnote" | sed -n 's/.*standard::content-type: //p')" "the file type's mime type"
  # Started from its entry, with a link of its scheme, as a desktop starts it.
  setsid gio launch "/usr/share/applications/$id.desktop" "$scheme://open?x=1" >>"$CASE/app.log" 2>&1 &
  local launcher=$! title
  APP_PID=
  for _ in $(seq 1 300); do
    APP_PID=$(pgrep -n -f "^/usr/bin/$id" || true)
    [ -n "$APP_PID" ] && break
    timeout 0.1 tail -f /dev/null || true
  done
  [ -n "$APP_PID" ] || fail "the entry started no program"
  title=$(wait_title "started ") || fail "the program from the entry showed no page"
  assert_eq "started [\"$scheme://open?x=1\"]" "$title" "what the page was started with"
  kill "$APP_PID"
  timeout 30 tail -s 0.1 --pid="$APP_PID" -f /dev/null || true
  wait "$launcher" 2>/dev/null || true

  dpkg -r "$id" >>"$CASE/dpkg.log" 2>&1 || fail "dpkg -r failed"
  trap - EXIT
  local left
  left=$(while read -r f; do if [ -e "$f" ]; then echo "$f"; fi; done <"$CASE/files.txt")
  [ -z "$left" ] || fail "left after dpkg -r: $left"
  [ -z "$(xdg-mime query default x-scheme-handler/$scheme)" ] || fail "the scheme still names the removed app"
}
