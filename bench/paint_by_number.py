#!/usr/bin/python3
"""Paint-by-number sheets checked on real photographs, beside a plain k-means baseline.

    bench/paint_by_number.py BATCH_TOOL [PHOTO...]

For each photo the batch tool writes a sheet with --pbn --regions 300 --colors 16 --paper a4.
Then, from its SVG and its coloured solution (PNG):
- every region (a 4-connected area of one paint in the solution) has exactly one number;
- every number's digits (0.6 of the size wide each, 0.72 of it tall), with 0.5 mm around them,
  lie inside the region under the number's centre, and are at least 2 mm high on the page;
- the mean CIEDE2000 difference between the photo and the solution, beside k-means at K = 16 on
  the photo's pixels (CIELAB, scipy) with areas under the sheet's smallest region merged into
  their surroundings;
- the time from picture to the three files.

BATCH_TOOL is build/release/src/batch/dravolin-batch; the photos default to Debian's
mate-backgrounds. Needs python3-skimage from Debian.
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

import numpy as np
from scipy import ndimage
from scipy.cluster.vq import kmeans2
from skimage import color, io

PHOTOS = [
    "/usr/share/backgrounds/mate/nature/LadyBird.jpg",
    "/usr/share/backgrounds/mate/nature/Garden.jpg",
    "/usr/share/backgrounds/mate/nature/FreshFlower.jpg",
    "/usr/share/backgrounds/mate/abstract/Elephants.jpg",
]
SVG = "{http://www.w3.org/2000/svg}"


def regions_of(solution):
    """4-connected areas of one colour: a label for each pixel."""
    key = (solution[..., 0].astype(np.int64) << 16) | (solution[..., 1].astype(np.int64) << 8) | solution[..., 2]
    labels = np.zeros(key.shape, dtype=np.int64)
    offset = 0
    for value in np.unique(key):
        areas, count = ndimage.label(key == value)
        labels[areas > 0] = areas[areas > 0] + offset
        offset += count
    return labels, offset


def numbers_of(svg):
    root = ET.parse(svg).getroot()
    width_mm = float(root.get("width").rstrip("m"))
    view = [float(v) for v in root.get("viewBox").split()]
    mm = width_mm / view[2]
    numbers = []
    for group in root.iter(SVG + "g"):
        if group.get("id") == "numbers":
            for text in group.iter(SVG + "text"):
                size = float(text.get("font-size"))
                numbers.append((float(text.get("x")), float(text.get("y")) - 0.36 * size, size, text.text))
    return numbers, mm


def check_numbers(labels, count, numbers, mm):
    numbered = np.zeros(count + 1, dtype=np.int64)
    outside = small = 0
    height, width = labels.shape
    for x, y, size, digits in numbers:
        region = labels[min(int(y), height - 1), min(int(x), width - 1)]
        numbered[region] += 1
        small += size * mm < 2 - 1e-6
        # The digits' box, and every pixel within 0.5 mm of it, in the number's region.
        box_w, box_h, clear = 0.3 * size * len(digits), 0.36 * size, 0.5 / mm
        x0, x1 = int(np.floor(x - box_w - clear)), int(np.ceil(x + box_w + clear))
        y0, y1 = int(np.floor(y - box_h - clear)), int(np.ceil(y + box_h + clear))
        if x0 < 0 or y0 < 0 or x1 > width or y1 > height:
            outside += 1
            continue
        ys, xs = np.mgrid[y0:y1, x0:x1] + 0.5
        dx = np.maximum(np.abs(xs - x) - box_w, 0)
        dy = np.maximum(np.abs(ys - y) - box_h, 0)
        near = dx * dx + dy * dy <= clear * clear
        if np.any(labels[y0:y1, x0:x1][near] != region):
            outside += 1
    present = np.unique(labels)
    return int(np.sum(numbered[present] == 1)), len(present), outside, small


def kmeans_baseline(rgb, colours, smallest):
    lab = color.rgb2lab(rgb.astype(np.float64) / 255).reshape(-1, 3)
    rng = np.random.default_rng(1)
    sample = lab[rng.choice(len(lab), size=min(len(lab), 200000), replace=False)]
    centres, _ = kmeans2(sample, colours, minit="++", seed=1)
    quantised = np.argmin(((lab[:, None, :] - centres[None, :, :]) ** 2).sum(axis=2), axis=1).reshape(rgb.shape[:2])
    # Areas under the smallest size take the colour of the nearest pixel outside them.
    labels, count = ndimage.label(np.ones_like(quantised))
    small = np.zeros(quantised.shape, dtype=bool)
    for value in range(colours):
        areas, n = ndimage.label(quantised == value)
        sizes = np.bincount(areas.ravel())
        sizes[0] = smallest
        small |= sizes[areas] < smallest
    if small.any():
        _, (iy, ix) = ndimage.distance_transform_edt(small, return_indices=True)
        quantised = quantised[iy, ix]
    painted = centres[quantised]
    return float(np.mean(color.deltaE_ciede2000(lab.reshape(painted.shape), painted)))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    tool = sys.argv[1]
    photos = sys.argv[2:] or [p for p in PHOTOS if os.path.exists(p)]
    with tempfile.TemporaryDirectory() as out:
        for photo in photos:
            stem = os.path.splitext(os.path.basename(photo))[0]
            start = time.monotonic()
            subprocess.run([tool, "--pbn", "--regions", "300", "--colors", "16", "--paper", "a4", "--overwrite",
                            "--output-dir", out, photo], check=True, stdout=subprocess.DEVNULL)
            seconds = time.monotonic() - start
            solution = io.imread(os.path.join(out, stem + "-colours.png"))[..., :3]
            rgb = io.imread(photo)[..., :3]
            labels, count = regions_of(solution)
            numbers, mm = numbers_of(os.path.join(out, stem + "-pbn.svg"))
            once, regions, outside, small = check_numbers(labels, count, numbers, mm)
            ours = float(np.mean(color.deltaE_ciede2000(color.rgb2lab(rgb / 255.0), color.rgb2lab(solution / 255.0))))
            smallest = int(np.bincount(labels.ravel())[1:].min())
            baseline = kmeans_baseline(rgb, 16, smallest)
            print(f"{stem}: {rgb.shape[1]} x {rgb.shape[0]}, {seconds:.2f} s")
            print(f"  {regions} regions, {once} with exactly one number, {outside} numbers without 0.5 mm "
                  f"inside their region, {small} under 2 mm")
            print(f"  mean CIEDE2000: sheet {ours:.2f}, k-means 16 with areas under {smallest} px merged {baseline:.2f}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
