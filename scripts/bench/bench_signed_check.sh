#!/usr/bin/env bash
# Times signed mode's check of a 1 GiB file (fingerprint and SHA-256 from one
# read, the Windows build's own code under Wine: tools/signed_check_bench)
# beside sha256sum on the same file, and prints the ratio (goal: 1.3 or less).
# The file lies in /dev/shm, so both read from memory; each side runs RUNS
# times (default 3) and its fastest run counts. The program's time is taken
# inside it, without Wine's start-up. Installs what is missing and builds the
# program in a tree of its own first.
#   WINE_BUILD_DIR  x86_64 Windows build tree (default build/bench-win64)
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$GS_ROOT"
runs=${RUNS:-3}
source scripts/bench/bench_setup.sh
bench_build win64 signed_check_bench
bench=$WINE_BUILD_DIR/tools/signed_check_bench/signed_check_bench.exe
source scripts/setup/wine_env.sh

file=$(mktemp /dev/shm/gs_signed_check.XXXXXX)
trap 'rm -f "$file"; /usr/lib/wine/wineserver -k 2>/dev/null; [ -z "${GS_XVFB_PID:-}" ] || kill $GS_XVFB_PID 2>/dev/null' EXIT
head -c $((1 << 30)) /dev/urandom > "$file"

best_sha256sum=
for _ in $(seq "$runs"); do
  start=$(date +%s.%N)
  expected=$(sha256sum "$file" | cut -d' ' -f1)
  took=$(echo "$(date +%s.%N) - $start" | bc -l)
  if [ -z "$best_sha256sum" ] || [ "$(echo "$took < $best_sha256sum" | bc -l)" = 1 ]; then best_sha256sum=$took; fi
done

read -r best_program fingerprint digest size < <("$WINE" "$bench" "$runs" "Z:${file//\//\\}")
[ "$digest" = "$expected" ] || { echo "the program's SHA-256 $digest differs from sha256sum's $expected" >&2; exit 1; }

printf 'file: 1 GiB (%s bytes), fingerprint %s\n' "$size" "$fingerprint"
printf 'sha256sum:                      %.3f s\n' "$best_sha256sum"
printf 'program (fingerprint + SHA-256): %.3f s\n' "$best_program"
printf 'ratio program / sha256sum:       %.2f (goal: 1.3 or less)\n' "$(echo "$best_program / $best_sha256sum" | bc -l)"
