"""Names and addresses taken from the update information file, as the file
system, the shell and the server see them: hidden bytes, folders, ports and
the bytes of the request target."""

import pytest

import harness
from harness import install_recorder, message_box as box, recorded_starts
from scripted_server import answer

BAD_PORT = "通信失敗 : 404 can't connect: port is not a number from 1 to 65535"


def report_text(boxes):
    """The text of the exception report that ended the run."""
    assert len(boxes) == 1 and boxes[0][0] == harness.BOX_CAPTION, boxes
    return boxes[0][1]


# Names whose bytes are no Shift-JIS: a lead byte before a byte that cannot
# follow it hides that byte from a check of the bytes, while the conversion
# to the wide name may keep it as the separator or colon it is. Where a
# start would land outside, a recorder with the right fingerprint waits.
HIDDEN_BYTES = {
    "device name behind a slash": b"bin/\xf3/NUL ",
    "stream name behind a colon": b"x.exe\x82:s",
    "parent segment behind a slash": b"sub/\xfc/../../x.exe",
    "lead byte at the end": b"x.exe\x95",
}


@pytest.mark.parametrize("name", HIDDEN_BYTES.values(), ids=HIDDEN_BYTES.keys())
def test_start_of_a_name_that_is_no_shift_jis_is_refused(start_program, server, game, tmp_path, name):
    fp = install_recorder(tmp_path, "x.exe")
    install_recorder(game, "x.exe")
    server.upinfo(b"OPN\t" + name + b"\t" + fp.encode() + b"\r\nMSG\tnot shown\r\n")
    program = start_program(game)
    shown = report_text(program.update())
    assert shown.startswith("実行ファイル名 ") and shown.endswith(" に Shift-JIS の文字でないバイトがあります."), shown
    assert [t.split(": ")[0] for t in program.status_texts()] == ["実行"]
    assert recorded_starts(tmp_path, game, game / "bin", game / "sub") == []


@pytest.mark.parametrize("name", [b"x\x82:s", b"a\xfc", b"\x80.dat"], ids=["hidden colon", "lead byte at the end",
                                                                        "byte 80"])
def test_download_to_a_name_that_is_no_shift_jis_is_refused(start_program, server, game, name):
    url = server.base.encode() + b"/files/" + name
    server.upinfo(b"DLD\t" + url + b"\t0000000000\r\nMSG\tnot shown\r\n")
    program = start_program(game)
    shown = report_text(program.update())
    assert shown.startswith(f"ファイル {harness.windows_path(game)}\\") and shown.endswith(" を作成できません."), shown
    assert [t.split(": ")[0] for t in program.status_texts()] == ["ダウンロード"]
    assert [r.path for r in server.requests] == ["/qzd/updates/1.0/upinfo.txt"], "no transfer was made"
    assert sorted(p.name for p in game.iterdir()) == ["game_starter.exe", "upinfo.txt"]


@pytest.mark.parametrize("name", ["CONIN$", "bin\\conout$.txt", "bin\\lpt9.exe"])
def test_start_of_a_console_or_device_name_is_refused(start_program, server, game, name):
    fp = install_recorder(game, "x.exe")
    server.upinfo(f"OPN\t{name}\t{fp}\r\nMSG\tnot shown\r\n")
    program = start_program(game)
    assert program.update() == [(harness.BOX_CAPTION, f"実行ファイル {name} はゲームのフォルダの外にあります.")]
    assert program.status_texts() == ["実行: " + name]


@pytest.mark.parametrize("name", ["CONOUT$", "...", "CONIN$.log"])
def test_download_to_a_console_name_or_dots_is_refused(start_program, server, game, name):
    server.route("/files/" + name, answer(b"x"))
    server.upinfo(f"DLD\t{server.base}/files/{name}\t0000000000\r\nMSG\tnot shown\r\n")
    program = start_program(game)
    assert program.update() == [(harness.BOX_CAPTION,
                                 f"ファイル {harness.windows_path(game)}\\{name} を作成できません.")]
    assert server.requests_for("/files/" + name) == []


@pytest.mark.parametrize("name", ["bin\\", ".", ""], ids=["subfolder", "work folder", "empty name"])
def test_start_of_a_folder_of_the_work_folder_reports_it_as_not_found(start_program, server, game, name):
    fp = install_recorder(game / "bin", "x.exe")
    server.upinfo(f"OPN\t{name}\t{fp}\r\nMSG\tnot shown\r\n")
    program = start_program(game)
    assert program.update() == [(harness.BOX_CAPTION, "File not found !")]
    assert program.status_texts() == ["実行: " + name]


def test_start_in_a_folder_whose_name_holds_a_backslash_byte(start_program, server, game):
    # 表 and ソ end in the byte 5C: part of the character, never a separator.
    fp = install_recorder(game / "表示", "ソフト.exe")
    server.upinfo(f"OPN\t表示\\ソフト.exe\t{fp}\r\nMSG\tstarted\r\n")
    program = start_program(game)
    assert program.update() == [box("started")]
    starts = harness.wait_for(lambda: recorded_starts(game / "表示"), what="the start")
    assert [s["name"] for s in starts] == ["ソフト.exe"]


# --- The request ---------------------------------------------------------------

def test_port_that_is_no_plain_number_sends_nothing(start_program, server, game):
    server.route("/files/moved.dat", answer(b"", "302 Found",
                                            [f"Location: http://127.0.0.1:http\0\0\0/files/x.dat"]))
    server.upinfo("".join([
        f"DLD\thttp://127.0.0.1:http/files/named.dat\t0000000000\r\n",
        "MSG\tafter the named port\r\n",
        f"DLD\t{server.base}/files/moved.dat\t0000000000\r\n",
        "MSG\tafter the relocation\r\n",
    ]))
    program = start_program(game)
    program.start_update()
    first = program.next_box()
    assert program.label_text() == BAD_PORT
    program.ok(first)
    second = program.next_box()
    assert program.label_text() == BAD_PORT
    program.ok(second)
    assert program.finish_update() == []
    # The relocation failed ahead and was asked for again at its line.
    assert [r.path for r in server.requests] == ["/qzd/updates/1.0/upinfo.txt", "/files/moved.dat",
                                                 "/files/moved.dat"]
    assert not (game / "named.dat").exists() and not (game / "x.dat").exists()


def test_bytes_of_double_byte_and_high_characters_are_percent_encoded(start_program, server, game):
    body = "表示ソフト".encode("cp932")
    # 表 is 95 5C and ソ 83 5C; ｱ (B1) is a half-width katakana.
    target = "/files/%95%5C%8E%A6%83%5C%83%74%83%67%B1.dat"
    server.route(target, answer(body))
    name = "表示ソフトｱ.dat"
    server.upinfo(f"DLD\t{server.base}/files/{name}\t0000000000\r\nMSG\tdone\r\n")
    program = start_program(game)
    assert program.update() == [box("done")]
    (request,) = server.requests_for(target)
    assert request.lines[0] == f"GET {target} HTTP/1.0"
    assert (game / name).read_bytes() == body
    assert program.label_text() == f"受信 {len(body)} バイト"
