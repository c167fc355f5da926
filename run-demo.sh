#!/usr/bin/env bash
# The main job: installs what is missing, builds, packs the demo application
# and runs the packaged program: natively on Linux with WebKitGTK, or the
# Windows program under Wine with a real browser engine.
#
#   ./run-demo.sh                   the demo (examples/demo), natively
#   ./run-demo.sh APP_DIR VTL_INI   any web application folder and its vtl.ini
#   ./run-demo.sh --dev-url URL APP_DIR VTL_INI
#                                   a development build of it, showing the dev
#                                   server at URL (e.g. Vite's http://localhost:5173)
#   ./run-demo.sh --wine [...]      the same with the Windows program under Wine
#
# Natively (scripts/demo-linux.sh): build/demo/VantrelDemo is the Linux program
# as it ships, run in a GTK window. Under Wine (scripts/demo-wine.sh):
# build/demo/VantrelDemo.exe is the Windows program as it ships (for Windows
# with the WebView2 runtime); WebView2 does not run under Wine, so the copy run
# there, build/demo/VantrelDemo-wine.exe, carries our WebView2 stand-in, whose
# pages run in Debian's Chromium.
#
# With a display (DISPLAY set, VANTREL_HEADLESS unset) you use the program and
# close it. Without one the program gets a display of its own: the demo's
# buttons are pressed with real input events and the window is closed;
# another app runs until it closes its window or VANTREL_RUN_SECONDS (default
# 60) pass. build/demo/screenshot.png then shows the window.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"

engine=linux
if [ "${1:-}" = --wine ]; then
  engine=wine
  shift
fi
app_dir=examples/demo/app
ini=examples/demo/vtl.ini
scenario=examples/demo/headless-run.txt
dev_url=
if [ "${1:-}" = --dev-url ]; then
  [ $# -eq 4 ] || { echo "usage: $0 [--wine] [--dev-url URL APP_DIR VTL_INI]" >&2; exit 2; }
  dev_url=$2
  shift 2
fi
if [ $# -ge 1 ]; then
  [ $# -eq 2 ] || { echo "usage: $0 [--wine] [[--dev-url URL] APP_DIR VTL_INI]" >&2; exit 2; }
  app_dir=$1
  ini=$2
  scenario=
fi
seconds=${VANTREL_RUN_SECONDS:-60}
export app_dir ini scenario dev_url seconds

bash scripts/build.sh
exec bash "scripts/demo-$engine.sh"
