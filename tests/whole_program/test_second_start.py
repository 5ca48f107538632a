"""One program per work folder: a second start in the folder brings the
running program to the front and ends, having written and shown nothing;
programs in other folders run side by side."""

import shutil

import pytest

import harness

WS_MINIMIZE = 0x20000000

# A second start ends as soon as it has found the running window; the time
# allowed is Wine's own start-up of a program, on a busy machine.
PROMPTLY = 15


def foreground(driver):
    return driver.ask("foreground")


def start_in_front(start_program, work_dir):
    """Starts the program in work_dir and waits until its window is the one
    in front."""
    program = start_program(work_dir)
    harness.wait_for(lambda: foreground(program.driver) == program.hwnd, what=f"the window of {work_dir} in front")
    return program


def start_again_and_end(program, spelled=lambda path: path):
    """Starts the program's executable once more (by its path as spelled
    gives it); gives the listing of the work folder from before, once that
    start has ended with exit code 0."""
    listing = harness.folder_listing(program.work_dir)
    again = program.start_again(spelled)
    try:
        assert again.wait(timeout=PROMPTLY) == 0
    finally:
        if again.poll() is None:
            again.kill()
    return listing


# Ways of writing the same executable's path; Wine finds files in any letter
# case, as Windows does.
SPELLINGS = {
    "as before": lambda path: path,
    "in other letter case": str.upper,
    "with a dot part": lambda path: path.replace("\\game_starter.exe", "\\.\\game_starter.exe"),
}


@pytest.mark.parametrize("spelled", SPELLINGS.values(), ids=SPELLINGS.keys())
def test_a_second_start_brings_the_running_window_to_the_front(start_program, driver, tmp_path, spelled):
    running = start_in_front(start_program, tmp_path / "ゲーム José")
    # Another folder's program starts and runs beside it, in front.
    other = start_in_front(start_program, tmp_path / "other game")
    assert {form["hwnd"] for form in driver.top(harness.FORM_CLASS)} == {running.hwnd, other.hwnd}

    listing = start_again_and_end(running, spelled)
    harness.wait_for(lambda: foreground(driver) == running.hwnd, what="the running window in front")
    assert harness.folder_listing(running.work_dir) == listing, "the second start wrote in the work folder"
    assert {form["hwnd"] for form in driver.top(harness.FORM_CLASS)} == {running.hwnd, other.hwnd}
    assert running.dialogs() == [], "the second start showed a box"
    # The player's keys reach it: Tab moves its focus on.
    focus = running.focus()
    running.press_key(harness.VK_TAB)
    harness.wait_for(lambda: running.focus() != focus, what="Tab in the running window")
    assert other.process.poll() is None and running.process.poll() is None


def test_a_second_start_restores_the_running_window_when_it_was_minimised(start_program, driver, tmp_path):
    # The window has no minimise box; another program may minimise it all the same.
    running = start_in_front(start_program, tmp_path / "game")
    driver.ask("minimize", running.hwnd)
    harness.wait_for(lambda: running.info()["style"] & WS_MINIMIZE, what="the window minimised")

    start_again_and_end(running)
    harness.wait_for(lambda: not running.info()["style"] & WS_MINIMIZE, what="the window restored")
    harness.wait_for(lambda: foreground(driver) == running.hwnd, what="the running window in front")
    assert running.info()["window"][:2] == [261, 171]


def test_two_starts_at_one_moment_give_one_window(driver, tmp_path):
    for round_number in range(3):
        exe = tmp_path / f"game{round_number}" / harness.PROGRAM.name
        exe.parent.mkdir()
        shutil.copy2(harness.PROGRAM, exe)
        processes = [harness.start_process(harness.windows_path(exe)) for _ in range(2)]
        try:
            ended = harness.wait_for(lambda: [p for p in processes if p.poll() is not None], timeout=30,
                                     what="one of the two starts to end")
            assert [p.returncode for p in ended] == [0]
            forms = driver.top(harness.FORM_CLASS)
            assert len(forms) == 1, f"round {round_number}: {len(forms)} windows"
            still_running = [p for p in processes if p not in ended]
            assert len(still_running) == 1 and still_running[0].poll() is None
            driver.ask("close", forms[0]["hwnd"])
            assert still_running[0].wait(timeout=20) == 0
        finally:
            for process in processes:
                if process.poll() is None:
                    process.kill()
                    process.wait()


def confirmation(program):
    program.press_key(harness.VK_RETURN)  # the start button
    return program.wait_dialog(harness.CONFIRM_CAPTION)


def message_box(program):
    program.press_key(harness.VK_RETURN)  # the start button
    program.wait_dialog(harness.CONFIRM_CAPTION)
    program.press_key(harness.VK_RETURN)  # Yes
    return program.wait_dialog(harness.BOX_CAPTION)


@pytest.mark.parametrize("show_box", [confirmation, message_box], ids=["confirmation", "message box"])
def test_a_second_start_brings_the_box_of_the_running_program_to_the_front(start_program, driver, server,
                                                                             tmp_path, show_box):
    server.upinfo("MSG\tこんにちは\r\n")
    running = start_in_front(start_program, tmp_path / "game")
    box = show_box(running)
    start_in_front(start_program, tmp_path / "other game")

    listing = start_again_and_end(running)
    harness.wait_for(lambda: foreground(driver) == box["hwnd"], what="the box in front")
    assert harness.folder_listing(running.work_dir) == listing, "the second start wrote in the work folder"
    assert [dialog["hwnd"] for dialog in running.dialogs()] == [box["hwnd"]], "the second start showed a box"
    # The box has the keyboard: Escape closes it (No, or OK), and the run ends.
    running.press_key(harness.VK_ESCAPE)
    running.wait_gone(box)
    assert running.finish_update() == []
