"""The layer check on small trees: every kind of breach it must find, and a
tree that keeps the rules."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "checks" / "check_layers.py"


def run_check(files):
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text, encoding="utf-8")
        result = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
        return result.returncode, result.stdout


CLEAN = {
    "core/text.cpp": '#include "core/text.h"\n#include <string>\n',
    "digest/sha1_instructions.cpp": '#include <immintrin.h>\n#include "core/text.h"\n',
    "posix/whole_file.cpp": "#include <unistd.h>\n#include <openssl/evp.h>\n",
    "win32/system/handles.h": "#include <windows.h>\n",
    "win32/ui/form.cpp": '#include <windows.h>\n#include "win32/system/handles.h"\n#include "local.h"\n',
    "app/main.cpp": '#include "win32/ui/form.h"\n#include "httpcli/request.h"\n#include "run/update_run.h"\n',
    "run/update_run.cpp": '#include "update_info/update_command.h"\n#include "digest/fingerprint.h"\n'
                          '#include "signing/publisher_key.h"\n#include "httpcli/request.h"\n'
                          '#include "core/system/whole_file.h"\n#include <string>\n',
    "tools/publish_upinfo.cpp": '#include "run/update_run.h"\n',
    "digest/CMakeLists.txt": "add_library(gs_digest STATIC a.cpp)\ntarget_link_libraries(gs_digest PUBLIC gs_core gs_system)\n",
    "core/CMakeLists.txt": "add_library(gs_core STATIC text.cpp)\n",
}


class CheckLayersTest(unittest.TestCase):
    def test_a_tree_that_keeps_the_rules_passes(self):
        code, output = run_check(CLEAN)
        self.assertEqual(code, 0, output)

    def test_every_breach_is_named(self):
        cases = {
            "Windows header in a portable layer": (
                {"core/text.cpp": "#include <windows.h>\n"}, "Windows header <windows.h>"),
            "Windows header in the POSIX layer": (
                {"posix/whole_file.cpp": "#include <io.h>\n"}, "Windows header <io.h>"),
            "system header in a portable layer": (
                {"httpcli/request.cpp": "#include <unistd.h>\n"}, "no C++ standard header"),
            "intrinsics outside the SHA-1 instructions": (
                {"digest/sec_hash.cpp": "#include <immintrin.h>\n"}, "no C++ standard header"),
            "include upward": (
                {"httpcli/request.cpp": '#include "win32/ui/form.h"\n'}, "not below it"),
            "include sideways": (
                {"digest/fingerprint.cpp": '#include "httpcli/request.h"\n'}, "not below it"),
            "portable layer includes the Windows system layer": (
                {"update_info/accepted_serial.cpp": '#include "win32/system/atomic_file.h"\n'},
                "reaches the system only through core/system/"),
            "portable layer includes the POSIX layer": (
                {"digest/file_digest.cpp": '#include "posix/whole_file.h"\n'},
                "reaches the system only through core/system/"),
            "update run includes the system layer": (
                {"run/update_run.cpp": '#include "win32/system/replacing_file.h"\n'},
                "reaches the system only through core/system/"),
            "update run includes a Win32 layer beside it": (
                {"run/update_run.cpp": '#include "win32/sockets/http_cli.h"\n'}, "not below it"),
            "layer below includes the update run": (
                {"update_info/update_command.cpp": '#include "run/update_run.h"\n'}, "not below it"),
            "system header in the update run": (
                {"run/update_run.cpp": "#include <unistd.h>\n"}, "no C++ standard header"),
            "include that climbs out": (
                {"core/text.cpp": '#include "../app/main_form.h"\n'}, "climbs out"),
            "include of no layer": (
                {"core/text.cpp": '#include "tests/support/temp_folder.h"\n'}, "no layer"),
            "link upward": (
                {"httpcli/CMakeLists.txt": "add_library(gs_httpcli STATIC a.cpp)\n"
                                           "target_link_libraries(gs_httpcli PUBLIC gs_core gs_update_info)\n",
                 "update_info/CMakeLists.txt": "add_library(gs_update_info STATIC a.cpp)\n"},
                "links gs_update_info of layer update_info"),
        }
        for name, (files, expected) in cases.items():
            with self.subTest(name):
                code, output = run_check({**CLEAN, **files})
                self.assertEqual(code, 1, output)
                self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
