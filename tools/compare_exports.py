#!/usr/bin/env python3
"""Exports the same random settings with two builds of ondulix-render to every
kind of file (.gif, .mp4, .webm, .webp, .apng and numbered .png/.jpg/.bmp
frames), with random --size/--scale, --encoding, --loop-count, --quality,
--fps, --first and a mask, and compares everything they give: every file
written, standard output, standard error and the exit status. A maintainer's
check that a change to the export leaves its files byte for byte as they were.

Usage: compare_exports.py OLD_RENDER NEW_RENDER [--cases N] [--seed S] [--repeat-old]

Both builds write into the same folder, one after the other, so that the
paths in their messages are the same. With --repeat-old the old build runs
each case twice as well, to tell an encoder that is not deterministic run to
run from a change.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_renders import bmp, settings_text  # noqa: E402

KINDS = ["gif", "mp4", "webm", "webp", "apng", "png", "jpg", "bmp"]


def options(rnd, kind, pictures, masks, onx):
    args = ["--settings", onx, "--threads", str(rnd.choice([1, 2]))]
    view = rnd.choice(pictures)
    if view:
        args += ["--view", view]
    if rnd.random() < 0.4:
        args += ["--mask", rnd.choice(masks)]
    args += ["--frames", str(rnd.randint(1, 9))] if rnd.random() < 0.9 else ["--loop"]
    animation = kind in ("gif", "mp4", "webm", "webp", "apng")
    name = "out." + kind if animation else "f%03d." + kind
    args += ["--out", name]
    if rnd.random() < 0.25:
        args += ["--first", str(rnd.randint(1, 30))]
    r = rnd.random()
    if r < 0.3:
        w, h = rnd.choice([(rnd.randint(1, 200), rnd.randint(1, 200)), (rnd.randint(1, 300), 0),
                           (0, rnd.randint(1, 300)), (20000, 20), (17000, 0)])
        args += ["--size", (str(w) if w else "") + "x" + (str(h) if h else "")]
    elif r < 0.5:
        args += ["--scale", rnd.choice(["0.5", "0.25", "1", "1.5", "2", "0.333", "17"])]
    if animation or rnd.random() < 0.1:  # the others refuse these, which is compared too
        if rnd.random() < 0.5:
            args += ["--encoding", rnd.choice(["fast", "balanced", "small"])]
        if rnd.random() < 0.4:
            args += ["--loop-count", str(rnd.choice([0, 1, 2, 5, 65535]))]
        if rnd.random() < 0.4:
            args += ["--fps", rnd.choice(["25", "29.97", "30000/1001", "10", "60", "51", "1000"])]
    if rnd.random() < 0.4:
        args += ["--quality", str(rnd.choice([1, 10, 50, 85, 90, 99, 100]))]
    return args


def run(binary, args, folder):
    for entry in os.listdir(folder):
        path = os.path.join(folder, entry)
        shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    p = subprocess.run([binary] + args, capture_output=True, cwd=folder)
    files = {}
    for entry in sorted(os.listdir(folder)):
        with open(os.path.join(folder, entry), "rb") as f:
            files[entry] = f.read()
    return p.returncode, p.stdout, p.stderr, files


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("--cases", type=int, default=200)
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--repeat-old", action="store_true")
    a = ap.parse_args()
    old_bin, new_bin = os.path.abspath(a.old), os.path.abspath(a.new)
    rnd = random.Random(a.seed)
    same = different = unsteady = 0
    by_kind = {}
    statuses = {}
    with tempfile.TemporaryDirectory() as tmp:
        pictures = [None]
        for i, (w, h) in enumerate([(97, 61), (64, 48), (1, 7), (160, 90), (400, 226)]):
            path = os.path.join(tmp, f"p{i}.bmp")
            bmp(path, w, h, rnd)
            pictures.append(path)
        masks = []
        for i, (w, h) in enumerate([(40, 30), (97, 61)]):
            path = os.path.join(tmp, f"m{i}.bmp")
            bmp(path, w, h, rnd)
            masks.append(path)
        out = os.path.join(tmp, "out")
        os.mkdir(out)
        for case in range(a.cases):
            kind = KINDS[case % len(KINDS)]
            onx = os.path.join(tmp, f"s{case}.onx")
            with open(onx, "w", newline="") as f:
                f.write(settings_text(rnd))
            args = options(rnd, kind, pictures, masks, onx)
            old = run(old_bin, args, out)
            if a.repeat_old and run(old_bin, args, out) != old:
                unsteady += 1
                print(f"case {case}: the old build differs from itself: {' '.join(args)}")
                continue
            new = run(new_bin, args, out)
            statuses[old[0]] = statuses.get(old[0], 0) + 1
            tally = by_kind.setdefault(kind, [0, 0])
            if old == new:
                same += 1
                tally[0] += 1
                continue
            different += 1
            tally[1] += 1
            what = [n for n, i in (("status", 0), ("stdout", 1), ("stderr", 2), ("files", 3)) if old[i] != new[i]]
            print(f"case {case} ({kind}) differs in {', '.join(what)}: {' '.join(args)}")
            if old[2] != new[2]:
                print("  old stderr:", old[2].decode(errors="replace").strip())
                print("  new stderr:", new[2].decode(errors="replace").strip())
    print(f"{same} same, {different} different, {unsteady} unsteady in the old build; exit statuses {statuses}")
    print("by kind (same, different):", {k: tuple(v) for k, v in sorted(by_kind.items())})
    return 1 if different else 0


if __name__ == "__main__":
    sys.exit(main())
