#!/usr/bin/env bash
# Times the status log of an update run under Wine: update information with
# N DLD lines (default 1000) whose 64 KiB files are all current, each logging
# two lines, and a MSG line at the end. Prints the time from the Yes of the
# confirmation to the MSG line's box, per DLD line, and the time until the
# log could be read back whole. The program is driven from outside by the
# tests' window driver against the tests' scripted server; each of RUNS runs
# (default 3) is timed, the fastest counts. Installs what is missing and
# builds the program in a tree of its own first.
#   WINE_BUILD_DIR  x86_64 Windows build tree (default build/bench-win64)
#   BENCH_PORT      port of the update server the tree is built with (default 50090)
set -euo pipefail
GS_ROOT=$(cd "$(dirname "$0")/../.." && pwd)
cd "$GS_ROOT"
export N=${N:-1000} RUNS=${RUNS:-3} GS_ROOT
export WINE_BUILD_DIR=${WINE_BUILD_DIR:-$GS_ROOT/build/bench-win64}
export GS_TEST_PORT=${BENCH_PORT:-50090} GS_WIN64_BUILD=$WINE_BUILD_DIR

scripts/setup/install_deps.sh
base=http://127.0.0.1:$GS_TEST_PORT
echo "building game_starter and window_driver in $WINE_BUILD_DIR"
GS_BUILD_DIR=$WINE_BUILD_DIR GS_BUILD_TARGETS="game_starter window_driver" \
  scripts/setup/build.sh win64 -DGS_UPDATE_BASE_URL=$base -DGS_SERVICE_SITE_URL=$base/ -DGS_PUBLISHER_KEY= >/dev/null
source scripts/setup/wine_env.sh
trap '/usr/lib/wine/wineserver -k 2>/dev/null; [ -z "${GS_XVFB_PID:-}" ] || kill $GS_XVFB_PID 2>/dev/null' EXIT

/usr/bin/python3 - <<'EOF'
import os
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, os.path.join(os.environ["GS_ROOT"], "tests", "whole_program"))
import harness
from scripted_server import ScriptedServer

N, RUNS = int(os.environ["N"]), int(os.environ["RUNS"])


def wait_box(program):
    """Polls often: the times are of the order of a second."""
    while True:
        boxes = [d for d in program.dialogs() if d["text"] == harness.BOX_CAPTION]
        if boxes:
            return boxes[0]
        time.sleep(0.005)


def timed_run(program):
    """Seconds from Yes to the MSG box, and to the whole log read back."""
    program.click(harness.START_BUTTON)
    confirmation = program.wait_dialog(harness.CONFIRM_CAPTION)
    yes = next(c for c in program.dialog_parts(confirmation) if c["text"] == harness.YES)
    start = time.monotonic()
    program.driver.ask("click", yes["hwnd"])
    box = wait_box(program)
    to_box = time.monotonic() - start
    lines = program.log_lines()
    to_log = time.monotonic() - start
    assert len(lines) == 2 * N + 1, f"{len(lines)} log lines"
    program.ok(box)
    assert program.finish_update() == []
    return to_box, to_log


with tempfile.TemporaryDirectory() as folder:
    game = Path(folder) / "game"
    game.mkdir()
    server = ScriptedServer(port=harness.UPDATE_PORT)
    upinfo = []
    for i in range(N):
        data = i.to_bytes(4, "little") * (65536 // 4)
        (game / f"f{i:05}.dat").write_bytes(data)
        upinfo.append(f"DLD\t{server.url(f'/files/f{i:05}.dat')}\t{harness.fingerprint(data)}\r\n")
    server.upinfo("".join(upinfo) + "MSG\tdone\r\n")
    driver = harness.WindowDriver()
    program = harness.GameStarter(driver, game)
    try:
        times = [timed_run(program) for _ in range(RUNS)]
    finally:
        program.stop()
        driver.close()
        server.stop()
    to_box, to_log = min(times)
    print(f"{N} current files, {2 * N + 1} log lines, fastest of {RUNS} runs")
    print(f"Yes to the MSG box:      {to_box * 1000:8.0f} ms  {to_box * 1000 / N:6.2f} ms per DLD line")
    print(f"Yes to the whole log read: {to_log * 1000:6.0f} ms  {to_log * 1000 / N:6.2f} ms per DLD line")
EOF
