"""Connections kept alive, under Wine against nginx on loopback: the files of
one server come over connections kept open; one that the server closed while
the run waited is replaced by a new one."""

import random
import time

import harness
from harness import fingerprint
from test_resume import nginx  # noqa: F401 (fixture)

# Sizes around the block of 8,190 bytes, and an empty file.
FILES = {"a.bin": 100_000, "b.bin": 0, "c.bin": 8191, "d.bin": 1}
IDLE = 3.0  # seconds the box stays up: more than nginx's keep-alive time


def connections(log):
    """(path, connection number, request count on it, Connection line) per request."""
    return [tuple(line.split(" ")) for line in log.splitlines()]


def test_the_files_of_a_server_share_one_connection_while_it_stays_open(start_program, server, nginx, game):
    data = {name: random.Random(name).randbytes(size) for name, size in FILES.items()}
    for name, content in data.items():
        (nginx.www / name).write_bytes(content)
    url = {name: f"http://127.0.0.1:{nginx.port}/{name}" for name in FILES}
    lines = [f"DLD\t{url[name]}\t{fingerprint(data[name])}\r\n" for name in FILES]
    # The last file is named by two lines, so it cannot come ahead: it is
    # fetched after the box, once nginx has closed the idle connections.
    server.upinfo("".join(lines[:3]) + "MSG\twait\r\n" + lines[3] + lines[3])
    program = start_program(game)
    program.start_update()
    box = program.next_box()
    assert box is not None and program.dialog_text(box) == "メッセージ:\r\nwait"
    time.sleep(IDLE)
    program.ok(box)
    assert program.finish_update() == []
    for name, content in data.items():
        assert (game / name).read_bytes() == content, name
    log = harness.wait_for(lambda: len(connections(nginx.connections_log.read_text())) == 4 and
                           nginx.connections_log.read_text(), what="nginx's log of every request")
    asked = connections(log)
    # The three files before the box come together, the later ones ahead on
    # connections of their own, each kept alive.
    assert sorted(path for path, *_ in asked[:3]) == ["/a.bin", "/b.bin", "/c.bin"]
    assert {keep for *_, keep in asked} == {"keep-alive"}
    before_box = {connection for _, connection, _, _ in asked[:3]}
    path, connection, count, keep = asked[3]
    assert (path, count, keep) == ("/d.bin", "1", "keep-alive") and connection not in before_box, \
        "after nginx closed the idle connections, a new one"
