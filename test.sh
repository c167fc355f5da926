#!/usr/bin/env bash
# Runs every test: installs what is missing, builds both targets (warnings
# are errors), checks that includes run down the layers and the formatting,
# then runs the native unit tests (also under AddressSanitizer/UBSan), the
# Linux program's tests under Xvfb, the page-script tests, the fuzz targets for a bounded time and the Windows
# tests under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
VANTREL_WERROR=1 bash scripts/build.sh --sanitize

echo "== Include directions and formatting"
python3 scripts/check-includes.py
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
echo "clang-format: every file as .clang-format says"

echo "== Native unit tests"
ctest --test-dir build/native --output-on-failure -j"$(nproc)"

echo "== Native unit tests under AddressSanitizer and UBSan"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions="$root/tests/unit/lsan.supp" \
  build/native-asan/tests/unit/vantrel_unit_tests --gtest_brief=1

echo "== The Linux program with WebKitGTK"
bash tests/linux/run-all.sh

echo "== Page-script tests and the API package"
bash scripts/install-npm-tools.sh
node --test tests/js/

echo "== Coverage-guided fuzzing (each target ${VANTREL_FUZZ_SECONDS:-30}s)"
bash scripts/fuzz.sh "${VANTREL_FUZZ_SECONDS:-30}"

echo "== Windows tests under Wine"
bash tests/wine/run-all.sh
