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

# kill_at MOMENT FOLDER TARGET SIZE: waits for a moment of a replacement
# of TARGET by SIZE bytes in FOLDER, then kills $WRITER at once:
#   temporary  the temporary file exists
#   half       it holds half the new bytes
#   full       it holds them all (flushed to the disk, or being renamed)
#   renamed    TARGET is another file than before
# Prints the moment, or "finished" when the writer ended first.
kill_at() {
  local moment=$1 folder=$2 target=$3 size=$4 inode
  inode=$(stat -c %i "$target" 2>/dev/null || echo none)
  python3 - "$moment" "$folder" "$target" "$size" "$inode" "$WRITER" <<'PY'
import glob, os, sys, time
moment, folder, target, size, inode, pid = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5], int(sys.argv[6])
need = {"temporary": 0, "half": size // 2, "full": size}.get(moment)
deadline = time.monotonic() + 120
def reached():
    if moment == "renamed":
        try:
            return str(os.stat(target).st_ino) != inode
        except FileNotFoundError:
            return True  # the name stands empty: caught in the act
    for name in glob.glob(os.path.join(folder, "~vtl*.tmp")):
        try:
            if os.stat(name).st_size >= need:
                return True
        except FileNotFoundError:
            pass
    return False
while time.monotonic() < deadline:
    if reached():
        os.kill(pid, 9)
        print(moment)
        break
    try:
        os.kill(pid, 0)
        if open("/proc/%d/stat" % pid).read().split(") ")[1][0] == "Z":
            raise ProcessLookupError
    except (ProcessLookupError, FileNotFoundError):
        print("finished")
        break
PY
  wait "$WRITER" 2>/dev/null || true
}

# The writer killed at each moment of replacing a 2 MiB file with 64 MiB
# (the moment of the rename most often): the file is always the old one or
# the new one, whole; and the next write removes what the kills left.
test_a_write_killed_at_any_moment_leaves_the_old_or_the_new_file() {
  new_case killed-write
  local file="$CASE/data.txt" moment seen="" size kind
  for moment in temporary half full full full full full renamed renamed; do
    head -c $((2 << 20)) /dev/zero | tr '\0' o >"$file"
    atomic_writer "$file" 64
    seen+=" $(kill_at "$moment" "$CASE" "$file" $((64 << 20)))"
    size=$(stat -c %s "$file" 2>/dev/null || echo missing)
    kind=$(tr -d "$( [ "$size" = $((2 << 20)) ] && echo o || echo n)" <"$file" 2>/dev/null | wc -c)
    if [ "$size" = $((2 << 20)) ] && [ "$kind" = 0 ]; then
      seen+=":old"
    elif [ "$size" = $((64 << 20)) ] && [ "$kind" = 0 ]; then
      seen+=":new"
    else
      fail "killed at '$moment': the file is $size bytes, neither the old file nor the new one"
    fi
  done
  echo "    after each kill:$seen"
  atomic_writer "$file" 1
  wait "$WRITER" || fail "the write after the kills failed: $(cat "$CASE/writer.txt")"
  [ "$(stat -c %s "$file")" = $((1 << 20)) ] || fail "the write after the kills did not land"
  ! compgen -G "$CASE/~vtl*" >/dev/null || fail "temporary files of the kills were left: $(ls "$CASE")"
  rm -f "$file"
}

# store_is_whole FILE: the store is JSON whose "big" is one letter, 1 MiB of it.
store_is_whole() {
  python3 - "$1" <<'PY'
import json, sys
value = json.load(open(sys.argv[1], encoding="utf-8"))["big"]
sys.exit(0 if len(value) == 1 << 20 and len(set(value)) == 1 else 1)
PY
}

# The store killed while it replaces its file with the next value, at each
# moment: it is always a whole store, with the old value or the new one.
test_a_store_killed_at_any_moment_keeps_a_whole_store() {
  new_case killed-store
  local folder="$CASE/data" moment seen=""
  mkdir -p "$folder"
  "$WINE" "$ROOT/build/windows/tests/win32/atomic_write_test.exe" store "$(winpath "$folder")" 1 >/dev/null 2>&1 \
    || fail "the first store write failed"
  for moment in temporary full full full full renamed renamed; do
    "$WINE" "$ROOT/build/windows/tests/win32/atomic_write_test.exe" store "$(winpath "$folder")" 40 \
      >"$CASE/writer.txt" 2>&1 &
    WRITER=$!
    seen+=" $(kill_at "$moment" "$folder" "$folder/store.json" $((1 << 20)))"
    store_is_whole "$folder/store.json" || fail "killed at '$moment': the store is torn or gone"
  done
  echo "    kills:$seen"
}
