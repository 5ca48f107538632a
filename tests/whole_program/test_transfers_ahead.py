"""Several transfers at once, under Wine: the files of later download lines
come ahead, over at most six connections to a server, each kept alive and
reused, while the run still goes through its lines in order: status lines,
boxes and replaced files as before. Against nginx on loopback, and the
scripted server where an answer must hold."""

import random

import harness
from harness import fingerprint
from scripted_server import Hold
from test_resume import DATA, broken, in_turn, kept, leftovers, nginx, whole  # noqa: F401 (fixture)
from test_update_run import ABORTED, NOT_UPDATED

CONNECTIONS_PER_SERVER = 6


def connections(log):
    """(path, connection number, request count on it, Connection line) per request."""
    return [tuple(line.split(" ")) for line in log.splitlines()]


def site(nginx, count, seed=1):
    """count small files on nginx; their names, contents and URLs."""
    rng = random.Random(seed)
    files = {f"f{n:03}.bin": rng.randbytes(rng.randrange(1, 6000)) for n in range(count)}
    for name, data in files.items():
        (nginx.www / name).write_bytes(data)
    return files, {name: f"http://127.0.0.1:{nginx.port}/{name}" for name in files}


def test_a_site_of_many_files_comes_over_at_most_six_connections_reused_in_line_order(start_program, server,
                                                                                       nginx, game):
    files, url = site(nginx, 300)
    server.upinfo("".join(f"DLD\t{url[name]}\t{fingerprint(data)}\r\n" for name, data in files.items()))
    program = start_program(game)
    assert program.update(timeout=120) == []
    for name, data in files.items():
        assert (game / name).read_bytes() == data, name
    assert program.status_texts() == ["ダウンロード: " + url[name] for name in files]
    assert program.label_text() == f"受信 {len(files['f299.bin'])} バイト"
    assert leftovers(game) == []
    log = harness.wait_for(lambda: len(connections(nginx.connections_log.read_text())) == len(files) and
                           nginx.connections_log.read_text(), what="nginx's log of every request")
    asked = connections(log)
    assert sorted(path for path, *_ in asked) == sorted("/" + name for name in files), "each file asked for once"
    assert {keep for *_, keep in asked} == {"keep-alive"}
    used = {connection for _, connection, _, _ in asked}
    assert 1 < len(used) <= CONNECTIONS_PER_SERVER
    assert max(int(count) for _, _, count, _ in asked) > 10, "the connections are reused"


def test_a_message_between_two_downloads_shows_after_the_first_file_and_before_the_second(start_program, server,
                                                                                          nginx, game):
    files, url = site(nginx, 2, seed=2)
    first, second = files
    server.upinfo(f"DLD\t{url[first]}\t{fingerprint(files[first])}\r\nMSG\tbetween\r\n"
                  f"DLD\t{url[second]}\t{fingerprint(files[second])}\r\n")
    program = start_program(game)
    program.start_update()
    box = program.next_box()
    assert box is not None and program.dialog_text(box) == "メッセージ:\r\nbetween"
    assert (game / first).read_bytes() == files[first]
    assert not (game / second).exists()
    program.ok(box)
    assert program.finish_update() == []
    assert (game / second).read_bytes() == files[second]
    assert program.status_texts() == ["ダウンロード: " + url[first], "メッセージ: between",
                                      "ダウンロード: " + url[second]]


def test_a_file_that_is_not_found_fails_at_its_line_and_the_others_arrive(start_program, server, nginx, game):
    files, url = site(nginx, 20, seed=3)
    gone = "f007.bin"
    (nginx.www / gone).unlink()
    server.upinfo("".join(f"DLD\t{url[name]}\t{fingerprint(data)}\r\n" for name, data in files.items()) +
                  "MSG\tafter the downloads\r\n")
    program = start_program(game)
    program.start_update()
    box = program.next_box()
    assert box is not None and program.dialog_text(box) == "メッセージ:\r\nafter the downloads"
    program.ok(box)
    assert program.finish_update() == []
    expected = []
    for name in files:
        expected.append("ダウンロード: " + url[name])
        if name == gone:
            expected.append(NOT_UPDATED + url[name] + " (通信失敗 : 404 Not Found)")
    assert program.status_texts() == expected + ["メッセージ: after the downloads"]
    for name, data in files.items():
        if name != gone:
            assert (game / name).read_bytes() == data, name
    assert not (game / gone).exists()


HELD = 300_000


def test_the_abort_button_ends_every_transfer_and_their_parts_are_kept(start_program, server, game):
    """Four downloads whose answers hold after their first bytes: the abort
    button, pressed while all of them run, ends every one; the line's fails,
    and each later line goes on from the part its transfer ahead kept, one at
    a time."""
    paths = [f"/files/held{n}.bin" for n in range(4)]
    for path in paths:
        in_turn(server, path, broken(HELD, then=Hold()), whole())
    server.upinfo("".join(f"DLD\t{server.url(path)}\t{fingerprint(DATA)}\r\n" for path in paths))
    program = start_program(game)
    program.start_update()
    harness.wait_for(lambda: program.label_text() == f"{HELD}バイト受信完了" and
                     all(server.requests_for(path) for path in paths), what="every transfer under way")
    program.mouse_click(program.button(harness.ABORT_BUTTON)["hwnd"])
    assert program.finish_update(timeout=60) == []
    texts = program.status_texts()
    assert texts[:2] == ["ダウンロード: " + server.url(paths[0]),
                         NOT_UPDATED + server.url(paths[0]) + " (" + ABORTED + ")"]
    assert texts[2:] == ["ダウンロード: " + server.url(path) for path in paths[1:]]
    for n, path in enumerate(paths):
        asked = server.requests_for(path)
        if n == 0:
            assert len(asked) == 1, "the line's own transfer is not tried again"
            continue
        assert len(asked) == 2, path
        assert asked[1].header("Range") == f"bytes={HELD}-", "its part was kept and is continued at its line"
        assert (game / path.rsplit("/", 1)[1]).read_bytes() == DATA
    assert kept(game, server.url(paths[0]))[0] == DATA[:HELD]
