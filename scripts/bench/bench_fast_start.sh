#!/usr/bin/env bash
# Times the update run of an install whose files are all current, from the
# Yes of the confirmation to the box of the update information's last line
# (an MSG line), on two shapes of install: 4 files of 1 GiB and 5,000 files
# of 64 KiB, of random bytes. The program under Wine, driven as a player
# does (tests/whole_program/harness.py), against nginx on loopback serving
# the update information; each DLD line names one file with its fingerprint.
#   - with valid digest records, page cache warm and cold (cold needs root:
#     the caches are dropped while the confirmation is up); goals: at most
#     0.5 s for 4 x 1 GiB, at most 1 s for 5,000 x 64 KiB;
#   - without records (the record file deleted before), warm, the program
#     limited to two cores (taskset -c 0,1); goal: at most 0.6 times the time
#     of openssl; the same on every core, for comparison;
#   - the program before the digest records (BASE_COMMIT), warm;
#   - `openssl dgst -sha1` over the same files, one process, warm.
# Prints a table of the times, the goals' ratios, the time until the status
# log read back holds every line (the program may hold lines back until the
# box is up), the program's peak memory (VmHWM of its Wine process) and what
# it read (rchar), for both shapes.
# Installs what is missing and builds both programs in trees of their own.
#   RUNS            timed runs of each kind, the median counts (default 3)
#   BASE_SMALL_RUNS runs of the program before the records on 5,000 x 64 KiB
#                   (default 1: one takes minutes under Wine, its status log
#                   putting in every line on its own)
#   WINE_BUILD_DIR  x86_64 Windows build tree (default build/bench-win64)
#   BASE_COMMIT     the program to compare with (default: where HEAD left main)
#   BASE_BUILD_DIR  its build tree (default build/bench-win64-base), built from
#                   its sources exported to build/bench-base-src
#   BENCH_DATA_DIR  the installs, kept between runs (default build/bench-data;
#                   about 4.4 GiB)
#   BENCH_PORT      loopback port of the update server, built into both
#                   programs (default 52470)
#   SHAPES          which installs: big, small or both (default "big small")
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$GS_ROOT"
RUNS=${RUNS:-3}
BASE_SMALL_RUNS=${BASE_SMALL_RUNS:-1}
BENCH_PORT=${BENCH_PORT:-52470}
BENCH_DATA_DIR=${BENCH_DATA_DIR:-$GS_ROOT/build/bench-data}
BASE_BUILD_DIR=${BASE_BUILD_DIR:-$GS_ROOT/build/bench-win64-base}
SHAPES=${SHAPES:-big small}
source scripts/bench/bench_setup.sh
base_url=http://127.0.0.1:$BENCH_PORT
build_settings=(-DGS_UPDATE_BASE_URL=$base_url -DGS_SERVICE_SITE_URL=$base_url/ -DGS_PUBLISHER_KEY=)

# Both programs with the benchmark's update server address, in trees of their
# own (bench_build configures without settings of its own).
echo "building game_starter window_driver in $WINE_BUILD_DIR"
GS_BUILD_DIR=$WINE_BUILD_DIR GS_BUILD_TARGETS="game_starter window_driver" \
  scripts/setup/build.sh win64 "${build_settings[@]}" >/dev/null
BASE_COMMIT=${BASE_COMMIT:-$(git merge-base HEAD main)}
base_src=$GS_ROOT/build/bench-base-src
if [ "$(cat "$base_src/.commit" 2>/dev/null)" != "$BASE_COMMIT" ]; then
  rm -rf "$base_src"
  mkdir -p "$base_src"
  git archive "$BASE_COMMIT" | tar -x -C "$base_src"
  echo "$BASE_COMMIT" >"$base_src/.commit"
fi
echo "building game_starter of $(git log -1 --format='%h %s' "$BASE_COMMIT" | cut -c1-60) in $BASE_BUILD_DIR"
GS_BUILD_DIR=$BASE_BUILD_DIR GS_BUILD_TARGETS=game_starter \
  "$base_src/scripts/setup/build.sh" win64 "${build_settings[@]}" >/dev/null

# How many processors the program sees under taskset: Windows' own count and
# the count that its workers follow (std::thread::hardware_concurrency).
cpu_count_exe=$WINE_BUILD_DIR/bench_cpu_count.exe
if [ ! -f "$cpu_count_exe" ]; then
  cat >"$WINE_BUILD_DIR/bench_cpu_count.cpp" <<'CPP'
