#!/usr/bin/env python3
"""Checks that the layers of the source tree keep their direction.

Each top-level folder (two levels under win32/) is one layer. A file may
include headers of its own layer and of layers below it, never of a layer
beside or above it; a layer's CMake targets link only targets of layers
below. Portable layers include nothing of a system but the C++ standard
library, and reach the system only through core/system/: they include no
header of a system's layer (posix/, win32/...), whatever its rank. The
POSIX layer includes no Windows header. Prints every breach and exits with 1
when there is one.
"""
import pathlib
import re
import sys

# folder, rank (a layer may use only lower ranks), what it may include
# from the system: "standard" (C++ standard library only), "posix" (also
# POSIX and native libraries, no Windows header) or "win32" (anything).
LAYERS = [
    ("core", 0, "standard"),
    ("posix", 1, "posix"),
    ("win32/system", 1, "win32"),
    ("digest", 2, "standard"),
    ("signing", 2, "standard"),
    ("httpcli", 2, "standard"),
    ("update_info", 2, "standard"),
    ("delta", 3, "standard"),  # chunk indexes and delta plans: on core/ and digest/, for run/ and tools/
    ("win32/sockets", 4, "win32"),
    ("win32/ui", 4, "win32"),
    ("run", 4, "standard"),  # the update run: beside the Win32 layers, so it cannot use them
    ("startup", 4, "standard"),
    ("app", 5, "win32"),
    ("tools", 6, "win32"),
]

# Compiler intrinsics, not a system: the SHA-1 instructions need them.
INTRINSICS = {"digest/sha1_instructions.cpp": {"immintrin.h", "cpuid.h"}}

WINDOWS_HEADERS = {
    "windows.h", "winsock2.h", "ws2tcpip.h", "bcrypt.h", "wincrypt.h", "schannel.h",
    "security.h", "sspi.h", "subauth.h", "commctrl.h", "shellapi.h", "psapi.h",
    "winres.h", "shlobj.h", "objbase.h", "winbase.h", "windef.h", "winuser.h",
    "wingdi.h", "winnls.h", "winerror.h", "ntstatus.h", "winternl.h", "io.h",
    "direct.h", "process.h", "tchar.h", "mmsystem.h", "winhttp.h", "wininet.h",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
LINK = re.compile(r"target_link_libraries\(\s*(\S+)([^)]*)\)", re.DOTALL)
LIBRARY = re.compile(r"add_library\(\s*(gs_\w+)")


def layer_of(path):
    """The layer (folder, rank, system) a path of the tree belongs to."""
    text = str(path)
    best = None
    for folder, rank, system in LAYERS:
        if text == folder or text.startswith(folder + "/"):
            if best is None or len(folder) > len(best[0]):
                best = (folder, rank, system)
    return best


def include_breaches(root, path, layer):
    folder, rank, system = layer
    relative = path.relative_to(root).as_posix()
    for match in INCLUDE.finditer(path.read_text(encoding="utf-8")):
        kind, name = match.groups()
        if kind == '"':
            if "/" not in name:
                continue  # a header beside the file, in its own folder
            if name.startswith("../") or "/../" in name:
                yield f"{relative}: include of a path that climbs out: {name}"
                continue
            target = layer_of(name)
            if target is None:
                yield f"{relative}: include of something that is no layer: {name}"
            elif target[0] != folder and target[1] >= rank:
                yield f"{relative}: layer {folder} includes {name} of layer {target[0]}, which is not below it"
            elif system == "standard" and target[2] != "standard":
                yield (f"{relative}: portable layer {folder} includes {name} of the system layer {target[0]};"
                       " a portable layer reaches the system only through core/system/")
            continue
        if system == "win32" or name in INTRINSICS.get(relative, set()):
            continue
        if name.lower() in WINDOWS_HEADERS:
            yield f"{relative}: Windows header <{name}> outside the Win32 layers"
        elif system == "standard" and (name.endswith(".h") or "/" in name):
            yield f"{relative}: portable layer {folder} includes <{name}>, which is no C++ standard header"


def link_breaches(root):
    owner = {}
    for cmake in root.rglob("CMakeLists.txt"):
        layer = layer_of(cmake.parent.relative_to(root).as_posix())
        if layer:
            for name in LIBRARY.findall(cmake.read_text(encoding="utf-8")):
                owner[name] = layer
    owner["gs_system"] = ("posix", 1, "posix")  # the system layer of the build, either one
    for cmake in root.rglob("CMakeLists.txt"):
        relative = cmake.relative_to(root).as_posix()
        layer = layer_of(cmake.parent.relative_to(root).as_posix())
        if not layer:
            continue
        for target, libraries in LINK.findall(cmake.read_text(encoding="utf-8")):
            for library in re.findall(r"\bgs_\w+", libraries):
                linked = owner.get(library)
                if linked and linked[0] != layer[0] and linked[1] >= layer[1]:
                    yield f"{relative}: {target} of layer {layer[0]} links {library} of layer {linked[0]}, which is not below it"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    breaches = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".h", ".cpp", ".in", ".rc"} or "build" in path.relative_to(root).parts[:1]:
            continue
        layer = layer_of(path.relative_to(root).as_posix())
        if layer:
            breaches.extend(include_breaches(root, path, layer))
    breaches.extend(link_breaches(root))
    for breach in breaches:
        print(breach)
    if breaches:
        print(f"layer check: {len(breaches)} breach(es)")
        return 1
    print(f"layer check: {len(LAYERS)} layers, every include and link points down")
    return 0


if __name__ == "__main__":
    sys.exit(main())
