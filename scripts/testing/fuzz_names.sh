#!/usr/bin/env bash
# Fuzzes the checks of names from the update information file with libFuzzer
# (clang, natively) for a bounded time; the rule checked is written at the top
# of tests/update_info/name_checks_fuzzer.cpp. Not part of the test command.
#   scripts/testing/fuzz_names.sh [seconds]     (default 60)
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$GS_ROOT"
seconds=${1:-60}
command -v clang++ >/dev/null || { echo "clang++ is needed (Debian: clang, libclang-rt-dev)" >&2; exit 2; }
out=build/fuzz
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -I. -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  tests/update_info/name_checks_fuzzer.cpp update_info/local_names.cpp core/text.cpp -o "$out/name_checks_fuzzer"
# Seeds: names the checks must get right.
printf 'bin\\game.exe' > "$out/corpus/subfolder"
printf 'bin/\xf3/NUL ' > "$out/corpus/hidden_device"
printf 'x\x82:s' > "$out/corpus/hidden_colon"
printf 'sub/\xfc/../../x.exe' > "$out/corpus/hidden_parent"
printf 'http://h/files/\x95\x5c.dat' > "$out/corpus/backslash_trail_byte"
"$out/name_checks_fuzzer" -max_total_time="$seconds" -max_len=64 -artifact_prefix="$out/" "$out/corpus"
