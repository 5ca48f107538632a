"""Whole update runs of the program built with a publisher's key (signed
mode), driven from outside against the scripted update server: the signature
of the update information file, its serial, and the size and SHA-256 by which
downloads and starts are checked."""

import datetime
import hashlib
import subprocess

import pytest

import harness
from harness import fingerprint, install_recorder, message_box as box, recorded_starts
from scripted_server import UPINFO_PATH, answer

SIGNATURE_PATH = UPINFO_PATH + ".sig"
# The address the signed build fetches its update information from, which a
# FOR line must name.
INFO_URL = harness.UPDATE_BASE + UPINFO_PATH
FOR_LINE = f"FOR\t{INFO_URL}\r\n"
SERIAL_FILE = "upinfo_serial.txt"
CANNOT_START = "実行できません。再度アップデートを行って下さい。: "
REFUSED = "アップデート情報ファイルを確認できません: "
UNVERIFIED_BOX = (harness.BOX_CAPTION, (
    "アップデート情報ファイルの署名を確認できなかったため、更新を中止しました。"
    "ファイルが壊れているか、通信の途中で書き換えられた可能性があります。\r\n"
    "ゲームのファイルは変更していません。\r\n"
    f"最新情報を{harness.UPDATE_BASE}/にてご確認下さい。"))


def sign(data, key, tmp_path):
    """The DER signature that `openssl dgst -sha256 -sign` makes."""
    message, signature = tmp_path / "to_sign.bin", tmp_path / "signature.der"
    message.write_bytes(data)
    subprocess.run(["openssl", "dgst", "-sha256", "-sign", str(key), "-out", str(signature), str(message)],
                   check=True)
    return signature.read_bytes()


def sum_line(name, data):
    return f"SUM\t{name}\t{len(data)}\t{hashlib.sha256(data).hexdigest()}\r\n"


@pytest.fixture(scope="session")
def other_key(tmp_path_factory):
    key = tmp_path_factory.mktemp("other_key") / "other_private.pem"
    subprocess.run(["openssl", "ecparam", "-genkey", "-name", "prime256v1", "-noout", "-out", str(key)], check=True)
    return key


@pytest.fixture
def publish(server, tmp_path):
    """Serves update information (str in code page 932) with its signature;
    signature=None signs it with the test key, bytes serve those."""
    def serve(text, signature=None):
        data = text.encode("cp932") if isinstance(text, str) else text
        server.upinfo(data)
        if signature is None:
            signature = sign(data, harness.TEST_PRIVATE_KEY, tmp_path)
        if signature is not False:
            server.route(SIGNATURE_PATH, answer(signature))
        return data
    return serve


@pytest.fixture
def signed_program(start_program):
    def start(work_dir, **kwargs):
        return start_program(work_dir, program=harness.SIGNED_PROGRAM, **kwargs)
    return start


def good_run(server, game):
    """An update information file that downloads a data file and starts a
    game, with its SUM and VER lines."""
    data = b"stage data\r\n" * 100
    game_fp = install_recorder(game, "game.exe")
    game_bytes = (game / "game.exe").read_bytes()
    server.route("/files/stage.dat", answer(data))
    text = "".join([
        "MSG\tsigned greeting\r\n",
        "VER\t20261215\r\n",
        FOR_LINE,
        sum_line("stage.dat", data),
        sum_line("game.exe", game_bytes),
        f"DLD\t{server.url('/files/stage.dat')}\t{fingerprint(data)}\r\n",
        f"OPN\tgame.exe\t{game_fp}\r\n",
    ])
    return text, data


GOOD_STATUSES = ["メッセージ: signed greeting", "ダウンロード: {base}/files/stage.dat", "実行: game.exe"]


def test_good_signature_runs_the_lines(signed_program, server, publish, game):
    text, data = good_run(server, game)
    publish(text)
    program = signed_program(game)
    boxes = program.update()
    assert program.status_texts() == [s.format(base=server.base) for s in GOOD_STATUSES]
    assert boxes == [box("signed greeting")]
    assert (game / "stage.dat").read_bytes() == data
    assert [s["name"] for s in harness.wait_for(lambda: recorded_starts(game), what="the start")] == ["game.exe"]
    assert (game / SERIAL_FILE).read_bytes() == b"GS-ACCEPTED-SERIAL\t20261215\r\n"
    assert program.script_lines() == text.rstrip("\r\n").split("\r\n")


