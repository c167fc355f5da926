# Files written for pages: never half a file, whatever fails.

test_whole_file_writes_keep_the_old_file_when_they_fail() {
  run_test_program atomic_write_test
}

# atomic_writer PATH MB: the writer program on the Wine path of PATH, in the
# background; its Linux process id in $WRITER.
atomic_writer() {
  "$WINE" "$ROOT/build/windows/tests/win32/atomic_write_test.exe" write "$(winpath "$1")" "$2" >"$CASE/writer.txt" 2>&1 &
  WRITER=$!
}

# A disk that fills up during the write (a 1 MiB tmpfs seen through Z:):
# the answer says why, the old text is still there, no temporary file left.
test_a_full_disk_keeps_the_old_file() {
  new_case full-disk
  local disk="$CASE/disk" status=0
  small_disk "$disk"
  python3 -c 'import sys; open(sys.argv[1], "w").write("old line\n" * 933)' "$disk/notes.txt"  # 8,397 bytes
  local before
  before=$(sha256sum <"$disk/notes.txt")
  atomic_writer "$disk/notes.txt" 2
  wait "$WRITER" && status=1
  tr -d '\r' <"$CASE/writer.txt" | sed 's/^/    writer: /'
  grep -q '^WriteFailed: .' "$CASE/writer.txt" || { fail "the write did not fail with a reason"; status=1; }
  kept_on_small_disk "$disk" notes.txt "$before" || status=1
  return $status
}

# The writer killed at several moments while it replaces a 2 MiB file with
# 256 MiB: the file is always the old one or the new one, whole.
test_a_write_killed_midway_leaves_the_old_or_the_new_file() {
  new_case killed-write
  local file="$CASE/data.txt" delay seen=""
  for delay in 0.3 0.6 1 1.5 2.2 3.5 6; do
    head -c $((2 << 20)) /dev/zero | tr '\0' o >"$file"
    rm -f "$CASE"/~vtl*
    atomic_writer "$file" 256
    sleep "$delay"
    kill -9 "$WRITER" 2>/dev/null || true
    wait "$WRITER" 2>/dev/null || true
    local size kind
    size=$(stat -c %s "$file")
    kind=$(tr -d "$( [ "$size" = $((2 << 20)) ] && echo o || echo n)" <"$file" | wc -c)
    if [ "$size" = $((2 << 20)) ] && [ "$kind" = 0 ]; then
      # A temporary file left: the kill came while the new text was written.
      if compgen -G "$CASE/~vtl*" >/dev/null; then seen+=" old(mid-write)"; else seen+=" old"; fi
    elif [ "$size" = $((256 << 20)) ] && [ "$kind" = 0 ]; then
      seen+=" new"
    else
      fail "killed after ${delay}s: $size bytes, neither the old file nor the new one"
    fi
  done
  echo "    after each kill:$seen"
  rm -f "$CASE"/~vtl* "$file"
}
