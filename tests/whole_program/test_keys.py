"""The keyboard around update runs, as a player uses it: keys pressed on the
keyboard reach the control that has the focus, and a click puts the focus
where it lands. Escape presses the abort button while a transfer runs, and
after the run the focus is back on the start button."""

import pytest

import harness
from harness import START_BUTTON, VK_ESCAPE, VK_RETURN, VK_TAB
from scripted_server import Hold, answer
from test_update_run import ABORTED, NOT_UPDATED, box

STS_MEMO_ID = 102


def start_by_keys(program):
    """Enter on the start button, Enter on the confirmation's Yes."""
    program.wait_focus(program.button(START_BUTTON)["hwnd"])
    program.press_key(VK_RETURN)
    confirmation = program.wait_dialog(harness.CONFIRM_CAPTION)
    program.press_key(VK_RETURN)
    program.wait_gone(confirmation)


def start_held_download(program, server):
    """A download that never ends and a message after it, started by keys."""
    server.route("/files/held.bin", Hold())
    server.upinfo(f"DLD\t{server.url('/files/held.bin')}\t0000000000\r\nMSG\tafter the held download\r\n")
    start_by_keys(program)
    harness.wait_for(lambda: server.requests_for("/files/held.bin"), what="the held request")


def expect_aborted(program, server, close_box_by):
    """The transfer ended like the abort button ends it, and the run went on."""
    shown = program.next_box()
    assert program.label_text() == ABORTED
    assert program.process.poll() is None, "the program ended"
    assert (shown["text"], program.dialog_text(shown)) == box("after the held download")
    close_box_by(shown)
    program.wait_gone(shown)
    assert program.finish_update() == []
    held = server.url("/files/held.bin")
    assert program.status_texts() == ["ダウンロード: " + held, f"{NOT_UPDATED}{held} ({ABORTED})",
                                      "メッセージ: after the held download"]


def test_escape_in_the_status_log_during_a_transfer_aborts_it(start_program, server):
    program = start_program()
    start_held_download(program, server)
    memo = program.control(id=STS_MEMO_ID)["hwnd"]
    program.mouse_click(memo)
    program.wait_focus(memo)
    program.press_key(VK_ESCAPE)
    expect_aborted(program, server, lambda shown: program.ok(shown))


def test_escape_during_a_transfer_without_a_click_aborts_it(start_program, server):
    program = start_program()
    start_held_download(program, server)
    # Enter meets the disabled start button: nothing happens, and the focus
    # stays on an enabled control.
    program.press_key(VK_RETURN)
    program.settle()
    assert program.dialogs() == [] and program.label_text() == "受信中"
    assert any(c["hwnd"] == program.focus() and c["enabled"] for c in program.controls())
    program.press_key(VK_ESCAPE)
    expect_aborted(program, server, lambda shown: program.press_key(VK_RETURN))
    assert program.focus() == program.button(START_BUTTON)["hwnd"]


# Runs that end without a box, so that no box hands the focus back after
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
    assert program.focus() == program.button(START_BUTTON)["hwnd"]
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


def test_enter_in_the_status_log_presses_the_start_button(start_program):
    program = start_program()
    memo = program.control(id=STS_MEMO_ID)["hwnd"]
    program.mouse_click(memo)
    program.wait_focus(memo)
    program.press_key(VK_RETURN)
    confirmation = program.wait_dialog(harness.CONFIRM_CAPTION)
    program.press_key(VK_ESCAPE)  # No
    program.wait_gone(confirmation)
    assert program.finish_update() == []
    assert program.process.poll() is None
