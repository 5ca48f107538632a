"""Whole update runs of the real program under Wine, driven from outside
against the scripted update server."""

import os
import time
from pathlib import Path

import pytest

import harness
from harness import NO, fingerprint, install_recorder, message_box as box, recorded_starts
from scripted_server import Endless, Hold, UPINFO_PATH, answer

CANNOT_START = "実行できません。再度アップデートを行って下さい。: "
FETCH_FAILED_BOX = (harness.BOX_CAPTION, (
    "アップデート情報ファイルの取得に失敗しました。インターネットへの接続が正常に出来ることを確認してください。\r\n"
    "もしインターネットへの接続が正常な場合は、このアップデータのバージョンが古い、または、当該サービスが停止しているか、終了した可能性があります。\r\n"
    f"最新情報を{harness.UPDATE_BASE}/にてご確認下さい。"))
ABORTED = "通信失敗 : 404 Connection aborted on request"
NOT_UPDATED = "ダウンロードできませんでした: "
START_REFUSED = "更新が完了していないため実行しません: "


def incomplete_box(files):
    """The box of the first start line of a run after download lines whose
    files could not be updated."""
    return (harness.BOX_CAPTION, (
        "アップデートが完了しなかったため、ゲームを起動しませんでした。\r\n"
        f"更新できなかったファイル: {files} 個\r\n"
        "時間をおいて再度アップデートを行って下さい。\r\n"
        f"最新情報を{harness.UPDATE_BASE}/にてご確認下さい。"))


# How long a start that the run made takes at most to be recorded.
START_GRACE_SECONDS = 2.0


def report(text):
    """The exception report, as the run shows it."""
    return (harness.BOX_CAPTION, text)


def sjis(text):
    return text.encode("cp932")


# --- Confirmation and the update information file itself -------------------

def test_declining_the_confirmation_changes_nothing(start_program, server, game):
    server.upinfo("MSG\tfirst run\r\n")
    program = start_program(game)
    assert program.update() == [box("first run")]
    log, script = program.log_lines(), program.script_lines()
    assert [harness.status_text(line) for line in log] == ["メッセージ: first run"]

    declines = {
        "No": lambda dialog: program.press(dialog, NO),
        "Escape": lambda dialog: program.press_key(harness.VK_ESCAPE),
        "close box": lambda dialog: program.driver.ask("close", dialog["hwnd"]),
    }
    for way, decline in declines.items():
        program.click(harness.START_BUTTON)
        confirmation = program.wait_dialog(harness.CONFIRM_CAPTION)
        decline(confirmation)
        program.wait_gone(confirmation)
        assert program.finish_update() == [], way
        assert program.log_lines() == log, way
        assert program.script_lines() == script, way
    assert len(server.requests_for(UPINFO_PATH)) == 1


def test_unreachable_server_shows_the_failure_and_clears_the_log(start_program, server, game):
    server.upinfo("MSG\tearlier run\r\n")
    program = start_program(game)
    assert program.update() == [box("earlier run")]
    server.stop()  # nothing listens on the update server's port any more

    assert program.update() == [FETCH_FAILED_BOX]
    assert program.label_text() == "通信失敗 : 404 Connection refused (Error #10061)"
    assert program.log_lines() == []
    assert program.script_lines() == []


def test_failed_fetch_of_the_update_information_runs_nothing(start_program, server, game):
    # An error answer is stored nowhere and interpreted never.
    server.route(UPINFO_PATH, answer("MSG\tnot for you\r\n", "404 Not Found"))
    program = start_program(game)
    assert program.update() == [FETCH_FAILED_BOX]
    assert program.label_text() == "通信失敗 : 404 Not Found"
    assert program.log_lines() == []


# The update information file's cap, in every build.
CAP = 1 << 20
OVER_THE_CAP = {
    "one byte over": [answer(b"MSG\tx\r\n" + b"\n" * (CAP - 7 + 1))],
    "endless": [answer(b"", length=False), Endless(b"MSG\tx\r\n" * 4096)],
}


