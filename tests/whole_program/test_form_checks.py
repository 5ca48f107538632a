"""Runs the in-program checks of the main window in chosen folders and locales."""

import os
import shutil
import subprocess

import pytest

import harness

CHECKS = harness.TEST_PROGRAMS / "main_form_checks.exe"


def run_checks(exe, filter, lang="ja_JP.UTF-8", **env):
    result = subprocess.run(
        [harness.WINE, exe, f"--gtest_filter=MainFormTest.{filter}", "--gtest_fail_if_no_test_selected"],
        env=dict(os.environ, LANG=lang, LC_ALL=lang, **env),
        capture_output=True, text=True, errors="replace", timeout=120)
    assert result.returncode == 0, result.stdout[-3000:]
    assert "[  SKIPPED ]" not in result.stdout, result.stdout[-2000:]


@pytest.mark.parametrize("lang,locale", [("ja_JP.UTF-8", "ja"), ("en_US.UTF-8", "en-US")])
def test_status_lines_follow_the_locale(lang, locale):
    run_checks(str(CHECKS), "AddStatus*", lang=lang, GS_TEST_LOCALE=locale)


def test_exception_report():
    run_checks(str(CHECKS), "ExceptionReport*")


@pytest.mark.parametrize("checks", ["StatusLog*", "Buttons*"])
def test_repaints_of_undone_changes_are_dropped(checks):
    run_checks(str(CHECKS), checks)


# 表 and ソ both have the backslash byte as their Shift-JIS second byte.
@pytest.mark.parametrize("folder", ["表示", "ソフト"])
def test_work_dir_with_backslash_trail_bytes(tmp_path, folder):
    work_dir = tmp_path / folder
    work_dir.mkdir()
    exe = shutil.copy2(CHECKS, work_dir)
    run_checks(harness.windows_path(exe), "WorkDir*",
               GS_EXPECTED_WORK_DIR=harness.windows_path(work_dir) + "\\")


def test_work_dir_at_the_top_of_a_drive(tmp_path):
    # Drive T: of the Wine prefix maps a test folder.
    drive = os.path.join(os.environ["WINEPREFIX"], "dosdevices", "t:")
    if os.path.islink(drive):
        os.unlink(drive)
    os.symlink(tmp_path, drive)
    try:
        shutil.copy2(CHECKS, tmp_path)
        run_checks("T:\\" + CHECKS.name, "WorkDir*", GS_EXPECTED_WORK_DIR="T:\\")
    finally:
        os.unlink(drive)
