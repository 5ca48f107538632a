"""The release check on small programs of its own: a program stripped as the
release build strips it passes, and each way a shipped program can miss that
is named."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "checks" / "check_release.py"
GCC, OBJCOPY = "x86_64-w64-mingw32-gcc", "x86_64-w64-mingw32-objcopy"
SMALL = "int main(void) { return 0; }\n"
# 2.1 MB of data that the program reads, so that the link keeps it.
LARGE = "const char data[2100000] = {1};\nint main(void) { return data[0]; }\n"


def build(folder, source):
    exe = folder / "game.exe"
    (folder / "game.c").write_text(source)
    subprocess.run([GCC, "-g", "-o", str(exe), str(folder / "game.c")], check=True)
    return exe


def separate_debug_info(exe):
    """What the release build does after the link."""
    subprocess.run([OBJCOPY, "--only-keep-debug", exe, f"{exe}.debug"], check=True)
    subprocess.run([OBJCOPY, "--strip-all", f"--add-gnu-debuglink={exe}.debug", exe], check=True)


def check(source, spoil=lambda exe: None, separate=True):
    with tempfile.TemporaryDirectory() as folder:
        exe = build(pathlib.Path(folder), source)
        if separate:
            separate_debug_info(exe)
        spoil(exe)
        result = subprocess.run([sys.executable, str(CHECK), str(exe)], capture_output=True, text=True)
        return result.returncode, result.stdout + result.stderr


def remove_debug_file(exe):
    pathlib.Path(f"{exe}.debug").unlink()


def change_debug_file(exe):
    with open(f"{exe}.debug", "ab") as debug_file:
        debug_file.write(b"\0")


class CheckReleaseTest(unittest.TestCase):
    def test_a_program_stripped_into_its_debug_file_passes(self):
        code, output = check(SMALL)
        self.assertEqual(code, 0, output)
        self.assertIn("debug information in game.exe.debug", output)

    def test_every_way_to_miss_a_release_is_named(self):
        cases = {
            "unstripped": (dict(source=SMALL, separate=False), "is not stripped: it has .debug_"),
            "no debug link": (dict(source=SMALL, separate=False), "names no file of debug information"),
            "debug file gone": (dict(source=SMALL, spoil=remove_debug_file), "which is not beside it"),
            "debug file of another build": (dict(source=SMALL, spoil=change_debug_file), "whose CRC differs"),
            "too large": (dict(source=LARGE), "more than 2,000,000"),
        }
        for name, (arguments, message) in cases.items():
            with self.subTest(name):
                code, output = check(**arguments)
                self.assertNotEqual(code, 0, output)
                self.assertIn(message, output)


if __name__ == "__main__":
    unittest.main()