@pytest.mark.parametrize("steps", OVER_THE_CAP.values(), ids=OVER_THE_CAP.keys())
def test_update_information_over_the_cap_is_a_failed_fetch(start_program, server, game, steps):
    server.upinfo("MSG\tearlier run\r\n")
    program = start_program(game)
    assert program.update() == [box("earlier run")]
    before = {p.name: p.read_bytes() for p in game.iterdir() if p.is_file()}
    server.route(UPINFO_PATH, *steps)
    assert program.update() == [FETCH_FAILED_BOX]
    assert program.label_text() == "通信失敗 : 200 受信したファイルが 1048576 バイトを超えました"
    assert program.log_lines() == []
    # The old file is kept and nothing else stays on the disk.
    assert {p.name: p.read_bytes() for p in game.iterdir() if p.is_file()} == before


def test_update_information_of_exactly_the_cap_runs(start_program, server, game):
    server.upinfo(b"MSG\tfits\r\n" + b"\n" * (CAP - 10))
    program = start_program(game)
    assert program.update() == [box("fits")]
    assert (game / "upinfo.txt").stat().st_size == CAP


# Whole files and what the run makes of them: status lines and boxes.
LINE_CASES = {
    "empty": (b"", [], []),
    "blank lines": (b"\r\n   \r\n\t\t\r\n\x01\x1f \r\n", [], []),
    "unknown command words": (b"XYZ\tx\r\nMSG x\r\nMSG \tx\r\nMSGX\tx\r\nDLDa\tx\r\n", [], []),
    "msg and Msg": (b"msg\tlower\r\nMsg\tmixed\r\n\tMSG\tafter a leading TAB  \r\n",
                    ["メッセージ: lower", "メッセージ: mixed", "メッセージ: after a leading TAB"],
                    ["lower", "mixed", "after a leading TAB"]),
    "MSG without TAB": (b"MSG\r\n", ["メッセージ: "], [""]),
    "TABs in the message": (b"MSG\ta\tb\t\tc \t d\t\r\n", ["メッセージ: a\tb\t\tc \t d"], ["a\tb\t\tc \t d"]),
    "Shift-JIS text": (sjis("MSG\t表示ソフトを更新します\r\n"), ["メッセージ: 表示ソフトを更新します"],
                       ["表示ソフトを更新します"]),
    "UTF-8 byte-order mark": (b"\xef\xbb\xbfMSG\tfirst\r\nMSG\tsecond\r\n", ["メッセージ: second"], ["second"]),
    "LF alone": (b"MSG\tone\nMSG\ttwo\n", ["メッセージ: one", "メッセージ: two"], ["one", "two"]),
    "CR alone": (b"MSG\tone\rMSG\ttwo", ["メッセージ: one", "メッセージ: two"], ["one", "two"]),
    "LF CR": (b"MSG\tone\n\rMSG\ttwo\n\r", ["メッセージ: one", "メッセージ: two"], ["one", "two"]),
    "NUL in the third line": (b"MSG\tone\r\nMSG\ttwo\r\nMSG\tthr\x00ee\r\nMSG\tfour\r\n",
                              ["メッセージ: one", "メッセージ: two", "メッセージ: thr"], ["one", "two", "thr"]),
    "line of more than 4096 bytes": (b"MSG\t" + b"x" * 5000 + b"\r\nMSG\tnext\r\n",
                                     ["メッセージ: " + "x" * 4092, "メッセージ: next"], ["x" * 4092, "next"]),
}


@pytest.mark.parametrize("content,statuses,messages", LINE_CASES.values(), ids=LINE_CASES.keys())
def test_lines_of_the_update_information_file(start_program, server, game, content, statuses, messages):
    server.upinfo(content)
    program = start_program(game)
    assert program.update() == [box(m) for m in messages]
    assert program.status_texts() == statuses
    assert program.label_text() == f"受信 {len(content)} バイト"
    assert (game / "upinfo.txt").read_bytes() == content


# --- Download commands --------------------------------------------------------

