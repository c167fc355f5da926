# What the shell tests of the Windows program (tests/wine) and of the Linux
# program (tests/linux) share: their assertions and the loop that runs every
# function test_* of the *_test.sh files in a folder.

fail() {
  echo "    FAIL: $*" >&2
  return 1
}

assert_eq() {  # expected actual what
  [ "$1" = "$2" ] || fail "$3: expected '$1', got '$2'"
}

assert_contains() {  # file text
  grep -qF -- "$2" "$1" || { fail "'$1' lacks: $2"; echo "    --- $1:" >&2; cat "$1" >&2 || true; return 1; }
}

# run_test_functions FOLDER LABEL [FILTER]: sources FOLDER/*_test.sh and runs
# each test_* function whose name contains FILTER in a subshell of its own
# (errexit on); prints "LABEL: N passed, N failed" and fails when any did.
run_test_functions() {
  local folder=$1 label=$2 filter=${3:-} file t start rc passed=0 failed=0
  local failures=()
  for file in "$folder"/*_test.sh; do
    source "$file"
  done
  for t in $(declare -F | awk '{print $3}' | grep '^test_' | grep -F -- "$filter"); do
    start=$(date +%s)
    # Not in an "if": errexit must stay in force inside the test's subshell.
    set +e
    ( set -e; "$t" )
    rc=$?
    set -e
    if [ "$rc" -eq 0 ]; then
      passed=$((passed + 1))
      echo "  ok   $t ($(( $(date +%s) - start ))s)"
    else
      failed=$((failed + 1))
      failures+=("$t")
      echo "  FAIL $t"
    fi
  done
  [ "$failed" -eq 0 ] || printf 'Failed: %s\n' "${failures[*]}"
  echo "$label: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
