"""The ways to a server of the real program under Wine: every address of a
host name tried, IPv6 first, and the proxy that the player's system is set
to use (the registry of the tests' Wine prefix, as Internet Options keeps
it), against the scripted server and Debian's tinyproxy on loopback. The
runs are driven by keys and clicks, as a player's."""

import os
import re
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time
from pathlib import Path

import pytest

import harness
import tls_certs
from harness import VK_RETURN
from scripted_server import Delay, ScriptedServer, UPINFO_PATH, answer
from test_https import shown_reason
from test_keys import start_by_keys
from test_update_run import ABORTED, NOT_UPDATED

OLD = b"old copy\r\n"
REFUSED = "Connection refused (Error #10061)"
AGENT = "Mozilla/3.0123 (compatible)"


def cases_upinfo(urls):
    """One download per case, each followed by a message naming the case."""
    return "".join(f"DLD\t{url}\t0000000000\r\nMSG\t{name}\r\n" for name, url in urls.items())


def run_cases(program, names):
    """Starts the run by keys and closes each case's box with Enter; gives
    the label at each case's box."""
    start_by_keys(program)
    labels = {}
    for name in names:
        box = program.next_box()
        assert box is not None and program.dialog_text(box) == "メッセージ:\r\n" + name, name
        labels[name] = program.label_text()
        program.press_key(VK_RETURN)
        program.wait_gone(box)
    assert program.next_box() is None, "the run has ended"
    return labels


def received(body):
    return f"受信 {len(body)} バイト"


def header(request, name):
    """The value of a request's header line, None when it has none."""
    for line in request.lines[1:]:
        if line.lower().startswith(name.lower() + ":"):
            return line.split(":", 1)[1].strip()
    return None


# --- Every address of a host name -----------------------------------------

HOSTS = Path("/etc/hosts")
IPV6_LOCALHOST = b"::1 localhost ip6-localhost ip6-loopback\n"


def localhost_addresses():
    return {info[4][0] for info in socket.getaddrinfo("localhost", 80, type=socket.SOCK_STREAM)}


@pytest.fixture(scope="module")
def localhost_on_both():
    """localhost names both ::1 and 127.0.0.1, as Debian's /etc/hosts has
    it; the line for ::1 is added when missing and the file restored after."""
    try:
        with socket.socket(socket.AF_INET6) as probe:
            probe.bind(("::1", 0))
    except OSError as error:
        pytest.skip(f"this machine has no IPv6 loopback address: {error}")
    original = HOSTS.read_bytes()
    added = "::1" not in localhost_addresses()
    if added:
        if os.geteuid() != 0:
            pytest.skip("localhost has no ::1 in /etc/hosts, and only root may add it")
        HOSTS.write_bytes(original + (b"\n" if original and not original.endswith(b"\n") else b"") + IPV6_LOCALHOST)
    try:
        assert localhost_addresses() == {"::1", "127.0.0.1"}
        yield
    finally:
        if added:
            HOSTS.write_bytes(original)


def family_of(host):
    return socket.AF_INET6 if ":" in host else socket.AF_INET


def port_free_on_both():
    """A port that nothing uses on ::1 nor on 127.0.0.1."""
    for _ in range(50):
        with socket.socket(socket.AF_INET6) as v6, socket.socket() as v4:
            v6.bind(("::1", 0))
            port = v6.getsockname()[1]
            try:
                v4.bind(("127.0.0.1", port))
            except OSError:
                continue
            return port
    raise AssertionError("no port free on both loopback addresses")


class AddressServer(ScriptedServer):
    """The scripted server on one loopback address, ::1 or 127.0.0.1."""

    def __init__(self, host, port):
        self.tls = None
        self.routes, self.requests = {}, []
        self._lock, self._stop, self._connections = threading.Lock(), threading.Event(), 0
        self.listener = socket.create_server((host, port), family=family_of(host))
        self.listener.settimeout(0.2)
        self.port = port
        self.base = f"http://[{host}]:{port}" if ":" in host else f"http://{host}:{port}"
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()


