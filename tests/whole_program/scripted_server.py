"""An HTTP server on 127.0.0.1 whose answers are scripted byte for byte.

Each path gets a list of steps: bytes to send, Delay(seconds), Close() (end
the connection at once), Hold() (keep the connection open and silent until
the server stops) and KeepAlive() (wait for the next request on the same
connection); or a function that gives the steps for each request anew.
Every request is recorded with its exact bytes.

Given a TLS context, the server also speaks HTTPS on the same port: a
connection whose first byte opens a TLS handshake is served over TLS. Such a
connection ends with the server's close_notify, unless the step CutTls()
closes the TCP connection without it.
"""

import socket
import ssl
import threading
import time
from dataclasses import dataclass, field

UPINFO_PATH = "/qzd/updates/1.0/upinfo.txt"


@dataclass
class Delay:
    seconds: float


@dataclass
class Close:
    pass


@dataclass
class Hold:
    pass


@dataclass
class KeepAlive:
    pass


@dataclass
class CutTls:
    pass


@dataclass
class Endless:
    """Sends piece again and again until the client stops taking it (or
    limit bytes have gone, so that a client that never stops still ends)."""
    piece: bytes
    limit: int = 1 << 30


TLS_HANDSHAKE_RECORD = 0x16


@dataclass
class Request:
    path: str
    raw: bytes
    connection: int

    @property
    def lines(self):
        return self.raw.decode("latin-1").split("\r\n")

    def header(self, name):
        """The value of the header line of that name, or None."""
        for line in self.lines[1:]:
            key, colon, value = line.partition(":")
            if colon and key.lower() == name.lower():
                return value.strip()
        return None


def answer(body=b"", status="200 OK", headers=(), length=True):
    """A whole HTTP/1.1 answer with a Content-Length unless length is False."""
    if isinstance(body, str):
        body = body.encode("cp932")
    head = [f"HTTP/1.1 {status}"] + list(headers)
    if length:
        head.append(f"Content-Length: {len(body)}")
    return ("\r\n".join(head) + "\r\n\r\n").encode("latin-1") + body


class ScriptedServer:
    def __init__(self, port=50080, tls=None):
        self.tls = tls
        self.routes = {}
        self.requests = []
        self._lock = threading.Lock()
        self._stop = threading.Event()
        self._connections = 0
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(16)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.base = f"http://127.0.0.1:{self.port}"
        self.secure_base = f"https://127.0.0.1:{self.port}"
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def route(self, path, *steps):
        """Scripts the answer for a path; a bytes or str argument is one send
        step. A function alone instead gives the steps for each Request."""
        if len(steps) == 1 and callable(steps[0]):
            self.routes[path] = steps[0]
            return
        self.routes[path] = [s.encode("cp932") if isinstance(s, str) else s for s in steps]

    def upinfo(self, text):
        """Serves an update information file (str is written in code page 932)."""
        self.route(UPINFO_PATH, answer(text if isinstance(text, bytes) else text.encode("cp932")))

    def url(self, path):
        return self.base + path

    def secure_url(self, path, host="127.0.0.1"):
        return f"https://{host}:{self.port}{path}"

    def requests_for(self, path):
        with self._lock:
            return [r for r in self.requests if r.path == path]

    def stop(self):
        self._stop.set()
        self._thread.join(timeout=5)
        self.listener.close()

    def _serve(self):
        while not self._stop.is_set():
            try:
                connection, _ = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self._connections += 1
            threading.Thread(target=self._handle, args=(connection, self._connections),
                             daemon=True).start()

    def _read_request(self, connection, pending):
        while b"\r\n\r\n" not in pending:
            chunk = connection.recv(65536)
            if not chunk:
                return None, b""
            pending += chunk
        end = pending.index(b"\r\n\r\n") + 4
        return pending[:end], pending[end:]

    def _secured(self, connection):
        """The connection, over TLS when it opens with a TLS handshake."""
        if self.tls is None:
            return connection
        first = connection.recv(1, socket.MSG_PEEK)
        if not first or first[0] != TLS_HANDSHAKE_RECORD:
            return connection
        return self.tls.wrap_socket(connection, server_side=True)

    def _handle(self, connection, number):
        connection.settimeout(30)
        pending = b""
        clean_end = True
        try:
            connection = self._secured(connection)
            while True:
                raw, pending = self._read_request(connection, pending)
                if raw is None:
                    return
                path = raw.split(b" ", 2)[1].decode("latin-1")
                request = Request(path, raw, number)
                with self._lock:
                    self.requests.append(request)
                steps = self.routes.get(path, [answer(b"not found", "404 Not Found")])
                if callable(steps):
                    steps = steps(request)
                ending = self._play(connection, steps)
                if ending is not True:
                    clean_end = ending is not CutTls
                    return
        except OSError:
            pass
        finally:
            if clean_end and isinstance(connection, ssl.SSLSocket):
                try:
                    connection.settimeout(2)
                    connection = connection.unwrap()  # sends close_notify
                except (OSError, ValueError):
                    pass
            connection.close()

    def _play(self, connection, steps):
        """Plays the steps; True when the connection should take another
        request, CutTls when it ends without TLS close_notify."""
        for step in steps:
            if isinstance(step, bytes):
                connection.sendall(step)
            elif isinstance(step, Delay):
                time.sleep(step.seconds)
            elif isinstance(step, Close):
                return False
            elif isinstance(step, Hold):
                self._stop.wait()
                return False
            elif isinstance(step, KeepAlive):
                return True
            elif isinstance(step, CutTls):
                return CutTls
            elif isinstance(step, Endless):
                sent = 0
                while sent < step.limit:
                    connection.sendall(step.piece)
                    sent += len(step.piece)
                return False
        return False
