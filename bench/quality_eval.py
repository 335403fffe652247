#!/usr/bin/python3
"""How well palettes fit their images, as a palette user would measure it: each pixel is
mapped to its nearest palette entry in CIELAB (sRGB, D65 white), and the CIE76 difference
between the pixel and that entry is taken. Prints the mean and the 95th percentile per pixel.

Also runs Pillow's own quantizers (the "pillow" command), timing only the quantize call.

Usage (compare_quality.sh drives it):
  quality_eval.py eval IMAGE PALETTE.gpl          -> "MEAN P95"
  quality_eval.py pillow IMAGE N METHOD OUT.gpl   -> "SECONDS" (or "unavailable")
"""
import sys
import time

import numpy as np
from PIL import Image


def linear(c):
    c = c / 255.0
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def cielab(rgb):
    lin = linear(rgb.astype(np.float64))
    m = np.array([[0.4124564, 0.3575761, 0.1804375],
                  [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]])
    xyz = lin @ m.T
    xyz = xyz / np.array([0.95047, 1.0, 1.08883])
    d = 6.0 / 29.0
    f = np.where(xyz > d ** 3, np.cbrt(xyz), xyz / (3 * d * d) + 4.0 / 29.0)
    return np.stack([116 * f[:, 1] - 16, 500 * (f[:, 0] - f[:, 1]), 200 * (f[:, 1] - f[:, 2])],
                    axis=1)


def read_gpl(path):
    colours = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and all(p.isdigit() for p in parts[:3]):
                colours.append([int(p) for p in parts[:3]])
    return np.array(colours, dtype=np.float64)


def evaluate(image_path, palette_path):
    pixels = np.asarray(Image.open(image_path).convert("RGB")).reshape(-1, 3)
    # Each different colour once, with its pixel count.
    colours, counts = np.unique(pixels, axis=0, return_counts=True)
    lab = cielab(colours)
    entries = cielab(read_gpl(palette_path))
    best = np.empty(len(lab))
    for start in range(0, len(lab), 4096):
        part = lab[start:start + 4096]
        d = ((part[:, None, :] - entries[None, :, :]) ** 2).sum(axis=2)
        best[start:start + 4096] = np.sqrt(d.min(axis=1))
    mean = float((best * counts).sum() / counts.sum())
    order = np.argsort(best, kind="stable")
    cumulative = np.cumsum(counts[order])
    p95 = float(best[order][np.searchsorted(cumulative, 0.95 * cumulative[-1])])
    print(f"{mean:.3f} {p95:.3f}")


def pillow(image_path, n, method, out_path):
    image = Image.open(image_path).convert("RGB")
    methods = {"mediancut": Image.Quantize.MEDIANCUT, "maxcoverage": Image.Quantize.MAXCOVERAGE,
               "fastoctree": Image.Quantize.FASTOCTREE, "libimagequant": Image.Quantize.LIBIMAGEQUANT}
    start = time.perf_counter()
    try:
        result = image.quantize(colors=int(n), method=methods[method], dither=Image.Dither.NONE)
    except (ValueError, OSError):
        print("unavailable")
        return
    seconds = time.perf_counter() - start
    used = sorted({i for _, i in result.getcolors(256 * 256)})
    full = result.getpalette()
    with open(out_path, "w") as f:
        f.write("GIMP Palette\n")
        for i in used:
            f.write(f"{full[3 * i]} {full[3 * i + 1]} {full[3 * i + 2]}\n")
    print(f"{seconds:.4f}")


if __name__ == "__main__":
    if sys.argv[1] == "eval":
        evaluate(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "pillow":
        pillow(*sys.argv[2:6])
    else:
        sys.exit(__doc__)
