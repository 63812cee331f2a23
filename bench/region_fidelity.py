#!/usr/bin/python3
"""How faithful simplified regions are: each region painted with its mean colour, the mean
CIEDE2000 difference to the photograph, beside scikit-image's felzenszwalb (tuned to the same
number of regions, with its min_size post-merge) and SLIC at that number.

    bench/region_fidelity.py BATCH_TOOL [PHOTO...]

BATCH_TOOL is build/release/src/batch/dravolin-batch; the photos default to Debian's
mate-backgrounds. Needs python3-skimage (apt-get install python3-skimage).
"""
import os
import struct
import subprocess
import sys
import tempfile

import numpy as np
from skimage import color, io, segmentation

PHOTOS = [
    "/usr/share/backgrounds/mate/nature/LadyBird.jpg",
    "/usr/share/backgrounds/mate/nature/Garden.jpg",
    "/usr/share/backgrounds/mate/nature/FreshFlower.jpg",
    "/usr/share/backgrounds/mate/abstract/Elephants.jpg",
]
REGIONS = 300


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
    tool = sys.argv[1]
    photos = sys.argv[2:] or [p for p in PHOTOS if os.path.exists(p)]
    print(f"{'photo':<16} {'method':<28} {'regions':>7} {'mean CIEDE2000':>15}")
    with tempfile.TemporaryDirectory() as out:
        for photo in photos:
            subprocess.run([tool, "--dvl", "--overwrite", "--regions", str(REGIONS), "--output-dir", out, photo],
                           check=True)
            stem = os.path.splitext(os.path.basename(photo))[0]
            labels, rgb = read_project(os.path.join(out, stem + ".dvl"))
            name = stem[:16]
            error, count = mean_colour_error(rgb, labels)
            print(f"{name:<16} {'Dravolin! --regions 300':<28} {count:>7} {error:>15.2f}")
            error, count = mean_colour_error(rgb, felzenszwalb_at(rgb, REGIONS))
            print(f"{name:<16} {'felzenszwalb (min_size 50)':<28} {count:>7} {error:>15.2f}")
            slic = segmentation.slic(rgb, n_segments=REGIONS, compactness=10, start_label=0)
            error, count = mean_colour_error(rgb, slic)
            print(f"{name:<16} {'SLIC':<28} {count:>7} {error:>15.2f}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
