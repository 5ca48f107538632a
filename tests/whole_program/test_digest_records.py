"""The record of the files' digests in the work folder, under Wine. A run
takes a file's digests from its record when the file system says the file is
as recorded, and reads the file whole otherwise. Whether a run read a file
shows when another program holds it open sharing nothing: a read fails (the
run ends with "File not found !"), taking what the file system says of the
file does not."""

import hashlib
import os
import shutil
import subprocess
import time
from contextlib import contextmanager
from pathlib import Path

import pytest

import harness
from harness import fingerprint, install_recorder, recorded_starts, windows_path
from scripted_server import answer
from test_update_run import assert_nothing_starts, report

RECORDS = "digest_records.txt"
NOT_FOUND = report("File not found !")
# A record holds only for a file whose times lie this long before it was made.
MARGIN = 2.0
FIRST, SECOND = b"first file, version 1\r\n", b"second file, version 1\r\n"


@contextmanager
def holding(driver, *paths):
    """Other programs cannot read the files (Windows paths) meanwhile."""
    for path in paths:
        assert driver.ask("hold", path) is True, path
    try:
        yield
    finally:
        for path in paths:
            driver.ask("release", path)


def serve(server, *bodies):
    """The server has these files; the update information downloads each
    (fingerprints of these bodies). Gives their URLs."""
    urls = []
    for number, body in enumerate(bodies):
        path = f"/files/{number}.dat"
        server.route(path, answer(body))
        urls.append(server.url(path))
    server.upinfo("".join(f"DLD\t{url}\t{fingerprint(body)}\r\n" for url, body in zip(urls, bodies)))
    return urls


def other_content(data):
    return bytes([data[0] ^ 1]) + data[1:]


def rewrite_keeping_times(path):
    """The content changes, the size stays; the last-write time is set back.
    (The change time moves on: no program can set it.)"""
    before = path.stat()
    path.write_bytes(other_content(path.read_bytes()))
    os.utime(path, ns=(before.st_atime_ns, before.st_mtime_ns))


def replace_by_twin(path):
    """Another file (another ID) of the same size and times takes its place."""
    before = path.stat()
    twin = path.with_name(path.name + ".twin")
    twin.write_bytes(other_content(path.read_bytes()))
    os.utime(twin, ns=(before.st_atime_ns, before.st_mtime_ns))
    os.replace(twin, path)


def record_file(change):
    return lambda game: (game / RECORDS).write_bytes(change((game / RECORDS).read_bytes()))


def damaged(text):
    middle = len(text) // 2
    return text[:middle] + bytes([text[middle] ^ 1]) + text[middle + 1:]


def of_another_folder(text):
    """A whole record file, its end line and all, of another work folder."""
    lines = text.decode("utf-8").split("\n")
    lines[1] = "folder\tZ:\\elsewhere\\"
    above = "\n".join(lines[:-2]) + "\n"
    return (above + f"end\t{len(lines) - 4}\t{hashlib.sha256(above.encode()).hexdigest()}\n").encode()


def of_another_version(text):
    return text.replace(b"records 1\n", b"records 2\n", 1)


