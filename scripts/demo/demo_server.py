#!/usr/bin/python3
"""A demo update server for the game starter, standard library only.

Builds a folder as a real update server would publish it and serves it over
HTTP on 127.0.0.1:50080, the program's built-in update server address:

  <folder>/qzd/updates/1.0/upinfo.txt   the update information file
  <folder>/files/demo_news.txt          a news line the demo game shows
  <folder>/files/stage1.dat             game data (20,000 bytes)
  <folder>/files/demo_game.exe          the demo game itself

The update information file greets the player, downloads the three files and
starts the demo game; the publishing tool publish_upinfo writes it, the way a
publisher makes it (Shift-JIS, CR LF, fingerprints, SUM and VER lines, a FOR
line for this server's address and an EXP line a week ahead). With --key it
is signed with that private key by openssl, as
qzd/updates/1.0/upinfo.txt.sig, for a game starter built with the matching
public key and this server's address (http://<host>:<port>).

    /usr/bin/python3 scripts/demo/demo_server.py [--folder build/demo] [--port 50080] [--key private.pem]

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
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
UPINFO = Path("qzd/updates/1.0/upinfo.txt")

WELCOME = "デモ更新サーバへようこそ。ゲームのファイルを確かめて、新しいものがあれば取得します。"
# The demo server publishes anew at every start, so a week is ample.
EXPIRES_IN_DAYS = 7
NEWS = "お知らせ：ステージ1のデータを更新しました（デモ版 1.2）\r\n"


def stage_data():
    """20,000 bytes of stand-in game data, the same at every start."""
    return bytes((i * 7 + i // 256) % 256 for i in range(20000))


def default_publish_tool():
    """The native publish_upinfo if it was built, else the Windows one under Wine."""
    native = ROOT / "build" / "native" / "tools" / "publish_upinfo" / "publish_upinfo"
    if native.exists():
        return [str(native)]
    wine = os.environ.get("WINE", "/usr/lib/wine/wine64")
    return [wine, str(ROOT / "build" / "win64" / "tools" / "publish_upinfo" / "publish_upinfo.exe")]


def tool_path(tool, path):
    """A path as the tool takes it: Wine's drive Z: is the Unix root."""
    if Path(tool[0]).name.startswith("wine"):
        return "Z:" + str(path).replace("/", "\\")
    return str(path)


def publish(tool, files, upinfo, base, serial, key):
    """Writes the update information file with the publishing tool, the way a
    publisher does, and signs it with openssl when a private key is given."""
    # A game starter built with the key takes the file only for its own
    # address, the base address it is built with, and only until it expires.
    result = subprocess.run(tool + ["--files", tool_path(tool, files), "--base-url", f"{base}/files",
                                    "--update-base-url", base, "--expires-in-days", str(EXPIRES_IN_DAYS),
                                    "--start", "demo_game.exe", "--message", WELCOME, "--serial", str(serial),
                                    "--output", tool_path(tool, upinfo)], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{shlex.join(tool)} failed (built before its options changed?):\n{result.stderr}")
    if key:
        subprocess.run(["openssl", "dgst", "-sha256", "-sign", str(key), "-out", f"{upinfo}.sig", str(upinfo)],
                       check=True)


def build_folder(folder, game, tool, base, key=None, serial=None):
    files = folder / "files"
    if folder.exists():
        shutil.rmtree(folder)
    files.mkdir(parents=True)
    (files / "demo_news.txt").write_bytes(NEWS.encode("cp932"))
    (files / "stage1.dat").write_bytes(stage_data())
    shutil.copyfile(game, files / "demo_game.exe")

    upinfo = folder / UPINFO
    upinfo.parent.mkdir(parents=True)
    # A new serial at every start, so that a work folder kept from an earlier
    # demo run takes it too.
    serial = serial or int(time.strftime("%Y%m%d%H%M%S", time.gmtime()))
    publish(tool, files, upinfo, base, serial, key)
    return upinfo.read_bytes().decode("cp932").splitlines()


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
    parser.add_argument("--publish-tool", type=shlex.split, default=None,
                        help="command that runs publish_upinfo (default: the native build's, else "
                             "build/win64/tools/publish_upinfo/publish_upinfo.exe under Wine)")
    parser.add_argument("--key", type=Path, default=None,
                        help="the publisher's private key (PEM) to sign the update information with")
    parser.add_argument("--serial", type=int, default=None,
                        help="serial of the update information (default: the time, YYYYMMDDhhmmss)")
    args = parser.parse_args()

    base = f"http://{args.host}:{args.port}"
    folder = args.folder.resolve()
    lines = build_folder(folder, args.game, args.publish_tool or default_publish_tool(), base,
                         args.key, args.serial)
    print(f"demo update server on {base}/, serving {folder}")
    print(f"{UPINFO.as_posix()}{' (signed: ' + UPINFO.name + '.sig)' if args.key else ''}:")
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
