#!/usr/bin/env bash
# An update that fetches only what changed: a file of random bytes (1 GiB by
# default) and a new version of it with about 10 MiB changed in 100 places
# (half overwritten in place, half inserted or deleted, 4 KiB to 200 KiB
# each), served by nginx on loopback. The program (the Windows build under
# Wine, the old version installed, a real run of the DLD and CHK lines that
# publish_upinfo writes, from the Yes to the box of a last MSG line) against
# zsync (zsyncmake for the new version, zsync -i the old one) and casync
# (casync make of a chunk store, casync extract --seed the old one) on the
# same pair, in one run. Each result is checked byte for byte. Prints, from
# nginx's access log, the bytes each one's server sent and its requests (and
# whether each of the program's was a single range), each one's wall time,
# the size of the program's chunk index, and the ratios to the goals:
# bytes at most 1.5 times the changed bytes plus the index, no more than
# casync's and at most 1.1 times zsync's; requests at most the changed places
# plus 3; wall time no more than zsync's; the index at most 0.1 % of the file.
# Installs what is missing (zsync and casync among it) and builds in trees of
# its own first.
#   SIZE_MIB   the file's size in MiB (default 1024)
#   PLACES     the changed places (default 100)
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$GS_ROOT"
export GS_ROOT GS_TEST_PORT=${GS_TEST_PORT:-50080}
export SIZE_MIB=${SIZE_MIB:-1024} PLACES=${PLACES:-100}
source scripts/bench/bench_setup.sh
bench_build native publish_upinfo
bench_window_run_setup

port=$(bench_free_port)
{
  bench_nginx_conf_head "$work"
  cat <<CONF
  log_format sent '\$request_uri \$status "\$http_range" \$bytes_sent';
  keepalive_requests 100000;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    access_log $work/access.log sent;
    gzip off;
  }
}
CONF
} >"$work/nginx.conf"
nginx -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!
export NGINX_PORT=$port BENCH_WORK=$work PUBLISH_UPINFO=$NATIVE_BUILD_DIR/tools/publish_upinfo/publish_upinfo
export GS_WIN64_BUILD=$WINE_BUILD_DIR

/usr/bin/python3 - <<'PY'
import os
import random
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, os.path.join(os.environ["GS_ROOT"], "tests", "whole_program"))
sys.path.insert(0, os.path.join(os.environ["GS_ROOT"], "scripts", "bench"))
import harness
from bench_window import timed_update
from scripted_server import ScriptedServer

MIB = 1 << 20
size, places = int(os.environ["SIZE_MIB"]) * MIB, int(os.environ["PLACES"])
work, port = Path(os.environ["BENCH_WORK"]), int(os.environ["NGINX_PORT"])
site = f"http://127.0.0.1:{port}"
www = work / "www"
old_file, new_file = work / "old.bin", work / "new.bin"

