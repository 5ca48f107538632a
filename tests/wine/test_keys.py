"""The keyboard as a player uses it: keys pressed on the keyboard reach the
control that has the focus, and a click puts the focus where it lands. Enter
presses the start button, Escape the abort button while it is enabled and
nothing otherwise, Tab walks the enabled controls."""

import time

import pytest

import harness
from harness import ABORT_BUTTON, CLOSE_BUTTON, START_BUTTON, VK_ESCAPE, VK_RETURN, VK_TAB
from scripted_server import Hold, answer
from test_update_run import ABORTED, box

STS_MEMO_ID = 102


def hwnd_of(program, caption=None, id=None):
    return program.control(text=caption, id=id)["hwnd"]


def log_by_click(program):
    program.mouse_click(hwnd_of(program, id=STS_MEMO_ID))


def log_by_tab(program):
    # From the start button; the disabled abort button is skipped.
    program.press_key(VK_TAB)


WAYS_INTO_THE_LOG = {"click": log_by_click, "Tab": log_by_tab}


def wait_focus(program, hwnd, what):
    harness.wait_for(lambda: program.focus() == hwnd, what=f"the focus on {what}")


def settle(program):
    """Keys are handled in the order pressed: once a Tab after them has moved
    the focus, the program has seen every key before it."""
    before = program.focus()
    program.press_key(VK_TAB)
    harness.wait_for(lambda: program.focus() != before, what="the focus to move on Tab")


def start_by_keys(program):
    """Enter on the start button, Enter on the confirmation's Yes."""
    wait_focus(program, hwnd_of(program, START_BUTTON), "the start button")
    program.press_key(VK_RETURN)
    confirmation = program.wait_dialog(harness.CONFIRM_CAPTION)
    program.press_key(VK_RETURN)
    program.wait_gone(confirmation)


def held_download(server):
    """A download that never ends, a message after it, and nothing else."""
    server.route("/files/held.bin", Hold())
    server.upinfo(f"DLD\t{server.url('/files/held.bin')}\t0000000000\r\nMSG\tafter the held download\r\n")


@pytest.mark.parametrize("way", WAYS_INTO_THE_LOG.values(), ids=WAYS_INTO_THE_LOG.keys())
def test_escape_in_the_status_log_at_rest_does_nothing(start_program, way):
    program = start_program()
    wait_focus(program, hwnd_of(program, START_BUTTON), "the start button")
    way(program)
    wait_focus(program, hwnd_of(program, id=STS_MEMO_ID), "the status log")
    program.press_key(VK_ESCAPE)
    settle(program)
    assert program.process.poll() is None, "Escape ended the program"
    assert program.focus() == hwnd_of(program, CLOSE_BUTTON)
    assert program.dialogs() == []


def test_escape_in_the_status_log_during_a_transfer_aborts_it(start_program, server):
    held_download(server)
    program = start_program()
    start_by_keys(program)
    harness.wait_for(lambda: server.requests_for("/files/held.bin"), what="the held request")
    log_by_click(program)
    wait_focus(program, hwnd_of(program, id=STS_MEMO_ID), "the status log")
    program.press_key(VK_ESCAPE)
    shown = program.next_box()
    assert program.label_text() == ABORTED
    assert program.process.poll() is None, "Escape ended the program"
    assert (shown["text"], program.dialog_text(shown)) == box("after the held download")
    program.ok(shown)
    assert program.finish_update() == []


def test_escape_during_a_transfer_without_a_click_aborts_it(start_program, server):
    held_download(server)
    program = start_program()
    start_by_keys(program)
    harness.wait_for(lambda: server.requests_for("/files/held.bin"), what="the held request")
    program.press_key(VK_ESCAPE)
    shown = program.next_box()
    assert program.label_text() == ABORTED
    assert (shown["text"], program.dialog_text(shown)) == box("after the held download")
    program.press_key(VK_RETURN)  # OK
    program.wait_gone(shown)
    assert program.finish_update() == []
    assert program.status_texts() == ["ダウンロード: " + server.url("/files/held.bin"),
                                      "メッセージ: after the held download"]


# Runs that end without a box, so that nothing hands the focus back after
# their last transfer.
RUNS_WITHOUT_A_BOX = {
    "empty update information": lambda server: server.upinfo(b""),
    "one download": lambda server: (
        server.route("/files/one.dat", answer(b"one")),
        server.upinfo(f"DLD\t{server.url('/files/one.dat')}\t0000000000\r\n")),
    "failed download": lambda server: server.upinfo(f"DLD\t{server.url('/files/gone.dat')}\t0000000000\r\n"),
}


def run_without_a_box(program):
    start_by_keys(program)
    assert program.finish_update() == []


@pytest.mark.parametrize("prepare", RUNS_WITHOUT_A_BOX.values(), ids=RUNS_WITHOUT_A_BOX.keys())
def test_enter_after_a_run_presses_the_start_button_again(start_program, server, prepare):
    prepare(server)
    program = start_program()
    run_without_a_box(program)
    assert program.focus() == hwnd_of(program, START_BUTTON)
    program.press_key(VK_RETURN)
    confirmation = program.wait_dialog(harness.CONFIRM_CAPTION)
    program.press_key(VK_ESCAPE)  # No
    program.wait_gone(confirmation)
    assert program.finish_update() == []


def test_tab_after_a_run_walks_the_enabled_controls(start_program, server):
    RUNS_WITHOUT_A_BOX["one download"](server)
    program = start_program()
    run_without_a_box(program)
    order = {c["hwnd"]: i for i, c in enumerate(program.controls())}
    seen = [order.get(program.focus())]
    for _ in range(4):
        before = program.focus()
        program.press_key(VK_TAB)
        harness.wait_for(lambda: program.focus() != before, what="the focus to move on Tab")
        seen.append(order.get(program.focus()))
    # Start button, status log, close button, start button again; the
    # disabled abort button and the hidden script box are skipped.
    assert seen == [0, 4, 6, 0, 4]