def spoiled(name):
    """Signatures that must not pass, made from the good one (or others)."""
    def make(data, good, tmp_path, other_key):
        return {
            "missing": False,
            "over other bytes": sign(data + b"MSG\tadded\r\n", harness.TEST_PRIVATE_KEY, tmp_path),
            "by another key": sign(data, other_key, tmp_path),
            "truncated": good[:-1],
            "flipped byte": good[:-1] + bytes([good[-1] ^ 0x01]),
            "empty": b"",
        }[name]
    return make


SPOILED = {
    "missing": "署名ファイルを取得できませんでした ({base}" + SIGNATURE_PATH + ")",
    "over other bytes": "署名が一致しません",
    "by another key": "署名が一致しません",
    "truncated": "署名の形式が正しくありません",
    "flipped byte": "署名が一致しません",
    "empty": "署名の形式が正しくありません",
}


@pytest.mark.parametrize("name,reason", SPOILED.items(), ids=SPOILED.keys())
def test_bad_signature_runs_nothing_and_writes_nothing(signed_program, server, publish, game, tmp_path, other_key,
                                                        name, reason):
    text, _ = good_run(server, game)
    data = text.encode("cp932")
    good = sign(data, harness.TEST_PRIVATE_KEY, tmp_path)
    publish(text, spoiled(name)(data, good, tmp_path, other_key))
    before = sorted(p.name for p in game.iterdir())
    program = signed_program(game)
    assert program.update() == [UNVERIFIED_BOX]
    assert program.status_texts() == [REFUSED + reason.format(base=server.base)]
    assert program.script_lines() == []
    assert server.requests_for("/files/stage.dat") == []
    assert recorded_starts(game) == []
    # Only the fetched update information and signature are new.
    after = sorted(p.name for p in game.iterdir() if p.name not in ("upinfo.txt", "upinfo.txt.sig"))
    assert after == sorted(before + ["game_starter.exe"])


def test_a_lower_serial_than_the_accepted_one_is_refused(signed_program, server, publish, game):
    install_recorder(game, "game.exe")
    program = signed_program(game)
    publish("VER\t5\r\n" + FOR_LINE + "MSG\tfive\r\n")
    assert program.update() == [box("five")]
    publish("VER\t4\r\n" + FOR_LINE + "MSG\tolder\r\n")
    assert program.update() == [UNVERIFIED_BOX]
    assert program.status_texts() == [REFUSED + "古いアップデート情報です (通し番号 4、受け入れ済み 5)"]
    publish("VER\t5\r\n" + FOR_LINE + "MSG\tsame again\r\n")
    assert program.update() == [box("same again")]
    publish("VER\t6\r\n" + FOR_LINE + "MSG\tnewer\r\n")
    assert program.update() == [box("newer")]
    assert (game / SERIAL_FILE).read_bytes() == b"GS-ACCEPTED-SERIAL\t6\r\n"


DAMAGED_RECORDS = {"empty": b"", "cut off": b"GS-ACCEPTED-SERIAL\t9", "zeros": b"\x00" * 30,
                   "too long": b"x" * 100000}


@pytest.mark.parametrize("damage", DAMAGED_RECORDS.values(), ids=DAMAGED_RECORDS.keys())
def test_a_damaged_serial_record_is_made_anew(signed_program, server, publish, game, damage):
    game.mkdir()
    (game / SERIAL_FILE).write_bytes(damage)
    publish("VER\t3\r\n" + FOR_LINE + "MSG\tupdates still\r\n")
    program = signed_program(game)
    assert program.update() == [box("updates still")]
    record = harness.windows_path(game) + "\\" + SERIAL_FILE
    assert program.status_texts() == ["通し番号の記録が壊れているため、記録し直します: " + record,
                                      "メッセージ: updates still"]
    assert (game / SERIAL_FILE).read_bytes() == b"GS-ACCEPTED-SERIAL\t3\r\n"


