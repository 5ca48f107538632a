"""Downloads that break off and go on where they stopped, under Wine: the
partial file beside the local file and its description, the Range and
If-Range of the next try (within the run, or in a later one), what a
continued try makes of the server's answers, the checks of a continued file,
and what the end of a run sweeps away. Against the scripted server, and at
the end against nginx."""

import contextlib
import dataclasses
import email.utils
import hashlib
import os
import pathlib
import random
import shutil
import socket
import subprocess
import threading
import time

import pytest

import harness
from harness import fingerprint, install_recorder, recorded_starts
from scripted_server import Close, Delay, Hold, Request, UPINFO_PATH, answer
from test_digest_records import holding
from test_signed_update_run import FOR_LINE, publish, sign, signed_program, sum_line  # noqa: F401 (fixtures)
from test_update_run import ABORTED, FETCH_FAILED_BOX

MIB = 1 << 20
DATA = random.Random(18).randbytes(3 * MIB + 777)
PATH = "/files/big.bin"
LOCAL = "big.bin"
ETAG = '"v1"'
WITH_ETAG = (f"ETag: {ETAG}",)


def partial_name(url):
    return "~gs_" + hashlib.sha1(url.encode()).hexdigest()[:16] + ".partial"


def info_text(url, total, validator):
    return f"game starter partial download 1\r\nurl {url}\r\ntotal {total}\r\nvalidator {validator}\r\n".encode()


def leftovers(game):
    return sorted(p.name for p in game.iterdir() if p.name.startswith("~gs"))


def kept(game, url):
    """The partial file and its description, which must be all that is left."""
    name = partial_name(url)
    assert leftovers(game) == [name, name + ".info"]
    return (game / name).read_bytes(), (game / (name + ".info")).read_bytes()


# --- Answers ------------------------------------------------------------------

def head(status, *fields):
    return answer(b"", status, list(fields), length=False)


def whole(data=DATA, fields=WITH_ETAG):
    return [answer(data, headers=list(fields))]


def broken(at, data=DATA, fields=WITH_ETAG, then=Close()):
    """The whole file's header and its first bytes; then the connection ends
    (or whatever then says)."""
    return [head("200 OK", f"Content-Length: {len(data)}", *fields), data[:at], then]


def rest(start, data=DATA, fields=WITH_ETAG, content_range=None, upto=None):
    """A 206 answer with the bytes from start; upto: only so many of them,
    then the connection ends."""
    total, body = len(data), data[start:]
    steps = [head("206 Partial Content", "Content-Range: " + (content_range or f"bytes {start}-{total - 1}/{total}"),
                  f"Content-Length: {len(body)}", *fields)]
    return steps + ([body] if upto is None else [body[:upto], Close()])


def asked_from(request):
    return int(request.header("Range").removeprefix("bytes=").removesuffix("-"))


def continued(request):
    """The rest from where the request's Range starts, as a server that has ranges answers."""
    return rest(asked_from(request))


def in_turn(server, path, *answers):
    """The n-th request for path gets the n-th answer (steps, or a function
    of the request), the last one all later requests."""
    def pick(request):
        chosen = answers[min(len(server.requests_for(path)), len(answers)) - 1]
        return chosen(request) if callable(chosen) else chosen
    server.route(path, pick)


def ranges(server, path=PATH):
    return [(r.header("Range"), r.header("If-Range")) for r in server.requests_for(path)]


def serve_line(server, data=DATA, path=PATH):
    """Update information with one download line for path; gives its URL."""
    url = server.url(path)
    server.upinfo(f"DLD\t{url}\t{fingerprint(data)}\r\n")
    return url


def continued_label(at):
    return f"受信中 (続きから: {at} バイト受信済み)"


# --- Within the run -----------------------------------------------------------

SMALL = DATA[:200_000]
MODIFIED = "Sun, 06 Nov 1994 08:49:37 GMT"
BY_DATE = (f"Last-Modified: {MODIFIED}", "Date: " + email.utils.formatdate(usegmt=True))
# The file, where the first answer breaks off, its validator's header lines
# and the If-Range that the continued try sends.
BREAKS = {
    "inside the first MiB": (DATA, 300_000, WITH_ETAG, ETAG),
    "at 1 MiB": (DATA, MIB, WITH_ETAG, ETAG),
    "near the end": (DATA, len(DATA) - 1000, WITH_ETAG, ETAG),
    "file under 1 MiB": (SMALL, 100_000, WITH_ETAG, ETAG),
    "Last-Modified as the validator": (DATA, 500_000, BY_DATE, MODIFIED),
    "no validator": (DATA, 500_000, (), None),
}


