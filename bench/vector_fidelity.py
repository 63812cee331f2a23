#!/usr/bin/python3
"""How clean and faithful the vector exports are, on the OutLines of real photographs.

    bench/vector_fidelity.py BATCH_TOOL [PHOTO...]

For each photo the batch tool writes the OutLine at sensitivity 65 (BMP) and its outlines and
single strokes, and its regions simplified to 300 as SVG. Then:
- Outlines beside the `potrace` command with its default settings on the same bitmap: total path
  length and number of segments (lines and curves), and how much of each drawing, rendered at the
  OutLine's size, lies within one pixel of the other both ways.
- Single strokes: spurs (an open path shorter than 3 px from a free end to a line), closed paths
  enclosing less than 4 px², the share of the OutLine's middle lines (skeleton, holes under 4 px
  filled) within one pixel of the strokes and of the strokes within one pixel of the OutLine, and
  the pen-up travel between paths.
- Regions: drawn on magenta, the pixels more than half magenta (seams); border paths that share more
  than their end points.

BATCH_TOOL is build/release/src/batch/dravolin-batch; the photos default to Debian's
mate-backgrounds. Needs potrace, librsvg2-bin and python3-skimage from Debian.
"""
import math
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import numpy as np
from scipy import ndimage
from skimage import io, morphology

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from region_fidelity import read_project  # noqa: E402

PHOTOS = [
    "/usr/share/backgrounds/mate/nature/LadyBird.jpg",
    "/usr/share/backgrounds/mate/nature/Garden.jpg",
    "/usr/share/backgrounds/mate/nature/FreshFlower.jpg",
    "/usr/share/backgrounds/mate/abstract/Elephants.jpg",
]
SENSITIVITY = "65"  # a drawing with many lines, junctions and small holes
SVG = "{http://www.w3.org/2000/svg}"
TOKEN = re.compile(r"[MmLlCcZzHhVv]|-?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")


def subpaths(d, scale=1.0):
    """The subpaths of an SVG path's data: lists of segments (('L', p0, p1) or ('C', p0, c1, c2,
    p1)) with a flag for closed, in the path's own units times `scale`."""
    tokens = TOKEN.findall(d)
    i, command = 0, None
    current = start = (0.0, 0.0)
    paths, segments, closed = [], None, False

    def number():
        nonlocal i
        i += 1
        return float(tokens[i - 1]) * scale

    while i < len(tokens):
        if re.fullmatch(r"[A-Za-z]", tokens[i]):
            command = tokens[i]
            i += 1
        relative = command.islower()
        base = current if relative else (0.0, 0.0)
        c = command.upper()
        if c == "M":
            if segments is not None:
                paths.append((segments, closed))
            current = start = (base[0] + number(), base[1] + number())
            segments, closed = [], False
            command = "l" if relative else "L"
        elif c == "L":
            p = (base[0] + number(), base[1] + number())
            segments.append(("L", current, p))
            current = p
        elif c == "C":
            c1 = (base[0] + number(), base[1] + number())
            c2 = (base[0] + number(), base[1] + number())
            p = (base[0] + number(), base[1] + number())
            segments.append(("C", current, c1, c2, p))
            current = p
        elif c == "Z":
            if current != start:
                segments.append(("L", current, start))
            closed = True
            current = start
    if segments is not None:
        paths.append((segments, closed))
    return paths


def points_of(segment, pieces=16):
    if segment[0] == "L":
        return [segment[1], segment[2]]
    _, p0, c1, c2, p1 = segment
    out = []
    for k in range(pieces + 1):
        t = k / pieces
        u = 1 - t
        out.append((u ** 3 * p0[0] + 3 * u * u * t * c1[0] + 3 * u * t * t * c2[0] + t ** 3 * p1[0],
                    u ** 3 * p0[1] + 3 * u * u * t * c1[1] + 3 * u * t * t * c2[1] + t ** 3 * p1[1]))
    return out


def length(segment):
    pts = points_of(segment)
    return sum(math.dist(a, b) for a, b in zip(pts, pts[1:]))


