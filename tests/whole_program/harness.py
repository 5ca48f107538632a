"""Drives the game starter under Wine from outside.

The window driver (window_driver.exe) runs beside the program in the same Wine
prefix and answers one JSON line per command; GameStarter starts the program
in a work folder of its own and reads and presses its controls through it.
"""

import hashlib
import json
import os
import re
import shutil
import subprocess
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("GS_WIN64_BUILD", ROOT / "build" / "win64"))
WINE = os.environ.get("WINE", "/usr/lib/wine/wine64")
PROGRAM = BUILD / "app" / "game_starter.exe"
# The programs these tests run besides the game starter (tests/whole_program/
# and tests/app/ build them).
TEST_PROGRAMS = BUILD / "tests" / "whole_program"
DRIVER = TEST_PROGRAMS / "window_driver.exe"
RECORDER = TEST_PROGRAMS / "recorder.exe"
# The same program built in signed mode with a test publisher key
# (scripts/test.sh), and the key pair's files.
SIGNED_BUILD = Path(os.environ.get("GS_WIN64_SIGNED_BUILD", ROOT / "build" / "win64-signed"))
SIGNED_PROGRAM = SIGNED_BUILD / "app" / "game_starter.exe"
TEST_PRIVATE_KEY = SIGNED_BUILD / "test-keys" / "test_publisher_private.pem"
# The signed program is built with a publisher's own title and version
# (scripts/test.sh passes these as GS_WINDOW_TITLE and GS_VERSION).
SIGNED_TITLE, SIGNED_VERSION = "「星の旅」Star Trip & Co.'s 100%", "02.10.3"
# Port of the update server address the x86_64 build was made with
# (scripts/test.sh builds it with GS_TEST_PORT), so that test runs of two
# checkouts on one machine do not meet on one port.
UPDATE_PORT = int(os.environ.get("GS_TEST_PORT", "50080"))
UPDATE_BASE = f"http://127.0.0.1:{UPDATE_PORT}"

FORM_CLASS = "GameStarterForm"
DEMO_GAME_CLASS = "GameStarterDemoGame"
DIALOG_CLASS = "#32770"

VK_RETURN, VK_ESCAPE, VK_TAB = 0x0D, 0x1B, 0x09

START_BUTTON, ABORT_BUTTON, CLOSE_BUTTON = "最新版取得＆ゲーム開始！", "中止", "閉じる"
CONFIRM_CAPTION, YES, NO = "確認", "はい(&Y)", "いいえ(&N)"
BOX_CAPTION, OK = "ゲームスターター", "OK"
DIALOG_TEXT_ID = 100


def wait_for(condition, timeout=20.0, interval=0.1, what="condition"):
    """Polls condition until it gives a true value, which it returns."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(interval)


class WindowDriver:
    """One long-lived driver process; commands are answered in order."""

    def __init__(self, lang="ja_JP.UTF-8"):
        # Usually the first Wine process of a session: the Wine services that it
        # brings up take its locale, and they write the prefix's user locale
        # while the first program may already be reading it. So it runs in
        # the programs' locale.
        self.process = subprocess.Popen(
            [WINE, str(DRIVER)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, encoding="utf-8", bufsize=1,
            env=dict(os.environ, LANG=lang, LC_ALL=lang))

    def ask(self, *words):
        self.process.stdin.write(" ".join(str(w) for w in words) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("window driver ended")
        return json.loads(line)

    def close(self):
        try:
            self.process.stdin.write("quit\n")
            self.process.stdin.flush()
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()

    def top(self, window_class, caption=None):
        return self.ask("top", window_class, *( [caption] if caption else []))

    def children(self, hwnd):
        return self.ask("children", hwnd)


def windows_path(path):
    """The Wine path of a Unix path: Wine's drive Z: is the Unix root."""
    return "Z:" + str(path).replace("/", "\\")