@pytest.mark.parametrize("data,at,fields,if_range", BREAKS.values(), ids=BREAKS.keys())
def test_a_broken_body_is_continued_within_the_run(start_program, server, game, data, at, fields, if_range):
    serve_line(server, data)
    in_turn(server, PATH, broken(at, data, fields), [Delay(1.0)] + rest(at, data, fields))
    program = start_program(game)
    program.start_update()
    harness.wait_for(lambda: program.label_text() == continued_label(at), what="the continued try")
    assert program.finish_update() == []
    assert (game / LOCAL).read_bytes() == data
    assert program.label_text() == f"受信 {len(data)} バイト"
    assert leftovers(game) == []
    # The same request with the range lines at its end, after the keep-alive.
    first, second = server.requests_for(PATH)
    range_lines = [f"Range: bytes={at}-"] + ([f"If-Range: {if_range}"] if if_range else [])
    assert first.lines[-3:] == ["Connection: keep-alive", "", ""]
    assert second.lines == first.lines[:-2] + range_lines + ["", ""]


AT = MIB + 12345
TOTAL = len(DATA)
# Answers to the continued try that do not continue the part: each but the
# 200 makes the try ask once more for the whole file.
NOT_THE_REST = {
    "200 passing over the Range": (whole(), False),
    "Content-Range from another byte": (rest(AT, content_range=f"bytes {AT - 1}-{TOTAL - 1}/{TOTAL}"), True),
    "Content-Range of another total": (rest(AT, content_range=f"bytes {AT}-{TOTAL}/{TOTAL + 1}"), True),
    "Content-Range short of the end": (rest(AT, content_range=f"bytes {AT}-{TOTAL - 2}/{TOTAL}"), True),
    "another ETag": (rest(AT, fields=('ETag: "v2"',)), True),
    "Content-Length other than the range's": ([head("206 Partial Content", f"Content-Range: bytes {AT}-{TOTAL - 1}/{TOTAL}",
                                                    f"Content-Length: {TOTAL - AT - 1}", *WITH_ETAG),
                                               DATA[AT:TOTAL - 1]], True),
    "416": ([answer(b"", "416 Range Not Satisfiable", [f"Content-Range: bytes */{TOTAL}"])], True),
}


@pytest.mark.parametrize("second,asks_again", NOT_THE_REST.values(), ids=NOT_THE_REST.keys())
def test_an_answer_that_does_not_continue_the_part_gets_the_whole_file(start_program, server, game, second,
                                                                        asks_again):
    serve_line(server)
    in_turn(server, PATH, broken(AT), second, whole())
    program = start_program(game)
    assert program.update() == []
    assert (game / LOCAL).read_bytes() == DATA
    assert ranges(server) == [(None, None), (f"bytes={AT}-", ETAG)] + [(None, None)] * asks_again
    assert leftovers(game) == []


STEP = 100_000
# The answers, the tries that the run makes before it gives up and the bytes
# it has then.
RETRIES = {
    "each try adds bytes": ([broken(STEP)] + [rest(STEP * n, upto=STEP) for n in (1, 2, 3)], 4, 4 * STEP),
    "a try adds nothing": ([broken(STEP), rest(STEP, upto=0)], 2, STEP),
}


@pytest.mark.parametrize("answers,tries,have", RETRIES.values(), ids=RETRIES.keys())
def test_the_run_continues_three_times_at_most_and_only_after_bytes_came(start_program, server, game, answers,
                                                                         tries, have):
    url = serve_line(server)
    in_turn(server, PATH, *answers)
    program = start_program(game)
    assert program.update() == []
    assert ranges(server) == [(None, None)] + [(f"bytes={STEP * n}-", ETAG) for n in range(1, tries)]
    last_from = STEP * (tries - 1)
    assert program.label_text() == (f"通信失敗 : 206 connection closed after {have - last_from} of "
                                    f"{TOTAL - last_from} body bytes")
    # What came stays for a later run.
    assert kept(game, url) == (DATA[:have], info_text(url, TOTAL, ETAG))
    assert not (game / LOCAL).exists()


