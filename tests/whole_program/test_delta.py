"""Updates that fetch only what changed, under Wine against nginx (real byte
ranges): publish_upinfo's output for two versions of a game, the first
installed, the second built from the first one's chunks and the ranges it
lacks; nginx that refuses ranges; a tampered chunk index in signed mode; a
program killed while it builds and the next run going on from its partial
file."""

import hashlib
import random
import re
import socket
import subprocess
import threading

import pytest

import harness
from harness import install_recorder, recorded_starts
from test_resume import PUBLISH_TOOL, leftovers, nginx_serving, partial_name
from test_signed_update_run import publish, sign, signed_program  # noqa: F401 (fixtures)

MIB = 1 << 20
OLD = random.Random(41).randbytes(24 * MIB)
NAME = "stage.pak"


def edited(data):
    """data with scattered changes: bytes overwritten in place, inserted and
    deleted, 4 KiB to 200 KiB each."""
    rng = random.Random(42)
    out = bytearray(data)
    # From the end, so that earlier offsets stay where they were.
    for n, at in enumerate(sorted(rng.sample(range(1 * MIB, len(data) - MIB), 9), reverse=True)):
        size = rng.randint(4096, 200 * 1024)
        if n % 3 == 0:
            out[at:at + size] = rng.randbytes(size)
        elif n % 3 == 1:
            out[at:at] = rng.randbytes(size)
        else:
            del out[at:at + size]
    return bytes(out)


NEW = edited(OLD)
CHANGED_AT_MOST = 9 * 200 * 1024


@pytest.fixture
def site(tmp_path):
    with nginx_serving(tmp_path) as nginx:
        yield nginx


def publish_version(tmp_path, nginx, data, serial):
    """publish_upinfo's content-addressed tree of a game of the pack and a
    start program, into nginx's folder; the update information's bytes."""
    if not PUBLISH_TOOL.exists():
        pytest.skip(f"{PUBLISH_TOOL} is built by the test command's native build")
    files = tmp_path / f"v{serial}"
    files.mkdir()
    (files / NAME).write_bytes(data)
    install_recorder(files, "game.exe")
    info = tmp_path / f"upinfo{serial}.txt"
    subprocess.run([str(PUBLISH_TOOL), "--files", str(files), "--base-url", f"http://127.0.0.1:{nginx.port}/files",
                    "--update-base-url", harness.UPDATE_BASE, "--start", "game.exe", "--serial", str(serial),
                    "--content-addressed", str(nginx.www), "--output", str(info)], check=True, capture_output=True)
    return info.read_bytes()


def chk_line(text):
    found = re.search(rb"CHK\t" + NAME.encode() + rb"\t(\S+)\t([0-9a-fA-F]{64})\r\n", text)
    assert found, text
    return found.group(1).decode(), found.group(2).decode()


def install_first(game, nginx):
    """The game as the first version left it: its files from nginx's tree."""
    game.mkdir()
    (game / NAME).write_bytes(OLD)
    install_recorder(game, "game.exe")


def access(nginx, count):
    """nginx's log of the requests since the last call, once count more came."""
    seen = getattr(nginx, "seen", 0)
    lines = harness.wait_for(lambda: len(nginx.access_log.read_text().splitlines()) >= seen + count and
                             nginx.access_log.read_text().splitlines(), what="nginx's log")
    nginx.seen = len(lines)
    return lines[seen:]


def range_lines(lines):
    return [line for line in lines if line.startswith("206 ")]


def fetched_bytes(lines):
    total = 0
    for line in range_lines(lines):
        first, last = line.removeprefix("206 bytes=").split("-")
        total += int(last) - int(first) + 1
    return total


FALLBACK = "差分取得できないため全体を取得します: " + NAME


def test_the_second_version_is_built_from_the_first_ones_chunks(start_program, server, site, game, tmp_path):
    publish_version(tmp_path, site, OLD, 1)
    text = publish_version(tmp_path, site, NEW, 2)
    index_url, _ = chk_line(text)
    server.upinfo(text)
    install_first(game, site)
    program = start_program(game)
    assert program.update(timeout=120) == [], (program.status_texts(), program.label_text())
    assert (game / NAME).read_bytes() == NEW
    assert not any(s.startswith(FALLBACK) for s in program.status_texts()), program.status_texts()
    assert leftovers(game) == []
    # The index whole, the pack in single ranges only, each one asked once.
    lines = access(site, 2)
    assert lines.count("200 -") == 1 and all(line == "200 -" or re.fullmatch(r"206 bytes=\d+-\d+", line)
                                               for line in lines), lines
    fetched = fetched_bytes(lines)
    assert 0 < fetched < CHANGED_AT_MOST * 1.5, lines
    assert program.label_text() == f"差分受信 {fetched} バイト (全体 {len(NEW)} バイト)"
    assert [s["name"] for s in recorded_starts(game)] == ["game.exe"]
    # The index named by the CHK line is the one the program fetched.
    assert index_url.startswith(f"http://127.0.0.1:{site.port}/files/")


