"""The timed part of an update run, as the window benchmarks drive it."""
import time

import harness


def timed_update(program, timeout=30.0):
    """Seconds from the confirmation's Yes to the box of the MSG line that
    ends the update information; the box is closed and the run ended."""
    program.click(harness.START_BUTTON)
    confirmation = program.wait_dialog(harness.CONFIRM_CAPTION)
    yes = next(c for c in program.dialog_parts(confirmation) if c["text"] == harness.YES)
    start = time.monotonic()
    program.driver.ask("click", yes["hwnd"])
    box = _wait_box(program)
    seconds = time.monotonic() - start
    program.ok(box)
    assert program.finish_update(timeout=timeout) == []
    return seconds


def _wait_box(program):
    """Polls often: the times are of the order of a second."""
    while True:
        boxes = [d for d in program.dialogs() if d["text"] == harness.BOX_CAPTION]
        if boxes:
            return boxes[0]
        time.sleep(0.005)
