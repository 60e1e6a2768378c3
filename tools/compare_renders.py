#!/usr/bin/env python3
"""Renders the same random settings with two builds of ondulix-render and
compares everything they give: standard output (the raw frames), standard
error and the exit status. A maintainer's check that a change leaves the
frames byte for byte as they were.

Usage: compare_renders.py OLD_RENDER NEW_RENDER [--cases N] [--seed S] [--frames F] [--new-arg=ARG ...]

Each --new-arg goes to the new build only (none, to check that the default is
unchanged; --new-arg=--smooth to see what an option changes). Settings files and pictures are made in a temporary
folder; the built-in pictures are used as well.
"""
import argparse
import hashlib
import os
import random
import struct
import subprocess
import sys
import tempfile

# The 41 fields in the order of the settings file, with their start-up texts.
FIELDS = [
    ("fxBothUpDown", 2), ("fxBothLeftRight", 2), ("fxBothUDF", -128), ("fxBothLRT", 128), ("fxBothUDInc", 2),
    ("fxBothUDT", 128), ("fxBothLRF", -128), ("fxBothLRInc", 2),
    ("fxUDF", -200), ("fxUDT", 100), ("fxUDInc", 3), ("fxUDPks", 1),
    ("fxLRF", 0), ("fxLRInc", 6), ("fxLRPks", 2), ("fxLRT", -180),
    ("fxAmpF", -80), ("fxAInc", 1), ("fxAmpT", -20), ("fxWvlF", 128), ("fxWInc", 1), ("fxWvlT", 28),
    ("fxPhsF", -100), ("fxPInc", 2), ("fxPhsT", 12),
    ("fxSelfUDF", -200), ("fxSelfLRF", 128), ("fxSelfUDT", 20), ("fxSelfLRT", -100), ("fxSelfUDInc", 2),
    ("fxSelfLRInc", 1),
    ("fxBfrUDF", -150), ("fxBfrUDInc", 1), ("fxBfrUDT", 85), ("fxBfrLRF", 64), ("fxBfrLRinc", 2), ("fxBfrLRT", -100),
    ("fxSwzF", -64), ("fxSwzT", 150), ("fxSwzInc", 2),
    ("fxInterval", 50),
]


def settings_text(rnd):
    order = list(range(1, 8))
    rnd.shuffle(order)
    lines = [str(p) for p in order]
    for name, start in FIELDS:
        if name == "fxInterval":
            value = 50
        elif rnd.random() < 0.4:
            value = start
        elif name.endswith(("Inc", "inc")):
            value = rnd.choice([1, 2, 3, 5, -2, 7])
        elif "Pks" in name or name in ("fxBothUpDown", "fxBothLeftRight"):
            value = rnd.choice([1, 2, 3, -2, 5, 0]) if rnd.random() < 0.9 else rnd.randint(-40, 40)
        elif name.startswith("fxWvl"):
            value = rnd.choice([rnd.randint(1, 200), -rnd.randint(1, 50)])
        else:
            value = rnd.randint(-260, 260)
        lines.append(str(value))
    boxes = [rnd.random() < 0.5 for _ in range(9)]
    lines += ["1" if b else "0" for b in boxes]
    return "\r\n".join(lines) + "\r\n"


def bmp(path, w, h, rnd):
    row = (3 * w + 3) // 4 * 4
    data = bytearray()
    kind = rnd.randint(0, 2)
    for y in range(h):
        line = bytearray()
        for x in range(w):
            if kind == 0:
                line += bytes(((x * 7 + y) & 255, (x + y * 3) & 255, (x * y) & 255))
            elif kind == 1:
                line += bytes(rnd.randrange(256) for _ in range(3))
            else:
                v = 255 if (x // 8 + y // 8) % 2 else 0
                line += bytes((v, 255 - v, v // 2))
        line += bytes(row - 3 * w)
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def run(binary, args):
    p = subprocess.run([binary] + args, capture_output=True)
    return p.returncode, hashlib.sha256(p.stdout).hexdigest(), p.stderr


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--cases", type=int, default=60)
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--frames", type=int, default=8)
    ap.add_argument("--new-arg", action="append", default=[])
    a = ap.parse_args()
    rnd = random.Random(a.seed)
    different = 0
    statuses = {}
    with tempfile.TemporaryDirectory() as tmp:
        pictures = [None]
        for i, (w, h) in enumerate([(97, 61), (256, 256), (1, 7), (320, 180)]):
            path = os.path.join(tmp, f"p{i}.bmp")
            bmp(path, w, h, rnd)
            pictures.append(path)
        for case in range(a.cases):
            onx = os.path.join(tmp, f"s{case}.onx")
            with open(onx, "w", newline="") as f:
                f.write(settings_text(rnd))
            args = ["--settings", onx, "--frames", str(a.frames), "--raw", "--threads", str(rnd.choice([1, 2, 3]))]
            view = rnd.choice(pictures)
            if view:
                args += ["--view", view]
            buffer = rnd.choice(pictures)
            if buffer:
                args += ["--buffer", buffer]
            old = run(a.old, args)
            new = run(a.new, args + a.new_arg)
            statuses[old[0]] = statuses.get(old[0], 0) + 1
            if old != new:
                different += 1
                print(f"case {case}: differs: {' '.join(args)}", file=sys.stderr)
                print(f"  old: {old[0]} {old[1]} {old[2][:200]!r}", file=sys.stderr)
                print(f"  new: {new[0]} {new[1]} {new[2][:200]!r}", file=sys.stderr)
    print(f"{a.cases - different} same, {different} different; exit statuses of the old build: {statuses}")
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
