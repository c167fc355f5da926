#!/usr/bin/env bash
# Runs every tests/linux/*_test.sh: the Linux program, packed and run for
# real with WebKitGTK under an X display of the run's own. Each test is a
# shell function named test_*; an argument runs only the tests whose names
# contain it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

xvfb_start
trap xvfb_stop EXIT
mkdir -p "$WORK"

passed=0 failed=0 failures=()
for file in "$here"/*_test.sh; do
  source "$file"
done
for t in $(declare -F | awk '{print $3}' | grep '^test_' | grep -F -- "${1:-}"); do
  start=$(date +%s)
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
echo "linux: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
