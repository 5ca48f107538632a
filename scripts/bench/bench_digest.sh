#!/bin/bash
# Times sha1fp on one 1 GiB file of random bytes, natively and the Windows
# build under Wine, beside `openssl dgst -sha1` and `sha1sum`, and prints each
# one's time as a multiple of openssl's. Goals: native at most 1.1 times,
# under Wine at most 1.3 times.
# Installs what is missing and builds sha1fp in both trees first.
#   NATIVE_BUILD_DIR  native build tree (default build/bench-native)
#   WINE_BUILD_DIR    x86_64 Windows build tree (default build/bench-win64)
#   BENCH_DIR         where the 1 GiB file is kept between runs (default build/bench)
#   BENCH_RUNS        timed runs per program (default 5)
#   BENCH_PORTABLE=1  also time the portable compression (sha1fp --portable)
set -euo pipefail

GS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
source "$GS_ROOT/scripts/bench/bench_setup.sh"
BENCH_DIR=${BENCH_DIR:-$GS_ROOT/build/bench}
BENCH_RUNS=${BENCH_RUNS:-5}

bench_build native sha1fp
bench_build win64 sha1fp
native_tool=$NATIVE_BUILD_DIR/tools/sha1fp
windows_tool=$WINE_BUILD_DIR/tools/sha1fp.exe

source "$GS_ROOT/scripts/setup/wine_env.sh"
# A wineserver that stays up between the runs, as it would on a desktop, so
# that Wine's start-up is not timed over and over.
/usr/lib/wine/wineserver -p 2>/dev/null || true  # one may be up already
trap '/usr/lib/wine/wineserver -k 2>/dev/null; [ -n "${GS_XVFB_PID:-}" ] && kill $GS_XVFB_PID 2>/dev/null; true' EXIT

mkdir -p "$BENCH_DIR"
file=$BENCH_DIR/random_1GiB.bin
if [ "$(stat -c %s "$file" 2>/dev/null)" != 1073741824 ]; then
  echo "writing $file"
  head -c 1073741824 /dev/urandom >"$file.tmp"
  mv "$file.tmp" "$file"
fi
windows_file="Z:$file"

# All four must agree before their times mean anything.
expected=$(sha1sum "$file" | cut -c1-40)
check() {
  local name=$1 digest=$2
  if [ "$digest" != "$expected" ]; then
    echo "$name gave $digest, sha1sum $expected" >&2
    exit 1
  fi
}
check openssl "$(openssl dgst -sha1 -r "$file" | cut -c1-40)"
check sha1fp "$("$native_tool" "$file" | cut -c1-40)"
check sha1fp.exe "$("$WINE" "$windows_tool" "$windows_file" | cut -c1-40)"

names=(openssl sha1sum "sha1fp native" "sha1fp.exe Wine")
commands=("openssl dgst -sha1 $file" "sha1sum $file" "$native_tool $file" "$WINE $windows_tool $windows_file")
if [ "${BENCH_PORTABLE:-}" = 1 ]; then
  names+=("sha1fp --portable native")
  commands+=("$native_tool --portable $file")
fi

json=$BENCH_DIR/bench_digest.json
hyperfine -N --warmup 1 --runs "$BENCH_RUNS" --export-json "$json" "${commands[@]}" >/dev/null

/usr/bin/python3 - "$json" "${names[@]}" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
names = sys.argv[2:]
base = results[0]["mean"]
goals = {"sha1fp native": 1.1, "sha1fp.exe Wine": 1.3}
print(f"{'program':26} {'mean s':>8} {'stddev':>8} {'x openssl':>10}  goal")
for name, r in zip(names, results):
    ratio = r["mean"] / base
    goal = goals.get(name)
    verdict = "" if goal is None else f"<= {goal}  {'met' if ratio <= goal else 'MISSED'}"
    stddev = r['stddev'] if r.get('stddev') is not None else 0.0  # one run has none
    print(f"{name:26} {r['mean']:8.3f} {stddev:8.3f} {ratio:10.2f}  {verdict}")
PY