#include <windows.h>
#include <cstdio>
#include <thread>
int main() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  DWORD_PTR process = 0, system = 0;
  GetProcessAffinityMask(GetCurrentProcess(), &process, &system);
  std::printf("GetSystemInfo %lu, affinity mask %d, hardware_concurrency %u\n", info.dwNumberOfProcessors,
              __builtin_popcountll(process), std::thread::hardware_concurrency());
}
CPP
  x86_64-w64-mingw32-g++-posix -O2 -static -o "$cpu_count_exe" "$WINE_BUILD_DIR/bench_cpu_count.cpp"
fi

# The installs: files of random bytes, written once and kept, with their
# fingerprints (tests/whole_program/harness.py's fingerprint()).
make_install() {
  local shape=$1 count=$2 size=$3 folder=$BENCH_DATA_DIR/$1
  [ -f "$folder.fingerprints" ] && return 0
  echo "writing $count files of $size bytes to $folder"
  rm -rf "$folder"
  mkdir -p "$folder"
  if [ "$count" -le 16 ]; then
    for i in $(seq 0 $((count - 1))); do head -c "$size" /dev/urandom >"$folder/file$i.bin"; done
  else
    head -c $((count * size)) /dev/urandom | (cd "$folder" && split -b "$size" -d -a 4 --additional-suffix=.bin - file)
  fi
  /usr/bin/python3 - "$folder" "$folder.fingerprints.tmp" <<'PY'
import sys
from pathlib import Path
sys.path.insert(0, "tests/whole_program")
import harness
folder, out = Path(sys.argv[1]), sys.argv[2]
with open(out, "w") as f:
    for path in sorted(folder.glob("file*.bin")):
        f.write(f"{path.name}\t{harness.fingerprint(path)}\n")
PY
  mv "$folder.fingerprints.tmp" "$folder.fingerprints"
}
mkdir -p "$BENCH_DATA_DIR"
for shape in $SHAPES; do
  case "$shape" in
    big) need=$((4 << 30)) ;;
    small) need=$((5000 << 16)) ;;
    *) echo "unknown shape $shape" >&2; exit 2 ;;
  esac
  if [ ! -f "$BENCH_DATA_DIR/$shape.fingerprints" ]; then
    free=$(df --output=avail -B1 "$BENCH_DATA_DIR" | tail -1)
    [ "$free" -gt $((need + (1 << 30))) ] || { echo "not enough room in $BENCH_DATA_DIR for $shape" >&2; exit 1; }
  fi
done
for shape in $SHAPES; do
  case "$shape" in
    big) make_install big 4 $((1 << 30)) ;;
    small) make_install small 5000 $((64 << 10)) ;;
  esac
done

source scripts/setup/wine_env.sh
work=$(mktemp -d /tmp/gs_fast_start.XXXXXX)
chmod 755 "$work"
nginx_pid=
trap '[ -z "$nginx_pid" ] || kill $nginx_pid 2>/dev/null; rm -rf "$work"; /usr/lib/wine/wineserver -k 2>/dev/null; [ -z "${GS_XVFB_PID:-}" ] || kill $GS_XVFB_PID 2>/dev/null; true' EXIT

# nginx serves the update information only: a file that a line wrongly calls
# changed fails to download (404) and leaves the install as it is.
mkdir -p "$work/www/qzd/updates/1.0" "$work/tmp"
{
  bench_nginx_conf_head "$work"
  cat <<CONF
  server {
    listen 127.0.0.1:$BENCH_PORT;
    root $work/www;
  }
}
CONF
} >"$work/nginx.conf"
echo "ready" >"$work/www/ready"
nginx -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!
for _ in $(seq 50); do
  curl -s -o /dev/null "$base_url/ready" && break
  sleep 0.1
done
curl -sf -o /dev/null "$base_url/ready" || { echo "nginx did not start on port $BENCH_PORT" >&2; exit 1; }

GS_WIN64_BUILD=$WINE_BUILD_DIR /usr/bin/python3 scripts/bench/fast_start_runs.py \
  --data "$BENCH_DATA_DIR" --upinfo "$work/www/qzd/updates/1.0/upinfo.txt" --base-url "$base_url" \
  --program "$WINE_BUILD_DIR/app/game_starter.exe" --base-program "$BASE_BUILD_DIR/app/game_starter.exe" \
  --base-name "$(git log -1 --format=%h "$BASE_COMMIT")" --cpu-count "$cpu_count_exe" --runs "$RUNS" --base-small-runs "$BASE_SMALL_RUNS" \
  --work "$work" $SHAPES
