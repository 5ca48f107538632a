#!/bin/bash
# publish_upinfo's command line: the FOR lines in the order given, the EXP
# line from today's UTC date, the usage errors that write no file, the tree
# of --content-addressed with its DLD and SUM lines and its Shift-JIS names,
# the chunk index and CHK line of a large file, in the tree and beside the
# update information,
# the refusals that protect players (a lower serial, a name clash, an output
# that cannot be written, found before any copy), and --check of an upload
# signed with openssl as the README does, good and with each mistake.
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
# The file of 1 MiB or more has its chunk index in the tree too, under the
# index's own digest.
index_file=$(cd "$tree" && ls files/*/level.dat.gschunks)
index=$(hash_of "$tree/$index_file")
expect "the tree's files" \
  "$(printf '%s\n' "files/$game/game.exe" "files/$level/level.dat" "files/$index/level.dat.gschunks" | sort)" \
  "$(cd "$tree" && find . -type f | sed 's|^\./||' | sort)"
expect "the CHK line after the file's DLD line" \
  "CHK<TAB>level.dat<TAB>http://h/files/$index/level.dat.gschunks<TAB>$(sha256sum "$tree/$index_file" | head -c 64)<CR>" \
  "$(grep -a -A1 '^DLD.*level.dat' "$dir/upinfo.txt" | tail -1 | sed -e 's/\r$/<CR>/' -e 's/\t/<TAB>/g')"
expect "the index's magic" "GSCHUNKS" "$(head -c 8 "$tree/$index_file")"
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

# Without the tree the index lies beside the update information file and
# is served beside it; --no-chunk-index writes none.
publish --update-base-url http://h --update-base-url http://new.h
expect "status of a publication with a chunk index" 0 "$?"
expect "the CHK line of an index beside the update information" \
  "CHK<TAB>level.dat<TAB>http://h/qzd/updates/1.0/level.dat.gschunks<TAB>$(sha256sum "$dir/level.dat.gschunks" | head -c 64)<CR>" \
  "$(lines_of CHK)"
rm -f "$dir/level.dat.gschunks"
publish --update-base-url http://h --no-chunk-index
expect "no CHK line with --no-chunk-index" "" "$(lines_of CHK)"
expect "no index with --no-chunk-index" no "$([ -e "$dir/level.dat.gschunks" ] && echo yes || echo no)"

publish --update-base-url http://h --content-addressed "$dir/files/game.exe"
expect "status of --content-addressed naming a file" 2 "$?"
expect "message of --content-addressed naming a file" \
  "publish_upinfo: --content-addressed names $dir/files/game.exe, which is no folder" "$(cat "$dir/err")"
expect "no file with --content-addressed naming a file" no "$([ -e "$dir/upinfo.txt" ] && echo yes || echo no)"

# Every name outside ASCII: a warning each, one explanation; the tree names
# the file by its Shift-JIS bytes, which the game starters ask for.
printf 'stage' >"$dir/files/data/ステージ.txt"
publish --update-base-url http://h --content-addressed "$tree"
expect "status with a Shift-JIS name" 0 "$?"
stage=$(hash_of "$dir/files/data/ステージ.txt")
expect "the tree's file named by the Shift-JIS bytes" yes \
  "$([ -f "$tree/files/$stage/$(printf '\x83\x58\x83\x65\x81\x5b\x83\x57.txt')" ] && echo yes || echo no)"
expect "no file of the UTF-8 name" no "$([ -e "$tree/files/$stage/ステージ.txt" ] && echo yes || echo no)"
expect "the warning for the name" 1 \
  "$(grep -c "^publish_upinfo: warning: data/ステージ.txt is asked for as /files/$stage/%83%58%83%65%81%5B%83%57.txt" "$dir/err")"
expect "the object stores, once" 1 "$(grep -c 'object stores' "$dir/err")"
expect "the note that subfolders are not kept, once" 1 \
  "$(grep -c '^publish_upinfo: note: .*subfolders are not kept' "$dir/err")"
rm "$dir/files/data/ステージ.txt"

# The folders up to --output are made.
rm -rf "$dir/site"
"$tool" --files "$dir/files" --base-url http://h/files --update-base-url http://h --start game.exe --serial 5 \
  --content-addressed "$dir/site" --output "$dir/site/qzd/updates/1.0/upinfo.txt" >/dev/null 2>"$dir/err"
expect "status into a fresh upload folder" 0 "$?"
expect "the update information in its fresh folders" yes \
  "$([ -f "$dir/site/qzd/updates/1.0/upinfo.txt" ] && echo yes || echo no)"
expect "nothing left aside" "" "$(find "$dir/site" -name '*.new' -o -name '*%partial')"

# A serial below the file it replaces: refused, the file kept; allowed with
# --allow-lower-serial; the same serial is fine.
publish_serial() {  # serial [options]
  local serial=$1
  shift
  "$tool" --files "$dir/files" --base-url http://h/files --update-base-url http://h --start game.exe \
    --serial "$serial" --output "$dir/replaced.txt" "$@" >/dev/null 2>"$dir/err"
}
serial_of_replaced() { grep -a '^VER' "$dir/replaced.txt" | tr -d '\r' | cut -f2; }
rm -f "$dir/replaced.txt"
publish_serial 2026121721
publish_serial 20261218
expect "status of a lower serial" 1 "$?"
expect "message of a lower serial" \
  "publish_upinfo: serial 20261218 is lower than 2026121721 of $dir/replaced.txt, which this publication replaces:" \
  "$(cut -d' ' -f1-13 "$dir/err")"
expect "the replaced file kept" 2026121721 "$(serial_of_replaced)"
publish_serial 2026121721
expect "status of the same serial" 0 "$?"
publish_serial 20261218 --allow-lower-serial
expect "status of a lower serial allowed" 0 "$?"
expect "the lower serial written when allowed" 20261218 "$(serial_of_replaced)"

# Two files that land on one file of the game's folder: refused, all pairs
# named, the note on subfolders once.
mkdir -p "$dir/clash/a" "$dir/clash/b"
printf program >"$dir/clash/game.exe"
printf one >"$dir/clash/a/level.dat"
printf two >"$dir/clash/b/Level.dat"
"$tool" --files "$dir/clash" --base-url http://h/files --update-base-url http://h --start game.exe --serial 1 \
  --output "$dir/clash.txt" >/dev/null 2>"$dir/err"
expect "status of a name clash" 1 "$?"
expect "the pair of a name clash" 1 "$(grep -c '^  Level.dat: a/level.dat and b/Level.dat$' "$dir/err")"
expect "the note of a name clash, once" 1 "$(grep -c 'subfolders are not kept' "$dir/err")"
expect "no file with a name clash" no "$([ -e "$dir/clash.txt" ] && echo yes || echo no)"

# An output that cannot be written stops the run before any copy, with the
# system's reason.
printf 'a file, no folder' >"$dir/blocker"
"$tool" --files "$dir/files" --base-url http://h/files --update-base-url http://h --start game.exe --serial 1 \
  --content-addressed "$dir/untouched" --output "$dir/blocker/qzd/upinfo.txt" >/dev/null 2>"$dir/err"
expect "status of an output that cannot be written" 1 "$?"
expect "the system's reason" "publish_upinfo: cannot create the folder $dir/blocker/qzd: Not a directory" \
  "$(tail -n 1 "$dir/err")"
expect "nothing copied before" no "$([ -e "$dir/untouched" ] && echo yes || echo no)"

# --check of a signed upload, as game starters built with the key check it.
openssl ecparam -genkey -name prime256v1 -noout -out "$dir/private.pem" 2>/dev/null
openssl ec -in "$dir/private.pem" -pubout -out "$dir/public.pem" 2>/dev/null
openssl ecparam -genkey -name prime256v1 -noout -out "$dir/other.pem" 2>/dev/null
openssl ec -in "$dir/other.pem" -pubout -out "$dir/other_public.pem" 2>/dev/null
info=qzd/updates/1.0/upinfo.txt
"$tool" --files "$dir/files" --base-url http://h/files --update-base-url http://h --start game.exe --serial 5 \
  --expires-in-days 30 --content-addressed "$dir/pristine" --output "$dir/pristine/$info" >/dev/null 2>&1
sign() { openssl dgst -sha256 -sign "$dir/private.pem" -out "$dir/$1/$info.sig" "$dir/$1/$info"; }
sign pristine
level_file=$(cd "$dir/pristine" && ls files/*/level.dat)
day() { date -u -d "$1" +%Y%m%d; }
# The mistakes, each made on a fresh copy of the signed tree.
edit_after_signing() { sed -i 's/^VER\t5/VER\t6/' "$dir/case/$info"; }
other_key() { key=$dir/other_public.pem; }
lf_after_signing() { sed -i 's/\r$//' "$dir/case/$info"; }
expired() { sed -i "s/^EXP\t.*/EXP\t$(day yesterday)\r/" "$dir/case/$info" && sign case; }
expiring() { sed -i "s/^EXP\t.*/EXP\t$(day '+2 days')\r/" "$dir/case/$info" && sign case; }
file_missing() { rm "$dir/case/$level_file"; }
file_changed() {  # one byte other than it was, the size kept
  local byte
  byte=$(od -An -tx1 -j100 -N1 "$dir/case/$level_file" | tr -d ' ')
  printf "$([ "$byte" = 41 ] && echo B || echo A)" | dd of="$dir/case/$level_file" bs=1 seek=100 conv=notrunc 2>/dev/null
}
unsigned() { rm "$dir/case/$info.sig"; }
name_clash() {
  grep -a '^DLD.*/level.dat' "$dir/case/$info" | sed 's|/files/|/files/other/|' >>"$dir/case/$info" && sign case
}
other_address() { base=http://beta.example.com; }
lower_serial() { printf 'VER\t6\r\n' >"$dir/published.txt" && published=(--published "$dir/published.txt"); }
no_mistake() { :; }
while IFS='|' read -r mistake status finding; do
  rm -rf "$dir/case"
  cp -a "$dir/pristine" "$dir/case"
  key=$dir/public.pem base=http://h published=()
  $mistake
  "$tool" --check --key "$key" --update-base-url "$base" --tree "$dir/case" --base-url http://h/files \
    "${published[@]}" >"$dir/check_out" 2>&1
  expect "status of --check: $mistake" "$status" "$?"
  expect "finding of --check: $mistake" 1 "$(grep -c -- "$finding" "$dir/check_out")"
done <<TABLE
no_mistake|0|^no errors, 0 warning(s): game starters built with the key take this upload$
edit_after_signing|3|^$dir/case/$info: error: the signature does not match the file
other_key|3|^$dir/case/$info: error: the signature does not match the file
lf_after_signing|3|its line breaks were changed to LF after signing
unsigned|3|^$dir/case/$info: error: there is no signature file
other_address|3|error: no FOR line names http://beta.example.com/qzd/updates/1.0/upinfo.txt
expired|3|^$dir/case/$info:3: error: the file expired: its last valid day, $(day yesterday) (UTC), has passed
expiring|0|^$dir/case/$info:3: warning: the file is valid only until the end of $(day '+2 days') (UTC), 2 day(s)
file_missing|3|^$dir/case/$info:[0-9]*: error: the file is missing: $level_file
file_changed|3|error: the file (3000000 bytes, SHA-256 [0-9a-f]*) is not the one its SUM line names
lower_serial|3|^$dir/case/$info:1: error: the serial 5 is lower than 6 of the update information published so far
name_clash|3|error: writes the same file of the game's folder as line [0-9]* (letter case aside)
TABLE
expect "the line shown under its finding" 1 "$(grep -c "^    DLD<TAB>http://h/files/other/${level_file#files/}<TAB>" "$dir/check_out")"

"$tool" --check --update-base-url http://h --tree "$dir/pristine" >/dev/null 2>"$dir/err"
expect "status of --check without --key" 2 "$?"
"$tool" --check --key "$dir/private.pem" --update-base-url http://h --tree "$dir/pristine" >/dev/null 2>"$dir/err"
expect "status of --check with a private key" 2 "$?"
expect "message of --check with a private key" \
  "publish_upinfo: --key names no P-256 public key in PEM form (as openssl ec -pubout writes it)" "$(cat "$dir/err")"
"$tool" --check --key "$dir/public.pem" --update-base-url http://h --tree "$dir/nothing" >/dev/null 2>"$dir/err"
expect "status of --check without update information" 1 "$?"
expect "message of --check without update information" \
  "publish_upinfo: cannot read the update information file $dir/nothing/$info: there is no such file" "$(cat "$dir/err")"

exit $((failures > 0))
