#!/usr/bin/env python3
"""Draws the editor's icons (48 x 48) and the row cursor (32 x 32) as PNG files, and the
program's icon for Windows (the main icon as an icon file).

Plain shapes rendered with 4 x 4 supersampling; no imaging library needed.
Run from anywhere: python3 resources/make_icons.py
"""
import math
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
SS = 4


def write_png(path, size, pixels):
    raw = b"".join(b"\0" + bytes(sum((pixels[y * size + x] for x in range(size)), ()))
                   for y in range(size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(size, layers):
    """layers: list of (inside(x, y) -> bool, (r, g, b)) painted in order."""
    out = []
    for py in range(size):
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    color = None
                    for inside, rgb in layers:
                        if inside(x, y):
                            color = rgb
                    if color is not None:
                        acc[0] += color[0]
                        acc[1] += color[1]
                        acc[2] += color[2]
                        acc[3] += 1
            n = acc[3]
            if n == 0:
                out.append((0, 0, 0, 0))
            else:
                out.append((round(acc[0] / n), round(acc[1] / n), round(acc[2] / n),
                            round(255 * n / (SS * SS))))
    return out


def rect(l, t, r, b):
    return lambda x, y: l <= x < r and t <= y < b


def rounded(l, t, r, b, rad):
    def inside(x, y):
        if not (l <= x < r and t <= y < b):
            return False
        cx = min(max(x, l + rad), r - rad)
        cy = min(max(y, t + rad), b - rad)
        return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad
    return inside


def circle(cx, cy, rad):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


OUTLINE = (60, 60, 70)
WIN16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
         (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
         (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def swatch_grid(colors, n, left, top, cell, gap):
    layers = []
    for i, c in enumerate(colors):
        x = left + (i % n) * cell
        y = top + (i // n) * cell
        layers.append((rect(x + gap, y + gap, x + cell - gap, y + cell - gap), c))
    return layers


def main_icon():
    colors = [(220, 50, 47), (238, 140, 30), (240, 200, 40), (120, 190, 60),
              (40, 160, 120), (40, 130, 200), (90, 80, 190), (170, 70, 170),
              (250, 250, 250), (190, 190, 190), (120, 120, 120), (30, 30, 30)]
    layers = [(rounded(3, 7, 45, 41, 6), OUTLINE), (rounded(5, 9, 43, 39, 5), (245, 240, 228))]
    layers += swatch_grid(colors, 4, 7, 11, 9, 1)
    return render(48, layers)


def blank_icon():
    sheet = polygon([(10, 4), (30, 4), (39, 13), (39, 44), (10, 44)])
    inner = polygon([(12, 6), (29, 6), (37, 14), (37, 42), (12, 42)])
    fold = polygon([(29, 5), (29, 14), (38, 14)])
    return render(48, [(sheet, OUTLINE), (inner, (255, 255, 255)), (fold, (200, 200, 210))])


def sixteen_icon():
    layers = [(rect(6, 6, 42, 42), OUTLINE)]
    layers += swatch_grid(WIN16, 4, 7, 7, 8.5, 0.5)
    return render(48, layers)


def grey_icon():
    layers = [(rect(6, 6, 42, 42), OUTLINE)]
    for i in range(8):
        v = round(255 * i / 7)
        layers.append((rect(7 + i * 4.25, 7, 7 + (i + 1) * 4.25, 41), (v, v, v)))
    return render(48, layers)


def rgb_icon():
    r = 11.5
    red, green, blue = circle(24, 17, r), circle(17, 29, r), circle(31, 29, r)

    def mix(x, y):
        c = [0, 0, 0]
        if red(x, y):
            c[0] = 255
        if green(x, y):
            c[1] = 255
        if blue(x, y):
            c[2] = 255
        return tuple(c)

    layers = []
    for combo in [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (255, 0, 255),
                  (0, 255, 255), (255, 255, 255)]:
        layers.append((lambda x, y, want=combo: (red(x, y) or green(x, y) or blue(x, y))
                       and mix(x, y) == want, combo))
    outline = [(circle(24, 17, r + 1), OUTLINE), (circle(17, 29, r + 1), OUTLINE),
               (circle(31, 29, r + 1), OUTLINE)]
    return render(48, outline + layers)


def load_icon():
    back = polygon([(4, 12), (17, 12), (21, 16), (44, 16), (44, 40), (4, 40)])
    front = polygon([(4, 40), (9, 22), (47, 22), (42, 40)])
    arrow = polygon([(26, 26), (33, 33), (29, 33), (29, 38), (23, 38), (23, 33), (19, 33)])
    swatches = swatch_grid([(220, 50, 47), (40, 160, 120), (40, 130, 200)], 3, 10, 8, 8, 1)
    return render(48, [(back, (150, 110, 30)), (rect(9, 8, 34, 20), (255, 255, 255))] + swatches +
                  [(front, (235, 185, 60)), (arrow, (255, 255, 255))])


def row_cursor():
    # A right-pointing arrow over a short row of cells: hot spot at the arrow's tip (15, 15).
    arrow_out = polygon([(1, 11), (9, 11), (9, 7), (16, 15), (9, 23), (9, 19), (1, 19)])
    arrow_in = polygon([(2, 12), (10, 12), (10, 9.5), (14.6, 15), (10, 20.5), (10, 18), (2, 18)])
    layers = [(arrow_out, (255, 255, 255)), (arrow_in, (0, 0, 0))]
    for i in range(3):
        x = 18 + i * 4.5
        layers.append((rect(x, 12, x + 4.5, 18.5), (255, 255, 255)))
        layers.append((rect(x + 1, 13, x + 3.5, 17.5), (0, 0, 0)))
    return render(32, layers)


def write_ico(path, png_path, size):
    # An icon file holding one PNG image, the form Windows takes for the program's icon.
    with open(png_path, "rb") as f:
        png = f.read()
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(png), 6 + 16)
    with open(path, "wb") as f:
        f.write(header + entry + png)


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, make in [("mainicon", main_icon), ("sublank", blank_icon), ("su16", sixteen_icon),
                       ("sugrey", grey_icon), ("surgb", rgb_icon), ("suload", load_icon)]:
        write_png(os.path.join(HERE, name + ".png"), 48, make())
    write_png(os.path.join(HERE, "rowcursor.png"), 32, row_cursor())
    write_ico(os.path.join(HERE, "mainicon.ico"), os.path.join(HERE, "mainicon.png"), 48)


if __name__ == "__main__":
    main()
