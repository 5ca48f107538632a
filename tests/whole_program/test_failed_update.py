"""Update runs whose download fails, under Wine, in both builds: the failure
goes to the status log with the status label's reason, the start line after
it starts nothing and shows the one box that says the update did not
complete, and the game's files stay as they were."""

import random
import socket

import pytest

import harness
from harness import VK_RETURN, fingerprint, install_recorder, message_box as box
from scripted_server import Close, Hold, answer
from test_signed_update_run import FOR_LINE, publish, signed_program, sum_line  # noqa: F401 (fixtures)
from test_update_run import ABORTED, NOT_UPDATED, START_REFUSED, assert_nothing_starts, incomplete_box

MIB = 1 << 20
PACK = random.Random(23).randbytes(2 * MIB + 333)
OLD_PACK = b"old pack\r\n"
PATH = "/files/pack.bin"
# Bytes of the pack that arrive before the transfer stalls.
SENT = MIB + 5
REFUSED = "通信失敗 : 404 Connection refused (Error #10061)"


def unused_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def stalled():
    """The pack's header, with its length and a validator, and its first bytes;
    then nothing until the server stops."""
    head = answer(b"", headers=[f"Content-Length: {len(PACK)}", 'ETag: "p1"'], length=False)
    return [head, PACK[:SENT], Hold()]


def cut_short():
    """Chunks without a validator, the connection closed before the last."""
    head = answer(b"", headers=["Transfer-Encoding: chunked"], length=False)
    return [head, b"%x\r\n" % 1000 + PACK[:1000] + b"\r\n", Close()]


def first_bytes(program):
    harness.wait_for(lambda: program.label_text() == f"{SENT}バイト受信完了", what="the first bytes of the pack")


def press_abort(program, server):
    first_bytes(program)
    program.mouse_click(program.button(harness.ABORT_BUTTON)["hwnd"])


def stop_server(program, server):
    # The body breaks off; the retry after the pause finds nothing listening.
    first_bytes(program)
    server.stop()


# How the pack's transfer fails: the steps of its route (None: its URL names
# a port where nothing listens), what the player or the server does during
# the run, the status label's failure text, and in which builds.
BOTH = ("unsigned", "signed")
FAILURES = {
    "404": ([answer(b"<html>gone</html>", "404 Not Found")], None, "通信失敗 : 404 Not Found", BOTH),
    "connection refused": (None, None, REFUSED, BOTH),
    "cut short by the server": (cut_short(), None,
                                "通信失敗 : 200 connection closed before the last chunk of the body", BOTH),
    "server stopped during the transfer": (stalled(), stop_server, REFUSED, BOTH),
    "abort button": (stalled(), press_abort, ABORTED, BOTH),
    "not the file of its SUM line": ([answer(bytes(reversed(PACK)))], None,
                                     "通信失敗 : 200 受信したファイルの内容が SUM 行と一致しません", ("signed",)),
}
CASES = [pytest.param(build, *case[:3], id=f"{build}-{name}")
         for name, case in FAILURES.items() for build in case[3]]


def close_boxes_with_enter(program):
    """Closes each box of the run with the Enter key until the run ends;
    gives the boxes' captions and texts in order."""
    boxes = []
    while (shown := program.next_box()) is not None:
        boxes.append((shown["text"], program.dialog_text(shown)))
        program.press_key(VK_RETURN)
        program.wait_gone(shown)
    return boxes


@pytest.mark.parametrize("build,steps,during,failure", CASES)
def test_a_failed_download_keeps_the_game_from_starting(start_program, signed_program, server, publish, game,
                                                        build, steps, during, failure):
    game_fp = install_recorder(game, "game.exe")
    game_bytes = (game / "game.exe").read_bytes()
    (game / "pack.bin").write_bytes(OLD_PACK)
    if steps is None:
        url = f"http://127.0.0.1:{unused_port()}{PATH}"
    else:
        url = server.url(PATH)
        server.route(PATH, *steps)
    lines = (f"DLD\t{url}\t{fingerprint(PACK)}\r\nMSG\tbetween\r\n"
             f"OPN\tgame.exe\t{game_fp}\r\nMSG\tafter\r\n")
    if build == "signed":
        publish("VER\t1\r\n" + FOR_LINE + sum_line("pack.bin", PACK) + sum_line("game.exe", game_bytes) + lines)
        program = signed_program(game)
    else:
        server.upinfo(lines)
        program = start_program(game)

    program.start_update()
    if during:
        during(program, server)
    assert close_boxes_with_enter(program) == [box("between"), incomplete_box(1), box("after")]
    assert program.label_text() == failure
    assert program.status_texts() == [
        "ダウンロード: " + url,
        f"{NOT_UPDATED}{url} ({failure})",
        "メッセージ: between",
        "実行: game.exe",
        START_REFUSED + "game.exe",
        "メッセージ: after",
    ]
    assert_nothing_starts(game)
    assert (game / "pack.bin").read_bytes() == OLD_PACK
    assert (game / "game.exe").read_bytes() == game_bytes
