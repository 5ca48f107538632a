"""HTTPS downloads of the real program under Wine, against the scripted
server speaking TLS on loopback with a test CA that only the tests' own Wine
prefix trusts."""

import socket
import threading

import pytest

import harness
import tls_certs
from harness import fingerprint, install_recorder, recorded_starts
from scripted_server import CutTls, Hold, KeepAlive, ScriptedServer, UPINFO_PATH, answer
from test_update_run import assert_nothing_starts, incomplete_box

PROGRAM_HTTPS = harness.TEST_PROGRAMS / "game_starter_https.exe"
ABORTED = "通信失敗 : 404 Connection aborted on request"
OLD = b"old copy\r\n"


@pytest.fixture(scope="session")
def trusted_ca():
    tls_certs.make_all()
    tls_certs.trust_test_ca()


def start_server(port=0, cert="server", **kwargs):
    return ScriptedServer(port=port, tls=tls_certs.server_context(cert, **kwargs))


@pytest.fixture
def tls_server(trusted_ca):
    """The scripted update server on the built-in port, speaking http and https."""
    scripted = start_server(port=harness.UPDATE_PORT)
    yield scripted
    scripted.stop()


@pytest.fixture
def other_servers(trusted_ca):
    """Servers whose certificates or protocols the program must refuse."""
    servers = {
        "other CA": start_server(cert="other-ca-server"),
        "other CA, whole chain": start_server(cert="other-ca-chain"),
        "expired": start_server(cert="expired"),
        "TLS 1.0": start_server(tls10_only=True),
    }
    yield servers
    for scripted in servers.values():
        scripted.stop()


def body_of(size, seed):
    return bytes((i * 7 + seed) % 251 for i in range(size))


def chunked(body, piece=3000):
    framed = b"".join(b"%x\r\n" % len(body[i:i + piece]) + body[i:i + piece] + b"\r\n"
                      for i in range(0, len(body), piece))
    return b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + framed + b"0\r\n\r\n"


def until_close(body):
    return b"HTTP/1.0 200 OK\r\n\r\n" + body


def shown_reason(label, expected):
    """The label, cut to the expected text when it only adds the system's
    code in parentheses; one of several expected texts that it matches."""
    for text in (expected if isinstance(expected, tuple) else (expected,)):
        if label == text or label.startswith(text + " (") and label.endswith(")"):
            return expected
    return label


