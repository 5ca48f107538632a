#!/bin/bash
# Checks sha1fp on files of 2 GiB and more, beyond any 32-bit size or bit
# count: natively and the Windows build under Wine, with the processor's SHA
# instructions and (Windows build only: the sanitized native build is too slow
# for this) with the portable compression, against sha1sum. The files
# are sparse (random bytes at the start, around the 2 GiB and 4 GiB marks and at
# the end, zeros elsewhere), so they take little disk space. About a minute.
#   NATIVE_BUILD_DIR  native build tree (default build/native)
#   WINE_BUILD_DIR    x86_64 Windows build tree (default build/win64)
#   LARGE_DIR         where the files are made (default build/large; removed afterwards)
set -euo pipefail

GS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
NATIVE_BUILD_DIR=${NATIVE_BUILD_DIR:-$GS_ROOT/build/native}
WINE_BUILD_DIR=${WINE_BUILD_DIR:-$GS_ROOT/build/win64}
LARGE_DIR=${LARGE_DIR:-$GS_ROOT/build/large}
native_tool=$NATIVE_BUILD_DIR/tools/sha1fp
windows_tool=$WINE_BUILD_DIR/tools/sha1fp.exe

source "$GS_ROOT/scripts/setup/wine_env.sh"
mkdir -p "$LARGE_DIR"
trap 'rm -rf "$LARGE_DIR"; [ -n "${GS_XVFB_PID:-}" ] && kill $GS_XVFB_PID 2>/dev/null; true' EXIT

patch_at() {  # file offset: 4 KiB of random bytes at offset
  head -c 4096 /dev/urandom | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

failures=0
for size in $(((1 << 31) + 7)) $(((1 << 32) + 67)); do
  file=$LARGE_DIR/large_$size.bin
  truncate -s "$size" "$file"
  patch_at "$file" 0
  patch_at "$file" $(((1 << 31) - 2048))
  [ "$size" -gt $((1 << 32)) ] && patch_at "$file" $(((1 << 32) - 2048))
  patch_at "$file" $((size - 4096))
  expected=$(sha1sum "$file" | cut -c1-40)
  for run in native wine wine-portable; do
    case $run in
      native) got=$("$native_tool" "$file") ;;
      wine) got=$("$WINE" "$windows_tool" "Z:$file") ;;
      wine-portable) got=$("$WINE" "$windows_tool" --portable "Z:$file") ;;
    esac
    got=${got:0:40}
    if [ "$got" = "$expected" ]; then
      echo "ok      $size bytes  $run  $got"
    else
      echo "FAILED  $size bytes  $run  $got, sha1sum $expected"
      failures=$((failures + 1))
    fi
  done
  rm -f "$file"
done
exit $((failures > 0))
