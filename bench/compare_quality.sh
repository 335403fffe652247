#!/usr/bin/env bash
# How good the palettes made from images are, ours beside the peers', on the same images in
# the same run: photos, plasma, gradients, a logo and pixel art, at 16 and 256 colours.
#   tintwell median-cut:  tintwell-cli convert IMG.bmp out.gpl --reduce N
#   tintwell best:        tintwell-cli convert IMG.bmp out.gpl --reduce N --method best
#   pngquant --speed 1:   pngquant --speed 1 --nofs N IMG.png (libimagequant at its best)
#   ImageMagick:          convert IMG.png +dither -colors N PNG8:out.png
#   Pillow:               Image.quantize(N, method) for each of its methods (quantize call
#                         timed alone, without Python's start)
# Every palette is measured the same way (bench/quality_eval.py): each pixel is mapped to its
# nearest entry in CIELAB and the CIE76 difference taken; the table gives the mean and the
# 95th percentile over the pixels, and the best of RUNS wall-clock times.
#
# What each side does in its time: ours reads an uncompressed bitmap and writes only the
# palette, saving it safely (a temporary file flushed to the disk, then renamed, and the
# folder flushed); pngquant decodes a PNG, finds the palette, maps every pixel to it and
# writes a compressed PNG without flushing it. The files are written in a memory file system
# (/dev/shm, where there is one; TMPDIR otherwise), so that neither time holds the wait for a
# shared disk: on a busy machine the two flushes alone take from 2 to 15 ms, several times
# the whole of our work on a small image.
#
# Goals, checked at the end for the best method: mean and p95 no worse than pngquant's on
# every image and size, and at least 5 times faster than pngquant; the exit status is 1 when
# one is missed.
#
# Usage: bench/compare_quality.sh [TINTWELL_CLI] [RUNS]   (defaults: build/tintwell-cli, 3)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ROOT="$here"
source "$here/bench/common.sh"
cli="${1:-$here/build/tintwell-cli}"
runs="${2:-3}"
eval_py="$here/bench/quality_eval.py"

missing=()
command -v pngquant >/dev/null || missing+=(pngquant)
command -v convert >/dev/null || missing+=(imagemagick)
/usr/bin/python3 -c "import PIL, numpy" 2>/dev/null || missing+=(python3-pil python3-numpy)
install_missing "${missing[@]}"
[ -x "$cli" ] || { echo "no tintwell-cli at $cli (build it first)" >&2; exit 2; }

if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    work="$(mktemp -d -p /dev/shm)"
else
    work="$(mktemp -d)"
fi
trap 'rm -rf "$work"' EXIT
cd "$work"

# The images, each as a 24-bit bitmap (ours) and a PNG (the peers').
make_image() {  # NAME CONVERT-ARGS...
    local name="$1"; shift
    convert "$@" -alpha off -type truecolor "BMP3:$name.bmp"
    convert "$name.bmp" "$name.png"
}
make_image photo-rose rose: -filter Lanczos -resize 800%
make_image photo-wizard wizard: -filter Lanczos -resize 250% -blur 0x1
make_image granite granite: -write mpr:g +delete -size 384x384 tile:mpr:g -modulate 100,300
make_image plasma -seed 7 -size 512x512 plasma:fractal
make_image gradient -size 512x256 gradient:navy-orange
make_image radial -size 400x400 radial-gradient:white-darkgreen
make_image logo logo:
# Pixel art: a 32x32 sprite of a few flat colours with a shaded body, scaled by 12 without
# smoothing, the way sprites are shown.
convert -size 32x32 xc:'#2b2b3a' \
    -fill '#f4d03f' -draw 'circle 16,14 16,4' \
    -fill '#e67e22' -draw 'circle 16,16 16,9' \
    -fill '#c0392b' -draw 'rectangle 8,22 24,28' \
    -fill '#1e8449' -draw 'rectangle 4,29 28,31' \
    -fill '#ffffff' -draw 'point 13,12 point 19,12' \
    -fill '#000000' -draw 'point 13,13 point 19,13' \
    -fill '#5dade2' -draw 'line 0,0 31,3' \
    -sample 1200% -alpha off -type truecolor BMP3:sprite.bmp