def test_download_commands(start_program, server, game):
    current, fresh, old, new = b"current copy\r\n", b"missing here\r\n", b"old\r\n", b"new content\r\n"
    game.mkdir()
    (game / "current.dat").write_bytes(current)
    (game / "changed.dat").write_bytes(old)
    (game / "lower.dat").write_bytes(current)
    for name, body in [("current.dat", current), ("missing.dat", fresh), ("changed.dat", new),
                       ("lower.dat", current)]:
        server.route("/files/" + name, answer(body))
    url = lambda name: server.url("/files/" + name)  # noqa: E731
    upinfo = "".join([
        f"DLD\t{url('current.dat')}\t{fingerprint(current)}\r\n",
        "MSG\tafter the current copy\r\n",
        f"DLD\t{url('missing.dat')}\t{fingerprint(fresh)}\r\n",
        f"DLD\t{url('changed.dat')}\t{fingerprint(new)}\r\n",
        f"DLD\t{url('lower.dat')}\t{fingerprint(current).lower()}\r\n",
        f"DLD\t{url('gone.dat')}\t0123456789\r\n",
        "MSG\tafter a failed download\r\n",
    ])
    server.upinfo(upinfo)
    program = start_program(game)

    program.start_update()
    first = program.next_box()
    # The current copy made no transfer: the label still shows the update
    # information file's.
    assert program.label_text() == f"受信 {len(upinfo)} バイト"
    program.ok(first)
    last = program.next_box()
    assert program.label_text() == "通信失敗 : 404 Not Found"
    program.ok(last)
    assert program.finish_update() == []

    assert program.status_texts() == [
        "ダウンロード: " + url("current.dat"),
        "ダウンロード済み: " + url("current.dat"),
        "メッセージ: after the current copy",
        "ダウンロード: " + url("missing.dat"),
        "ダウンロード: " + url("changed.dat"),
        "ダウンロード: " + url("lower.dat"),
        "ダウンロード: " + url("gone.dat"),
        NOT_UPDATED + url("gone.dat") + " (通信失敗 : 404 Not Found)",
        "メッセージ: after a failed download",
    ]
    assert server.requests_for("/files/current.dat") == []
    # The files went ahead while the first of them came; the one that failed
    # ahead was asked for again at its line.
    for name in ["missing.dat", "changed.dat", "lower.dat"]:
        assert len(server.requests_for("/files/" + name)) == 1, name
    assert len(server.requests_for("/files/gone.dat")) == 2
    assert (game / "current.dat").read_bytes() == current
    assert (game / "missing.dat").read_bytes() == fresh
    assert (game / "changed.dat").read_bytes() == new
    assert (game / "lower.dat").read_bytes() == current


def test_download_that_rewrites_the_update_information_keeps_the_lines_of_the_run(start_program, server, game):
    original = "DLD\t{}\t0000000000\r\nMSG\tfrom the first file\r\n".format(server.url("/other/upinfo.txt"))
    replacement = b"MSG\tfrom the replacement\r\n"
    server.upinfo(original)
    server.route("/other/upinfo.txt", answer(replacement))
    program = start_program(game)
    assert program.update() == [box("from the first file")]
    assert (game / "upinfo.txt").read_bytes() == replacement
    assert program.script_lines() == original.split("\r\n")[:2]


# --- Start commands -----------------------------------------------------------

def test_start_command_with_matching_fingerprint_starts_the_program(start_program, server, game):
    game_fp = install_recorder(game, "game.exe")
    tool_fp = install_recorder(game / "bin", "tool.exe")
    server.upinfo(f"OPN\tgame.exe\t{game_fp}\r\nOPN\tbin\\tool.exe\t{tool_fp}\r\nMSG\tafter the starts\r\n")
    program = start_program(game)
    assert program.update() == [box("after the starts")]
    assert program.status_texts() == ["実行: game.exe", "実行: bin\\tool.exe", "メッセージ: after the starts"]

    def both():
        starts = recorded_starts(game, game / "bin")
        return len(starts) == 2 and starts
    starts = harness.wait_for(both, what="both programs to record their start")
    work_dir = harness.windows_path(game)
    assert sorted((s["name"], s["folder"], s["cwd"], s["args"]) for s in starts) == [
        ("game.exe", game, work_dir, 0),
        ("tool.exe", game / "bin", work_dir, 0),
    ]


def test_start_commands_whose_fingerprint_differs_start_nothing(start_program, server, game):
    right = install_recorder(game, "game.exe")
    wrong = "0" * 10 if right != "0" * 10 else "1" * 10
    fields = {
        "lower case": right.lower(),
        "wrong digits": wrong,
        "empty": "",
        "blank after the TAB": " " + right,
        "further TAB and text": right + "\tmore",
        "nine digits": right[:9],
    }
    if right.lower() == right:
        del fields["lower case"]  # a fingerprint of digits alone has no lower case
    server.upinfo("".join(f"OPN\tgame.exe\t{field}\r\n" for field in fields.values()) + "MSG\tgoes on\r\n")
    program = start_program(game)
    assert program.update() == [box("goes on")]
    assert program.status_texts() == ["実行: game.exe", CANNOT_START + "game.exe"] * len(fields) + [
        "メッセージ: goes on"]
    assert recorded_starts(game) == []


