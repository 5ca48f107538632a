#!/usr/bin/env bash
# Configures and builds one tree: native | win64 | win32. Extra arguments go
# to CMake's configure step (for example -DGS_UPDATE_BASE_URL=...).
# GS_BUILD_DIR names another tree; GS_BUILD_TARGETS builds only those targets.
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
tree=$1
shift
case "$tree" in
  native) toolchain=() ;;
  win64) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$GS_ROOT/cmake/mingw-x86_64.cmake") ;;
  win32) toolchain=(-DCMAKE_TOOLCHAIN_FILE="$GS_ROOT/cmake/mingw-i686.cmake") ;;
  *) echo "unknown build tree $tree" >&2; exit 2 ;;
esac
build_dir=${GS_BUILD_DIR:-$GS_ROOT/build/$tree}
cmake -S "$GS_ROOT" -B "$build_dir" "${toolchain[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j"$(nproc)" ${GS_BUILD_TARGETS:+--target $GS_BUILD_TARGETS}
