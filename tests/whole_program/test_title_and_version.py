"""The game's title and the version a build is made with, as the player sees
them in the window's caption and Explorer shows them in the file's version
resource: the default build's and a publisher's own."""

import pytest

import harness
from version_resource import read_version_info

BUILDS = {
    "default": (harness.PROGRAM, "「ヴェルクトラ」ゲームスターター Ver1.01", (1, 1, 0, 0), "1.1.0.0", "1.01"),
    "publisher's": (harness.SIGNED_PROGRAM, f"{harness.SIGNED_TITLE} Ver{harness.SIGNED_VERSION}",
                    (2, 10, 3, 0), "2.10.3.0", "02.10.3"),
}


@pytest.mark.parametrize("build", BUILDS)
def test_caption_shows_the_title_and_the_version_as_written(start_program, build):
    program_file, caption, *_ = BUILDS[build]
    program = start_program(program=program_file)
    assert program.info()["text"] == caption


@pytest.mark.parametrize("build", BUILDS)
def test_version_resource_agrees_with_itself(build):
    program_file, _, numbers, numbers_text, version = BUILDS[build]
    info = read_version_info(program_file)
    assert info.file_version == info.product_version == numbers
    # The file's version text is its numbers; the product's is the version as written.
    assert info.strings["FileVersion"] == numbers_text
    assert info.strings["ProductVersion"] == version
    assert info.strings["ProductName"] == info.strings["FileDescription"] == "ゲームスターター"
