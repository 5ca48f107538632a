#!/usr/bin/python3
"""The timed runs of bench_fast_start.sh: drives the program under Wine as a
player does and prints the table. Wine's environment (wine_env.sh), nginx
serving --upinfo at --base-url and the installs under --data must be there.

A run: the program starts in the install's folder, the start button is
clicked, and while the confirmation is up the record file is deleted (runs
without records) or the page cache dropped (cold runs); the time runs from
the click on Yes until the box of the last line (MSG) is up. Then OK, the
run's end, and the checks that every DLD line found its file current.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "whole_program"))
import harness  # noqa: E402

RECORD_FILE = "digest_records.txt"
STATUS_LOG_ID = 102
LAST_MESSAGE = "確認が終わりました"
CURRENT = "ダウンロード済み: "
SHAPES = {"big": "4 files of 1 GiB", "small": "5,000 files of 64 KiB"}
# The goals for a run with valid records, in seconds.
RECORD_GOALS = {"big": 0.5, "small": 1.0}
# The goal for a run without records on two cores, as a multiple of openssl.
NO_RECORD_GOAL = 0.6


def install(data, shape):
    """The install's folder and its files with their fingerprints."""
    folder = data / shape
    files = []
    for line in (data / f"{shape}.fingerprints").read_text().splitlines():
        name, fingerprint = line.split("\t")
        files.append((name, fingerprint))
    return folder, files


def write_update_information(path, base_url, files):
    lines = [f"DLD\t{base_url}/files/{name}\t{fingerprint}" for name, fingerprint in files]
    lines.append(f"MSG\t{LAST_MESSAGE}")
    data = "".join(line + "\r\n" for line in lines).encode("shift_jis")
    path.write_bytes(data)


def process_figures(pid):
    """Peak resident memory (KiB) and bytes read by read calls of a process."""
    status = Path(f"/proc/{pid}/status").read_text()
    peak = next(int(line.split()[1]) for line in status.splitlines() if line.startswith("VmHWM:"))
    io = Path(f"/proc/{pid}/io").read_text()
    rchar = next(int(line.split()[1]) for line in io.splitlines() if line.startswith("rchar:"))
    return peak, rchar


def drop_caches():
    subprocess.run(["sync"], check=True)
    Path("/proc/sys/vm/drop_caches").write_text("3\n")


def mouse_press(program, dialog, caption):
    for child in program.dialog_parts(dialog):
        if child["class"].lower() == "button" and child["text"] == caption:
            program.mouse_click(child["hwnd"])
            return
    raise AssertionError(f"no button {caption} in {dialog['text']}")