def test_lines_that_break_the_signed_rules_refuse_the_file(signed_program, server, publish, game):
    program = signed_program(game)
    cases = {
        "no VER line": ("MSG\tx\r\n", "VER 行がありません"),
        "download without SUM line": ("VER\t1\r\nDLD\thttp://h/f/a.dat\t0000000000\r\n",
                                      "SUM 行のないファイルがあります: a.dat"),
        "bad SUM line": ("VER\t1\r\nSUM\ta.dat\t1\tzz\r\n", "SUM 行が正しくありません: SUM\ta.dat\t1\tzz"),
    }
    for name, (text, reason) in cases.items():
        publish(text)
        assert program.update() == [UNVERIFIED_BOX], name
        assert program.status_texts() == [REFUSED + reason], name


NOT_FOR_US = f"このプログラムのためのアップデート情報ではありません (FOR 行に {INFO_URL} がありません)"
FOR_CASES = {
    "only other addresses": ("FOR\thttp://other.test/qzd/updates/1.0/upinfo.txt\r\n"
                             f"FOR\t{harness.UPDATE_BASE}/qzd/updates/beta/upinfo.txt\r\n", NOT_FOR_US),
    "no FOR line": ("", "FOR 行がありません"),
    "the address in another letter case": (f"FOR\t{INFO_URL.upper()}\r\n", NOT_FOR_US),
    "two, the program's among them": ("FOR\thttp://old.test/qzd/updates/1.0/upinfo.txt\r\n" + FOR_LINE, None),
}


@pytest.mark.parametrize("for_lines,reason", FOR_CASES.values(), ids=FOR_CASES.keys())
def test_a_signed_file_runs_only_where_its_for_lines_say(signed_program, server, publish, game, for_lines, reason):
    data = b"stage data\r\n"
    server.route("/files/stage.dat", answer(data))
    publish("VER\t3\r\n" + for_lines + sum_line("stage.dat", data) +
            f"DLD\t{server.url('/files/stage.dat')}\t{fingerprint(data)}\r\nMSG\tran\r\n")
    program = signed_program(game)
    if reason is None:
        assert program.update() == [box("ran")]
        assert (game / "stage.dat").read_bytes() == data
        return
    assert program.update() == [UNVERIFIED_BOX]
    assert program.status_texts() == [REFUSED + reason]
    assert program.script_lines() == []
    assert server.requests_for("/files/stage.dat") == []
    assert not (game / "stage.dat").exists()
    assert not (game / SERIAL_FILE).exists()


def utc_day(days_from_today):
    day = datetime.datetime.now(datetime.timezone.utc).date() + datetime.timedelta(days=days_from_today)
    return day.strftime("%Y%m%d")


EXPIRED_BOX = (harness.BOX_CAPTION, (
    "アップデート情報ファイルの有効期限が過ぎているため、更新を中止しました。"
    "パソコンの日付と時刻が正しく設定されているか確認してください。\r\n"
    "ゲームのファイルは変更していません。\r\n"
    f"最新情報を{harness.UPDATE_BASE}/にてご確認下さい。"))


def test_a_signed_file_expires_after_its_exp_day(signed_program, server, publish, game):
    program = signed_program(game)
    for days in (0, 1):
        publish("VER\t3\r\n" + FOR_LINE + f"EXP\t{utc_day(days)}\r\nMSG\tvalid\r\n")
        assert program.update() == [box("valid")], days
    yesterday = utc_day(-1)
    publish("VER\t4\r\n" + FOR_LINE + f"EXP\t{yesterday}\r\nMSG\texpired\r\n")
    assert program.update() == [EXPIRED_BOX]
    assert program.status_texts() == [REFUSED + f"有効期限が過ぎています (EXP {yesterday})"]
    assert program.script_lines() == []
    # The expired file's serial is not taken either.
    assert (game / SERIAL_FILE).read_bytes() == b"GS-ACCEPTED-SERIAL\t3\r\n"
    for exp, reason in (("2026-12-31", "EXP 行が正しくありません: EXP\t2026-12-31"),
                        (f"{utc_day(1)}\r\nEXP\t{utc_day(2)}", f"EXP 行が二つあります: EXP\t{utc_day(2)}")):
        publish("VER\t5\r\n" + FOR_LINE + f"EXP\t{exp}\r\nMSG\tmalformed\r\n")
        assert program.update() == [UNVERIFIED_BOX], exp
        assert program.status_texts() == [REFUSED + reason]


