#!/bin/sh
# Builds the browser page with Debian's WebAssembly toolchain into $1 (default build/web):
# index.html, moxyl.js, moxyl.wasm, the web app manifest, its icons and the service worker.
# The icons are drawn by the game's own icon painter, built for this machine first into
# $2/native. Nothing is downloaded, nothing written outside build/.
set -e
cd "$(dirname "$0")/.."
OUT=${1:-build/web}
WORK=${2:-build/web-build}
case "$OUT" in /*) ;; *) OUT=$(pwd)/$OUT ;; esac
case "$WORK" in /*) ;; *) WORK=$(pwd)/$WORK ;; esac
# The toolchain's JavaScript tools look for acorn among Debian's node modules.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Debian ships the toolchain's system libraries built, in a read-only cache. When that cache is
# complete it is used as it is; otherwise they are built once into the build tree (minutes).
SYSTEM_CACHE=$(em-config CACHE 2>/dev/null || true)
if [ -z "${EM_CACHE:-}" ] && [ -n "$SYSTEM_CACHE" ] && [ -f "$SYSTEM_CACHE/sysroot_install.stamp" ] &&
   [ -f "$SYSTEM_CACHE/sysroot/lib/wasm32-emscripten/libc++-except.a" ]; then
  echo "web: using the toolchain's prebuilt libraries in $SYSTEM_CACHE"
else
  export EM_CACHE=${EM_CACHE:-$WORK/em-cache}
  # The cache is ours to fill.
  export EM_FROZEN_CACHE=
  echo "web: system libraries are built once into $EM_CACHE"
fi
mkdir -p "$WORK"
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# The icon painter, a program of this machine, from the game's own build (no window, no
# tests), and the game beside it, which the page's test asks for a native --verify, with
# the board (moxyl-board) the page's test sends its runs to.
NATIVE=$WORK/native
(unset EM_CACHE EM_FROZEN_CACHE
 cmake -S . -B "$NATIVE" -DCMAKE_BUILD_TYPE=Release -DMOXYL_WINDOW=OFF -DMOXYL_TESTS=OFF -DMOXYL_BENCH=OFF \
   >"$WORK/native-configure.log" 2>&1 || { cat "$WORK/native-configure.log"; exit 1; }
 cmake --build "$NATIVE" --target moxyl_make_icon moxyl moxyl-board -j "$JOBS" >"$WORK/native-build.log" 2>&1 ||
   { cat "$WORK/native-build.log"; exit 1; })
# giflib for the clips and nettle for the digest of a run's trace: Debian's source
# packages, each fetched once into the build tree from the Debian archive with an apt
# configuration of its own (the system's is not touched) and unpacked with Debian's
# patches applied (dpkg-source). fetch_source PACKAGE FILE: its folder, holding FILE,
# becomes $WORK/PACKAGE/source.
fetch_source() {
  package=$1 marker=$2 home=$WORK/$1
  [ -f "$home/source/$marker" ] && return 0
  echo "web: fetching $package's Debian source package into $home"
  rm -rf "$home"
  mkdir -p "$home/apt/lists/partial" "$home/apt/cache/archives/partial" "$home/apt/etc" "$home/get"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    >"$home/apt/etc/debian-sources.sources"
  APT_OWN="-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=$home/apt/etc \
    -o Dir::State::Lists=$home/apt/lists -o Dir::Cache=$home/apt/cache -o Debug::NoLocking=1"
  # shellcheck disable=SC2086
  apt-get $APT_OWN update >"$home/fetch.log" 2>&1 &&
    (cd "$home/get" && apt-get $APT_OWN source "$package") >>"$home/fetch.log" 2>&1 ||
    { cat "$home/fetch.log"; echo "web: could not fetch $package's source (see above)"; exit 1; }
  found=$(find "$home/get" -maxdepth 2 -name "$marker" | head -n 1)
  [ -n "$found" ] || { echo "web: $package's source package holds no $marker"; exit 1; }
  mv "$(dirname "$found")" "$home/source"
}
fetch_source giflib egif_lib.c
fetch_source nettle sha256.c
GIFLIB=$WORK/giflib
NETTLE=$WORK/nettle
emcmake cmake -S web -B "$WORK" -DCMAKE_BUILD_TYPE=Release -DMOXYL_WEB_OUTPUT="$OUT" \
  -DMOXYL_GIFLIB_SOURCE="$GIFLIB/source" -DMOXYL_NETTLE_SOURCE="$NETTLE/source" -DMOXYL_ICON_TOOL="$NATIVE/moxyl_make_icon" >"$WORK/configure.log" ||
  { cat "$WORK/configure.log"; exit 1; }
cmake --build "$WORK" -j "$JOBS"
echo "web: the page is in $OUT (make serve-web serves it)"
