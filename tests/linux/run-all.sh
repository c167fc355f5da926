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

run_test_functions "$here" linux "${1:-}"