BROKEN, FOREIGN, OTHER_VERSION = "記録が壊れています", "別のフォルダの記録です", "別の版のプログラムの記録です"
# How the first run came by the files, what changed before the second run,
# whether that changed the files' content, and why the record file is of no
# use. Downloaded files are recorded at the end of the run that wrote them.
CHANGES = {
    "nothing": ("downloaded", None, False, None),
    "content, the last write set back": ("downloaded", rewrite_keeping_times, True, None),
    "replaced by a twin of the same size and times": ("downloaded", replace_by_twin, True, None),
    "nothing, written within the margin of the record": ("written", None, False, None),
    "record file damaged": ("downloaded", record_file(damaged), False, BROKEN),
    "record file truncated": ("downloaded", record_file(lambda text: text[:len(text) // 2]), False, BROKEN),
    "record file empty": ("downloaded", record_file(lambda text: b""), False, BROKEN),
    "record file of another folder": ("downloaded", record_file(of_another_folder), False, FOREIGN),
    "record file of another version": ("downloaded", record_file(of_another_version), False, OTHER_VERSION),
}


def snapshot(path):
    stat = path.stat()
    return stat.st_ino, stat.st_mtime_ns, path.read_bytes()


@pytest.mark.parametrize("came,change,changed,fault", CHANGES.values(), ids=CHANGES.keys())
def test_a_file_is_read_whole_unless_its_record_holds(start_program, server, driver, game, came, change,
                                                       changed, fault):
    files = [game / "0.dat", game / "1.dat"]
    urls = serve(server, FIRST, SECOND)
    program = start_program(game)
    if came == "written":
        # The run reads them at once, well within the margin.
        for path, body in zip(files, [FIRST, SECOND]):
            path.write_bytes(body)
    assert program.update() == []
    current = [] if came == "downloaded" else ["ダウンロード済み: "]
    # No record file yet: nothing to say about it.
    assert program.status_texts() == [s + url for url in urls for s in ["ダウンロード: "] + current]
    if change:
        for target in ([game] if fault else files):
            change(target)
    records = snapshot(game / RECORDS)
    requests = [len(server.requests_for(f"/files/{n}.dat")) for n in (0, 1)]

    # The second file is held: a run that reads it fails on it.
    read = change is not None or came == "written"
    with holding(driver, windows_path(files[1])):
        boxes = program.update()
    note = [f"ファイル確認の記録を使えません ({fault})。すべてのファイルを読んで確認します: "
            f"{windows_path(game)}\\{RECORDS}"] if fault else []
    first = ["ダウンロード: " + urls[0]] + ([] if changed else ["ダウンロード済み: " + urls[0]])
    second = ["ダウンロード: " + urls[1]] + ([] if read else ["ダウンロード済み: " + urls[1]])
    assert program.status_texts() == note + first + second
    assert boxes == ([NOT_FOUND] if read else [])
    assert len(server.requests_for("/files/0.dat")) == requests[0] + changed
    assert len(server.requests_for("/files/1.dat")) == requests[1]
    assert files[0].read_bytes() == FIRST
    # A run whose records all hold leaves the record file as it was.
    assert (snapshot(game / RECORDS) != records) == read


def test_a_start_file_is_read_at_every_start_though_its_record_holds(start_program, server, driver, game):
    fp = install_recorder(game, "game.exe")
    url = server.url("/files/game.exe")
    server.upinfo(f"DLD\t{url}\t{fp}\r\nOPN\tgame.exe\t{fp}\r\n")
    time.sleep(MARGIN)  # so that records made now hold
    program = start_program(game)
    shown = ["ダウンロード: " + url, "ダウンロード済み: " + url, "実行: game.exe"]
    for run in (1, 2):
        assert program.update() == []
        assert program.status_texts() == shown
        harness.wait_for(lambda: len(recorded_starts(game)) == run, what=f"start {run}")
        if run == 1:
            records = snapshot(game / RECORDS)
    # Every record held in the second run: the record file is as it was.
    assert snapshot(game / RECORDS) == records

    # Held: the download line finds it current without reading it, the start
    # line reads it and fails.
    with holding(driver, windows_path(game / "game.exe")):
        assert program.update() == [NOT_FOUND]
    assert program.status_texts() == shown
    assert len(recorded_starts(game)) == 2
    assert server.requests_for("/files/game.exe") == []


# --- A FAT volume: no stamp stands for the content there ----------------------

FAT_DRIVE = "f:"


@pytest.fixture
def fat_drive(driver, tmp_path):
    """The mount point of a small FAT file system, reached as drive F:."""
    if os.geteuid() != 0:
        pytest.skip("mounting a file system needs root")
    if not shutil.which("mkfs.vfat"):
        pytest.skip("mkfs.vfat (dosfstools) is missing")
    image, mount_point = tmp_path / "fat.img", tmp_path / "fat"
    mount_point.mkdir()
    with open(image, "wb") as out:
        out.truncate(harness.PROGRAM.stat().st_size + (32 << 20))
    subprocess.run(["mkfs.vfat", str(image)], check=True, capture_output=True)
    # The kernel's own FAT driver where there is one, else FUSE's.
    mounts = [["mount", "-o", "loop", str(image), str(mount_point)],
              ["fusefat", "-o", "rw+", str(image), str(mount_point)]]
    if not any(shutil.which(m[0]) and subprocess.run(m, capture_output=True).returncode == 0 for m in mounts):
        pytest.skip("cannot mount a FAT file system (no vfat in the kernel, no fusefat)")
    links = [Path(os.environ["WINEPREFIX"]) / "dosdevices" / (FAT_DRIVE + end) for end in ("", ":")]
    try:
        # Wine takes the drive's file system from the boot sector of its device.
        assert driver.ask("drive", FAT_DRIVE[0], image, mount_point) is True
        harness.wait_for(lambda: str(driver.ask("filesystem", FAT_DRIVE + "\\")).startswith("FAT"),
                         what="Wine to tell a FAT drive")
        yield mount_point
    finally:
        driver.ask("drive", FAT_DRIVE[0])
        for link in links:
            if link.is_symlink():
                link.unlink()
        if subprocess.run(["umount", str(mount_point)], capture_output=True).returncode != 0:
            subprocess.run(["umount", "-l", str(mount_point)], check=True)


def test_on_a_fat_volume_every_file_is_read_at_every_run(fat_drive, start_program, server, driver):
    game = fat_drive / "game"
    program = start_program(game, windows_dir=FAT_DRIVE.upper() + "\\game")
    stage = game / "0.dat"
    stage.write_bytes(FIRST)
    [url] = serve(server, FIRST)
    time.sleep(MARGIN + 2)  # FAT keeps times in steps of 2 s
    current = ["ダウンロード: " + url, "ダウンロード済み: " + url]
    assert program.update() == []
    assert program.status_texts() == current
    with holding(driver, FAT_DRIVE.upper() + "\\game\\0.dat"):
        assert program.update() == [NOT_FOUND]
    assert program.status_texts() == current[:1]

    # FAT keeps no change time: with the last write set back, the file
    # system shows nothing of the new content.
    before = stage.stat()
    rewrite_keeping_times(stage)
    after = stage.stat()
    assert (after.st_size, after.st_mtime_ns, after.st_ctime_ns) == (before.st_size, before.st_mtime_ns,
                                                                      before.st_ctime_ns)
    assert program.update() == []
    assert program.status_texts() == current[:1]
    assert stage.read_bytes() == FIRST
    assert len(server.requests_for("/files/0.dat")) == 1


# --- The close box while a digest is under way ---------------------------------

# Sparse, so it takes no room; reading it under Wine still takes many seconds.
LONG_FILE_SIZE = 16 << 30


def test_closing_while_a_file_is_read_ends_the_run_as_during_a_transfer(start_program, server, game):
    game.mkdir()
    with open(game / "long.bin", "wb") as out:
        out.truncate(LONG_FILE_SIZE)
    fp = install_recorder(game, "game.exe")
    long_url, later_url = server.url("/files/long.bin"), server.url("/files/later.bin")
    server.route("/files/long.bin", answer(b"new"))
    server.route("/files/later.bin", answer(b"later"))
    server.upinfo(f"DLD\t{long_url}\t0000000000\r\nDLD\t{later_url}\t0000000000\r\nOPN\tgame.exe\t{fp}\r\n")
    program = start_program(game)
    before = {p.name for p in game.iterdir()}
    program.start_update()
    harness.wait_for(lambda: program.status_texts() == ["ダウンロード: " + long_url], what="the digest")

    # The window answers while the run waits for the digest.
    asked = time.monotonic()
    log = program.driver.ask("text", program.control(id=102)["hwnd"])
    assert time.monotonic() - asked < 1.0
    assert harness.split_lines(log) == program.log_lines()
    assert not program.controls()[0]["enabled"] and program.dialogs() == []

    closed = time.monotonic()
    assert program.driver.ask("closebox", program.hwnd) is True
    assert program.wait_exit(timeout=10) == 0
    assert time.monotonic() - closed < 5.0
    # Nothing more was fetched and nothing written but the update information;
    # the file not checked keeps the matching start from starting, as after a
    # transfer cut short.
    assert_nothing_starts(game)
    assert {p.name for p in game.iterdir()} == before | {"upinfo.txt"}
    assert server.requests_for("/files/long.bin") == [] and server.requests_for("/files/later.bin") == []
