#!/usr/bin/env bash
# Times what a transfer costs besides its bytes: an update run under Wine
# whose update information has N DLD lines (default 500) for missing files of
# 64 KiB, served by nginx on loopback, and a MSG line at the end. Prints the
# time from the Yes of the confirmation to the MSG line's box, per file,
# beside curl fetching the same files over one connection, and the
# connections nginx saw for each. The program is driven from outside by the
# tests' window driver; the update information comes from the tests'
# scripted server. Each of RUNS runs (default 3) is timed, the fastest
# counts. Installs what is missing and builds the program in a tree of its
# own first.
#   WINE_BUILD_DIR  x86_64 Windows build tree (default build/bench-win64)
#   BENCH_PORT      port of the update server the tree is built with (default 50090)
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$GS_ROOT"
export N=${N:-500} RUNS=${RUNS:-3} GS_ROOT
source "$GS_ROOT/scripts/bench/bench_setup.sh"
export WINE_BUILD_DIR GS_TEST_PORT=${BENCH_PORT:-50090} GS_WIN64_BUILD=$WINE_BUILD_DIR
bench_window_run_setup
port=$(bench_free_port)
bench_connection_counting_nginx $port
export NGINX_PORT=$port BENCH_WORK=$work

/usr/bin/python3 - <<'EOF'
import os
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, os.path.join(os.environ["GS_ROOT"], "tests", "whole_program"))
sys.path.insert(0, os.path.join(os.environ["GS_ROOT"], "scripts", "bench"))
import harness
from bench_window import timed_update
from scripted_server import ScriptedServer

N, RUNS = int(os.environ["N"]), int(os.environ["RUNS"])
work = Path(os.environ["BENCH_WORK"])
files = [f"f{i:05}.dat" for i in range(N)]
site = f"http://127.0.0.1:{os.environ['NGINX_PORT']}"


def connections_since(offset):
    """The connections nginx used for the requests logged after offset."""
    lines = (work / "access.log").read_text().splitlines()[offset:]
    return len(lines), len(set(lines))


def logged():
    log = work / "access.log"
    return len(log.read_text().splitlines()) if log.exists() else 0


def timed_run(program, game):
    """Seconds from Yes to the MSG box, with every file missing."""
    for name in files:
        (game / name).unlink(missing_ok=True)
    seconds = timed_update(program)
    for name in files[:: max(1, N // 10)]:
        assert (game / name).read_bytes() == (work / "www" / name).read_bytes(), name
    return seconds


def curl_run():
    out = work / "curl"
    out.mkdir(exist_ok=True)
    config = "".join(f'url = "{site}/{name}"\noutput = "{out / name}"\n' for name in files)
    start = time.monotonic()
    subprocess.run(["curl", "-s", "--fail", "-K", "-"], input=config.encode(), check=True)
    return time.monotonic() - start


for i, name in enumerate(files):
    (work / "www" / name).write_bytes(i.to_bytes(4, "little") * (65536 // 4))
harness.wait_for(lambda: subprocess.run(["curl", "-s", "-o", "/dev/null", f"{site}/{files[0]}"]).returncode == 0,
                 what="nginx")
game = work / "game"
game.mkdir()
server = ScriptedServer(port=harness.UPDATE_PORT)
server.upinfo("".join(f"DLD\t{site}/{name}\t0000000000\r\n" for name in files) + "MSG\tdone\r\n")
driver = harness.WindowDriver()
program = harness.GameStarter(driver, game)
try:
    runs = []
    for _ in range(RUNS):
        before = logged()
        seconds = timed_run(program, game)
        runs.append((seconds, connections_since(before)))
finally:
    program.stop()
    driver.close()
    server.stop()
curl_runs = []
for _ in range(RUNS):
    before = logged()
    seconds = curl_run()
    curl_runs.append((seconds, connections_since(before)))
seconds, (requests, connections) = min(runs)
curl_seconds, (curl_requests, curl_connections) = min(curl_runs)
print(f"{N} missing files of 64 KiB from nginx on loopback, fastest of {RUNS} runs")
print(f"game starter, Yes to the MSG box: {seconds * 1000:8.0f} ms  {seconds * 1000 / N:7.2f} ms per file"
      f"  ({requests} requests on {connections} connections)")
print(f"curl, the same files:             {curl_seconds * 1000:8.0f} ms  {curl_seconds * 1000 / N:7.2f} ms per file"
      f"  ({curl_requests} requests on {curl_connections} connections)")
EOF
