#!/bin/bash
# publish_upinfo's command line: the FOR lines in the order given, the EXP
# line from today's UTC date, the usage errors that write no file, and the
# tree of --content-addressed with its DLD and SUM lines.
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

# Content-addressed: the tree holds each file under its digest's first 16
# hexadecimal digits, the DLD lines name it there, the SUM lines by its name.
mkdir -p "$dir/files/data"
head -c 3000000 /dev/urandom >"$dir/files/data/level.dat"
tree=$dir/out/tree  # made by the tool, parents included
publish --update-base-url http://h --content-addressed "$tree"
expect "status of a content-addressed publication" 0 "$?"
hash_of() { sha256sum "$1" | head -c 16; }
# Digits 1-2, 10-11, 17-18, 26-27 and 33-34 of the SHA-1, upper case.
fingerprint_of() {
  sha1sum "$1" | head -c 40 | tr a-f A-F | sed -E 's/^(..).{7}(..).{5}(..).{7}(..).{5}(..).*/\1\2\3\4\5/'
}
game=$(hash_of "$dir/files/game.exe")
level=$(hash_of "$dir/files/data/level.dat")
expect "the tree's files" "$(printf '%s\n' "files/$game/game.exe" "files/$level/level.dat" | sort)" \
  "$(cd "$tree" && find . -type f | sed 's|^\./||' | sort)"
cmp -s "$dir/files/game.exe" "$tree/files/$game/game.exe" &&
  cmp -s "$dir/files/data/level.dat" "$tree/files/$level/level.dat"
expect "the tree's bytes" 0 "$?"
expect "DLD lines at the content addresses" \
  "DLD<TAB>http://h/files/$level/level.dat<TAB>$(fingerprint_of "$dir/files/data/level.dat")<CR>
DLD<TAB>http://h/files/$game/game.exe<TAB>$(fingerprint_of "$dir/files/game.exe")<CR>" \
  "$(lines_of DLD)"
expect "SUM lines by the DLD lines' last segments" \
  "SUM<TAB>level.dat<TAB>3000000<TAB>$(sha256sum "$dir/files/data/level.dat" | head -c 64)<CR>
SUM<TAB>game.exe<TAB>7<TAB>$(sha256sum "$dir/files/game.exe" | head -c 64)<CR>" "$(lines_of SUM)"

touch -d '2001-01-01 12:00:00 UTC' "$tree/files/$level/level.dat"
printf 'program 2' >"$dir/files/game.exe"
publish --update-base-url http://h --content-addressed "$tree"
expect "status of a second content-addressed publication" 0 "$?"
expect "a file already in the tree left as it is" "2001-01-01" "$(date -u -r "$tree/files/$level/level.dat" +%Y-%m-%d)"
expect "the old and the new program side by side" \
  "$(printf 'files/%s/game.exe\n' "$game" "$(hash_of "$dir/files/game.exe")" | sort)" \
  "$(cd "$tree" && find . -name game.exe -type f | sed 's|^\./||' | sort)"

publish --update-base-url http://h --content-addressed "$dir/files/game.exe"
expect "status of --content-addressed naming a file" 2 "$?"
expect "message of --content-addressed naming a file" \
  "publish_upinfo: --content-addressed names $dir/files/game.exe, which is no folder" "$(cat "$dir/err")"
expect "no file with --content-addressed naming a file" no "$([ -e "$dir/upinfo.txt" ] && echo yes || echo no)"

exit $((failures > 0))