def test_https_downloads(start_program, tls_server, other_servers, game):
    s = tls_server
    big, chunk_body, close_body = body_of(50000, 1), body_of(20000, 2), body_of(30000, 3)
    s.route("/files/plain.bin", answer(big))
    s.route("/files/chunked.bin", chunked(chunk_body))
    s.route("/files/close.bin", until_close(close_body))
    s.route("/files/cut.bin", until_close(b"cut short"), CutTls())
    s.route("/files/up.bin", answer(b"", "302 Found", [f"Location: {s.secure_url('/files/up2.bin')}"]))
    s.route("/files/up2.bin", answer(b"over https"))
    s.route("/files/down.bin", answer(b"moved", "302 Found", [f"Location: {s.url('/files/plain-copy.bin')}"]))
    s.route("/files/plain-copy.bin", answer(b"never over plain http"))
    # A chain across schemes: 2 + 2 for the first two, the third would pass 5.
    for n in range(1, 4):
        s.route(f"/files/r{n}.bin", answer(b"step %d" % n, "302 Found",
                                           [f"Location: {s.secure_url(f'/files/r{n + 1}.bin')}"]))
    s.route("/files/r4.bin", answer(b"never reached"))
    s.route("/files/host.bin", answer(b"must not be stored"))
    s.route("/files/keep1.bin", answer(b"first kept", headers=["Connection: keep-alive"]), KeepAlive())
    s.route("/files/keep2.bin", answer(b"second kept"))
    for name, scripted in other_servers.items():
        scripted.route("/files/refused.bin", answer(b"must not be stored"))

    def other(name):
        return other_servers[name].secure_url("/files/refused.bin")

    # name: (URL, local file, label, file content afterwards; None: the old copy kept)
    cases = {
        "200 body": (s.secure_url("/files/plain.bin"), "plain.bin", f"受信 {len(big)} バイト", big),
        "chunked body": (s.secure_url("/files/chunked.bin"), "chunked.bin", f"受信 {len(chunk_body)} バイト",
                         chunk_body),
        "body until close_notify": (s.secure_url("/files/close.bin"), "close.bin", f"受信 {len(close_body)} バイト",
                                    close_body),
        "http to https": (s.url("/files/up.bin"), "up.bin", "受信 10 バイト", b"over https"),
        "https to http refused": (s.secure_url("/files/down.bin"), "down.bin",
                                  "通信失敗 : 302 relocation from https to http refused", None),
        "relocation limit across schemes": (s.url("/files/r1.bin"), "r1.bin", "通信失敗 : 302 Found", None),
        "untrusted CA": (other("other CA"), "refused.bin",
                         "通信失敗 : 0 certificate is not trusted", None),
        "untrusted CA, whole chain sent": (other("other CA, whole chain"), "refused.bin",
                                           "通信失敗 : 0 certificate is not trusted", None),
        "wrong host": (s.secure_url("/files/host.bin", host="localhost"), "host.bin",
                       '通信失敗 : 0 certificate is not for host "localhost"', None),
        "expired": (other("expired"), "refused.bin",
                    "通信失敗 : 0 certificate has expired or is not yet valid", None),
        # Refused in the handshake, or right after it where the system
        # ignores the protocols the client enabled (Wine).
        "TLS 1.0 only": (other("TLS 1.0"), "refused.bin", ("通信失敗 : 0 TLS handshake failed",
                         "通信失敗 : 0 TLS version of the server is too old (TLS 1.0; TLS 1.2 or later needed)"), None),
        "TCP close without close_notify": (
            s.secure_url("/files/cut.bin"), "cut.bin",
            "通信失敗 : 200 connection closed without the server's TLS close_notify: the answer may be cut short",
            None),
        "keep-alive, first": (s.secure_url("/files/keep1.bin"), "keep1.bin", "受信 10 バイト", b"first kept"),
        "keep-alive, second": (s.secure_url("/files/keep2.bin"), "keep2.bin", "受信 11 バイト", b"second kept"),
    }
    game.mkdir()
    for name, (url, local, label, content) in cases.items():
        if content is None:
            (game / local).write_bytes(OLD)
    # The kept-alive files are named twice, so they do not go ahead: each
    # comes at its line, the second right after the first.
    s.upinfo("".join(f"DLD\t{url}\t0000000000\r\nMSG\t{name}\r\n" for name, (url, *_ ) in cases.items()) +
             "".join(f"DLD\t{cases[name][0]}\t0000000000\r\n" for name in ("keep-alive, first", "keep-alive, second")))
    program = start_program(game)
    program.start_update()
    labels = {}
    for name in cases:
        box = program.next_box()
        assert box is not None, name
        assert program.dialog_text(box) == "メッセージ:\r\n" + name
        labels[name] = program.label_text()
        program.ok(box)
    assert program.finish_update() == []

    # The codes in parentheses after a refusal are the system's.
    assert {name: shown_reason(labels[name], label) for name, (_, _, label, _) in cases.items()} == {
        name: label for name, (_, _, label, _) in cases.items()}
    for name, (url, local, label, content) in cases.items():
        assert (game / local).read_bytes() == (OLD if content is None else content), name
    assert s.requests_for("/files/plain-copy.bin") == []
    # The relocation limit's chain failed ahead and was followed again at its line.
    assert [len(s.requests_for(f"/files/r{n}.bin")) for n in range(1, 5)] == [2, 2, 2, 0]
    for name, scripted in other_servers.items():
        assert scripted.requests_for("/files/refused.bin") == [], name
    assert s.requests_for("/files/host.bin") == [], "no request to the wrong host"
    first, second = s.requests_for("/files/keep1.bin")[0], s.requests_for("/files/keep2.bin")[0]
    assert first.connection == second.connection, "the second request went over the kept connection"
    assert second.lines[3] == f"Host: 127.0.0.1:{s.port}"


