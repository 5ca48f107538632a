#!/usr/bin/env bash
# Compares a first install by the program (several transfers at once) with
# curl --parallel --parallel-max 6 over the same URLs, both from nginx on
# loopback: for each site of SITES (COUNTxBYTES, default 2,000 files of
# 64 KiB, 200 of 1 MiB and one of 1 GiB) and each round trip of RTTS_MS
# (default 0 and 20; a round trip above 0 goes through
# scripts/bench/delaying_relay.py), the time from the Yes of the confirmation
# to the box of a MSG line at the end, with every file missing, beside
# curl's, the ratio program/curl and the program's peak memory (VmHWM of
# its Wine process: what a site of more files costs beyond the status log's
# lines; SITES="200x65536 2000x65536" RTTS_MS=0 compares two sites of small
# files). The program is driven from outside by the tests' window driver; the
# update information comes from the tests' scripted server. Below, Wine's own
# floor for each site of several files (wine_floor.exe, the same files on
# the same drive): put in place one after the other by a program that does
# nothing else, and their renames in line order alone, with the time of one
# request to the Wine server, which every change of a window or a file costs.
# Builds the program in a tree of its own first.
#   WINE_BUILD_DIR  x86_64 Windows build tree (default build/bench-win64)
#   BENCH_PORT      port of the update server the tree is built with
#                   (default GS_TEST_PORT, else 50090)
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$GS_ROOT"
export SITES=${SITES:-"2000x65536 200x1048576 1x1073741824"} RTTS_MS=${RTTS_MS:-"0 20"} GS_ROOT
source "$GS_ROOT/scripts/bench/bench_setup.sh"
export WINE_BUILD_DIR GS_TEST_PORT=${BENCH_PORT:-${GS_TEST_PORT:-50090}} GS_WIN64_BUILD=$WINE_BUILD_DIR
bench_window_run_setup
port=$(bench_free_port)
bench_connection_counting_nginx $port "sendfile on;"
export NGINX_PORT=$port BENCH_WORK=$work RELAY_PORT=$(bench_free_port)

/usr/bin/python3 - <<'EOF'
import os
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

work = Path(os.environ["BENCH_WORK"])
nginx_port, relay_port = int(os.environ["NGINX_PORT"]), int(os.environ["RELAY_PORT"])
relay_script = Path(os.environ["GS_ROOT"]) / "scripts" / "bench" / "delaying_relay.py"


def logged():
    log = work / "access.log"
    return log.read_text().splitlines() if log.exists() else []


def make_site(count, size):
    shutil.rmtree(work / "www", ignore_errors=True)
    (work / "www").mkdir()
    files = [f"f{i:05}.dat" for i in range(count)]
    block = 1 << 20
    for i, name in enumerate(files):
        with open(work / "www" / name, "wb") as out:
            pattern = i.to_bytes(4, "little") * (min(size, block) // 4)
            left = size
            while left > 0:
                out.write(pattern[:left])
                left -= len(pattern)
    return files


def peak_kib(pid):
    """The peak resident memory of a process, in KiB."""
    status = Path(f"/proc/{pid}/status").read_text()
    return next(int(line.split()[1]) for line in status.splitlines() if line.startswith("VmHWM:"))


def program_run(files, site):
    """Seconds from the Yes to the last box, and the program's peak KiB."""
    game = work / "game"
    shutil.rmtree(game, ignore_errors=True)
    game.mkdir()
    server = ScriptedServer(port=harness.UPDATE_PORT)
    server.upinfo("".join(f"DLD\t{site}/{name}\t0000000000\r\n" for name in files) + "MSG\tdone\r\n")
    driver = harness.WindowDriver()
    program = harness.GameStarter(driver, game)
    try:
        seconds = timed_update(program, timeout=600)
        peak = peak_kib(program.process.pid)
    finally:
        program.stop()
        driver.close()
        server.stop()
    for name in files[:: max(1, len(files) // 10)]:
        assert (game / name).stat().st_size == (work / "www" / name).stat().st_size, name
        assert (game / name).read_bytes() == (work / "www" / name).read_bytes(), name
    shutil.rmtree(game)
    return seconds, peak


def curl_run(files, site):
    out = work / "curl"
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir()
    config = "".join(f'url = "{site}/{name}"\noutput = "{out / name}"\n' for name in files)
    start = time.monotonic()
    subprocess.run(["curl", "-s", "--fail", "--parallel", "--parallel-max", "6", "-K", "-"], input=config.encode(),
                   check=True)
    seconds = time.monotonic() - start
    shutil.rmtree(out)
    return seconds


def wine_floor(*words):
    """What the tests' wine_floor program prints for these words: the
    system's own cost, in seconds or microseconds."""
    floor = harness.BUILD / "tests" / "whole_program" / "wine_floor.exe"
    return float(subprocess.run([harness.WINE, str(floor), *words], check=True, capture_output=True,
                                text=True).stdout)


def floor_run(count, size):
    """Seconds Wine itself takes to put the site's files in place one after
    the other (created, written, flushed, renamed), and for the renames in
    line order alone."""
    seconds = []
    for mode in ("files", "renames"):
        folder = work / "floor"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        seconds.append(wine_floor(mode, harness.windows_path(folder), str(count), str(size)))
        shutil.rmtree(folder)
    return seconds


def connections(before):
    lines = logged()[before:]
    return len(lines), len(set(lines))


harness.wait_for(lambda: subprocess.run(["curl", "-s", "-o", "/dev/null", f"http://127.0.0.1:{nginx_port}/"])
                 .returncode in (0, 22), what="nginx")
rows = []
floors = []
for site_size in os.environ["SITES"].split():
    count, size = (int(part) for part in site_size.split("x"))
    files = make_site(count, size)
    if count > 1:
        alone, renames = floor_run(count, size)
        floors.append(f"{count:5} x {size:>10} B  files one after the other {alone:6.2f} s  "
                      f"their renames in line order {renames:6.2f} s")
    for rtt in (float(r) for r in os.environ["RTTS_MS"].split()):
        relay = None
        site = f"http://127.0.0.1:{nginx_port}"
        if rtt > 0:
            relay = subprocess.Popen([sys.executable, str(relay_script), "--listen", str(relay_port),
                                      "--to", str(nginx_port), "--rtt-ms", str(rtt)])
            harness.wait_for(lambda: subprocess.run(["curl", "-s", "-o", "/dev/null",
                                                     f"http://127.0.0.1:{relay_port}/"]).returncode in (0, 22),
                             what="the relay")
            site = f"http://127.0.0.1:{relay_port}"
        try:
            before = len(logged())
            ours, peak = program_run(files, site)
            ours_requests, ours_connections = connections(before)
            before = len(logged())
            theirs = curl_run(files, site)
            curl_requests, curl_connections = connections(before)
        finally:
            if relay:
                relay.terminate()
                relay.wait()
        row = (f"{count:5} x {size:>10} B  rtt {rtt:4.0f} ms  program {ours:8.2f} s ({ours_requests} requests on "
               f"{ours_connections} connections)  curl {theirs:8.2f} s ({curl_requests} on {curl_connections})  "
               f"program/curl {ours / theirs:5.2f}  program's peak {peak / 1024:6.1f} MiB")
        print(row, flush=True)
        rows.append(row)
print("first install, Yes to the MSG box at the end, against curl --parallel --parallel-max 6:")
for row in rows:
    print(row)
print(f"Wine's own floor (wine_floor.exe; a request to the Wine server takes {wine_floor('round_trip'):.0f} us):")
for row in floors:
    print(row)
EOF
