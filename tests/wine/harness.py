"""Drives the game starter under Wine from outside.

The window driver (window_driver.exe) runs beside the program in the same Wine
prefix and answers one JSON line per command; GameStarter starts the program
in a work folder of its own and reads and presses its controls through it.
"""

import json
import os
import shutil
import subprocess
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("GS_WIN64_BUILD", ROOT / "build" / "win64"))
WINE = os.environ.get("WINE", "/usr/lib/wine/wine64")
PROGRAM = BUILD / "app" / "game_starter.exe"
DRIVER = BUILD / "tests" / "wine" / "window_driver.exe"

FORM_CLASS = "GameStarterForm"
DIALOG_CLASS = "#32770"

VK_RETURN, VK_ESCAPE, VK_TAB = 0x0D, 0x1B, 0x09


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

    def __init__(self):
        self.process = subprocess.Popen(
            [WINE, str(DRIVER)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, encoding="utf-8", bufsize=1)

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


class GameStarter:
    """The program started from a copy in its own work folder."""

    def __init__(self, driver, work_dir, lang="ja_JP.UTF-8", program=PROGRAM):
        self.driver = driver
        self.work_dir = Path(work_dir)
        self.work_dir.mkdir(parents=True, exist_ok=True)
        self.exe = self.work_dir / program.name
        shutil.copy2(program, self.exe)
        env = dict(os.environ, LANG=lang, LC_ALL=lang)
        self.process = subprocess.Popen([WINE, windows_path(self.exe)], cwd="/",
                                        env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        found = wait_for(lambda: self._own_form(), what="the main window")
        self.hwnd = found["hwnd"]

    def _own_form(self):
        forms = self.driver.top(FORM_CLASS)
        return forms[0] if forms else None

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

    def key(self, hwnd, vk):
        self.driver.ask("key", hwnd, vk)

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


def split_lines(text):
    lines = text.split("\r\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def screenshot(path, window=None):
    """Saves the screen, or the window's rectangle of it, as PNG."""
    args = ["import", "-window", "root"]
    if window is not None:
        x, y, w, h = window["window"]
        args += ["-crop", f"{w}x{h}+{x}+{y}"]
    subprocess.run(args + [str(path)], check=True)
