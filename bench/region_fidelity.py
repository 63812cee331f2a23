#!/usr/bin/python3
"""How faithful simplified regions are: each region painted with its mean colour, the mean
CIEDE2000 difference to the photograph, beside scikit-image's felzenszwalb (tuned to the same
number of regions, with its min_size post-merge) and SLIC at that number.

    bench/region_fidelity.py [--ours] BATCH_TOOL [PHOTO...]

--ours skips the peers (for a quick look while tuning).

BATCH_TOOL is build/release/src/batch/dravolin-batch; the photos default to Debian's
mate-backgrounds. Needs python3-skimage (apt-get install python3-skimage).
"""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from scipy import ndimage
from skimage import color, io, segmentation

PHOTOS = [
    "/usr/share/backgrounds/mate/nature/LadyBird.jpg",
    "/usr/share/backgrounds/mate/nature/Garden.jpg",
    "/usr/share/backgrounds/mate/nature/FreshFlower.jpg",
    "/usr/share/backgrounds/mate/abstract/Elephants.jpg",
]
REGIONS = 300
SMALLEST_MM2 = 4  # "Large (children)" on A4


def mm_per_pixel_on_a4(width, height):
    """An OutLine fitted on A4 (210 × 297 mm, no margins), turned to the paper's way up."""
    across, down = (width, height) if (height > width) else (height, width)
    return min(210 / across, 297 / down)


def read_project(path):
    """The groups and colours of a project: records of group, edit state, blue, green, red."""
    with open(path, "rb") as f:
        data = f.read()
    _, width, height = struct.unpack_from("<iii", data, 0)
    records = np.frombuffer(data, dtype=np.dtype([("group", "<i4"), ("state", "u1"), ("b", "u1"),
                                                  ("g", "u1"), ("r", "u1")]),
                            count=width * height, offset=12)
    labels = records["group"].reshape(height, width)
    rgb = np.stack([records["r"], records["g"], records["b"]], axis=-1).reshape(height, width, 3)
    return labels, rgb


def mean_colour_error(rgb, labels):
    """Mean CIEDE2000 between the photo and its regions painted with their mean colours."""
    flat = labels.ravel()
    _, inverse = np.unique(flat, return_inverse=True)
    counts = np.bincount(inverse).astype(np.float64)
    painted = np.empty((flat.size, 3))
    for c in range(3):
        sums = np.bincount(inverse, weights=rgb[..., c].ravel().astype(np.float64))
        painted[:, c] = (sums / counts)[inverse]
    lab_photo = color.rgb2lab(rgb.astype(np.float64) / 255)
    lab_painted = color.rgb2lab(painted.reshape(rgb.shape) / 255)
    return float(np.mean(color.deltaE_ciede2000(lab_photo, lab_painted))), int(counts.size)


def drawn_white(labels):
    """The OutLine the regions draw: a pixel is white when its left, upper-left, upper and
    upper-right neighbours are of its own region; the outer frame is black."""
    white = np.zeros(labels.shape, dtype=bool)
    inner = labels[1:-1, 1:-1]
    white[1:-1, 1:-1] = ((inner == labels[1:-1, :-2]) & (inner == labels[:-2, :-2]) &
                         (inner == labels[:-2, 1:-1]) & (inner == labels[:-2, 2:]))
    return white


def closure(labels):
    """Of the regions, the share with exactly one white area of their own, and the number of
    white areas that span two regions (a bucket fill that would leak)."""
    areas, count = ndimage.label(drawn_white(labels))
    flat = areas.ravel()
    inside = flat > 0
    first = np.full(count + 1, -1, dtype=np.int64)
    first[flat[inside][::-1]] = labels.ravel()[inside][::-1]
    leaking = np.zeros(count + 1, dtype=bool)
    np.logical_or.at(leaking, flat[inside], labels.ravel()[inside] != first[flat[inside]])
    per_region = np.bincount(first[1:], minlength=int(labels.max()) + 1)
    present = np.unique(labels)
    return float(np.mean(per_region[present] == 1)), int(leaking.sum())


def smallest_region_mm2(tool, photo, out):
    """The smallest region with --min-region 4 --paper a4, in mm² on the page."""
    subprocess.run([tool, "--dvl", "--overwrite", "--min-region", str(SMALLEST_MM2), "--paper", "a4",
                    "--output-dir", out, photo], check=True, stdout=subprocess.DEVNULL)
    stem = os.path.splitext(os.path.basename(photo))[0]
    labels, _ = read_project(os.path.join(out, stem + ".dvl"))
    side = mm_per_pixel_on_a4(labels.shape[1], labels.shape[0])
    _, counts = np.unique(labels, return_counts=True)
    return float(counts.min() * side * side), int(counts.size), closure(labels)[0]


def felzenszwalb_at(rgb, regions):
    """felzenszwalb with its scale searched until it gives about `regions` segments: the count
    falls roughly as the scale rises, so each try scales it by the count's ratio."""
    scale = 1000.0
    best = None
    for _ in range(8):
        labels = segmentation.felzenszwalb(rgb, scale=scale, sigma=0.8, min_size=50)
        count = int(labels.max()) + 1
        if best is None or abs(count - regions) < abs(best[1] - regions):
            best = (labels, count)
        if abs(count - regions) <= regions // 10:
            break
        scale *= (count / regions) ** 1.2
    return best[0]


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    ours_only = sys.argv[1] == "--ours"
    args = sys.argv[2:] if ours_only else sys.argv[1:]
    tool = args[0]
    photos = args[1:] or [p for p in PHOTOS if os.path.exists(p)]
    print(f"{'photo':<16} {'method':<28} {'regions':>7} {'mean CIEDE2000':>15}")
    with tempfile.TemporaryDirectory() as out:
        for photo in photos:
            subprocess.run([tool, "--dvl", "--overwrite", "--regions", str(REGIONS), "--output-dir", out, photo],
                           check=True)
            stem = os.path.splitext(os.path.basename(photo))[0]
            labels, rgb = read_project(os.path.join(out, stem + ".dvl"))
            name = stem[:16]
            error, count = mean_colour_error(rgb, labels)
            one_area, leaks = closure(labels)
            print(f"{name:<16} {'Dravolin! --regions 300':<28} {count:>7} {error:>15.2f}"
                  f"   one white area: {100 * one_area:.1f} %, leaking areas: {leaks}")
            smallest, count, one_area = smallest_region_mm2(tool, photo, out)
            print(f"{name:<16} {'Dravolin! --min-region 4':<28} {count:>7} {'':>15}"
                  f"   one white area: {100 * one_area:.1f} %, smallest region on A4: {smallest:.2f} mm²")
            if ours_only:
                continue
            error, count = mean_colour_error(rgb, felzenszwalb_at(rgb, REGIONS))
            print(f"{name:<16} {'felzenszwalb (min_size 50)':<28} {count:>7} {error:>15.2f}")
            slic = segmentation.slic(rgb, n_segments=REGIONS, compactness=10, start_label=0)
            error, count = mean_colour_error(rgb, slic)
            print(f"{name:<16} {'SLIC':<28} {count:>7} {error:>15.2f}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
