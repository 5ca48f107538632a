#!/bin/bash
# publish_upinfo's command line: the FOR lines in the order given, the EXP
# line from today's UTC date, and the usage errors that write no file.
# Usage: publish_upinfo_command_line_test.sh <path of publish_upinfo>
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
# The lines of the written file with a command word, CR LF and TAB made visible.
lines_of() {  # word
  grep -a "^$1"$'\t' "$dir/upinfo.txt" | sed -e 's/\r$/<CR>/' -e 's/\t/<TAB>/g'
}
publish() {  # arguments after --files, --base-url, --start, --serial and --output
  rm -f "$dir/upinfo.txt"
  "$tool" --files "$dir/files" --base-url http://h/files --start game.exe --serial 1 --output "$dir/upinfo.txt" \
    "$@" >/dev/null 2>"$dir/err"
}

mkdir "$dir/files"
printf program >"$dir/files/game.exe"

day_before=$(date -u -d '+7 days' +%Y%m%d)
publish --update-base-url http://old.example.com --update-base-url https://new.example.com --expires-in-days 7
status=$?
day_after=$(date -u -d '+7 days' +%Y%m%d)
expect "status of a publication" 0 "$status"
expect "FOR lines in the order given" \
  "FOR<TAB>http://old.example.com/qzd/updates/1.0/upinfo.txt<CR>
FOR<TAB>https://new.example.com/qzd/updates/1.0/upinfo.txt<CR>" "$(lines_of FOR)"
exp=$(lines_of EXP)
[ "$exp" = "EXP<TAB>$day_after<CR>" ] && day_before=$day_after  # the run may span midnight
expect "EXP line 7 days after today" "EXP<TAB>$day_before<CR>" "$exp"

publish --update-base-url http://h
expect "no EXP line without --expires-in-days" "" "$(lines_of EXP)"

publish
expect "status without --update-base-url" 2 "$?"
expect "usage without --update-base-url" "usage: publish_upinfo" "$(head -c 21 "$dir/err")"
expect "no file without --update-base-url" no "$([ -e "$dir/upinfo.txt" ] && echo yes || echo no)"

for days in 0 -1 1.5 abc "" 36501 99999999999999999999; do
  publish --update-base-url http://h --expires-in-days "$days"
  expect "status of --expires-in-days '$days'" 2 "$?"
  expect "message of --expires-in-days '$days'" \
    "publish_upinfo: --expires-in-days must be a number of days from 1 to 36500" "$(cat "$dir/err")"
  expect "no file with --expires-in-days '$days'" no "$([ -e "$dir/upinfo.txt" ] && echo yes || echo no)"
done

publish --update-base-url http://h/
expect "status of an update base URL with a slash at the end" 1 "$?"
expect "message of an update base URL with a slash at the end" \
  "publish_upinfo: update base URL with a slash at the end (write it as the game starter is built with): http://h/" \
  "$(cat "$dir/err")"
expect "no file with a bad update base URL" no "$([ -e "$dir/upinfo.txt" ] && echo yes || echo no)"

exit $((failures > 0))