def start_process(started_as, lang="ja_JP.UTF-8"):
    """Starts a Windows program by its Windows path under Wine."""
    env = dict(os.environ, LANG=lang, LC_ALL=lang)
    return subprocess.Popen([WINE, started_as], cwd="/", env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def folder_listing(folder):
    """The folder and everything below it, each with its size and time of
    last change: what a program that writes nothing leaves as it was (a
    file made and removed again still changes the folder's time)."""
    folder = Path(folder)
    return {str(path.relative_to(folder)): (path.stat().st_size, path.stat().st_mtime_ns)
            for path in [folder, *sorted(folder.rglob("*"))]}


class GameStarter:
    """The program started from a copy in its own work folder."""

    def __init__(self, driver, work_dir, lang="ja_JP.UTF-8", program=PROGRAM, windows_dir=None):
        """windows_dir: the work folder's Windows path, when it is reached
        through a drive of its own rather than Z:."""
        self.driver = driver
        self.work_dir = Path(work_dir)
        self.work_dir.mkdir(parents=True, exist_ok=True)
        self.exe = self.work_dir / program.name
        shutil.copyfile(program, self.exe)
        try:
            shutil.copystat(program, self.exe)
        except OSError:  # a file system without Unix modes (FAT through FUSE)
            pass
        self.started_as = windows_dir + "\\" + program.name if windows_dir else windows_path(self.exe)
        self.lang = lang
        others = {form["hwnd"] for form in driver.top(FORM_CLASS)}
        self.process = self.start_again()
        found = wait_for(lambda: self._own_form(others), what="the main window")
        self.hwnd = found["hwnd"]

    def _own_form(self, others):
        forms = [form for form in self.driver.top(FORM_CLASS) if form["hwnd"] not in others]
        return forms[0] if forms else None

    def start_again(self, spelled=lambda path: path):
        """Starts the program's executable once more, as the player's next
        double-click on it would, by its path as spelled gives it; gives
        that process."""
        return start_process(spelled(self.started_as), self.lang)

    # Reading the window.
    def info(self):
        return self.driver.ask("info", self.hwnd)

    def controls(self):
        """Child windows in creation (tab) order, keyed by their place in it."""
        return self.driver.children(self.hwnd)

    def control(self, text=None, id=None):
        for child in self.controls():
            if (text is not None and child["text"] == text) or (id is not None and child["id"] == id):
                return child
        raise AssertionError(f"no control {text or id}")

    def label_text(self):
        return self.controls()[2]["text"]

    def log_lines(self):
        return split_lines(self.control(id=102)["text"])

    def script_lines(self):
        return split_lines(self.control(id=101)["text"])

    def button(self, caption):
        return self.control(text=caption)

    def click(self, caption):
        self.driver.ask("click", self.button(caption)["hwnd"])

    def dialogs(self):
        return self.driver.top(DIALOG_CLASS)

    def wait_dialog(self, caption=None, timeout=20.0):
        def find():
            found = [d for d in self.dialogs() if caption is None or d["text"] == caption]
            return found[0] if found else None
        return wait_for(find, timeout=timeout, what=f"dialog {caption}")

    def dialog_parts(self, dialog):
        return self.driver.children(dialog["hwnd"])

    def press(self, dialog, button_text):
        for child in self.dialog_parts(dialog):
            if child["class"].lower() == "button" and child["text"] == button_text:
                self.driver.ask("click", child["hwnd"])
                return
        raise AssertionError(f"no button {button_text} in {dialog['text']}")

    def dialog_text(self, dialog):
        """The text of a dialog: our dialogs' text control, or else (the
        system's message box of the exception report) its longest static."""
        statics = [c for c in self.dialog_parts(dialog) if c["class"].lower() == "static"]
        ours = [c for c in statics if c["id"] == DIALOG_TEXT_ID]
        if ours:
            return ours[0]["text"]
        return max((c["text"] for c in statics), key=len, default="")

    # Update runs.
    def start_update(self):
        """Presses the start button and answers Yes to the confirmation."""
        self.click(START_BUTTON)
        confirmation = self.wait_dialog(CONFIRM_CAPTION)
        self.press(confirmation, YES)
        self.wait_gone(confirmation)

    def ok(self, box):
        """Presses OK on a box and waits until it has gone."""
        self.press(box, OK)
        self.wait_gone(box)

    def wait_gone(self, dialog):
        wait_for(lambda: not any(d["hwnd"] == dialog["hwnd"] for d in self.dialogs()),
                 what=f"dialog {dialog['text']} to close")

    def _idle(self):
        controls = self.controls()
        return controls[0]["enabled"] and not controls[1]["enabled"] and not self.dialogs()

    def next_box(self, timeout=30.0):
        """Waits until the run shows a box (returned) or has ended (None).

        The run hands control back to the message loop only in a transfer
        (start button disabled) and in its boxes, so the start button enabled
        with no box up, seen twice a moment apart, means the run is over."""
        def seen():
            dialogs = self.dialogs()
            if dialogs:
                return dialogs[0]
            if self._idle():
                time.sleep(0.3)
                if self._idle():
                    return "idle"
            return None
        found = wait_for(seen, timeout=timeout, what="a box or the end of the run")
        return None if found == "idle" else found

    def finish_update(self, timeout=30.0):
        """Closes each box of the run with OK until the run ends; gives the
        boxes' captions and texts in order."""
        boxes = []
        while (box := self.next_box(timeout)) is not None:
            boxes.append((box["text"], self.dialog_text(box)))
            self.ok(box)
        return boxes

    def update(self, timeout=30.0):
        """One whole run answered Yes, every box closed with OK."""
        self.start_update()
        return self.finish_update(timeout)

    def status_texts(self):
        """The status log's lines without their time stamps."""
        return [status_text(line) for line in self.log_lines()]

    # Real input: keys go to whatever has the focus, clicks to what is under
    # the pointer, as a player's do.
    def _own_windows(self):
        return {self.hwnd} | {d["hwnd"] for d in self.dialogs()}

    def wait_foreground(self):
        """Waits until the main window or one of the program's boxes is the
        foreground window, the one that the keyboard reaches."""
        wait_for(lambda: self.driver.ask("foreground") in self._own_windows(),
                 what="the program's window in the foreground")

    def press_key(self, vk):
        self.wait_foreground()
        assert self.driver.ask("press", vk), "SendInput refused the key"

    def mouse_click(self, hwnd):
        assert self.driver.ask("mouseclick", hwnd), "SendInput refused the click"

    def focus(self):
        """The window that has the focus in the program's thread (0: none)."""
        return self.driver.ask("focus", self.hwnd)

    def wait_focus(self, hwnd):
        wait_for(lambda: self.focus() == hwnd, what=f"the focus on window {hwnd}")

    def settle(self):
        """Keys are handled in the order pressed: once a Tab after them has
        moved the focus, the program has seen every key before it. More Tabs
        then bring the focus round to where it was."""
        before = self.focus()
        for _ in range(8):
            moved_from = self.focus()
            self.press_key(VK_TAB)
            wait_for(lambda: self.focus() != moved_from, what="the focus to move on Tab")
            if self.focus() == before:
                return
        raise AssertionError("Tab never brought the focus back")

    def close(self):
        self.driver.ask("close", self.hwnd)

    def wait_exit(self, timeout=20.0):
        return self.process.wait(timeout=timeout)

    def stop(self):
        if self.process.poll() is None:
            self.close()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def message_box(text):
    """A message box of a message command, as the run shows it: (caption, text)."""
    return (BOX_CAPTION, "メッセージ:\r\n" + text)


# The date has no blank and no colon; the time is left out at midnight.
STATUS_LINE = re.compile(r"^[^ :]+(?: \d{1,2}:\d{2}:\d{2})?:(.*)$", re.S)


def status_text(line):
    """A status line is "<date time>:<text>"; the time holds colons of its
    own, so the text starts after the colon that follows the seconds."""
    match = STATUS_LINE.match(line)
    if not match:
        raise AssertionError(f"not a status line: {line!r}")
    return match.group(1)


def fingerprint(data):
    """The fingerprint of bytes (or of a file): digits 1-2, 10-11, 17-18,
    26-27 and 33-34 of the uppercase hexadecimal SHA-1 digest."""
    if isinstance(data, Path):
        data = data.read_bytes()
    digest = hashlib.sha1(data).hexdigest().upper()
    return digest[0:2] + digest[9:11] + digest[16:18] + digest[25:27] + digest[32:34]


def install_recorder(folder, name, wait_ms=None):
    """Copies the recorder into folder as name; gives its fingerprint."""
    target = Path(folder) / name
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy2(RECORDER, target)
    if wait_ms is not None:
        target.with_name(target.name + ".wait").write_text(str(wait_ms))
    return fingerprint(target)


def recorded_starts(*folders):
    """What the recorders in these folders wrote: one dict per start, in the
    order in which they recorded."""
    starts = []
    for folder in folders:
        record = Path(folder) / "recorded.txt"
        if not record.exists():
            continue
        for line in record.read_text(encoding="utf-8").splitlines():
            name, cwd, args, tick = line.split("\t")
            starts.append({"name": name, "folder": record.parent, "cwd": cwd,
                           "args": int(args), "tick": int(tick)})
    return sorted(starts, key=lambda s: s["tick"])


def split_lines(text):
    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def screenshot(path, *windows):
    """Saves the screen, or the rectangle that holds the windows, as PNG."""
    args = ["import", "-window", "root"]
    if windows:
        rects = [w["window"] for w in windows]
        left, top = min(r[0] for r in rects), min(r[1] for r in rects)
        right, bottom = max(r[0] + r[2] for r in rects), max(r[1] + r[3] for r in rects)
        args += ["-crop", f"{right - left}x{bottom - top}+{left}+{top}"]
    subprocess.run(args + [str(path)], check=True)


def run_demo(program, timeout=60.0):
    """One whole run against the demo update server (scripts/demo/demo_server.py),
    answered as a player would: Yes, then OK on every box. Gives the boxes
    and the window of the demo game that the run started."""
    earlier = {w["hwnd"] for w in program.driver.top(DEMO_GAME_CLASS)}
    boxes = program.update(timeout)

    def started():
        new = [w for w in program.driver.top(DEMO_GAME_CLASS) if w["hwnd"] not in earlier]
        return new[0] if new else None
    game = wait_for(started, timeout=timeout, what="the demo game's window")
    time.sleep(0.5)  # let it paint before anyone takes a picture
    return boxes, game


def close_window(driver, window, timeout=20.0):
    """Closes a top-level window of another program and waits until it has gone."""
    driver.ask("close", window["hwnd"])
    wait_for(lambda: "error" in driver.ask("info", window["hwnd"]), timeout=timeout,
             what=f"window {window['text']} to close")