# The pair: random bytes, then the places from the end, so that earlier
# offsets stay where they were.
rng = random.Random(2026)
with open(old_file, "wb") as out:
    for _ in range(size // MIB):
        out.write(os.urandom(MIB))
old = old_file.read_bytes()
new = bytearray(old)
changed = 0
for n, at in enumerate(sorted(rng.sample(range(MIB, size - MIB), places), reverse=True)):
    length = rng.randint(4096, 200 * 1024)
    changed += length
    if n % 2 == 0:
        new[at:at + length] = rng.randbytes(length)
    elif n % 4 == 1:
        new[at:at] = rng.randbytes(length)
    else:
        del new[at:at + length]
new_file.write_bytes(new)
new_size = len(new)
del old, new
print(f"file: {size:,} bytes old, {new_size:,} new; {places} places changed, {changed:,} bytes")


def logged():
    log = work / "access.log"
    return log.read_text().splitlines() if log.exists() else []


def served(since, prefix):
    """(requests, bytes sent, ranges) that nginx logged after since for paths under prefix."""
    time.sleep(0.5)
    lines = [l for l in logged()[since:] if l.startswith(prefix)]
    sent = sum(int(l.rsplit(" ", 1)[1]) for l in lines)
    ranges = [re.search(r'"([^"]*)"', l).group(1) for l in lines]
    return len(lines), sent, ranges, lines


def same(path):
    return subprocess.run(["cmp", "-s", str(path), str(new_file)]).returncode == 0


# --- The program --------------------------------------------------------------
files = work / "publish"
files.mkdir()
shutil.copy(new_file, files / "pack.bin")
(files / "game.exe").write_bytes(b"MZ")
info = work / "upinfo.txt"
subprocess.run([os.environ["PUBLISH_UPINFO"], "--files", str(files), "--base-url", f"{site}/files",
                "--update-base-url", harness.UPDATE_BASE, "--start", "game.exe", "--serial", "1",
                "--content-addressed", str(www), "--output", str(info)], check=True, capture_output=True)
lines = [l for l in info.read_bytes().split(b"\r\n") if l.startswith((b"DLD", b"CHK")) and b"pack.bin" in l]
index_path = www / lines[1].split(b"\t")[2].decode().split(f":{port}/", 1)[1]
index_size = index_path.stat().st_size
game = work / "game"
game.mkdir()
shutil.copy(old_file, game / "pack.bin")
server = ScriptedServer(port=harness.UPDATE_PORT)
server.upinfo(b"\r\n".join(lines) + b"\r\nMSG\tdone\r\n")
driver = harness.WindowDriver()
program = harness.GameStarter(driver, game)
since = len(logged())
program_seconds = timed_update(program, timeout=600)
program.stop()
driver.close()
server.stop()
assert same(game / "pack.bin"), "the program's file is not the new version"
program_requests, program_bytes, program_ranges, program_lines = served(since, "/files/")
single = sum(1 for r in program_ranges if re.fullmatch(r"bytes=\d+-\d+", r))

# --- zsync --------------------------------------------------------------------
(www / "z").mkdir()
shutil.copy(new_file, www / "z" / "new.bin")
subprocess.run(["zsyncmake", "-u", f"{site}/z/new.bin", "-o", str(www / "z" / "new.bin.zsync"),
                str(www / "z" / "new.bin")], check=True, capture_output=True, cwd=work)
since = len(logged())
start = time.monotonic()
subprocess.run(["zsync", "-q", "-i", str(old_file), "-o", str(work / "zsync.out"), f"{site}/z/new.bin.zsync"],
               check=True, cwd=work)
zsync_seconds = time.monotonic() - start
assert same(work / "zsync.out"), "zsync's file is not the new version"
zsync_requests, zsync_bytes, _, _ = served(since, "/z/")

# --- casync -------------------------------------------------------------------
subprocess.run(["casync", "make", f"--store={www}/castr", str(www / "new.caibx"), str(new_file)], check=True,
               capture_output=True)
since = len(logged())
start = time.monotonic()
subprocess.run(["casync", "extract", f"--store={site}/castr", f"--seed={old_file}", f"{site}/new.caibx",
                str(work / "casync.out")], check=True, capture_output=True)
casync_seconds = time.monotonic() - start
assert same(work / "casync.out"), "casync's file is not the new version"
casync_requests, casync_bytes, _, _ = served(since, "/")

print(f"{'':10}{'bytes sent':>16}{'requests':>10}{'seconds':>10}")
for name, sent, requests, seconds in (("program", program_bytes, program_requests, program_seconds),
                                      ("zsync", zsync_bytes, zsync_requests, zsync_seconds),
                                      ("casync", casync_bytes, casync_requests, casync_seconds)):
    print(f"{name:10}{sent:>16,}{requests:>10}{seconds:>10.2f}")
print(f"program: {single} of {program_requests} requests single ranges (the index one whole request); "
      f"chunk index {index_size:,} bytes")
allowed = 1.5 * changed + index_size
print("ratios to the goals (1.0 or less meets them):")
print(f"  bytes / (1.5 x changed + index)   {program_bytes / allowed:.3f}")
print(f"  bytes / casync's bytes            {program_bytes / casync_bytes:.3f}")
print(f"  bytes / (1.1 x zsync's bytes)     {program_bytes / (1.1 * zsync_bytes):.3f}")
print(f"  requests / (places + 3)           {program_requests / (places + 3):.3f}")
print(f"  wall time / zsync's               {program_seconds / zsync_seconds:.3f}")
print(f"  index / (0.1 % of the file)       {index_size / (0.001 * new_size):.3f}")
PY
