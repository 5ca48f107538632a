"""Downloads onto a disk that fills up. A small tmpfs, mounted as Wine's
drive U:, holds the program and so its work folder; a filler file leaves the
room each case needs. A body whose length is known and does not fit fails
before a byte of it is written; one of unknown length fails at the write the
disk refuses. Either is a failed transfer: the old file stays as it was, no
temporary file is left and the run goes on."""

import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

import harness
from scripted_server import UPINFO_PATH, answer
from test_signed_update_run import FOR_LINE, SIGNATURE_PATH, sign, sum_line
from test_update_run import FETCH_FAILED_BOX, NOT_UPDATED, box

MiB = 1 << 20
DRIVE = "u:"
OLD = b"the good old copy\r\n"


def free_bytes(folder):
    stat = os.statvfs(folder)
    return stat.f_bavail * stat.f_frsize


def leave_free(folder, room):
    """Fills the disk of folder until room bytes (or a little less) are free."""
    filler = Path(folder) / "filler.bin"
    with open(filler, "ab") as out:
        out.write(b"\0" * max(0, free_bytes(folder) - room))
    assert room - 8192 <= free_bytes(folder) <= room


@pytest.fixture
def small_disk(tmp_path):
    """The mount point of an 8 MiB tmpfs beyond the program's size, reached
    as U:; unmounted and unlinked in every case."""
    if os.geteuid() != 0:
        pytest.skip("mounting a tmpfs needs root")
    mount_point = tmp_path / "disk"
    mount_point.mkdir()
    size = harness.PROGRAM.stat().st_size + 8 * MiB
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", str(mount_point)],
                             capture_output=True, text=True)
    if mounted.returncode != 0:
        pytest.skip(f"cannot mount a tmpfs: {mounted.stderr.strip()}")
    link = Path(os.environ["WINEPREFIX"]) / "dosdevices" / DRIVE
    try:
        if link.is_symlink():
            link.unlink()
        link.symlink_to(mount_point)
        yield mount_point
    finally:
        if link.is_symlink() and Path(os.readlink(link)) == mount_point:
            link.unlink()
        # The program may still run when a test failed: then detach lazily.
        if subprocess.run(["umount", str(mount_point)], capture_output=True).returncode != 0:
            subprocess.run(["umount", "-l", str(mount_point)], check=True)


@pytest.fixture
def on_small_disk(small_disk, start_program):
    """Starts the program from U:\\game; gives it and its work folder."""
    def start(**kwargs):
        game = small_disk / "game"
        return start_program(game, windows_dir=DRIVE.upper() + "\\game", **kwargs), game
    return start


def disk_full_failure(program):
    return "通信失敗 : 200 " + program.driver.ask("errortext", 112)  # ERROR_DISK_FULL


def no_room_figures(label):
    """The bytes needed and free that a failure for want of room names."""
    found = re.fullmatch(r"通信失敗 : 200 空き容量が足りません \(必要 (\d+) バイト、空き (\d+) バイト\)", label)
    assert found, label
    return int(found[1]), int(found[2])


def leftovers(game):
    return sorted(p.name for p in game.glob("~gs*.tmp"))