class Runs:
    def __init__(self, args):
        self.args = args
        self.driver = harness.WindowDriver()
        self.two_cores = args.work / "wine_on_two_cores.sh"
        self.two_cores.write_text('#!/bin/sh\nexec taskset -c 0,1 /usr/lib/wine/wine64 "$@"\n')
        self.two_cores.chmod(0o755)

    def close(self):
        self.driver.close()

    def cpu_counts(self):
        """What the counting program prints, without and under taskset. Its
        output goes to a file: Wine's services, when it starts them, keep a
        pipe open long after the program has ended."""
        exe = harness.windows_path(self.args.cpu_count)
        counts = []
        for wine in (harness.WINE, str(self.two_cores)):
            with tempfile.TemporaryFile("w+", dir=self.args.work) as out:
                subprocess.run([wine, exe], stdout=out, stderr=subprocess.DEVNULL, check=True)
                out.seek(0)
                counts.append(out.read().strip())
        return counts

    def program_run(self, program_exe, folder, files, wine=None, records=True, cold=False):
        """One timed run: (seconds to the box, peak KiB, bytes read, seconds
        until the status log, read back, holds every line)."""
        saved = harness.WINE
        harness.WINE = str(wine or saved)
        try:
            program = harness.GameStarter(self.driver, folder, program=Path(program_exe))
        finally:
            harness.WINE = saved
        try:
            program.mouse_click(program.button(harness.START_BUTTON)["hwnd"])
            confirmation = program.wait_dialog(harness.CONFIRM_CAPTION)
            if not records:
                (folder / RECORD_FILE).unlink(missing_ok=True)
            if cold:
                drop_caches()
            log = program.control(id=STATUS_LOG_ID)["hwnd"]
            yes = next(c for c in program.dialog_parts(confirmation)
                       if c["class"].lower() == "button" and c["text"] == harness.YES)
            start = time.monotonic()
            program.mouse_click(yes["hwnd"])
            deadline = start + 900
            while True:
                boxes = [d for d in program.dialogs() if d["text"] == harness.BOX_CAPTION]
                if boxes:
                    took = time.monotonic() - start
                    break
                if time.monotonic() > deadline:
                    raise AssertionError("no box within 900 s")
                time.sleep(0.005)
            # Reading the log puts in any lines it holds back.
            log_lines = harness.split_lines(self.driver.ask("text", log))
            whole = time.monotonic() - start
            if len(log_lines) < 2 * len(files):
                raise AssertionError(f"the status log read back {len(log_lines)} lines")
            box = boxes[0]
            shown = (box["text"], program.dialog_text(box))
            if shown != harness.message_box(LAST_MESSAGE):
                raise AssertionError(f"the run showed {shown!r}, not the last line's message")
            mouse_press(program, box, harness.OK)
            program.wait_gone(box)
            if program.next_box(timeout=120) is not None:
                raise AssertionError("the run showed another box after the last line")
            peak, read = process_figures(program.process.pid)
            texts = program.status_texts()
            current = sum(1 for t in texts if t.startswith(CURRENT))
            if current != len(files):
                odd = [t for t in texts if not t.startswith(CURRENT) and not t.startswith("ダウンロード: ")]
                raise AssertionError(f"{current} of {len(files)} files current; log: {odd[:5]}")
            print(f"  {took:.3f} s to the box, {whole:.3f} s to the whole log, peak {peak / 1024:.1f} MiB,"
                  f" read {read / 1048576:.1f} MiB", file=sys.stderr)
            return took, peak, read, whole
        finally:
            program.stop()

    def openssl_run(self, folder, files):
        with tempfile.NamedTemporaryFile("r", dir=self.args.work) as peak_file:
            start = time.monotonic()
            out = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file.name, "openssl", "dgst", "-sha1",
                                  *[str(folder / name) for name, _ in files]],
                                 check=True, capture_output=True, text=True).stdout
            took = time.monotonic() - start
            peak = int(peak_file.read().strip().splitlines()[-1])
        expected = {name: fingerprint for name, fingerprint in files}
        for line in out.splitlines():
            name, digest = line.split(")= ")
            name = Path(name[len("SHA1("):]).name
            digest = digest.upper()
            if digest[0:2] + digest[9:11] + digest[16:18] + digest[25:27] + digest[32:34] != expected[name]:
                raise AssertionError(f"openssl disagrees with the fingerprint of {name}")
        return took, peak, sum((folder / name).stat().st_size for name, _ in files), None


def warm_up(folder, files):
    """Reads every file once, so that the page cache holds them all."""
    for name, _ in files:
        with open(folder / name, "rb") as f:
            while f.read(1 << 24):
                pass


