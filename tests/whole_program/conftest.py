import os
from pathlib import Path

import pytest

import harness

ARTIFACTS = Path(os.environ.get("GS_ARTIFACTS", harness.BUILD / "artifacts"))


@pytest.fixture(scope="session")
def driver():
    window_driver = harness.WindowDriver()
    yield window_driver
    window_driver.close()


@pytest.fixture(scope="session")
def artifacts():
    ARTIFACTS.mkdir(parents=True, exist_ok=True)
    return ARTIFACTS


@pytest.fixture
def start_program(driver, tmp_path):
    """Starts the program in a work folder; stops whatever a test left running."""
    started = []

    def start(work_dir=None, lang="ja_JP.UTF-8", **kwargs):
        program = harness.GameStarter(driver, work_dir or tmp_path / "game", lang=lang, **kwargs)
        started.append(program)
        return program

    yield start
    for program in started:
        program.stop()


@pytest.fixture
def game(tmp_path):
    """The work folder of the program under test."""
    return tmp_path / "game"


@pytest.fixture
def server():
    """The scripted update server on the program's built-in base address."""
    from scripted_server import ScriptedServer

    scripted = ScriptedServer(port=harness.UPDATE_PORT)
    yield scripted
    scripted.stop()