# Room left on the disk and the size of the new version: the program writes
# the body in pieces of 1 MiB, the last one when the transfer has ended.
NOT_FITTING = {
    "a piece during the body": (MiB + MiB // 4, 3 * MiB),
    "the last piece of a larger body": (MiB + MiB // 4, MiB + MiB // 2),
    "a body under 1 MiB": (MiB // 4, MiB // 2),
}


@pytest.mark.parametrize("room,size", NOT_FITTING.values(), ids=NOT_FITTING.keys())
def test_a_new_version_that_does_not_fit_keeps_the_old_one(on_small_disk, server, room, size):
    program, game = on_small_disk()
    (game / "stage.dat").write_bytes(OLD)
    url = server.url("/files/stage.dat")
    # Without a length the disk refuses it only as it comes.
    server.route("/files/stage.dat", answer(bytes(range(256)) * (size // 256), length=False))
    server.upinfo(f"DLD\t{url}\t0000000000\r\nMSG\tgoes on\r\n")
    leave_free(game, room)
    program.start_update()
    after = program.next_box()
    assert program.label_text() == disk_full_failure(program)
    assert program.dialog_text(after) == "メッセージ:\r\ngoes on"
    program.ok(after)
    assert program.finish_update() == []
    assert program.status_texts() == ["ダウンロード: " + url, f"{NOT_UPDATED}{url} ({disk_full_failure(program)})",
                                      "メッセージ: goes on"]
    assert (game / "stage.dat").read_bytes() == OLD
    assert leftovers(game) == []


def test_an_update_information_file_that_does_not_fit_is_a_failed_fetch(on_small_disk, server):
    program, game = on_small_disk()
    (game / "upinfo.txt").write_bytes(OLD)
    # A message line, then comment lines to fill half a MiB, without a length.
    server.route(UPINFO_PATH, answer(b"MSG\tnot shown\r\n" + (b"REM\t" + b"x" * 1000 + b"\r\n") * 500, length=False))
    leave_free(game, MiB // 4)
    assert program.update() == [FETCH_FAILED_BOX]
    assert program.label_text() == disk_full_failure(program)
    assert program.log_lines() == []
    assert (game / "upinfo.txt").read_bytes() == OLD
    assert leftovers(game) == []


# A body whose length is known: the room left and the length, within the
# disk's 8 MiB.
KNOWN_NOT_FITTING = {
    "a body of 3 MiB in 1.25 MiB": (MiB + MiB // 4, 3 * MiB),
    "a body one piece larger than the room": (MiB // 2, MiB // 2 + 64 * 1024),
}


@pytest.mark.parametrize("room,size", KNOWN_NOT_FITTING.values(), ids=KNOWN_NOT_FITTING.keys())
def test_a_body_of_known_length_that_does_not_fit_fails_before_it_is_written(on_small_disk, server, room, size):
    program, game = on_small_disk()
    (game / "stage.dat").write_bytes(OLD)
    url = server.url("/files/stage.dat")
    server.route("/files/stage.dat", answer(bytes(range(256)) * (size // 256)))
    server.upinfo(f"DLD\t{url}\t0000000000\r\nMSG\tgoes on\r\n")
    leave_free(game, room)
    program.start_update()
    after = program.next_box()
    label = program.label_text()
    needed, free = no_room_figures(label)
    assert needed == size
    assert abs(free - free_bytes(game)) <= 8192
    assert program.dialog_text(after) == "メッセージ:\r\ngoes on"
    program.ok(after)
    assert program.finish_update() == []
    assert program.status_texts() == ["ダウンロード: " + url, f"{NOT_UPDATED}{url} ({label})", "メッセージ: goes on"]
    assert (game / "stage.dat").read_bytes() == OLD
    assert leftovers(game) == []
    assert list(game.glob("~gs*")) == [], "nothing written, nothing kept"


def test_a_body_of_known_length_that_fits_the_room_left_is_written(on_small_disk, server):
    program, game = on_small_disk()
    body = bytes(range(256)) * (MiB // 256)
    url = server.url("/files/stage.dat")
    server.route("/files/stage.dat", answer(body))
    server.upinfo(f"DLD\t{url}\t0000000000\r\n")
    leave_free(game, MiB + MiB // 2)
    assert program.update() == []
    assert program.label_text() == f"受信 {len(body)} バイト"
    assert (game / "stage.dat").read_bytes() == body


def test_an_update_information_file_of_known_length_that_does_not_fit_is_a_failed_fetch(on_small_disk, server):
    program, game = on_small_disk()
    (game / "upinfo.txt").write_bytes(OLD)
    text = b"MSG\tnot shown\r\n" + (b"REM\t" + b"x" * 1000 + b"\r\n") * 500
    server.upinfo(text)
    leave_free(game, MiB // 4)
    assert program.update() == [FETCH_FAILED_BOX]
    needed, _ = no_room_figures(program.label_text())
    assert needed == len(text)
    assert program.log_lines() == []
    assert (game / "upinfo.txt").read_bytes() == OLD
    assert leftovers(game) == []


def test_in_signed_mode_the_sum_line_tells_the_length_of_a_body_without_one(on_small_disk, server, tmp_path):
    program, game = on_small_disk(program=harness.SIGNED_PROGRAM)
    (game / "stage.dat").write_bytes(OLD)
    data = bytes(range(256)) * (3 * MiB // 256)
    url = server.url("/files/stage.dat")
    server.route("/files/stage.dat", answer(data, length=False))
    text = ("VER\t1\r\n" + FOR_LINE + sum_line("stage.dat", data) + f"DLD\t{url}\t0000000000\r\n").encode("cp932")
    server.upinfo(text)
    server.route(SIGNATURE_PATH, answer(sign(text, harness.TEST_PRIVATE_KEY, tmp_path)))
    leave_free(game, MiB + MiB // 4)
    assert program.update() == []
    label = program.label_text()
    needed, free = no_room_figures(label)
    assert needed == len(data)
    assert abs(free - free_bytes(game)) <= 8192
    assert program.status_texts()[-1] == f"{NOT_UPDATED}{url} ({label})"
    assert (game / "stage.dat").read_bytes() == OLD
    assert list(game.glob("~gs*")) == [], "nothing written, nothing kept"
