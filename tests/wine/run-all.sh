#!/usr/bin/env bash
# Runs every tests/wine/*_test.sh under one Wine prefix and display. Each test
# is a shell function named test_*; prints "N passed, N failed" at the end.
# An argument runs only the tests whose names contain it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/wine-env.sh"
source "$here/lib.sh"

wine_env_start
trap wine_env_stop EXIT
mkdir -p "$WORK"
# Per-application folders of earlier runs hold loader libraries of earlier builds.
rm -rf "$(wine_local_appdata)"/com.vantrel.*

run_test_functions "$here" wine "${1:-}"
