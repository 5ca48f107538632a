"""The checks of the title and version settings, run as CMake runs them at
configure time: what they accept, the numbers of the version resource, and
what they refuse with a clear message before anything is generated."""
import pathlib
import subprocess
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
CHECKS = ROOT / "cmake" / "title_and_version_checks.cmake"
PROBE = f"""include({CHECKS.as_posix()})
if(DEFINED TITLE)
  gs_check_caption_text(GS_WINDOW_TITLE "${{TITLE}}")
endif()
if(DEFINED VERSION)
  gs_version_numbers(numbers "${{VERSION}}" ",")
  gs_version_numbers(text "${{VERSION}}" ".")
  message(STATUS "numbers ${{numbers}} text ${{text}}")
endif()
"""


def run_probe(**values):
    """Runs the checks on the given TITLE and VERSION (str or bytes)."""
    with tempfile.TemporaryDirectory() as folder:
        probe = pathlib.Path(folder) / "probe.cmake"
        probe.write_text(PROBE, encoding="utf-8")
        arguments = [b"-D" + name.encode() + b"=" + (value if isinstance(value, bytes) else value.encode())
                     for name, value in values.items()]
        result = subprocess.run([b"cmake"] + arguments + [b"-P", bytes(probe)], capture_output=True)
        return result.returncode, (result.stdout + result.stderr).decode("utf-8", "replace")


class TitleTest(unittest.TestCase):
    def test_titles_a_caption_can_show_are_taken(self):
        for title in ["「ヴェルクトラ」ゲームスターター", "Star Trip & Co.'s 100%", "a;b", "Café ©", "Game 🎮",
                      "x"]:
            with self.subTest(title=title):
                code, output = run_probe(TITLE=title)
                self.assertEqual(code, 0, output)

    def test_titles_that_would_break_the_literal_or_the_caption_are_refused(self):
        cases = {
            "empty": ("", "is empty"),
            "double quote": ('The "Game"', "double quote or a backslash"),
            "backslash": ("C:\\Game", "double quote or a backslash"),
            "tab": ("a\tb", "control character or bytes that are not UTF-8"),
            "line break": ("a\nb", "control character or bytes that are not UTF-8"),
            "delete": ("a\x7fb", "control character or bytes that are not UTF-8"),
            "C1 control": ("a\u0085b", "control character or bytes that are not UTF-8"),
            "Shift-JIS bytes": ("ゲーム".encode("cp932"), "control character or bytes that are not UTF-8"),
            "cut-off character": ("ゲーム".encode()[:-1], "control character or bytes that are not UTF-8"),
            "overlong slash": (b"a\xc0\xafb", "control character or bytes that are not UTF-8"),
            "surrogate": (b"a\xed\xa0\x80b", "control character or bytes that are not UTF-8"),
            "beyond U+10FFFF": (b"a\xf4\x90\x80\x80b", "control character or bytes that are not UTF-8"),
        }
        for name, (title, message) in cases.items():
            with self.subTest(name):
                code, output = run_probe(TITLE=title)
                self.assertNotEqual(code, 0, output)
                self.assertIn("GS_WINDOW_TITLE", output)
                self.assertIn(message, output)


class VersionTest(unittest.TestCase):
    def test_the_resource_numbers_of_a_version(self):
        cases = {
            "1.01": "1,1,0,0",
            "2": "2,0,0,0",
            "02.10.3": "2,10,3,0",
            "0.0.0.0": "0,0,0,0",
            "000": "0,0,0,0",
            "65535.65535.65535.65535": "65535,65535,65535,65535",
        }
        for version, numbers in cases.items():
            with self.subTest(version=version):
                code, output = run_probe(VERSION=version)
                self.assertEqual(code, 0, output)
                self.assertIn(f"numbers {numbers} text {numbers.replace(',', '.')}", output)

    def test_versions_the_resource_cannot_hold_are_refused(self):
        not_numbers = "is not 1 to 4 dot-separated decimal numbers"
        too_large = "is more than 65535"
        cases = {"": not_numbers, "1.": not_numbers, ".1": not_numbers, "1..2": not_numbers,
                 "1.2.3.4.5": not_numbers, "v1.0": not_numbers, "1.0a": not_numbers, "-1": not_numbers,
                 " 1.0": not_numbers, "1,0": not_numbers, "１.０": not_numbers,
                 "65536": too_large, "1.99999999999": too_large, "1.0.0.0065536": too_large}
        for version, message in cases.items():
            with self.subTest(version=version):
                code, output = run_probe(VERSION=version)
                self.assertNotEqual(code, 0, output)
                self.assertIn("GS_VERSION", output)
                self.assertIn(message, output)


class ConfigureTest(unittest.TestCase):
    def test_a_configure_with_a_title_that_breaks_the_literal_stops(self):
        with tempfile.TemporaryDirectory() as folder:
            result = subprocess.run(["cmake", "-S", str(ROOT), "-B", folder, '-DGS_WINDOW_TITLE=The "Game"'],
                                    capture_output=True, text=True)
            self.assertNotEqual(result.returncode, 0, result.stdout)
            self.assertIn("double quote or a backslash", result.stderr)
            self.assertFalse((pathlib.Path(folder) / "generated" / "app" / "window_caption_setting.h").exists())


if __name__ == "__main__":
    unittest.main()