def median_best(samples):
    """Median and best time to the box, peak memory, bytes read, median time
    to the whole log (None for openssl)."""
    times = [s[0] for s in samples]
    wholes = [s[3] for s in samples if s[3] is not None]
    return (statistics.median(times), min(times), max(s[1] for s in samples), max(s[2] for s in samples),
            statistics.median(wholes) if wholes else None)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", type=Path, required=True)
    parser.add_argument("--upinfo", type=Path, required=True)
    parser.add_argument("--base-url", required=True)
    parser.add_argument("--program", type=Path, required=True)
    parser.add_argument("--base-program", type=Path, required=True)
    parser.add_argument("--base-name", required=True)
    parser.add_argument("--cpu-count", type=Path, required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--base-small-runs", type=int, default=1)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("shapes", nargs="+", choices=sorted(SHAPES))
    args = parser.parse_args()
    root = os.geteuid() == 0
    cores = len(os.sched_getaffinity(0))

    load_before = os.getloadavg()[0]
    runs = Runs(args)
    results = {}
    try:
        plain, limited = runs.cpu_counts()
        for shape in args.shapes:
            count = args.runs
            base_count = args.runs if shape == "big" else args.base_small_runs
            folder, files = install(args.data, shape)
            write_update_information(args.upinfo, args.base_url, files)
            rows = {}
            print(f"{SHAPES[shape]}: warming the page cache", file=sys.stderr)
            warm_up(folder, files)
            rows["openssl"] = [runs.openssl_run(folder, files) for _ in range(count)]
            print(f"{SHAPES[shape]}: the program of {args.base_name}", file=sys.stderr)
            rows["base"] = [runs.program_run(args.base_program, folder, files) for _ in range(base_count)]
            print(f"{SHAPES[shape]}: without records, every core", file=sys.stderr)
            rows["none_all"] = [runs.program_run(args.program, folder, files, records=False)
                                for _ in range(count)]
            print(f"{SHAPES[shape]}: without records, two cores", file=sys.stderr)
            rows["none_two"] = [runs.program_run(args.program, folder, files, wine=runs.two_cores, records=False)
                                for _ in range(count)]
            print(f"{SHAPES[shape]}: records, warm", file=sys.stderr)
            rows["warm"] = [runs.program_run(args.program, folder, files) for _ in range(count)]
            if root:
                print(f"{SHAPES[shape]}: records, cold", file=sys.stderr)
                rows["cold"] = [runs.program_run(args.program, folder, files, cold=True) for _ in range(count)]
            results[shape] = rows
    finally:
        runs.close()

    print()
    print(f"Seconds from Yes to the last line's box, median and best of {args.runs} runs of each kind (of")
    print(f"{args.base_small_runs} for the program of {args.base_name} on 5,000 x 64 KiB). Peak memory: VmHWM of the")
    print("program's Wine process (openssl: max RSS). Read: what the process's read calls took in (rchar):")
    print("the files' bytes and, under Wine, every reply of the Wine server. Log: median seconds from Yes")
    print("until the status log, read back once the box is up, holds every line (lines held back go in then).")
    print(f"Processors under taskset -c 0,1: {limited}  (without: {plain})")
    print(f"Load average (1 min) before the runs {load_before:.1f}, after {os.getloadavg()[0]:.1f}:"
          " other work on the machine slows the runs.")
    labels = {
        "warm": "records, warm",
        "cold": "records, cold (caches dropped)",
        "none_two": "no records, 2 cores (taskset)",
        "none_all": f"no records, all {cores} cores",
        "base": f"before the records ({args.base_name}), warm",
        "openssl": "openssl dgst -sha1, warm",
    }
    for shape, rows in results.items():
        openssl = median_best(rows["openssl"])[0]
        print()
        print(f"{SHAPES[shape]:36} {'median s':>9} {'best s':>8} {'x openssl':>9} {'log s':>8} {'peak MiB':>9}"
              f" {'read MiB':>9}  goal")
        for key in ("warm", "cold", "none_two", "none_all", "base", "openssl"):
            if key not in rows:
                if key == "cold":
                    print(f"{labels[key]:36} skipped: not root (cold runs drop the page cache)")
                continue
            median, best, peak, read, whole = median_best(rows[key])
            whole = "" if whole is None else f"{whole:.3f}"
            goal = ""
            if key in ("warm", "cold"):
                limit = RECORD_GOALS[shape]
                goal = f"<= {limit} s  {'met' if median <= limit else 'MISSED'}"
            elif key == "none_two":
                goal = f"<= {NO_RECORD_GOAL} x openssl  {'met' if median / openssl <= NO_RECORD_GOAL else 'MISSED'}"
            print(f"{labels[key]:36} {median:9.3f} {best:8.3f} {median / openssl:9.2f} {whole:>8} {peak / 1024:9.1f} "
                  f"{read / 1048576:9.1f}  {goal}")
        base = median_best(rows["base"])[0]
        print(f"  before the records / records warm: {base / median_best(rows['warm'])[0]:.1f} times;"
              f" before / no records on 2 cores: {base / median_best(rows['none_two'])[0]:.2f} times")
    if len(results) > 1:
        print()
        print("Peak memory of the program (MiB) by shape:")
        for key in ("warm", "none_two", "none_all", "base"):
            peaks = "  ".join(f"{SHAPES[s]} {median_best(r[key])[2] / 1024:.1f}" for s, r in results.items())
            print(f"  {labels[key]:36} {peaks}")


if __name__ == "__main__":
    main()