@pytest.mark.parametrize("fields", [(), ('ETag: W/"v1"',)], ids=["no validator", "weak ETag"])
def test_a_broken_body_of_unknown_length_without_a_strong_validator_is_not_kept(start_program, server, game,
                                                                                 fields):
    game.mkdir()
    (game / LOCAL).write_bytes(b"old\r\n")
    serve_line(server)
    piece = DATA[:500_000]
    server.route(PATH, head("200 OK", "Transfer-Encoding: chunked", *fields),
                 b"%x\r\n" % len(piece) + piece + b"\r\n", Close())
    program = start_program(game)
    assert program.update() == []
    assert program.label_text() == "通信失敗 : 200 connection closed before the last chunk of the body"
    assert len(server.requests_for(PATH)) == 1
    assert (game / LOCAL).read_bytes() == b"old\r\n"
    assert leftovers(game) == []


def test_the_update_information_is_never_continued(start_program, server, game):
    text = b"MSG\tdone\r\n" + b"\r\n" * 200_000
    in_turn(server, UPINFO_PATH, broken(100_000, text), whole(text))
    program = start_program(game)
    assert program.update() == [FETCH_FAILED_BOX]
    assert leftovers(game) == []
    assert program.update() == [harness.message_box("done")]
    assert ranges(server, UPINFO_PATH) == [(None, None), (None, None)]


# --- Over runs: the player, a killed program ----------------------------------

HELD_AT = 2 * MIB + 5


def break_off(program, control, moment, start_program):
    """Starts a run whose download the player breaks off with the control
    ("abort button", "close box") while the body comes or in the pause
    before the retry; gives the program that the next run is made with."""
    program.start_update()
    if moment == "in the pause":
        harness.wait_for(lambda: program.label_text().startswith("通信失敗") and program.button(
            harness.ABORT_BUTTON)["enabled"], what="the pause before the retry")
    else:
        harness.wait_for(lambda: program.label_text() == f"{HELD_AT}バイト受信完了", what="the first bytes")
    if control == "close box":
        assert program.driver.ask("closebox", program.hwnd) is True
        assert program.wait_exit(timeout=30) == 0
        return start_program(program.work_dir)
    program.mouse_click(program.button(harness.ABORT_BUTTON)["hwnd"])
    assert program.finish_update() == []
    if moment == "in the body":
        assert program.label_text() == ABORTED
    return program


@pytest.mark.parametrize("moment", ["in the body", "in the pause"])
@pytest.mark.parametrize("control", ["abort button", "close box"])
def test_a_transfer_broken_off_by_the_player_is_continued_by_the_next_run(start_program, server, game, control,
                                                                           moment):
    url = serve_line(server)
    # Broken by the server before the pause, held until the player acts in the body.
    in_turn(server, PATH, broken(HELD_AT, then=Close() if moment == "in the pause" else Hold()), continued)
    program = break_off(start_program(game), control, moment, start_program)
    # Not continued within the run.
    assert len(server.requests_for(PATH)) == 1
    assert kept(game, url) == (DATA[:HELD_AT], info_text(url, TOTAL, ETAG))
    assert not (game / LOCAL).exists()

    assert program.update() == []
    assert ranges(server)[1:] == [(f"bytes={HELD_AT}-", ETAG)]
    assert (game / LOCAL).read_bytes() == DATA
    assert leftovers(game) == []


def test_a_killed_program_leaves_one_described_part_that_the_next_run_continues(start_program, server, driver,
                                                                                   game):
    url = serve_line(server)
    in_turn(server, PATH, broken(HELD_AT, then=Hold()), continued)
    program = start_program(game)
    program.start_update()
    harness.wait_for(lambda: program.label_text() == f"{HELD_AT}バイト受信完了", what="the first bytes")
    program.process.kill()
    program.process.wait()
    harness.wait_for(lambda: driver.top(harness.FORM_CLASS) == [], what="the window to go with the program")
    # The part is on the disk as far as the program had written it.
    part, info = kept(game, url)
    assert 0 < len(part) <= HELD_AT and part == DATA[:len(part)]
    assert info == info_text(url, TOTAL, ETAG)

    assert start_program(game).update() == []
    assert ranges(server)[1:] == [(f"bytes={len(part)}-", ETAG)]
    assert (game / LOCAL).read_bytes() == DATA
    assert leftovers(game) == []