def test_a_server_that_refuses_ranges_gives_the_whole_file(start_program, server, game, tmp_path):
    with nginx_serving(tmp_path, "max_ranges 0;") as nginx:
        publish_version(tmp_path, nginx, OLD, 1)
        server.upinfo(publish_version(tmp_path, nginx, NEW, 2))
        install_first(game, nginx)
        program = start_program(game)
        assert program.update(timeout=120) == [], (program.status_texts(), program.label_text())
        assert (game / NAME).read_bytes() == NEW
        notes = [s for s in program.status_texts() if s.startswith(FALLBACK)]
        assert notes == [FALLBACK + " (サーバが範囲指定に応じません (200 OK))"]
        # The index, the range answered whole and given up at its header, the whole file.
        lines = sorted(access(nginx, 3))
        assert lines[:2] == ["200 -", "200 -"] and re.fullmatch(r"200 bytes=\d+-\d+", lines[2]), lines


def test_a_tampered_index_in_signed_mode_is_refused_and_the_whole_file_fetched(signed_program, server, publish,
                                                                               site, game, tmp_path):
    publish_version(tmp_path, site, OLD, 1)
    text = publish_version(tmp_path, site, NEW, 2)
    index_url, _ = chk_line(text)
    index_file = site.www / index_url.split(f":{site.port}/", 1)[1]
    tampered = bytearray(index_file.read_bytes())
    tampered[100] ^= 1
    index_file.write_bytes(bytes(tampered))
    publish(text)
    install_first(game, site)
    program = signed_program(game)
    assert program.update(timeout=120) == [], (program.status_texts(), program.label_text())
    assert (game / NAME).read_bytes() == NEW
    assert [s for s in program.status_texts() if s.startswith(FALLBACK)] == [
        FALLBACK + " (チャンク索引が CHK 行と一致しません)"]
    assert access(site, 2) == ["200 -", "200 -"]


class HoldingProxy:
    """Passes connections on to a server on loopback; on the first one the
    answers stop after hold_after bytes while the connection stays open."""

    def __init__(self, target_port, hold_after):
        self.target_port, self.hold_after = target_port, hold_after
        self.connections = 0
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            threading.Thread(target=self._pass, args=(client, self.connections == 1), daemon=True).start()

    def _pass(self, client, holds):
        upstream = socket.create_connection(("127.0.0.1", self.target_port))

        def requests():
            try:
                while data := client.recv(65536):
                    upstream.sendall(data)
            except OSError:
                pass
        threading.Thread(target=requests, daemon=True).start()
        passed = 0
        try:
            while data := upstream.recv(65536):
                if holds:
                    data = data[:max(0, self.hold_after - passed)]
                    passed += len(data)
                if data:
                    client.sendall(data)
        except OSError:
            pass

    def close(self):
        self.listener.close()


def test_a_program_killed_while_it_builds_leaves_the_old_file_and_the_next_run_goes_on(start_program, server, site,
                                                                                     driver, game, tmp_path):
    publish_version(tmp_path, site, OLD, 1)
    text = publish_version(tmp_path, site, NEW, 2)
    index_url, _ = chk_line(text)
    index_size = len((site.www / index_url.split(f":{site.port}/", 1)[1]).read_bytes())
    proxy = HoldingProxy(site.port, hold_after=index_size + 40_000)
    try:
        relayed = text.replace(f"127.0.0.1:{site.port}".encode(), f"127.0.0.1:{proxy.port}".encode())
        server.upinfo(relayed)
        install_first(game, site)
        program = start_program(game)
        program.start_update()
        harness.wait_for(lambda: re.fullmatch(r"差分受信中: [1-9]\d* / \d+ バイト", program.label_text()),
                         timeout=120, what="the first bytes of a range")
        program.process.kill()
        program.process.wait()
        harness.wait_for(lambda: driver.top(harness.FORM_CLASS) == [], what="the window to go with the program")
        url = re.search(rb"DLD\t(\S+)\t", relayed).group(1).decode()
        part_name = partial_name(url)
        assert leftovers(game) == [part_name, part_name + ".info"]
        part = (game / part_name).read_bytes()
        assert 0 < len(part) < len(NEW) and part == NEW[:len(part)]
        info = (game / (part_name + ".info")).read_bytes().decode()
        assert f"\r\ntotal {len(NEW)}\r\n" in info and "\r\ndelta " in info
        assert (game / NAME).read_bytes() == OLD
        first_run = len(access(site, 2))

        program = start_program(game)
        assert program.update(timeout=120) == [], (program.status_texts(), program.label_text())
    finally:
        proxy.close()
    assert (game / NAME).read_bytes() == NEW
    assert leftovers(game) == []
    assert not any(s.startswith(FALLBACK) for s in program.status_texts())
    # The second run asks for nothing it had built before: the index again,
    # then ranges from the part's end on.
    lines = site.access_log.read_text().splitlines()[first_run:]
    starts = [int(line.removeprefix("206 bytes=").split("-")[0]) for line in range_lines(lines)]
    assert lines.count("200 -") == 1 and starts and min(starts) >= len(part), lines
