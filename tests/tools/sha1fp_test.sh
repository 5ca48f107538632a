#!/bin/bash
# sha1fp's output and exit status: a line per file, failures on standard error
# without stopping the other files. Usage: sha1fp_test.sh <path of sha1fp>
set -u
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
expect() {  # name expected actual
  if [ "$2" != "$3" ]; then
    printf 'FAILED %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}

printf abc >"$dir/abc.txt"
: >"$dir/empty.txt"
printf i >"$dir/ゲーム.dat"

out=$("$tool" "$dir/abc.txt" "$dir/empty.txt" "$dir/ゲーム.dat" 2>"$dir/err"); status=$?
expect "lines of three files" \
  "a9993e364706816aba3e25717850c26c9cd0d89d  A970BA859C  $dir/abc.txt
da39a3ee5e6b4b0d3255bfef95601890afd80709  DAE63256AF  $dir/empty.txt
042dc4512fa3d391c5170cf3aa61e6a638f84342  04FAC5A638  $dir/ゲーム.dat" "$out"
expect "status when all are digested" 0 "$status"
expect "nothing on standard error" "" "$(cat "$dir/err")"

out=$("$tool" --portable "$dir/abc.txt" 2>/dev/null)
expect "portable compression" "a9993e364706816aba3e25717850c26c9cd0d89d  A970BA859C  $dir/abc.txt" "$out"

out=$("$tool" "$dir/missing.txt" "$dir/abc.txt" 2>"$dir/err"); status=$?
expect "the file after a missing one is still digested" \
  "a9993e364706816aba3e25717850c26c9cd0d89d  A970BA859C  $dir/abc.txt" "$out"
expect "missing file reported" "sha1fp: $dir/missing.txt: File not found !" "$(cat "$dir/err")"
expect "status after a failure" 1 "$status"

out=$("$tool" -- --portable 2>"$dir/err"); status=$?
expect "a file named --portable after --" "sha1fp: --portable: File not found !" "$(cat "$dir/err")"

"$tool" >/dev/null 2>&1; status=$?
expect "status without files" 2 "$status"

exit $((failures > 0))
