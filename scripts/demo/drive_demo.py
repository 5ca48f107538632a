#!/usr/bin/python3
"""Plays one whole demo run of the game starter without a person at the
keyboard, for the run command on a machine without a display: starts the
program in a work folder, presses the start button, answers Yes and closes
each message with OK, waits for the demo game's window and saves a
screenshot of both windows.

    drive_demo.py <work folder> <screenshot.png>

The demo update server (demo_server.py) must already be serving, and Wine's
environment (wine_env.sh) must be set.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "whole_program"))
import harness  # noqa: E402


def main(work_dir, shot):
    driver = harness.WindowDriver()
    program = None
    try:
        program = harness.GameStarter(driver, Path(work_dir))
        boxes, game = harness.run_demo(program)
        for caption, text in boxes:
            print(f"box {caption}: {text}".replace("\r\n", " / "))
        for line in program.log_lines():
            print("log: " + line)
        harness.screenshot(shot, program.info(), game)
        print(f"screenshot saved to {shot}")
        harness.close_window(driver, game)
    finally:
        if program:
            program.stop()
        driver.close()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(*sys.argv[1:])
