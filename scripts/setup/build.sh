#!/usr/bin/env bash
# Configures and builds one tree: native | win64 | win32 | release64 | release32.
# Extra arguments go to CMake's configure step (for example
# -DGS_UPDATE_BASE_URL=...). GS_BUILD_DIR names another tree (default
# build/<tree>); GS_BUILD_TARGETS builds only those targets.
# The release trees build what a publisher ships, optimised and stripped, each
# executable's debug information beside it in <name>.exe.debug: the program
# and the publishers' tools, unless GS_BUILD_TARGETS names others.
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
tree=$1
shift
case "$tree" in
  native) toolchain=() ;;
  win64|release64) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$GS_ROOT/cmake/mingw-x86_64.cmake") ;;
  win32|release32) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$GS_ROOT/cmake/mingw-i686.cmake") ;;
  *) echo "unknown build tree $tree" >&2; exit 2 ;;
esac
release=()
case "$tree" in
  release*)
    release=(-DCMAKE_BUILD_TYPE=Release -DGS_SEPARATE_DEBUG_INFO=ON)
    GS_BUILD_TARGETS=${GS_BUILD_TARGETS:-game_starter sha1fp publish_upinfo}
    ;;
esac
build_dir=${GS_BUILD_DIR:-$GS_ROOT/build/$tree}
# A new tree builds with Ninja where it is installed: it compiles a layer's
# files while the layers below it are still linked, which make does not. A
# tree keeps the generator it was made with.
generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S "$GS_ROOT" -B "$build_dir" "${generator[@]}" "${toolchain[@]}" "${release[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" ${GS_BUILD_TARGETS:+--target $GS_BUILD_TARGETS}