convert sprite.bmp sprite.png
images=(photo-rose photo-wizard granite plasma gradient radial logo sprite)

# Best of N wall-clock seconds: best_time N COMMAND...
best_time() {
    local n="$1"; shift
    local best=""
    for ((i = 0; i < n; i++)); do
        local s e
        s=$(date +%s%N)
        "$@" >/dev/null 2>&1
        e=$(date +%s%N)
        local t=$(( e - s ))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    awk -v t="$best" 'BEGIN { printf "%.3f", t / 1e9 }'
}

# A peer's PNG palette as GIMP text, through our own reader of PNG colour tables.
png_palette() { "$cli" convert "$1" "$2" --format gimp >/dev/null; }

printf '%-13s %4s  %-22s %8s %8s %9s\n' image N method mean p95 seconds
results="$work/results.txt"
: >"$results"
row() {  # IMAGE N METHOD PALETTE SECONDS
    read -r mean p95 < <(/usr/bin/python3 "$eval_py" eval "$1.png" "$4")
    printf '%-13s %4s  %-22s %8s %8s %9s\n' "$1" "$2" "$3" "$mean" "$p95" "$5"
    echo "$1 $2 $3 $mean $p95 $5" >>"$results"
}

for img in "${images[@]}"; do
    colours=$("$cli" info "$img.bmp" | sed -n 's/^colors: //p')
    for n in 16 256; do
        if [ "$colours" -le "$n" ]; then continue; fi
        t=$(best_time "$runs" "$cli" convert "$img.bmp" mc.gpl --format gimp --reduce "$n")
        row "$img" "$n" "tintwell median-cut" mc.gpl "$t"
        t=$(best_time "$runs" "$cli" convert "$img.bmp" best.gpl --format gimp --reduce "$n" \
            --method best)
        row "$img" "$n" "tintwell best" best.gpl "$t"
        t=$(best_time "$runs" pngquant --speed 1 --nofs --force -o pq.png "$n" "$img.png")
        png_palette pq.png pq.gpl
        row "$img" "$n" "pngquant --speed 1" pq.gpl "$t"
        t=$(best_time "$runs" convert "$img.png" +dither -colors "$n" PNG8:im.png)
        png_palette im.png im.gpl
        row "$img" "$n" "ImageMagick -colors" im.gpl "$t"
        for m in mediancut maxcoverage fastoctree libimagequant; do
            t=$(/usr/bin/python3 "$eval_py" pillow "$img.png" "$n" "$m" pil.gpl)
            [ "$t" = unavailable ] && continue
            row "$img" "$n" "Pillow $m" pil.gpl "$t"
        done
    done
done

echo
echo "Goals for tintwell best against pngquant --speed 1 (mean and p95 no worse, 5x faster):"
awk '
    $3 == "tintwell" && $4 == "best" { key = $1 " " $2; bm[key] = $5; bp[key] = $6; bt[key] = $7 }
    $3 == "pngquant" { key = $1 " " $2; pm[key] = $6; pp[key] = $7; pt[key] = $8; order[++k] = key }
    END {
        bad = 0
        for (i = 1; i <= k; i++) {
            key = order[i]
            ok = (bm[key] <= pm[key] && bp[key] <= pp[key] && bt[key] * 5 <= pt[key])
            if (!ok) bad = 1
            printf "  %-18s mean %7.3f vs %7.3f  p95 %7.3f vs %7.3f  time 1/%5.1f  %s\n", key,
                bm[key], pm[key], bp[key], pp[key], pt[key] / (bt[key] > 0 ? bt[key] : 1e-9),
                ok ? "met" : "MISSED"
        }
        exit bad
    }' "$results"
