#!/usr/bin/env python3
"""Whole-process timings of tessly-cli against other programs, in one run.

What a user waits for is the whole program: start, read, work, write. This
script runs ours and the peers on the same 4096 x 4096 test pictures
(photo-like, noisy, smooth; made by tessly-bench-tool), interleaved, several
rounds, and prints the median wall time and the median CPU time (user +
system, all threads) of each, with the ratio to the reference peer and, for
PNG, the file sizes against libpng's defaults.

  PNG save:  tessly-cli convert X.bmp X.png   vs  vips copy X.v X.png,
             libpng defaults (tessly-bench-tool libpng-save), Pillow, OpenCV
  geometry:  tessly-cli flip / turn X.bmp       vs  vips flip / rot X.v
             (BMP to BMP against vips's own uncompressed .v to .v)
  noise:     tessly-cli clouds (six octaves of tileable noise, coloured
             and blended, written as BMP)   vs  vips perlin (one octave,
             written as .v, float and --uchar)

Peers that are not installed are skipped (Debian: libvips-tools for vips,
python3-pil for Pillow, python3-opencv for OpenCV; the Python peers run
under /usr/bin/python3, whose start-up is part of their time).

  bench/whole_process.py [--build build] [--side 4096] [--runs 5] [--only png|geometry|noise]
"""
import argparse
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SYSTEM_PYTHON = "/usr/bin/python3"
PILLOW = "import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2])"
OPENCV = "import sys, cv2; cv2.imwrite(sys.argv[2], cv2.imread(sys.argv[1], cv2.IMREAD_UNCHANGED))"
PICTURES = ["photo", "noisy", "smooth"]


