#!/usr/bin/python3
"""A demo update server for the game starter, standard library only.

Builds a folder as a real update server would publish it and serves it over
HTTP on 127.0.0.1:50080, the program's built-in update server address:

  <folder>/qzd/updates/1.0/upinfo.txt   the update information file
  <folder>/files/demo_news.txt          a news line the demo game shows
  <folder>/files/stage1.dat             game data (20,000 bytes)
  <folder>/files/demo_game.exe          the demo game itself

The update information file greets the player, downloads the three files and
starts the demo game; its fingerprints come from the sha1fp tool, the way a
publisher makes them. It is written in Shift-JIS with CR LF line breaks.

    /usr/bin/python3 scripts/demo_server.py [--folder build/demo] [--port 50080]

Prints "ready" on a line of its own once it listens; stops on Ctrl+C or
SIGTERM.
"""

import argparse
import functools
import http.server
import os
import shlex
import shutil
import signal
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
UPINFO = Path("qzd/updates/1.0/upinfo.txt")

WELCOME = "デモ更新サーバへようこそ。ゲームのファイルを確かめて、新しいものがあれば取得します。"
NEWS = "お知らせ：ステージ1のデータを更新しました（デモ版 1.2）\r\n"


def stage_data():
    """20,000 bytes of stand-in game data, the same at every start."""
    return bytes((i * 7 + i // 256) % 256 for i in range(20000))


def default_sha1fp():
    """The native sha1fp if it was built, else the Windows one under Wine."""
    native = ROOT / "build" / "native" / "tools" / "sha1fp"
    if native.exists():
        return [str(native)]
    wine = os.environ.get("WINE", "/usr/lib/wine/wine64")
    return [wine, str(ROOT / "build" / "win64" / "tools" / "sha1fp.exe")]


def fingerprints(sha1fp, folder, names):
    """Runs sha1fp on the files; its lines are "<SHA-1>  <fingerprint>  <name>"."""
    result = subprocess.run(sha1fp + list(names), cwd=folder, capture_output=True, text=True, check=True)
    lines = [line.split() for line in result.stdout.splitlines() if line.strip()]
    if len(lines) != len(names):
        raise SystemExit(f"sha1fp gave {len(lines)} lines for {len(names)} files:\n{result.stdout}")
    return {name: words[1] for name, words in zip(names, lines)}


def build_folder(folder, game, sha1fp, base):
    files = folder / "files"
    if folder.exists():
        shutil.rmtree(folder)
    files.mkdir(parents=True)
    (files / "demo_news.txt").write_bytes(NEWS.encode("cp932"))
    (files / "stage1.dat").write_bytes(stage_data())
    shutil.copyfile(game, files / "demo_game.exe")

    names = ["demo_news.txt", "stage1.dat", "demo_game.exe"]
    prints = fingerprints(sha1fp, files, names)
    lines = [f"MSG\t{WELCOME}"]
    lines += [f"DLD\t{base}/files/{name}\t{prints[name]}" for name in names]
    lines += [f"OPN\tdemo_game.exe\t{prints['demo_game.exe']}"]
    upinfo = folder / UPINFO
    upinfo.parent.mkdir(parents=True)
    upinfo.write_bytes("".join(line + "\r\n" for line in lines).encode("cp932"))
    return lines


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        sys.stderr.write("demo server: " + (format % args) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--folder", type=Path, default=ROOT / "build" / "demo",
                        help="folder to build and serve (emptied first)")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=50080)
    parser.add_argument("--game", type=Path, default=ROOT / "build" / "win64" / "tools" / "demo_game.exe",
                        help="the demo game program to hand out")
    parser.add_argument("--sha1fp", type=shlex.split, default=None,
                        help="command that runs sha1fp (default: build/native/tools/sha1fp, else "
                             "build/win64/tools/sha1fp.exe under Wine)")
    args = parser.parse_args()

    base = f"http://{args.host}:{args.port}"
    folder = args.folder.resolve()
    lines = build_folder(folder, args.game, args.sha1fp or default_sha1fp(), base)
    print(f"demo update server on {base}/, serving {folder}")
    print(f"{UPINFO.as_posix()}:")
    for line in lines:
        print("    " + line.replace("\t", " <TAB> "))

    handler = functools.partial(QuietHandler, directory=str(folder))
    server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    print("ready", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