def svg_paths(path):
    """Every subpath of every <path> in an SVG, in pixel units (potrace's 0.1 scale undone), with
    the id of the group that holds it."""
    root = ET.parse(path).getroot()
    out = []

    def walk(node, scale, group):
        transform = node.get("transform", "")
        m = re.search(r"scale\(([-\d.]+)", transform)
        if m:
            scale *= abs(float(m.group(1)))
        group = node.get("id", group)
        if node.tag == SVG + "path":
            out.extend((group, sp) for sp in subpaths(node.get("d"), scale))
        for child in node:
            walk(child, scale, group)

    walk(root, 1.0, "")
    return out


def render(svg, width, height, out):
    """The SVG at the OutLine's size, as grey levels 0..1 (0 black)."""
    png = os.path.join(out, "render.png")
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-b", "white", "-o", png, svg],
                   check=True)
    image = io.imread(png).astype(np.float64) / 255
    return image[..., :3].mean(axis=2) if image.ndim == 3 else image


def within_one(a, b):
    """The share of a's pixels within one pixel (8 neighbours) of b's."""
    if not a.any():
        return 1.0
    near = ndimage.binary_dilation(b, structure=np.ones((3, 3), dtype=bool))
    return float((a & near).sum() / a.sum())


def area(segments):
    pts = [p for s in segments for p in points_of(s)]
    return abs(sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]))) / 2


def outline_figures(svg, black, out):
    paths = svg_paths(svg)
    total = sum(length(s) for _, (segs, _) in paths for s in segs)
    count = sum(len(segs) for _, (segs, _) in paths)
    drawn = render(svg, black.shape[1], black.shape[0], out) < 0.5
    return total, count, within_one(drawn, black), within_one(black, drawn)


def fill_small_holes(black, smallest=4):
    """The OutLine with its white holes of fewer than `smallest` pixels filled (4-connected, not
    touching the edge): a pen draws no loop round those."""
    holes, _ = ndimage.label(~black)
    sizes = np.bincount(holes.ravel())
    edge = np.unique(np.concatenate([holes[0], holes[-1], holes[:, 0], holes[:, -1]]))
    small = sizes < smallest
    small[0] = False
    small[edge] = False
    return black | small[holes]


def stroke_figures(svg, black, out):
    paths = [sp for _, sp in svg_paths(svg)]
    # Which paths pass through each vertex: an end no other path touches is a free line end.
    touching = {}
    for index, (segs, _) in enumerate(paths):
        for p in [segs[0][1]] + [s[-1] for s in segs] if segs else []:
            touching.setdefault((round(p[0], 1), round(p[1], 1)), set()).add(index)
    spurs = 0
    for index, (segs, closed) in enumerate(paths):
        if not segs or closed or sum(length(s) for s in segs) >= 3:
            continue
        ends = [segs[0][1], segs[-1][-1]]
        free = [len(touching[(round(p[0], 1), round(p[1], 1))] - {index}) == 0 for p in ends]
        if free[0] != free[1]:  # one end free, the other on a line: a spur
            spurs += 1
    loops = sum(1 for segs, closed in paths if closed and segs and area(segs) < 4)
    travel = 0.0
    previous = None
    for segs, _ in paths:
        if not segs:
            continue
        if previous is not None:
            travel += math.dist(previous, segs[0][1])
        previous = segs[-1][-1]
    drawn = render(svg, black.shape[1], black.shape[0], out) < 0.5
    middle = morphology.skeletonize(fill_small_holes(black))
    return spurs, loops, within_one(middle, drawn), within_one(drawn, black), travel, len(paths)


