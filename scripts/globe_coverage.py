#!/usr/bin/env python3
"""How full the globe scene's background looks: the share of lit pixels beside the ball.

Reads captured frames (PNG, 8-bit RGB or RGBA, as plovnik-capture writes them) and, for each, counts
the pixels of two regions of the 1280 x 720 frame whose brightest channel is above 40 of 255: left of
the ball above the gravestone, and right of the ball above the devil. Prints one line per frame, then
the median share and how many frames have less than 10 % lit.

    build/plovnik-capture --from 0:48 --to 1:02 --fps 2 --out frames
    scripts/globe_coverage.py frames/frame_*.png
"""
import os
import sys

# The PNG reader the tests use.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
from pngread import read_png  # noqa: E402

LIT_ABOVE = 40
SPARSE_BELOW = 0.10
# (x0, y0, x1, y1) in frame pixels, y counted from the top, 1280 x 720 frames.
REGIONS = {
    "left": (0, 0, 480, 300),     # left of the ball, above the gravestone
    "right": (880, 0, 1280, 320),  # right of the ball, above the devil
}


def lit_share(rows, region):
    """The share of the region's pixels (rows of (r, g, b), top first) whose brightest channel is lit."""
    width, height = len(rows[0]), len(rows)
    sx, sy = width / 1280.0, height / 720.0
    x0, y0, x1, y1 = (int(region[0] * sx), int(region[1] * sy), int(region[2] * sx), int(region[3] * sy))
    lit = 0
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            if max(row[x]) > LIT_ABOVE:
                lit += 1
    return lit / float((x1 - x0) * (y1 - y0))


def main(paths):
    if not paths:
        print(__doc__.strip())
        return 2
    shares = []
    for path in paths:
        png = read_png(path)
        parts = {name: lit_share(png, r) for name, r in REGIONS.items()}
        # Both regions together, weighted by their areas.
        areas = {name: (r[2] - r[0]) * (r[3] - r[1]) for name, r in REGIONS.items()}
        both = sum(parts[n] * areas[n] for n in parts) / sum(areas.values())
        shares.append(both)
        print("%s  left %5.1f %%  right %5.1f %%  both %5.1f %%" %
              (path, 100 * parts["left"], 100 * parts["right"], 100 * both))
    ordered = sorted(shares)
    n = len(ordered)
    median = ordered[n // 2] if n % 2 else (ordered[n // 2 - 1] + ordered[n // 2]) / 2
    sparse = sum(1 for s in shares if s < SPARSE_BELOW)
    print("frames %d  median lit %.1f %%  frames under %d %% lit: %d" %
          (n, 100 * median, int(100 * SPARSE_BELOW), sparse))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
