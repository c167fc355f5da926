#!/usr/bin/env bash
# Builds a static libsodium for 64-bit Windows from Debian's source package
# into PREFIX (the updater's signatures and hashes). Cached: does nothing when
# PREFIX holds it.
# Usage: build-libsodium-mingw.sh WORKDIR PREFIX
set -euo pipefail
work=$1 prefix=$2

if [ -f "$prefix/lib/libsodium.a" ] && [ -f "$prefix/include/sodium.h" ]; then
  exit 0
fi

source "$(dirname "$0")/debian-source.sh"
mkdir -p "$work"
cd "$work"
src=$(cd "$(fetch_debian_source libsodium 'libsodium-*')" && pwd)

echo "Building libsodium for Windows from $src..."
# Debian's original tarball is the project's tree without its configure script.
if [ ! -x "$src/configure" ]; then
  (cd "$src" && autoreconf -fi >autoreconf.log 2>&1) || { tail -n 30 "$src/autoreconf.log"; exit 1; }
fi
mkdir -p build-mingw
cd build-mingw
"$src/configure" --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-shared --enable-static \
  --disable-pie >configure.log 2>&1 || { tail -n 50 configure.log; exit 1; }
make -j"$(nproc)" >make.log 2>&1 || { tail -n 50 make.log; exit 1; }
make install >>make.log 2>&1