class SilentListener:
    """Takes TCP connections and never answers: a TLS handshake stalls."""

    def __init__(self):
        self.socket = socket.socket()
        self.socket.bind(("127.0.0.1", 0))
        self.socket.listen(4)
        self.url = f"https://127.0.0.1:{self.socket.getsockname()[1]}/files/held.bin"
        self.accepted = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        try:
            while True:
                self.accepted.append(self.socket.accept()[0])
        except OSError:
            pass

    def close(self):
        self.socket.close()
        for connection in self.accepted:
            connection.close()


def held_run(server, game, held_url):
    """An update information file whose first download stalls."""
    matching = install_recorder(game, "game.exe")
    server.route("/files/later.bin", answer(b"later body"))
    server.upinfo("".join([
        f"DLD\t{held_url}\t0000000000\r\n",
        "MSG\tafter the held download\r\n",
        f"DLD\t{server.secure_url('/files/later.bin')}\t0000000000\r\n",
        f"OPN\tgame.exe\t{matching}\r\n",
        "MSG\tlast line\r\n",
    ]))


@pytest.fixture(params=["handshake", "body"])
def stall(request, tls_server):
    """The URL of a first download that stalls in the TLS handshake or in its
    body, and a check that the program has reached the stall."""
    if request.param == "handshake":
        listener = SilentListener()
        yield listener.url, lambda program: listener.accepted and program.label_text() == "受信中"
        listener.close()
    else:
        tls_server.route("/files/held.bin", b"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + b"x" * 5000, Hold())
        yield tls_server.secure_url("/files/held.bin"), lambda program: program.label_text() == "5000バイト受信完了"


@pytest.mark.parametrize("end", ["abort button", "close box"])
def test_abort_or_close_during_handshake_and_body(start_program, tls_server, game, stall, end):
    url, stalled = stall
    held_run(tls_server, game, url)
    program = start_program(game)
    program.start_update()
    harness.wait_for(lambda: stalled(program), what="the stalled transfer")
    if end == "close box":
        # Every later transfer is aborted.
        program.close()
        assert program.wait_exit(timeout=30) == 0
        later = game / "later.bin"
        assert not later.exists() or later.read_bytes() == b""
    else:
        program.click(harness.ABORT_BUTTON)
        first = program.next_box()
        assert program.label_text() == ABORTED
        program.ok(first)
        assert program.finish_update() == [incomplete_box(1), (harness.BOX_CAPTION, "メッセージ:\r\nlast line")]
        assert (game / "later.bin").read_bytes() == b"later body"
    # The stalled file was not updated: the matching start starts nothing.
    assert_nothing_starts(game)


def test_whole_update_run_with_an_https_base_address(start_program, tls_server, game):
    game_fp = install_recorder(game, "game.exe")
    data = body_of(20000, 9)
    tls_server.route("/files/stage1.dat", answer(data))
    tls_server.upinfo(f"MSG\tover https\r\nDLD\t{tls_server.secure_url('/files/stage1.dat')}\t{fingerprint(data)}\r\n"
                      f"OPN\tgame.exe\t{game_fp}\r\n")
    program = start_program(game, program=PROGRAM_HTTPS)
    assert program.update() == [(harness.BOX_CAPTION, "メッセージ:\r\nover https")]
    assert program.status_texts() == ["メッセージ: over https", "ダウンロード: " + tls_server.secure_url("/files/stage1.dat"),
                                      "実行: game.exe"]
    assert (game / "stage1.dat").read_bytes() == data
    (request,) = tls_server.requests_for(UPINFO_PATH)
    assert request.lines[0] == f"GET {UPINFO_PATH} HTTP/1.0"
    assert [s["name"] for s in harness.wait_for(lambda: recorded_starts(game), what="the start")] == ["game.exe"]