# Partial files (bytes, description) that a try cannot continue: it asks
# for the whole file.
UNUSABLE = {
    "description missing": (DATA[:AT], lambda url: None),
    "description damaged": (DATA[:AT], lambda url: info_text(url, TOTAL, ETAG).replace(b"total", b"size")),
    "description of another URL": (DATA[:AT], lambda url: info_text(url + "?other", TOTAL, ETAG)),
    "part empty": (b"", lambda url: info_text(url, TOTAL, ETAG)),
    "part as long as the whole": (DATA, lambda url: info_text(url, TOTAL, ETAG)),
}


@pytest.mark.parametrize("part,description", UNUSABLE.values(), ids=UNUSABLE.keys())
def test_a_part_that_cannot_be_continued_is_fetched_whole(start_program, server, game, part, description):
    url = serve_line(server)
    server.route(PATH, *whole())
    game.mkdir()
    (game / partial_name(url)).write_bytes(part)
    if description(url) is not None:
        (game / (partial_name(url) + ".info")).write_bytes(description(url))
    assert start_program(game).update() == []
    assert ranges(server) == [(None, None)]
    assert (game / LOCAL).read_bytes() == DATA
    assert leftovers(game) == []


def damage(path):
    data = bytearray(path.read_bytes())
    data[len(data) // 2] ^= 0x01
    path.write_bytes(bytes(data))


# Whether the build checks by SUM lines, and whether the kept part is
# damaged on the disk between the runs.
CHECKS = {
    "signed, part intact": (True, False),
    "signed, part damaged": (True, True),
    "unsigned, part intact": (False, False),
    "unsigned, part damaged": (False, True),
}


@pytest.mark.parametrize("signed,damaged", CHECKS.values(), ids=CHECKS.keys())
def test_a_continued_file_is_checked_whole(start_program, signed_program, server, publish, driver, game, signed,
                                           damaged):
    url = server.url(PATH)
    line = f"DLD\t{url}\t{fingerprint(DATA)}\r\n"
    if signed:
        publish("VER\t1\r\n" + FOR_LINE + sum_line(LOCAL, DATA) + line)
    else:
        server.upinfo(line)
    in_turn(server, PATH, broken(HELD_AT, then=Hold()), continued, whole())
    start = signed_program if signed else start_program
    program = break_off(start(game), "abort button", "in the body", start_program)
    if damaged:
        damage(game / partial_name(url))

    assert program.update() == []
    # A damaged part fails the check at the end and the whole file comes anew.
    assert ranges(server)[1:] == [(f"bytes={HELD_AT}-", ETAG)] + [(None, None)] * damaged
    assert (game / LOCAL).read_bytes() == DATA
    assert program.label_text() == f"受信 {TOTAL} バイト"
    assert leftovers(game) == []
    # The digests recorded are the whole file's: the next run finds it
    # current without reading it (a read of the held file would fail).
    requests = len(server.requests_for(PATH))
    with holding(driver, harness.windows_path(game / LOCAL)):
        assert program.update() == []
    assert program.status_texts()[-1] == "ダウンロード済み: " + url
    assert len(server.requests_for(PATH)) == requests


# --- The end of a run ---------------------------------------------------------

def test_the_end_of_a_loaded_run_sweeps_what_no_line_continues(start_program, server, game):
    current = b"current\r\n"
    urls = {name: server.url(f"/files/{name}.dat") for name in ("named", "stale", "bare", "unnamed")}
    game.mkdir()
    # The named files are current: their lines fetch nothing.
    for name in ("named", "stale", "bare"):
        (game / f"{name}.dat").write_bytes(current)

    def part(name, info=True, days_old=0):
        partial = game / partial_name(urls[name])
        partial.write_bytes(b"kept bytes")
        if info:
            partial.with_name(partial.name + ".info").write_bytes(info_text(urls[name], 100, ETAG))
        if days_old:
            then = time.time() - days_old * 86400
            os.utime(partial, (then, then))
        return [partial.name] + [partial.name + ".info"] * info

    orphan = partial_name(server.url("/files/gone.dat")) + ".info"
    temporary, other = "~gs1a2b_0_0.tmp", "~gs_notes.txt"
    for name in (orphan, temporary, other):
        (game / name).write_bytes(b"x")
    staying = part("named") + [other]
    going = part("stale", days_old=8) + part("bare", info=False) + part("unnamed") + [orphan, temporary]
    before = leftovers(game)
    assert before == sorted(staying + going)

    # Update information that did not come sweeps nothing.
    server.route(UPINFO_PATH, answer(b"", "404 Not Found"))
    program = start_program(game)
    assert program.update() == [FETCH_FAILED_BOX]
    assert leftovers(game) == before

    server.upinfo("".join(f"DLD\t{urls[name]}\t{fingerprint(current)}\r\n" for name in ("named", "stale", "bare")))
    assert program.update() == []
    assert program.status_texts() == [s + urls[name] for name in ("named", "stale", "bare")
                                      for s in ("ダウンロード: ", "ダウンロード済み: ")]
    assert leftovers(game) == sorted(staying)


# --- nginx --------------------------------------------------------------------

def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


@dataclasses.dataclass
class NginxSite:
    """nginx on loopback; it closes a connection kept alive after 2 s idle."""
    port: int
    www: pathlib.Path
    access_log: pathlib.Path  # each request's status and Range
    connections_log: pathlib.Path  # each request's path, connection, its count on it, Connection line


@contextlib.contextmanager
def nginx_serving(tmp_path, directives=""):
    """nginx on loopback serving the folder www, with its logs; directives
    go into its server block."""
    binary = shutil.which("nginx") or shutil.which("nginx", path="/usr/sbin")
    if not binary:
        pytest.skip("nginx is not installed (scripts/setup/install_deps.sh installs it)")
    work = tmp_path / "nginx"
    (work / "tmp").mkdir(parents=True)
    (work / "www").mkdir()
    port = free_port()
    temporaries = "".join(f"  {kind}_temp_path {work}/tmp;\n" for kind in ("client_body", "proxy", "fastcgi",
                                                                           "uwsgi", "scgi"))
    (work / "nginx.conf").write_text(
        "worker_processes 1;\ndaemon off;\n" + ("user root;\n" if os.geteuid() == 0 else "") +
        f"pid {work}/nginx.pid;\nerror_log {work}/error.log;\nevents {{ worker_connections 64; }}\n"
        f"http {{\n{temporaries}"
        "  keepalive_timeout 2s;\n"
        "  log_format ranges '$status $http_range';\n"
        f"  access_log {work}/access.log ranges;\n"
        "  log_format connections '$uri $connection $connection_requests $http_connection';\n"
        f"  access_log {work}/connections.log connections;\n"
        f"  server {{ listen 127.0.0.1:{port}; root {work}/www; {directives} }}\n}}\n")
    process = subprocess.Popen([binary, "-p", str(work), "-e", str(work / "error.log"), "-c", str(work / "nginx.conf")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def listening():
        if process.poll() is not None:
            pytest.fail("nginx ended: " + (work / "error.log").read_text())
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            return False
    harness.wait_for(listening, timeout=10, what="nginx")
    try:
        yield NginxSite(port, work / "www", work / "access.log", work / "connections.log")
    finally:
        process.terminate()
        process.wait(timeout=10)


@pytest.fixture
def nginx(tmp_path):
    """nginx on loopback serving the folder www, with its logs."""
    with nginx_serving(tmp_path) as site:
        yield site


class CuttingProxy:
    """Passes connections on to a server on loopback; on the first one the
    answer ends after cut bytes. Keeps each connection's request bytes."""

    def __init__(self, target_port, cut):
        self.target_port, self.cut = target_port, cut
        self.requests, self.first_answer = [], b""
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.requests.append(b"")
            threading.Thread(target=self._pass, args=(client, len(self.requests) - 1), daemon=True).start()

    def _pass(self, client, number):
        upstream = socket.create_connection(("127.0.0.1", self.target_port))

        def requests():
            try:
                while data := client.recv(65536):
                    self.requests[number] += data
                    upstream.sendall(data)
            except OSError:
                pass
        threading.Thread(target=requests, daemon=True).start()
        try:
            while data := upstream.recv(65536):
                if number == 0:
                    data = data[:self.cut - len(self.first_answer)]
                    self.first_answer += data
                client.sendall(data)
                if number == 0 and len(self.first_answer) == self.cut:
                    break
        except OSError:
            pass
        for end in (client, upstream):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            end.close()

    def close(self):
        self.listener.close()


def test_a_body_broken_on_the_way_from_nginx_is_continued_from_it(start_program, server, nginx, game):
    port, www, access_log = nginx.port, nginx.www, nginx.access_log
    data = random.Random(7).randbytes(8 * MIB + 3)
    (www / LOCAL).write_bytes(data)
    proxy = CuttingProxy(port, cut=3 * MIB)
    try:
        url = f"http://127.0.0.1:{proxy.port}/{LOCAL}"
        server.upinfo(f"DLD\t{url}\t{fingerprint(data)}\r\n")
        assert start_program(game).update() == []
    finally:
        proxy.close()
    assert (game / LOCAL).read_bytes() == data
    assert leftovers(game) == []
    header, _, body = proxy.first_answer.partition(b"\r\n\r\n")
    etag = Request("", header, 0).header("ETag")
    assert etag
    asked = [Request("", raw, 0) for raw in proxy.requests]
    assert [(r.header("Range"), r.header("If-Range")) for r in asked] == [(None, None), (f"bytes={len(body)}-", etag)]
    log = harness.wait_for(lambda: len(access_log.read_text().splitlines()) == 2 and access_log.read_text(),
                           what="nginx's log of both requests")
    assert sorted(log.splitlines()) == ["200 -", f"206 bytes={len(body)}-"]


PUBLISH_TOOL = harness.ROOT / "build" / "native" / "tools" / "publish_upinfo" / "publish_upinfo"


def test_a_content_addressed_tree_served_by_nginx_updates_the_game(signed_program, server, publish, nginx, game,
                                                                    tmp_path):
    """publish_upinfo's tree under addresses of the files' content, served
    as it is by nginx; a Shift-JIS name held under the bytes the program
    asks for. publish_upinfo --check takes the signed upload, and the signed
    program fetches, checks and starts."""
    if not PUBLISH_TOOL.exists():
        pytest.skip(f"{PUBLISH_TOOL} is built by the test command's native build")
    port, www = nginx.port, nginx.www
    files = tmp_path / "site"
    data = random.Random(5).randbytes(2 * MIB + 5)
    (files / "data").mkdir(parents=True)
    (files / "data" / "stage.pak").write_bytes(data)
    (files / "data" / "ステージ.txt").write_bytes("ステージ 1\r\n".encode("cp932"))
    install_recorder(files, "game.exe")
    info = tmp_path / "upinfo.txt"
    base_url = f"http://127.0.0.1:{port}/files"
    subprocess.run([str(PUBLISH_TOOL), "--files", str(files), "--base-url", base_url,
                    "--update-base-url", harness.UPDATE_BASE, "--start", "game.exe", "--serial", "20261217",
                    "--content-addressed", str(www), "--output", str(info)], check=True, capture_output=True)
    text = info.read_bytes()
    address = hashlib.sha256(data).hexdigest()[:16]
    assert f"DLD\thttp://127.0.0.1:{port}/files/{address}/stage.pak\t".encode() in text
    stage = (files / "data" / "ステージ.txt").read_bytes()
    # Named by the bytes the program asks for, %83%58%83%65%81%5B%83%57.txt decoded.
    assert os.path.isfile(os.path.join(os.fsencode(www), b"files", hashlib.sha256(stage).hexdigest()[:16].encode(),
                                       "ステージ.txt".encode("cp932")))

    signature = tmp_path / "upinfo.txt.sig"
    signature.write_bytes(sign(text, harness.TEST_PRIVATE_KEY, tmp_path))
    publish(text, signature.read_bytes())
    public_key = harness.TEST_PRIVATE_KEY.with_name("test_publisher_public.pem")
    check = subprocess.run([str(PUBLISH_TOOL), "--check", "--key", str(public_key), "--update-base-url",
                            harness.UPDATE_BASE, "--files", str(www / "files"), "--info", str(info),
                            "--signature", str(signature), "--base-url", base_url], capture_output=True, text=True)
    assert (check.returncode, check.stdout.splitlines()[-1]) == (
        0, "no errors, 0 warning(s): game starters built with the key take this upload"), check.stdout

    assert signed_program(game).update() == []
    assert (game / "stage.pak").read_bytes() == data
    assert (game / "ステージ.txt").read_bytes() == stage
    assert [s["name"] for s in recorded_starts(game)] == ["game.exe"]
