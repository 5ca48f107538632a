#!/usr/bin/env bash
# Runs every Windows test program of the x86_64 build under Wine.
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$GS_ROOT/scripts/setup/wine_env.sh"
status=0
shopt -s nullglob
for test in "$WINE_BUILD_DIR"/tests/bin/*_test.exe; do
  echo "== $(basename "$test")"
  if ! LANG=ja_JP.UTF-8 timeout 600 "$WINE" "$test" --gtest_brief=1; then
    echo "FAILED: $test" >&2
    status=1
  fi
done
exit $status
