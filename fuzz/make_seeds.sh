#!/usr/bin/env bash
# Builds the seed corpora of the fuzz targets from the same builders the tests use: palettes
# written by tintwell-cli in every format, images made by ImageMagick, and small hand-made
# records. Usage: make_seeds.sh TINTWELL_CLI OUTPUT_DIR
set -uo pipefail
cli="$1"; out="$2"
rm -rf "$out"; mkdir -p "$out"/{palette_loader,settings,clipboard_palette,image_readers,dib_block}
tmp="$(mktemp -d)"; trap 'rm -rf "$tmp"' EXIT

# The loader target reads its first byte as the file-name choice (0 = x.pal, 3 = x.map, ...).
prefixed() {  # prefixed NAME_INDEX SOURCE TARGET
  { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$3"
}

formats=(act cmp colortable csv drhalo gimp jasc map msdraw riff clp)
for kind in vga ega cga web-safe windows; do
  for f in "${formats[@]}"; do
    if "$cli" new "$kind" -o "$tmp/$kind.$f" --format "$f" 2>/dev/null; then
      prefixed 0 "$tmp/$kind.$f" "$out/palette_loader/$kind-$f"
    fi
  done
done
# Name-only kinds: raw triples as .pal/.col, text under .map/.csv, Targa.
head -c 48 /dev/urandom > "$tmp/raw"; prefixed 0 "$tmp/raw" "$out/palette_loader/raw-pal"
prefixed 1 "$tmp/raw" "$out/palette_loader/raw-col"
printf '1 2 3\r\n4 5 6\r\n' > "$tmp/map"; prefixed 3 "$tmp/map" "$out/palette_loader/text-map"
printf '300,-5,7\r\n' > "$tmp/csv"; prefixed 4 "$tmp/csv" "$out/palette_loader/text-csv"

if command -v convert >/dev/null 2>&1; then
  convert -size 16x8 gradient:red-blue "$tmp/g.png" 2>/dev/null
  for spec in "gif:g.gif" "png8:g8.png" "bmp3:g.bmp" "pcx:g.pcx" "tga:g.tga" "tiff:g.tif"; do
    fmt="${spec%%:*}"; file="${spec#*:}"
    convert "$tmp/g.png" -colors 16 -type Palette "$fmt:$tmp/$file" 2>/dev/null || continue
    name=9; case "$file" in *.tga) name=5;; esac
    prefixed "$name" "$tmp/$file" "$out/palette_loader/img-$file"
    cp "$tmp/$file" "$out/image_readers/$file"
  done
  for depth in 24 32; do
    convert "$tmp/g.png" -type TrueColor${depth/32/Alpha} "bmp3:$tmp/t$depth.bmp" 2>/dev/null || continue
    prefixed 8 "$tmp/t$depth.bmp" "$out/palette_loader/truecolor-$depth.bmp"
    cp "$tmp/t$depth.bmp" "$out/image_readers/t$depth.bmp"
    tail -c +15 "$tmp/t$depth.bmp" > "$out/dib_block/t$depth.dib"
  done
  convert "$tmp/g.png" -colors 16 -type Palette "bmp3:$tmp/p.bmp" 2>/dev/null &&
    tail -c +15 "$tmp/p.bmp" > "$out/dib_block/p8.dib"
fi

# Settings: records of (name index | 0x80 for DWORD, length, bytes) after a DPI byte.
printf '\x5f\x00\x03\x01\x02\x03\x83\x04\x00\x10\x00\x00\x88\x04\x88\x13\x00\x00' > "$out/settings/all"
printf '\x2f\x86\x04\xff\xff\x00\x00\x87\x02\x10\x00' > "$out/settings/window"

# Clipboard palette blocks.
printf '\x00\x03\x02\x00\x01\x02\x03\x01\xff\x80\x00\x01' > "$out/clipboard_palette/two"
printf '#102030\n#abc\n' > "$out/clipboard_palette/text"

count=$(find "$out" -type f | wc -l)
echo "made $count seeds in $out"
