"""The main window as the player sees it, read from the running program."""

import subprocess

import pytest

import harness

WS_THICKFRAME, WS_MAXIMIZEBOX, WS_MINIMIZEBOX, WS_SYSMENU, WS_CAPTION = (
    0x00040000, 0x00010000, 0x00020000, 0x00080000, 0x00C00000)
ES_READONLY, ES_AUTOHSCROLL, WS_HSCROLL, WS_VSCROLL = 0x0800, 0x0080, 0x00100000, 0x00200000
BS_DEFPUSHBUTTON = 0x1

# Controls in creation order, which is the tab order: class, text, place at 96 DPI.
LAYOUT = [
    ("Button", "最新版取得＆ゲーム開始！", (8, 16, 337, 25), True, True),
    ("Button", "中止", (360, 16, 75, 25), False, True),
    ("GameStarterLabel", "", (100, 48, 418, 13), True, True),
    ("Edit", "", (352, 40, 41, 41), True, False),
    ("Edit", "", (0, 64, 518, 91), True, True),
    ("GameStarterLabel", "ステータス：", (8, 48, 84, 13), True, True),
    ("Button", "閉じる", (440, 16, 75, 25), True, True),
]


def test_window_frame_caption_and_controls(start_program, artifacts):
    program = start_program()
    info = program.info()
    assert info["text"] == "「ヴェルクトラ」ゲームスターター Ver1.01"
    assert info["client"][2:] == [518, 155]
    assert info["window"][:2] == [261, 171]
    style = info["style"]
    assert style & WS_CAPTION == WS_CAPTION and style & WS_SYSMENU
    assert not style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX), "window must be fixed"

    controls = program.controls()
    assert [(c["class"].lower(), c["text"]) for c in controls] == [
        (cls.lower(), text) for cls, text, *_ in LAYOUT]
    for control, (cls, text, place, enabled, visible) in zip(controls, LAYOUT):
        assert tuple(control["rect"]) == place, text or cls
        assert control["enabled"] == enabled, text or cls
        assert control["visible"] == visible, text or cls
    get_button, _, _, cmd_memo, sts_memo, _, _ = controls
    assert get_button["style"] & BS_DEFPUSHBUTTON
    for memo in (cmd_memo, sts_memo):
        assert memo["style"] & ES_READONLY
        assert memo["style"] & WS_HSCROLL and memo["style"] & WS_VSCROLL, "lines must not wrap"
    harness.screenshot(artifacts / "main_window.png", info)


def test_tab_order_skips_disabled_and_hidden_controls(start_program):
    program = start_program()
    controls = program.controls()
    by_place = {c["hwnd"]: i for i, c in enumerate(controls)}
    harness.wait_for(lambda: program.focus() in by_place, what="focus")
    seen = []
    for _ in range(4):
        focus = program.focus()
        seen.append(by_place[focus])
        program.press_key(harness.VK_TAB)
        harness.wait_for(lambda: program.focus() != focus, what="focus move")
    # GetButton, StsMemo, CloseButton, then round to GetButton; AbortButton is disabled.
    assert seen == [0, 4, 6, 0]


def test_close_button_ends_the_program(start_program):
    program = start_program()
    program.click("閉じる")
    assert program.wait_exit() == 0


def test_close_box_ends_the_program(start_program):
    program = start_program()
    program.close()
    assert program.wait_exit() == 0


# Ways to put the focus on a control at rest, each with its place in tab order.
FOCUS_AT_REST = {
    "start button": ([], 0),
    "status log by Tab": ([harness.VK_TAB], 4),
    "status log by click": ("click", 4),
    "close button by Tab": ([harness.VK_TAB, harness.VK_TAB], 6),
}


@pytest.mark.parametrize("way,place", FOCUS_AT_REST.values(), ids=FOCUS_AT_REST.keys())
def test_escape_does_nothing_while_abort_is_disabled(start_program, way, place):
    program = start_program()
    controls = program.controls()
    program.wait_focus(controls[0]["hwnd"])
    if way == "click":
        program.mouse_click(controls[place]["hwnd"])
    else:
        for key in way:
            program.press_key(key)
    program.wait_focus(controls[place]["hwnd"])
    program.press_key(harness.VK_ESCAPE)
    program.settle()
    assert program.process.poll() is None, "Escape ended the program"
    assert program.focus() == controls[place]["hwnd"]
    assert program.dialogs() == []
    program.click("閉じる")
    assert program.wait_exit() == 0


def test_layout_scales_with_the_system_dpi(start_program, artifacts):
    desktop = r"HKCU\Control Panel\Desktop"
    reg = [harness.WINE, "reg"]
    subprocess.run(reg + ["add", desktop, "/v", "LogPixels", "/t", "REG_DWORD", "/d", "144", "/f"],
                   check=True, capture_output=True)
    try:
        program = start_program()
        info = program.info()
        # 150 %: every length of the 96-DPI layout times 1.5, rounded.
        assert info["client"][2:] == [777, 233]
        assert info["window"][:2] == [392, 257]
        get_button, abort_button = program.controls()[:2]
        assert get_button["rect"] == [12, 24, 506, 38]
        assert abort_button["rect"] == [540, 24, 113, 38]
        harness.screenshot(artifacts / "main_window_144dpi.png", info)
    finally:
        subprocess.run(reg + ["delete", desktop, "/v", "LogPixels", "/f"], capture_output=True)