def region_figures(svg, out, width, height):
    # Drawn on white and on magenta: where the background shows through, the two differ in green
    # by the share it shows (white has full green, magenta none).
    greens = []
    for background in ("#ffffff", "#ff00ff"):
        png = os.path.join(out, "background.png")
        subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-b", background, "-o", png, svg],
                       check=True)
        greens.append(io.imread(png)[..., 1].astype(np.float64))
    seams = int(((greens[0] - greens[1]) / 255 > 0.5).sum())
    # Fills alone: inside each region (away from its border by more than a pixel) the fill is the
    # region's own colour.
    labels, rgb = read_project(svg.replace("-regions.svg", ".dvl"))
    fills_only = os.path.join(out, "fills.svg")
    with open(fills_only, "w") as f:
        f.write(open(svg).read().replace('<g id="borders"', '<g id="borders" display="none"'))
    png = os.path.join(out, "fills.png")
    subprocess.run(["rsvg-convert", "-w", str(width), "-h", str(height), "-o", png, fills_only], check=True)
    drawn = io.imread(png)[..., :3].astype(np.int64)
    flat = labels.ravel()
    counts = np.bincount(flat)
    means = np.stack([np.round(np.bincount(flat, weights=rgb[..., c].ravel()) / np.maximum(counts, 1))
                      for c in range(3)], axis=1)
    inner = (ndimage.minimum_filter(labels, size=3) == ndimage.maximum_filter(labels, size=3))
    wrong = inner & (np.abs(drawn - means[labels]).max(axis=2) > 2)
    misplaced = int(wrong.sum())
    borders = [sp for group, sp in svg_paths(svg) if group == "borders"]
    seen = {}
    shared = 0
    for index, (segs, _) in enumerate(borders):
        inner = [s for s in segs]
        for s in inner[1:] if len(inner) > 1 else []:
            key = tuple(round(v, 3) for v in s[1])
            if key in seen and seen[key] != index:
                shared += 1
            seen[key] = index
    return seams, shared, len(borders), misplaced


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tool = sys.argv[1]
    photos = sys.argv[2:] or [p for p in PHOTOS if os.path.exists(p)]
    with tempfile.TemporaryDirectory() as out:
        for photo in photos:
            stem = os.path.splitext(os.path.basename(photo))[0]
            subprocess.run([tool, "--sensitivity", SENSITIVITY, "--bmp", "--svg", "--svg-strokes", "--overwrite",
                            "--output-dir", out, photo],
                           check=True, stdout=subprocess.DEVNULL)
            bmp = os.path.join(out, stem + ".bmp")
            black = io.imread(bmp)[..., 0] < 128
            traced = os.path.join(out, stem + "-potrace.svg")
            subprocess.run(["potrace", "-s", "-o", traced, bmp], check=True)
            ours = outline_figures(os.path.join(out, stem + ".svg"), black, out)
            theirs = outline_figures(traced, black, out)
            print(f"{stem}: {black.shape[1]} x {black.shape[0]}")
            print(f"  outlines  length {ours[0]:.0f} px ({100 * (ours[0] / theirs[0] - 1):+.1f} % vs potrace "
                  f"{theirs[0]:.0f}), segments {ours[1]} ({ours[1] / theirs[1]:.2f} x potrace {theirs[1]}), "
                  f"within 1 px: {100 * ours[2]:.1f} % / {100 * ours[3]:.1f} % "
                  f"(potrace {100 * theirs[2]:.1f} % / {100 * theirs[3]:.1f} %)")
            strokes = stroke_figures(os.path.join(out, stem + "-strokes.svg"), black, out)
            print(f"  strokes   {strokes[5]} paths, spurs under 3 px {strokes[0]}, loops under 4 px² {strokes[1]}, "
                  f"middle lines covered {100 * strokes[2]:.1f} %, strokes on the OutLine {100 * strokes[3]:.1f} %, "
                  f"pen-up travel {strokes[4]:.0f} px")
            regions_svg = os.path.join(out, stem + "-regions.svg")
            if subprocess.run([tool, "--svg-regions", "--dvl", "--regions", "300", "--overwrite", "--output-dir", out,
                               photo],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0 \
                    and os.path.exists(regions_svg):
                seams, shared, count, misplaced = region_figures(regions_svg, out, black.shape[1], black.shape[0])
                print(f"  regions   {count} borders, pixels more than half magenta {seams}, "
                      f"border points shared {shared}, pixels over a pixel inside a region not its colour {misplaced}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