def test_a_build_without_a_key_passes_over_for_and_exp_lines(start_program, server, game):
    server.upinfo("FOR\thttp://other.test/qzd/updates/1.0/upinfo.txt\r\nEXP\t20000101\r\nEXP\tnonsense\r\n"
                  "MSG\tstill runs\r\n")
    program = start_program(game)
    assert program.update() == [box("still runs")]
    assert program.status_texts() == ["メッセージ: still runs"]


def test_update_information_over_the_cap_is_not_taken(signed_program, server, publish, game):
    publish(b"VER\t1\r\n" + b"MSG\tx\r\n" * 150000)  # 1,050,007 bytes
    program = signed_program(game)
    boxes = program.update()
    assert [caption for caption, _ in boxes] == [harness.BOX_CAPTION]
    assert boxes[0][1].startswith("アップデート情報ファイルの取得に失敗しました。")
    assert program.label_text() == "通信失敗 : 200 受信したファイルが 1048576 バイトを超えました"
    assert server.requests_for(SIGNATURE_PATH) == []


def test_downloads_are_checked_by_size_and_sha256(signed_program, server, publish, game):
    # other has the signed size but not its content.
    old, new, other = b"old stage\r\n", b"new stage data\r\n", b"NEW stage data\r\n"
    game.mkdir()
    for name in ("same_fp.dat", "wrong.dat", "longer.dat"):
        (game / name).write_bytes(old)
    server.route("/files/same_fp.dat", answer(new))
    server.route("/files/wrong.dat", answer(other))
    server.route("/files/longer.dat", answer(new + b"x" * 50000))
    publish("".join([
        "VER\t1\r\n",
        FOR_LINE,
        sum_line("same_fp.dat", new), sum_line("wrong.dat", new), sum_line("longer.dat", new),
        # The local file has the fingerprint this line names; its SHA-256 is not the one signed.
        f"DLD\t{server.url('/files/same_fp.dat')}\t{fingerprint(old)}\r\n",
        "MSG\tafter the first\r\n",
        f"DLD\t{server.url('/files/wrong.dat')}\t{fingerprint(other)}\r\n",
        "MSG\tafter the second\r\n",
        f"DLD\t{server.url('/files/longer.dat')}\t{fingerprint(new)}\r\n",
        "MSG\tafter the third\r\n",
    ]))
    program = signed_program(game)
    program.start_update()
    labels = []
    while (shown := program.next_box()) is not None:
        labels.append(program.label_text())
        program.ok(shown)
    assert labels == [f"受信 {len(new)} バイト",
                      "通信失敗 : 200 受信したファイルの内容が SUM 行と一致しません",
                      f"通信失敗 : 200 受信したファイルが {len(new)} バイトを超えました"]
    assert (game / "same_fp.dat").read_bytes() == new
    assert (game / "wrong.dat").read_bytes() == old
    assert (game / "longer.dat").read_bytes() == old
    assert len(server.requests_for("/files/same_fp.dat")) == 1
    # Now current by its SHA-256: not fetched again.
    server.requests.clear()
    program.update()
    assert server.requests_for("/files/same_fp.dat") == []
    assert "ダウンロード済み: " + server.url("/files/same_fp.dat") in program.status_texts()


def test_start_of_a_file_that_differs_from_its_sum_line_starts_nothing(signed_program, server, publish, game):
    game_fp = install_recorder(game, "game.exe")
    other = (game / "game.exe").read_bytes() + b"\0"
    publish("VER\t1\r\n" + FOR_LINE + sum_line("game.exe", other) +
            f"OPN\tgame.exe\t{game_fp}\r\nMSG\tgoes on\r\n")
    program = signed_program(game)
    assert program.update() == [box("goes on")]
    assert program.status_texts() == ["実行: game.exe", CANNOT_START + "game.exe", "メッセージ: goes on"]
    assert recorded_starts(game) == []


def test_a_build_without_a_key_passes_over_the_signed_lines(start_program, server, publish, game):
    text, data = good_run(server, game)
    publish(text)
    program = start_program(game)
    assert program.update() == [box("signed greeting")]
    assert program.status_texts() == [s.format(base=server.base) for s in GOOD_STATUSES]
    assert (game / "stage.dat").read_bytes() == data
    assert [s["name"] for s in harness.wait_for(lambda: recorded_starts(game), what="the start")] == ["game.exe"]
    assert server.requests_for(SIGNATURE_PATH) == []
    assert not (game / SERIAL_FILE).exists()
