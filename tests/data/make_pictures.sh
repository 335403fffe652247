#!/usr/bin/env bash
# Makes the "scene" pictures of tests/data: one 37x23 picture written by ImageMagick and by
# Pillow (Debian's python3-pil) in the PNG, JPEG and GIF variants the readers must take, each
# beside a 24-bit BMP of the pixels it should decode to. Run from tests/data.
set -euo pipefail
py=/usr/bin/python3

# The picture: a colour gradient with a few flat patches, so that neighbouring pixels repeat.
$py - <<'PY'
from PIL import Image
w, h = 37, 23
im = Image.new("RGB", (w, h))
for y in range(h):
    for x in range(w):
        c = (x * 7 % 256, y * 11 % 256, (x * y * 3) % 256)
        if 5 <= x < 12 and 4 <= y < 9: c = (200, 30, 90)
        if x > 30 and y > 15: c = (16, 240, 16)
        im.putpixel((x, y), c)
im.save("scene.ppm")
im.convert("L").save("scene-grey.pgm")
PY

bmp() { convert "$1" -type TrueColor BMP3:"$2"; }
bmp scene.ppm scene.bmp
bmp scene-grey.pgm scene-grey.bmp

# ImageMagick
convert scene.ppm -depth 16 PNG48:scene-im-16bit.png
convert scene-grey.pgm -alpha set -channel A -fx 'i/w' +channel -define png:color-type=4 scene-im-greyalpha.png
convert scene.ppm -interlace PNG PNG24:scene-im-interlaced.png
convert scene.ppm -colors 16 -transparent-color black -fill none -draw 'color 0,0 replace' PNG8:scene-im-palette-trns.png
bmp scene-im-palette-trns.png scene-im-palette-trns.bmp
convert scene.ppm -colors 12 -define png:bit-depth=4 -define png:color-type=3 PNG8:scene-im-4bit.png
bmp scene-im-4bit.png scene-im-4bit.bmp
convert scene.ppm -monochrome PNG:scene-im-mono.png
bmp scene-im-mono.png scene-im-mono.bmp
convert scene.ppm -quality 85 -interlace JPEG scene-im-progressive.jpg
bmp scene-im-progressive.jpg scene-im-progressive.bmp
convert scene-grey.pgm -quality 90 scene-im-grey.jpg
bmp scene-im-grey.jpg scene-im-grey.bmp
convert scene.ppm -colors 32 scene-im.gif
bmp scene-im.gif scene-im-gif.bmp

# Pillow
$py - <<'PY'
from PIL import Image
im = Image.open("scene.ppm")
im.save("scene-pil.png")
grey = Image.open("scene-grey.pgm")
la = Image.merge("LA", (grey, grey.point(lambda v: 255 - v)))
la.save("scene-pil-greyalpha.png")
grey.convert("I").point(lambda v: v * 257).save("scene-pil-16bitgrey.png")
im.save("scene-pil-progressive.jpg", quality=80, progressive=True)
p = im.quantize(24)
p.save("scene-pil-local.gif", include_color_table=True)
p.convert("RGB").save("scene-pil-local.ppm")
im.convert("CMYK").save("scene-pil-cmyk.jpg", quality=95)
PY
bmp scene-pil-progressive.jpg scene-pil-progressive.bmp
bmp scene-pil-local.ppm scene-pil-local.bmp
bmp scene-pil-cmyk.jpg scene-pil-cmyk.bmp
rm -f scene.ppm scene-grey.pgm scene-pil-local.ppm
