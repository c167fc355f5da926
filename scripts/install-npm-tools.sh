#!/usr/bin/env bash
# The page-side tools the tests use, from the npm registry, into
# build/npm-tools (never into the repository): TypeScript to check the API
# package's declarations, Vite to build an app with it. Pinned versions;
# does nothing when they are there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tools="$root/build/npm-tools"
wanted=(typescript@5.9.3 vite@8.3.4)

have() {  # NAME@VERSION
  local name=${1%@*} version=${1##*@}
  [ -f "$tools/node_modules/$name/package.json" ] &&
    [ "$(node -p "require('$tools/node_modules/$name/package.json').version")" = "$version" ]
}

missing=()
for tool in "${wanted[@]}"; do have "$tool" || missing+=("$tool"); done
[ "${#missing[@]}" -eq 0 ] && exit 0
mkdir -p "$tools"
[ -f "$tools/package.json" ] || echo '{"name": "vantrel-npm-tools", "private": true}' >"$tools/package.json"
echo "Installing npm tools: ${missing[*]}"
(cd "$tools" && npm install --no-audit --no-fund --no-package-lock --save=false "${wanted[@]}" >/dev/null)