# Lines whose command raises: the run ends there with the exception report.
# Each case gives the line, a preparation of the work folder, the status
# lines and the report's text (for a work folder "game").
def read_only(game):
    (game / "locked.dat").write_bytes(b"old")
    (game / "locked.dat").chmod(0o444)


ENDING_LINES = {
    "start of a missing file": (
        "OPN\tnot_here.exe\t{fp}", None, ["実行: not_here.exe"], lambda game: "File not found !"),
    "download into no name": (
        "DLD\t{base}/files/\t0000000000", None, ["ダウンロード: {base}/files/"],
        lambda game: f"ファイル {harness.windows_path(game)}\\ を作成できません."),
    "download over a read-only file": (
        "DLD\t{base}/files/locked.dat\t0000000000", read_only, ["ダウンロード: {base}/files/locked.dat"],
        lambda game: f"ファイル {harness.windows_path(game)}\\locked.dat を作成できません."),
    "download to a device name": (
        "DLD\t{base}/files/CON\t0000000000", None, ["ダウンロード: {base}/files/CON"],
        lambda game: f"ファイル {harness.windows_path(game)}\\CON を作成できません."),
}


@pytest.mark.parametrize("line,prepare,statuses,shown", ENDING_LINES.values(), ids=ENDING_LINES.keys())
def test_a_line_that_raises_ends_the_run(start_program, server, game, line, prepare, statuses, shown):
    fp = install_recorder(game, "game.exe")
    if prepare:
        prepare(game)
    server.route("/files/locked.dat", answer(b"new"))
    fill = dict(fp=fp, base=server.base)
    server.upinfo(f"MSG\tbefore\r\n{line.format(**fill)}\r\nMSG\tnot shown\r\nOPN\tgame.exe\t{fp}\r\n")
    program = start_program(game)
    assert program.update() == [box("before"), report(shown(game))]
    assert program.status_texts() == ["メッセージ: before"] + [s.format(**fill) for s in statuses]
    assert recorded_starts(game) == []


def test_start_that_the_shell_cannot_carry_out_is_logged(start_program, server, game):
    game.mkdir()
    (game / "broken.exe").write_bytes(b"not a program\r\n")
    fp = fingerprint(game / "broken.exe")
    server.upinfo(f"OPN\tbroken.exe\t{fp}\r\nMSG\tgoes on\r\n")
    program = start_program(game)
    assert program.update() == [box("goes on")]
    start, failed, message = program.status_texts()
    assert start == "実行: broken.exe"
    assert failed.startswith("実行できませんでした: broken.exe (") and failed.endswith(")"), failed
    assert len(failed) > len("実行できませんでした: broken.exe ()")
    assert message == "メッセージ: goes on"


def test_two_start_commands_do_not_wait_for_the_programs(start_program, server, game):
    slow = install_recorder(game, "first.exe", wait_ms=3000)
    quick = install_recorder(game, "second.exe")
    server.upinfo(f"OPN\tfirst.exe\t{slow}\r\nOPN\tsecond.exe\t{quick}\r\nMSG\tboth started\r\n")
    program = start_program(game)
    program.start_update()
    after = program.next_box()
    assert program.dialog_text(after) == "メッセージ:\r\nboth started"
    # The first program waits 3 s before it records; the run is past both.
    assert "first.exe" not in [s["name"] for s in recorded_starts(game)]
    program.ok(after)
    assert program.finish_update() == []
    assert program.status_texts() == ["実行: first.exe", "実行: second.exe", "メッセージ: both started"]
    starts = harness.wait_for(lambda: len(recorded_starts(game)) == 2 and recorded_starts(game),
                              what="both programs to record their start")
    assert [s["name"] for s in starts] == ["second.exe", "first.exe"]


