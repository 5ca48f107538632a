#!/usr/bin/python3
"""Fails unless every given Windows executable is as a release ships it: at
most 2 MB, stripped (no debug sections, no symbol table), and naming in its
.gnu_debuglink section the file of its debug information, <name>.debug
beside it, with that file's CRC, which holds the debug sections.

    check_release.py <executable>...
"""

import re
import struct
import subprocess
import sys
import tempfile
import zlib
from pathlib import Path

LARGEST = 2_000_000
OBJDUMP = "x86_64-w64-mingw32-objdump"
OBJCOPY = "x86_64-w64-mingw32-objcopy"


def section_names(path):
    output = subprocess.run([OBJDUMP, "-h", str(path)], capture_output=True, text=True, check=True).stdout
    return re.findall(r"^\s*\d+\s+(\S+)", output, re.MULTILINE)


def has_symbol_table(path):
    data = path.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    symbol_table, symbol_count = struct.unpack_from("<2I", data, pe + 4 + 8)
    return symbol_table != 0 and symbol_count != 0


def debug_link(path):
    """The file name and CRC that the .gnu_debuglink section holds."""
    with tempfile.TemporaryDirectory() as folder:
        dumped = Path(folder) / "debuglink"
        subprocess.run([OBJCOPY, f"--dump-section=.gnu_debuglink={dumped}", str(path), str(Path(folder) / "copy")],
                       capture_output=True, check=True)
        content = dumped.read_bytes()
    name = content.split(b"\0")[0]
    crc = struct.unpack_from("<I", content, len(content) - 4)[0]
    return name.decode(), crc


def problems(exe):
    size = exe.stat().st_size
    if size > LARGEST:
        yield f"is {size:,} bytes, more than {LARGEST:,}"
    sections = section_names(exe)
    debug_sections = [name for name in sections if name.startswith(".debug")]
    if debug_sections:
        yield f"is not stripped: it has {' '.join(debug_sections)}"
    if has_symbol_table(exe):
        yield "is not stripped: it has a symbol table"
    if ".gnu_debuglink" not in sections:
        yield "names no file of debug information (no .gnu_debuglink section)"
        return
    name, crc = debug_link(exe)
    debug_file = exe.parent / name
    if name != exe.name + ".debug":
        yield f"names {name} as its debug information, not {exe.name}.debug"
    elif not debug_file.is_file():
        yield f"names {name} as its debug information, which is not beside it"
    elif zlib.crc32(debug_file.read_bytes()) != crc:
        yield f"names {name} as its debug information, whose CRC differs (built anew since?)"
    elif ".debug_info" not in section_names(debug_file):
        yield f"names {name} as its debug information, which holds none"


def main(paths):
    status = 0
    for path in map(Path, paths):
        found = list(problems(path))
        for problem in found:
            print(f"{path} {problem}", file=sys.stderr)
        if found:
            status = 1
        else:
            print(f"{path}: {path.stat().st_size:,} bytes, debug information in {path.name}.debug")
    return status


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1:]))
