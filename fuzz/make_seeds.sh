#!/usr/bin/env bash
# Builds the seed corpora of the fuzz targets: palettes from the engine's own writers and
# small hand-made images and records (seed_builder), plus images made by ImageMagick.
# Usage: make_seeds.sh SEED_BUILDER OUTPUT_DIR
set -uo pipefail
builder="$1"; out="$2"
rm -rf "$out"; mkdir -p "$out"/{palette_loader,settings,clipboard_palette,image_readers,dib_block}
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT

# The loader target reads its first byte as the file-name choice (0 = x.pal, 3 = x.map, ...).
prefixed() {  # prefixed NAME_INDEX SOURCE TARGET
  { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$3"
}

"$builder" "$out"

if command -v convert >/dev/null 2>&1; then
  convert -size 16x8 gradient:red-blue "$tmp/g.png" 2>/dev/null
  for pair in "gif:g.gif" "png8:g8.png" "bmp3:g.bmp" "pcx:g.pcx" "tga:g.tga" "tiff:g.tif"; do
    fmt="${pair%%:*}"; file="${pair#*:}"
    convert "$tmp/g.png" -colors 16 -type Palette "$fmt:$tmp/$file" 2>/dev/null || continue
    name=9; case "$file" in *.tga) name=5;; esac
    prefixed "$name" "$tmp/$file" "$out/palette_loader/img-$file"
    prefixed 0 "$tmp/$file" "$out/image_readers/$file"
  done
  for depth in 24 32; do
    type=TrueColor; [ "$depth" = 32 ] && type=TrueColorAlpha
    convert "$tmp/g.png" -type "$type" "bmp3:$tmp/t$depth.bmp" 2>/dev/null || continue
    prefixed 8 "$tmp/t$depth.bmp" "$out/palette_loader/truecolor-$depth.bmp"
    prefixed 0 "$tmp/t$depth.bmp" "$out/image_readers/t$depth.bmp"
    tail -c +15 "$tmp/t$depth.bmp" > "$out/dib_block/t$depth.dib"
  done
  # PNG, JPEG and GIF through their libraries: the loader's true-colour path, the page's reader.
  for pair in "png24:t.png" "png48:t16.png" "png:ti.png:-interlace PNG" "jpg:t.jpg" \
              "jpg:tp.jpg:-interlace JPEG" "jpg:tg.jpg:-colorspace Gray" "gif:t.gif:-interlace GIF"; do
    IFS=: read -r fmt file extra <<< "$pair"
    # shellcheck disable=SC2086
    convert "$tmp/g.png" $extra "$fmt:$tmp/$file" 2>/dev/null || continue
    prefixed 9 "$tmp/$file" "$out/palette_loader/pic-$file"
    prefixed 5 "$tmp/$file" "$out/image_readers/pic-$file"
  done
  convert "$tmp/g.png" -colors 16 -type Palette "bmp3:$tmp/p.bmp" 2>/dev/null &&
    tail -c +15 "$tmp/p.bmp" > "$out/dib_block/p8.dib"
fi

count=$(find "$out" -type f | wc -l)
echo "made $count seeds in $out"