# Each name would leave the work folder; where the test can, a recorder with
# the right fingerprint waits there, so that a start would show.
OUTSIDE_NAMES = {
    "parent folder": ("..\\x.exe", "parent"),
    "parent through a subfolder": ("sub\\..\\..\\x.exe", "parent"),
    "parent with slashes": ("sub/../../x.exe", "parent"),
    "drive letter": ("C:\\x.exe", "drive C"),
    "root of the drive": ("\\x.exe", None),
    "UNC path": ("\\\\srv\\share\\x.exe", None),
    "stream name": ("x.exe:s", None),
}


@pytest.mark.parametrize("name,place", OUTSIDE_NAMES.values(), ids=OUTSIDE_NAMES.keys())
def test_start_command_leaving_the_work_folder_is_refused(start_program, server, game, tmp_path, name, place):
    folders = {"parent": tmp_path, "drive C": Path(os.environ["WINEPREFIX"]) / "drive_c"}
    folder = folders.get(place, game)
    fp = install_recorder(folder, "x.exe")
    try:
        server.upinfo(f"OPN\t{name}\t{fp}\r\nMSG\tnot shown\r\n")
        program = start_program(game)
        assert program.update() == [report(f"実行ファイル {name} はゲームのフォルダの外にあります.")]
        assert program.status_texts() == ["実行: " + name]
        assert recorded_starts(folder) == []
    finally:
        if place == "drive C":
            for leftover in ("x.exe", "recorded.txt"):
                (folder / leftover).unlink(missing_ok=True)


# --- Abort and close during a transfer ----------------------------------------

def held_run(server, game):
    """An update information file whose first download never ends."""
    matching = install_recorder(game, "game.exe")
    install_recorder(game, "other.exe")
    server.route("/files/held.bin", Hold())
    server.route("/files/later.bin", answer(b"later body"))
    server.upinfo("".join([
        f"DLD\t{server.url('/files/held.bin')}\t0000000000\r\n",
        "MSG\tafter the held download\r\n",
        f"DLD\t{server.url('/files/later.bin')}\t0000000000\r\n",
        f"OPN\tgame.exe\t{matching}\r\n",
        "OPN\tother.exe\t0000000000\r\n",
        "MSG\tlast line\r\n",
    ]))


def wait_for_held_transfer(program, server):
    program.start_update()
    harness.wait_for(lambda: server.requests_for("/files/held.bin"), what="the held request")
    controls = program.controls()
    assert not controls[0]["enabled"] and controls[1]["enabled"], "transfer: start off, abort on"


def test_abort_ends_the_transfer_and_the_run_goes_on_without_starting(start_program, server, game):
    held_run(server, game)
    program = start_program(game)
    wait_for_held_transfer(program, server)
    program.click(harness.ABORT_BUTTON)
    first = program.next_box()
    assert program.label_text() == ABORTED
    program.ok(first)
    # The aborted file keeps every start line from starting.
    assert program.finish_update() == [incomplete_box(1), box("last line")]
    assert program.label_text() == "受信 10 バイト"
    assert (game / "later.bin").read_bytes() == b"later body"
    assert program.status_texts()[:2] == ["ダウンロード: " + server.url("/files/held.bin"),
                                          NOT_UPDATED + server.url("/files/held.bin") + f" ({ABORTED})"]
    assert program.status_texts()[-5:] == ["実行: game.exe", START_REFUSED + "game.exe", "実行: other.exe",
                                           START_REFUSED + "other.exe", "メッセージ: last line"]
    assert_nothing_starts(game)


@pytest.mark.parametrize("close", ["close box", "close button"])
def test_closing_during_a_transfer_finishes_the_run_and_ends(start_program, server, game, close):
    held_run(server, game)
    program = start_program(game)
    wait_for_held_transfer(program, server)
    if close == "close box":
        program.close()
    else:
        program.click(harness.CLOSE_BUTTON)
    # Every later box closes by itself, so nobody has to press anything.
    assert program.wait_exit(timeout=30) == 0
    # The later download was aborted, and nothing started.
    later = game / "later.bin"
    assert not later.exists() or later.read_bytes() == b""
    assert_nothing_starts(game)


def assert_nothing_starts(*folders):
    """No recorder in the folders records a start, even a moment later."""
    time.sleep(START_GRACE_SECONDS)
    assert recorded_starts(*folders) == []