def python_has(module):
    if not os.access(SYSTEM_PYTHON, os.X_OK):
        return False
    return subprocess.run([SYSTEM_PYTHON, "-c", "import " + module],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def run(command):
    """Runs command; returns (wall seconds, CPU seconds of the child)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), done.stderr.decode(errors="replace")))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def measure(groups, runs):
    """groups: {name: [(contestant, command, output or None)]}. Every round
    runs every group's contestants in a fresh random order, so slow phases of
    a shared machine fall on all of them alike."""
    times = {(g, c): [] for g, entries in groups.items() for c, _, _ in entries}
    for g, entries in groups.items():  # warm the page cache and the programs
        for _, command, _ in entries:
            run(command)
    for _ in range(runs):
        for g, entries in groups.items():
            order = list(entries)
            random.shuffle(order)
            for contestant, command, _ in order:
                times[(g, contestant)].append(run(command))
    return times


def table(groups, times, reference, sizes_against=None):
    lines = []
    head = "| what | program | wall s | CPU s | wall / %s | CPU / %s |" % (reference, reference)
    rule = "|---|---|---:|---:|---:|---:|"
    if sizes_against:
        head += " MiB | size / %s |" % sizes_against
        rule += "---:|---:|"
    lines += [head, rule]
    for g, entries in groups.items():
        med = {c: (statistics.median(w for w, _ in times[(g, c)]), statistics.median(u for _, u in times[(g, c)]))
               for c, _, _ in entries}
        ref = med.get(reference)
        size = {c: os.path.getsize(out) for c, _, out in entries if out}
        for contestant, _, out in entries:
            wall, cpu = med[contestant]
            row = "| %s | %s | %.3f | %.3f | %s | %s |" % (
                g, contestant, wall, cpu,
                "%.2f" % (wall / ref[0]) if ref else "-", "%.2f" % (cpu / ref[1]) if ref else "-")
            if sizes_against:
                base = size.get(sizes_against)
                row += " %.2f | %s |" % (size[contestant] / 2**20,
                                          "%.1f %%" % (100.0 * size[contestant] / base) if base else "-")
            lines.append(row)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build"))
    parser.add_argument("--side", type=int, default=4096)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", choices=["png", "geometry", "noise"])
    args = parser.parse_args()

    cli = os.path.join(args.build, "src", "cli", "tessly-cli")
    tool = os.path.join(args.build, "bench", "tessly-bench-tool")
    for program in (cli, tool):
        if not os.access(program, os.X_OK):
            sys.exit("%s is missing: build first (scripts/setup)" % program)
    vips = shutil.which("vips")
    pillow, opencv = python_has("PIL"), python_has("cv2")
    skipped = [name for name, have in (("vips", vips), ("Pillow", pillow), ("OpenCV", opencv)) if not have]

    folder = tempfile.mkdtemp(prefix="tessly-whole-")
    try:
        subprocess.run([tool, "pictures", folder, str(args.side)], check=True)
        path = lambda name: os.path.join(folder, name)
        if vips:
            for p in PICTURES:
                subprocess.run([vips, "copy", path(p + ".bmp"), path(p + ".v")], check=True)
        print("# whole-process timings, %d x %d, median of %d interleaved runs" % (args.side, args.side, args.runs))
        print("load average at start: %.1f %.1f %.1f" % os.getloadavg())
        if skipped:
            print("skipped (not installed): " + ", ".join(skipped))

        if args.only in (None, "png"):
            groups = {}
            for p in PICTURES:
                entries = [("tessly-cli", [cli, "convert", path(p + ".bmp"), path(p + "-ours.png")], path(p + "-ours.png")),
                           ("libpng", [tool, "libpng-save", path(p + ".bmp"), path(p + "-libpng.png")],
                            path(p + "-libpng.png"))]
                if vips:
                    entries.append(("vips", [vips, "copy", path(p + ".v"), path(p + "-vips.png")], path(p + "-vips.png")))
                if pillow:
                    entries.append(("Pillow", [SYSTEM_PYTHON, "-c", PILLOW, path(p + ".bmp"), path(p + "-pil.png")],
                                    path(p + "-pil.png")))
                if opencv:
                    entries.append(("OpenCV", [SYSTEM_PYTHON, "-c", OPENCV, path(p + ".bmp"), path(p + "-cv.png")],
                                    path(p + "-cv.png")))
                groups["png " + p] = entries
            times = measure(groups, args.runs)
            print("\n## PNG save\n")
            print(table(groups, times, "vips" if vips else "libpng", sizes_against="libpng"))

        if args.only in (None, "geometry"):
            src = path("photo.bmp")
            jobs = [("flip", ["flip", "--direction", "horizontal"], ["flip", path("photo.v"), path("o.v"), "horizontal"]),
                    ("half turn", ["turn", "--angle", "180"], ["rot", path("photo.v"), path("o.v"), "d180"]),
                    ("quarter turn", ["turn", "--angle", "90-clockwise"], ["rot", path("photo.v"), path("o.v"), "d90"])]
            groups = {}
            for name, ours, theirs in jobs:
                entries = [("tessly-cli", [cli] + ours + [src, path("o.bmp")], None)]
                if vips:
                    entries.append(("vips", [vips] + theirs, None))
                groups[name] = entries
            times = measure(groups, args.runs)
            print("\n## Geometry (BMP to BMP; vips .v to .v)\n")
            print(table(groups, times, "vips" if vips else "tessly-cli"))
        if args.only in (None, "noise"):
            side = str(args.side)
            entries = [("tessly-cli", [cli, "clouds", "--width", side, "--height", side, path("clouds.bmp")], None)]
            if vips:
                entries.append(("vips", [vips, "perlin", path("perlin.v"), side, side, "--cell-size", "64"], None))
                entries.append(("vips --uchar",
                                [vips, "perlin", path("perlin8.v"), side, side, "--cell-size", "64", "--uchar"], None))
            groups = {"noise": entries}
            times = measure(groups, args.runs)
            print("\n## Noise (tessly-cli clouds: 6 octaves, coloured, BMP; vips perlin: 1 octave, .v)\n")
            print(table(groups, times, "vips" if vips else "tessly-cli"))
        print("\nload average at end: %.1f %.1f %.1f" % os.getloadavg())
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
