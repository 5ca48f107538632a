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
base=http://127.0.0.1:$GS_TEST_PORT
echo "building game_starter and window_driver in $WINE_BUILD_DIR"
GS_BUILD_DIR=$WINE_BUILD_DIR GS_BUILD_TARGETS="game_starter window_driver" \
  scripts/setup/build.sh win64 -DGS_UPDATE_BASE_URL=$base -DGS_SERVICE_SITE_URL=$base/ -DGS_PUBLISHER_KEY= >/dev/null
source scripts/setup/wine_env.sh

work=$(mktemp -d /tmp/gs_bench.XXXXXX)
chmod 755 "$work"
nginx_pid=
cleanup() {
  [ -z "$nginx_pid" ] || kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -z "${GS_XVFB_PID:-}" ] || kill "$GS_XVFB_PID" 2>/dev/null || true
}
trap cleanup EXIT

mkdir -p "$work/www" "$work/tmp"
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
{
  bench_nginx_conf_head "$work"
  cat <<CONF
  log_format connections '\$connection';
  keepalive_requests 100000;
  server {
    listen 127.0.0.1:$port;
    root $work/www;
    access_log $work/access.log connections;
  }
}
CONF
} > "$work/nginx.conf"
export NGINX_PORT=$port BENCH_WORK=$work
nginx -p "$work" -c "$work/nginx.conf" &
nginx_pid=$!

/usr/bin/python3 - <<'EOF'
import os
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, os.path.join(os.environ["GS_ROOT"], "tests", "whole_program"))
import harness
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


def wait_box(program):
    """Polls often: the times are of the order of a second."""
    while True:
        boxes = [d for d in program.dialogs() if d["text"] == harness.BOX_CAPTION]
        if boxes:
            return boxes[0]
        time.sleep(0.005)


def timed_run(program, game):
    """Seconds from Yes to the MSG box, with every file missing."""
    for name in files:
        (game / name).unlink(missing_ok=True)
    program.click(harness.START_BUTTON)
    confirmation = program.wait_dialog(harness.CONFIRM_CAPTION)
    yes = next(c for c in program.dialog_parts(confirmation) if c["text"] == harness.YES)
    start = time.monotonic()
    program.driver.ask("click", yes["hwnd"])
    box = wait_box(program)
    seconds = time.monotonic() - start
    program.ok(box)
    assert program.finish_update() == []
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
