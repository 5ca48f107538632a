"""The harness's own rules, which the other tests trust: fingerprints made
in Python and the reading of status lines."""

import pytest

import harness


@pytest.mark.parametrize("data,fingerprint", [
    (b"abc", "A970BA859C"),
    (b"", "DAE63256AF"),
])
def test_fingerprint_of_known_digests(data, fingerprint):
    assert harness.fingerprint(data) == fingerprint


def test_fingerprint_of_a_file_is_that_of_its_bytes(tmp_path):
    path = tmp_path / "data.bin"
    path.write_bytes(b"abc")
    assert harness.fingerprint(path) == "A970BA859C"


@pytest.mark.parametrize("line,text", [
    ("2026/12/15 19:04:22:実行: game.exe", "実行: game.exe"),
    ("2026/12/15 9:04:22:メッセージ: a: b", "メッセージ: a: b"),
    ("2026/12/15:メッセージ: at midnight", "メッセージ: at midnight"),
    ("2026/12/15 19:04:22:", ""),
])
def test_status_text_follows_the_time(line, text):
    assert harness.status_text(line) == text
