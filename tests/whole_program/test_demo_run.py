"""The demo of the run command: a whole run against the demo update server,
as a newcomer sees it, kept as a screenshot."""

import os
import subprocess
import sys

import pytest

import harness

DEMO_SERVER = harness.ROOT / "scripts" / "demo" / "demo_server.py"


@pytest.fixture(params=["unsigned", "signed"])
def demo_program(request):
    """The program built without a key, or the one built with the test key."""
    return harness.SIGNED_PROGRAM if request.param == "signed" else harness.PROGRAM


@pytest.fixture
def demo_server(demo_program, tmp_path):
    """The demo server, publishing signed with the test key for the program
    built with it."""
    folder = tmp_path / "published"
    # Without a native publishing tool the server runs the Windows one under
    # Wine; in the program's locale, since Wine keeps one user locale per prefix.
    env = dict(os.environ, LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8")
    key = ["--key", str(harness.TEST_PRIVATE_KEY)] if demo_program == harness.SIGNED_PROGRAM else []
    process = subprocess.Popen([sys.executable, str(DEMO_SERVER), "--folder", str(folder),
                                "--port", str(harness.UPDATE_PORT)] + key, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    output = []
    for line in process.stdout:
        output.append(line)
        if line.strip() == "ready":
            break
    else:
        raise AssertionError("demo server did not start:\n" + "".join(output))
    yield folder
    process.terminate()
    process.wait(timeout=10)


@pytest.fixture
def demo_games(driver):
    """Closes every demo game window that a failed test left open."""
    yield
    for window in driver.top(harness.DEMO_GAME_CLASS):
        harness.close_window(driver, window)


def test_whole_demo_run(start_program, demo_program, demo_server, demo_games, tmp_path, artifacts):
    game = tmp_path / "game"
    program = start_program(game, program=demo_program)
    boxes, window = harness.run_demo(program)
    signed = "_signed" if demo_program == harness.SIGNED_PROGRAM else ""
    harness.screenshot(artifacts / f"demo_run{signed}.png", program.info(), window)
    harness.screenshot(artifacts / f"demo_run_starter{signed}.png", program.info())

    assert [caption for caption, _ in boxes] == [harness.BOX_CAPTION]
    assert boxes[0][1].startswith("メッセージ:\r\nデモ更新サーバへようこそ。")
    base = harness.UPDATE_BASE + "/files/"
    assert program.status_texts()[1:] == [
        "ダウンロード: " + base + "demo_news.txt",
        "ダウンロード: " + base + "stage1.dat",
        "ダウンロード: " + base + "demo_game.exe",
        "実行: demo_game.exe",
    ]
    assert program.label_text() == f"受信 {(demo_server / 'files' / 'demo_game.exe').stat().st_size} バイト"
    for name in ["demo_news.txt", "stage1.dat", "demo_game.exe"]:
        assert (game / name).read_bytes() == (demo_server / "files" / name).read_bytes(), name
    assert window["text"] == "デモゲーム"

    # A second run finds every file current and starts the game again.
    harness.close_window(program.driver, window)
    boxes, window = harness.run_demo(program)
    assert [line.split(": ")[0] for line in program.status_texts()[1:]] == [
        "ダウンロード", "ダウンロード済み"] * 3 + ["実行"]
    harness.close_window(program.driver, window)