class SilentAddress:
    """A listener that never accepts, its one place in the queue taken by a
    connection of its own: the system then leaves every later connection to
    it unanswered, like an address whose host is gone."""

    def __init__(self, host, port):
        self.listener = socket.socket(family_of(host))
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind((host, port))
        self.listener.listen(0)
        self.filler = socket.create_connection((host, port), timeout=5)

    def stop(self):
        self.filler.close()
        self.listener.close()


def connecting_to(port):
    """How many sockets of this machine are still trying to connect to the
    port (SYN-SENT): the program's attempts that wait for an answer."""
    count = 0
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        for line in Path(table).read_text().splitlines()[1:]:
            fields = line.split()
            if fields[3] == "02" and int(fields[2].rsplit(":", 1)[1], 16) == port:
                count += 1
    return count


@pytest.fixture
def listeners():
    """Starts listeners ("live", "silent" or None) on [::1]:P and
    127.0.0.1:P for a new port P; stops them all afterwards."""
    started = []

    def listen(on_v6, on_v4):
        port = port_free_on_both()
        made = {}
        for host, kind in (("::1", on_v6), ("127.0.0.1", on_v4)):
            if kind == "live":
                made[host] = AddressServer(host, port)
            elif kind == "silent":
                made[host] = SilentAddress(host, port)
            if host in made:
                started.append(made[host])
        return port, made

    yield listen
    for listener in started:
        listener.stop()


# name: (what listens on [::1]:P, on 127.0.0.1:P, the URL's host)
ADDRESS_CASES = {
    "both answer: IPv6 first": ("live", "live", "localhost"),
    "only ::1 answers": ("live", None, "localhost"),
    "::1 refuses, 127.0.0.1 answers": (None, "live", "localhost"),
    "IPv6 literal": ("live", None, "[::1]"),
    "IPv4 literal": (None, "live", "127.0.0.1"),
    "nothing listens": (None, None, "localhost"),
}


def test_every_address_of_a_host_name(localhost_on_both, listeners, start_program, server, game):
    game.mkdir()
    urls, expected, ports = {}, {}, {}
    for number, (name, (on_v6, on_v4, host)) in enumerate(ADDRESS_CASES.items()):
        port, made = listeners(on_v6, on_v4)
        path = f"/files/case{number}.bin"
        for address, listener in made.items():
            if isinstance(listener, AddressServer):
                listener.route(path, answer(f"{name} from {address}\r\n".encode()))
        # The first address in the order of the attempts that answers.
        winner = next((a for a in ("::1", "127.0.0.1") if isinstance(made.get(a), AddressServer)), None)
        urls[name] = f"http://{host}:{port}{path}"
        expected[name] = (winner, f"{name} from {winner}\r\n".encode() if winner else None)
        ports[name] = (port, made, path, host)
        if not winner:
            (game / path.rsplit("/", 1)[1]).write_bytes(OLD)
    server.upinfo(cases_upinfo(urls))
    program = start_program(game)
    labels = run_cases(program, ADDRESS_CASES)

    for name, (winner, body) in expected.items():
        port, made, path, host = ports[name]
        local = game / path.rsplit("/", 1)[1]
        if body is None:
            assert labels[name] == f"通信失敗 : 404 {REFUSED}", name
            assert local.read_bytes() == OLD, name
            continue
        assert labels[name] == received(body), name
        assert local.read_bytes() == body, name
        (request,) = made[winner].requests_for(path)
        assert request.lines[0] == f"GET {path} HTTP/1.0", name
        assert f"Host: {host}:{port}" in request.lines, name
        for address, listener in made.items():
            if address != winner and isinstance(listener, AddressServer):
                assert listener.requests == [], f"{name}: a request to {address} too"


