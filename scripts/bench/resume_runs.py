#!/usr/bin/env python3
"""The runs of bench_resume.sh: the program's update run and curl's two
calls over the cutting relay, and the bytes nginx sent for each."""
import argparse
import filecmp
import socket
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "whole_program"))
import harness  # noqa: E402

BIG = "/files/big.bin"
MIB = 1 << 20
# What may be fetched again after the break: the rest of the file, and at
# most one more MiB (a piece received but not yet written when it broke).
SIZE = 1024 * MIB
CUT = 900 * MIB
GOAL_EXTRA = SIZE - CUT + MIB


def arm_cut(relay_port):
    with socket.create_connection(("127.0.0.1", relay_port + 100)) as control:
        control.recv(16)


def sent_for_big(log):
    """Bytes nginx sent for each request of the big file so far."""
    if not log.exists():
        return []
    return [int(line.split()[2]) for line in log.read_text().splitlines() if line.startswith(BIG + " ")]


def wait_logged(log, count):
    deadline = time.monotonic() + 10
    while len(sent_for_big(log)) < count and time.monotonic() < deadline:
        time.sleep(0.1)
    return sent_for_big(log)


def program_run(args, source, log):
    game = args.work / "game"
    fingerprint = harness.fingerprint(source)
    info = f"DLD\t{args.base_url}{BIG}\t{fingerprint}\r\nMSG\tdone\r\n".encode("shift_jis")
    (args.work / "www" / "qzd" / "updates" / "1.0" / "upinfo.txt").write_bytes(info)
    before = len(sent_for_big(log))
    arm_cut(args.relay_port)
    driver = harness.WindowDriver()
    program = harness.GameStarter(driver, game, program=args.program)
    try:
        start = time.monotonic()
        boxes = program.update(timeout=900)
        took = time.monotonic() - start
    finally:
        program.stop()
        driver.close()
    if boxes != [harness.message_box("done")]:
        raise AssertionError(f"the run showed {boxes!r}")
    if not filecmp.cmp(source, game / "big.bin", shallow=False):
        raise AssertionError("the program's file differs from the server's")
    leftovers = sorted(p.name for p in game.glob("~gs*"))
    if leftovers:
        raise AssertionError(f"the run left {leftovers}")
    return wait_logged(log, before + 2)[before:], took


def curl_run(args, source, log):
    target = args.work / "curl" / "big.bin"
    before = len(sent_for_big(log))
    arm_cut(args.relay_port)
    url = args.base_url + BIG
    start = time.monotonic()
    first = subprocess.run(["curl", "-s", "-o", str(target), url])
    if first.returncode == 0:
        raise AssertionError("the relay did not cut curl's first transfer")
    subprocess.run(["curl", "-s", "-f", "-C", "-", "-o", str(target), url], check=True)
    took = time.monotonic() - start
    if not filecmp.cmp(source, target, shallow=False):
        raise AssertionError("curl's file differs from the server's")
    return wait_logged(log, before + 2)[before:], took


def describe(who, sent, took):
    extra = sum(sent[1:])
    print(f"{who}: {len(sent)} requests, first {sent[0] / MIB:.1f} MiB, after the break {extra / MIB:.1f} MiB,"
          f" {took:.1f} s")
    return extra


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--base-url", required=True)
    parser.add_argument("--program", type=Path, required=True)
    args = parser.parse_args()
    args.relay_port = int(args.base_url.rsplit(":", 1)[1])
    source = args.work / "www" / BIG.lstrip("/")
    log = args.work / "access.log"
    program_extra = describe("program", *program_run(args, source, log))
    curl_extra = describe("curl -C -", *curl_run(args, source, log))
    verdict = "met" if program_extra <= GOAL_EXTRA else "MISSED"
    print(f"fetched after the break: program {program_extra / MIB:.1f} MiB (goal at most the rest and 1 MiB,"
          f" {GOAL_EXTRA / MIB:.0f} MiB: {verdict}),"
          f" program/curl ratio {program_extra / max(curl_extra, 1):.3f}")
    return 0 if program_extra <= GOAL_EXTRA else 1


if __name__ == "__main__":
    sys.exit(main())