def test_a_silent_first_address_costs_only_its_head_start(localhost_on_both, listeners, start_program,
                                                          server, game):
    port, made = listeners("silent", "live")
    body = bytes(range(256)) * 64
    whole = answer(body)
    # The body pauses halfway, so that the attempts can be seen mid-transfer.
    made["127.0.0.1"].route("/files/late.bin", whole[:-8192], Delay(2.5), whole[-8192:])
    url = f"http://localhost:{port}/files/late.bin"
    server.upinfo(f"DLD\t{url}\t0000000000\r\nMSG\tdone\r\n")
    program = start_program(game)
    start_by_keys(program)
    harness.wait_for(lambda: server.requests_for(UPINFO_PATH), what="the update information's request")
    asked = time.monotonic()
    harness.wait_for(lambda: made["127.0.0.1"].requests_for("/files/late.bin"), timeout=12,
                     what="the request to 127.0.0.1")
    # One attempt's head start (250 ms), far from an attempt's 10 s limit;
    # and the attempt to ::1 was given up when 127.0.0.1 answered.
    assert time.monotonic() - asked < 2.0
    harness.wait_for(lambda: connecting_to(port) == 0, timeout=1.5, what="the attempt to ::1 to end")
    box = program.next_box()
    assert box is not None and program.dialog_text(box) == "メッセージ:\r\ndone"
    assert program.label_text() == received(body)
    assert (game / "late.bin").read_bytes() == body
    program.press_key(VK_RETURN)
    program.wait_gone(box)
    assert program.next_box() is None, "the run has ended"


def test_abort_while_every_address_is_silent(localhost_on_both, listeners, start_program, server, game):
    port, _ = listeners("silent", "silent")
    held = f"http://localhost:{port}/files/held.bin"
    server.route("/files/later.bin", answer(b"later body"))
    server.upinfo(f"DLD\t{held}\t0000000000\r\nMSG\tafter the abort\r\n"
                  f"DLD\t{server.url('/files/later.bin')}\t0000000000\r\n")
    program = start_program(game)
    start_by_keys(program)
    # Both attempts wait: ::1 first, 127.0.0.1 250 ms after it.
    harness.wait_for(lambda: connecting_to(port) == 2, timeout=5, what="an attempt to each address")
    assert program.label_text() == "受信中"
    program.mouse_click(program.button(harness.ABORT_BUTTON)["hwnd"])
    box = program.next_box(timeout=5)
    assert box is not None and program.dialog_text(box) == "メッセージ:\r\nafter the abort"
    assert program.label_text() == ABORTED
    harness.wait_for(lambda: connecting_to(port) == 0, timeout=2, what="every attempt to end")
    program.press_key(VK_RETURN)
    program.wait_gone(box)
    assert program.next_box() is None, "the run has ended"
    assert program.label_text() == "受信 10 バイト"
    assert (game / "later.bin").read_bytes() == b"later body"
    assert not (game / "held.bin").exists()
    assert program.status_texts() == ["ダウンロード: " + held, f"{NOT_UPDATED}{held} ({ABORTED})", "メッセージ: after the abort",
                                      "ダウンロード: " + server.url("/files/later.bin")]


# --- The system's proxy ---------------------------------------------------

INTERNET_SETTINGS = r"HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
# The flags of DefaultConnectionSettings: direct connections, a fixed proxy,
# an auto-config script.
DIRECT, FIXED_PROXY, AUTO_CONFIG = 0x1, 0x2, 0x4


def connection_settings(proxy, bypass, script=""):
    """DefaultConnectionSettings, which WinHTTP reads, as Internet Options
    writes it: its version (0x46), a change counter, the flags, then the
    proxy list, the bypass list and the auto-config URL, each after its
    length, then the data of the last detection (none here)."""
    def counted(text):
        return struct.pack("<I", len(text)) + text.encode("ascii")
    flags = DIRECT | (FIXED_PROXY if proxy else 0) | (AUTO_CONFIG if script else 0)
    return (struct.pack("<III", 0x46, 1, flags) + counted(proxy) + counted(bypass) + counted(script)
            + bytes(28))


def import_registry(lines):
    """Imports a registry file into the tests' Wine prefix."""
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "proxy.reg"
        path.write_text("REGEDIT4\n\n" + "\n".join(lines) + "\n", encoding="ascii", newline="\r\n")
        # Messages go to a file: the Wine server that the command may start
        # would hold a pipe open.
        with tempfile.TemporaryFile() as messages:
            result = subprocess.run([harness.WINE, "reg", "import", harness.windows_path(path)],
                                    stdout=subprocess.DEVNULL, stderr=messages)
            messages.seek(0)
            assert result.returncode == 0, messages.read().decode("utf-8", "replace")


@pytest.fixture
def system_proxy():
    """Sets the current user's proxy the way Windows keeps it; removes the
    settings afterwards, so that later programs connect directly again."""
    def set_proxy(proxy, bypass="", script=""):
        """proxy: the fixed proxy ("" for none); script: the URL of an
        auto-config script ("" for none)."""
        blob = ",".join(f"{byte:02x}" for byte in connection_settings(proxy, bypass, script))
        fixed = ['"ProxyEnable"=dword:00000001', f'"ProxyServer"="{proxy}"', f'"ProxyOverride"="{bypass}"']
        import_registry([f"[{INTERNET_SETTINGS}]"] + (fixed if proxy else []) +
                        ([f'"AutoConfigURL"="{script}"'] if script else []) +
                        ["", f"[{INTERNET_SETTINGS}\\Connections]", f'"DefaultConnectionSettings"=hex:{blob}'])

    yield set_proxy
    import_registry([f"[{INTERNET_SETTINGS}]", '"ProxyEnable"=-', '"ProxyServer"=-', '"ProxyOverride"=-',
                     '"AutoConfigURL"=-', "", f"[{INTERNET_SETTINGS}\\Connections]",
                     '"DefaultConnectionSettings"=-'])


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Tinyproxy:
    """Debian's tinyproxy on a loopback port with a configuration of its
    own; tunnels only to the update server's port."""

    def __init__(self, folder):
        self.port = free_port()
        self.log = folder / "tinyproxy.log"
        config = folder / "tinyproxy.conf"
        config.write_text(f"Port {self.port}\nListen 127.0.0.1\nTimeout 30\nMaxClients 16\n"
                          f'LogFile "{self.log}"\nLogLevel Connect\nAllow 127.0.0.1\n'
                          f"ConnectPort {harness.UPDATE_PORT}\n")
        self.process = subprocess.Popen(["tinyproxy", "-d", "-c", str(config)],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        harness.wait_for(self._listening, timeout=10, what="tinyproxy to listen")
        self.address = f"127.0.0.1:{self.port}"

    def _listening(self):
        assert self.process.poll() is None, "tinyproxy ended"
        try:
            socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
            return True
        except OSError:
            return False

    def requests(self):
        """The request lines that it received, in order."""
        text = self.log.read_text(errors="replace") if self.log.exists() else ""
        return re.findall(r"Request \(file descriptor \d+\): (.*)", text)

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


@pytest.fixture
def tinyproxy(tmp_path):
    if not shutil.which("tinyproxy"):
        pytest.fail("tinyproxy is missing: scripts/setup/install_deps.sh installs it")
    proxy = Tinyproxy(tmp_path)
    yield proxy
    proxy.stop()


@pytest.fixture(scope="module")
def trusted_ca():
    tls_certs.make_all()
    tls_certs.trust_test_ca()


@pytest.fixture
def tls_server(trusted_ca):
    """The scripted update server on the built-in port, speaking http and https."""
    scripted = ScriptedServer(port=harness.UPDATE_PORT, tls=tls_certs.server_context())
    yield scripted
    scripted.stop()


@pytest.fixture
def direct():
    """A second plain server, on a port of its own."""
    scripted = ScriptedServer(port=0)
    yield scripted
    scripted.stop()


def via_tinyproxy(request):
    return "tinyproxy" in (header(request, "Via") or "")


def test_downloads_through_the_system_proxy(system_proxy, tinyproxy, tls_server, direct, start_program, game):
    s = tls_server
    plain, secure, bypassed = b"through the proxy\r\n", b"through the tunnel\r\n", b"straight\r\n"
    s.route("/files/plain.bin", answer(plain))
    s.route("/files/secure.bin", answer(secure))
    s.route("/files/host.bin", answer(b"must not be stored"))
    direct.route("/files/direct.bin", answer(bypassed))
    # name: (URL, label, content afterwards; None: the old copy kept)
    cases = {
        "plain request through the proxy": (s.url("/files/plain.bin"), received(plain), plain),
        "tunnel through the proxy": (s.secure_url("/files/secure.bin"), received(secure), secure),
        "wrong host behind the tunnel": (s.secure_url("/files/host.bin", host="localhost"),
                                         '通信失敗 : 0 certificate is not for host "localhost"', None),
        "tunnel that the proxy refuses": (
            f"https://localhost:{direct.port}/files/refused.bin",
            f"通信失敗 : 403 proxy {tinyproxy.address}: no tunnel to localhost:{direct.port}: Access violation",
            None),
        "bypassed": (direct.url("/files/direct.bin"), received(bypassed), bypassed),
    }
    game.mkdir()
    for url, _, content in cases.values():
        if content is None:
            (game / url.rsplit("/", 1)[1]).write_bytes(OLD)
    # Two entries: one that matches nothing, one for the other server's port.
    system_proxy(tinyproxy.address, f"*.invalid;127.0.0.1:{direct.port}")
    s.upinfo(cases_upinfo({name: url for name, (url, _, _) in cases.items()}))
    program = start_program(game)
    labels = run_cases(program, cases)

    assert {name: shown_reason(labels[name], label) for name, (_, label, _) in cases.items()} == {
        name: label for name, (_, label, _) in cases.items()}
    for name, (url, _, content) in cases.items():
        assert (game / url.rsplit("/", 1)[1]).read_bytes() == (OLD if content is None else content), name
    # Everything went through the proxy but the bypassed download: plain
    # requests in absolute form, secure ones through a tunnel. The later
    # files went ahead side by side; the two that failed ahead were asked
    # for again at their lines.
    assert sorted(tinyproxy.requests()) == sorted([
        f"GET {s.url(UPINFO_PATH)} HTTP/1.0",
        f"GET {s.url('/files/plain.bin')} HTTP/1.0",
        f"CONNECT 127.0.0.1:{s.port} HTTP/1.0",
        f"CONNECT localhost:{s.port} HTTP/1.0",
        f"CONNECT localhost:{direct.port} HTTP/1.0",
    ] + [f"CONNECT localhost:{s.port} HTTP/1.0", f"CONNECT localhost:{direct.port} HTTP/1.0"])
    for path in (UPINFO_PATH, "/files/plain.bin"):
        (request,) = s.requests_for(path)
        assert via_tinyproxy(request), path
    (request,) = s.requests_for("/files/secure.bin")
    assert header(request, "Host") == f"127.0.0.1:{s.port}"
    assert s.requests_for("/files/host.bin") == [], "no request to the wrong host"
    (request,) = direct.requests_for("/files/direct.bin")
    assert request.lines[0] == "GET /files/direct.bin HTTP/1.0" and not via_tinyproxy(request)


def test_files_ahead_go_by_the_auto_config_scripts_route_for_their_server(system_proxy, tinyproxy, direct,
                                                                         start_program, server, game):
    """The script sends the second server's requests through the proxy and
    the update server's directly. While the first line's file comes from the
    update server, the script is asked about the second server beside the
    run, and that server's files, fetched side by side ahead of their lines,
    each went through the proxy once."""
    script = ("function FindProxyForURL(url, host) {\n"
              f'  if (url.indexOf(":{direct.port}/") >= 0) return "PROXY {tinyproxy.address}";\n'
              '  return "DIRECT";\n}\n')
    server.route("/proxy.pac", answer(script, headers=["Content-Type: application/x-ns-proxy-autoconfig"]))
    first = b"from the update server\r\n"
    server.route("/files/first.bin", answer(first))
    files = {f"/files/f{n}.bin": f"file {n}\r\n".encode() * (n + 1) for n in range(8)}
    for path, body in files.items():
        direct.route(path, answer(body))
    server.upinfo(f"DLD\t{server.url('/files/first.bin')}\t{harness.fingerprint(first)}\r\n" +
                  "".join(f"DLD\t{direct.url(path)}\t{harness.fingerprint(body)}\r\n"
                          for path, body in files.items()))
    system_proxy("", script=server.url("/proxy.pac"))
    program = start_program(game)
    assert program.update(timeout=60) == []
    for path, body in {"/files/first.bin": first, **files}.items():
        assert (game / path.rsplit("/", 1)[1]).read_bytes() == body, path
    assert sorted(tinyproxy.requests()) == sorted(f"GET {direct.url(path)} HTTP/1.0" for path in files)
    for path in files:
        (request,) = direct.requests_for(path)
        assert via_tinyproxy(request), path
    for path in (UPINFO_PATH, "/files/first.bin"):
        (request,) = server.requests_for(path)
        assert not via_tinyproxy(request), path


def test_a_proxy_that_cannot_be_reached_is_named(system_proxy, start_program, server, game):
    down = f"127.0.0.1:{free_port()}"  # nothing listens there
    system_proxy(down)
    server.upinfo("MSG\tnot shown\r\n")
    program = start_program(game)
    start_by_keys(program)
    box = program.next_box()
    assert box is not None and box["text"] == harness.BOX_CAPTION
    assert program.dialog_text(box).startswith("アップデート情報ファイルの取得に失敗しました。")
    assert program.label_text() == f"通信失敗 : 404 proxy {down}: {REFUSED}"
    program.press_key(VK_RETURN)
    program.wait_gone(box)
    assert server.requests == []


def test_a_proxy_that_refuses(system_proxy, start_program, server, game):
    """The update server stands in for the proxy: it answers the requests
    that a proxy gets, and asks for a login or refuses a tunnel."""
    s, p = server, server.port
    login = answer(b"login first", "407 Proxy Authentication Required", ['Proxy-Authenticate: Basic realm="proxy"'])
    asks_login = ("通信失敗 : 407 Proxy Authentication Required (the proxy 127.0.0.1:%d asks for a login; "
                  "the game starter cannot log in to a proxy)" % p)
    cases = {
        "login for a plain request": (s.url("/files/plain.bin"), asks_login),
        "login for a tunnel": (s.secure_url("/files/secure.bin"), asks_login),
        "tunnel refused": (s.secure_url("/files/other.bin", host="localhost"),
                           f"通信失敗 : 403 proxy 127.0.0.1:{p}: no tunnel to localhost:{p}: Forbidden"),
    }
    s.route(s.url(UPINFO_PATH), answer(cases_upinfo({name: url for name, (url, _) in cases.items()})))
    s.route(s.url("/files/plain.bin"), login)
    s.route(f"127.0.0.1:{p}", login)
    s.route(f"localhost:{p}", answer(b"no", "403 Forbidden"))
    game.mkdir()
    for url, _ in cases.values():
        (game / url.rsplit("/", 1)[1]).write_bytes(OLD)
    system_proxy(f"127.0.0.1:{p}")
    program = start_program(game)
    labels = run_cases(program, cases)

    assert labels == {name: label for name, (_, label) in cases.items()}
    for url, _ in cases.values():
        assert (game / url.rsplit("/", 1)[1]).read_bytes() == OLD, url
    # The tunnels went ahead while the first file came, failed there and were
    # asked for again at their lines.
    assert sorted(r.lines[0] for r in s.requests) == sorted([
        f"GET {s.url(UPINFO_PATH)} HTTP/1.0",
        f"GET {s.url('/files/plain.bin')} HTTP/1.0",
        f"CONNECT 127.0.0.1:{p} HTTP/1.0",
        f"CONNECT localhost:{p} HTTP/1.0",
    ] + [f"CONNECT 127.0.0.1:{p} HTTP/1.0", f"CONNECT localhost:{p} HTTP/1.0"])
    # Transfers run side by side, so the requests are found by their lines.
    plain = next(r for r in s.requests if r.lines[0] == f"GET {s.url('/files/plain.bin')} HTTP/1.0")
    tunnel = next(r for r in s.requests if r.lines[0] == f"CONNECT 127.0.0.1:{p} HTTP/1.0")
    assert header(plain, "Host") == f"127.0.0.1:{p}"
    assert tunnel.raw == (f"CONNECT 127.0.0.1:{p} HTTP/1.0\r\nHost: 127.0.0.1:{p}\r\n"
                          f"User-Agent: {AGENT}\r\n\r\n").encode()
