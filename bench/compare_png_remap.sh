#!/usr/bin/env bash
# Times re-mapping a PNG onto a 256-colour palette and writing an indexed PNG, in one run:
# tintwell-cli against ImageMagick (`convert -remap`) and Pillow (`Image.quantize(palette=)`,
# Debian's python3-pil), by nearest colour and by Floyd-Steinberg dithering. The input is a
# plasma picture of SIZE x SIZE (nearly every pixel its own colour) saved by ImageMagick as a
# 24-bit PNG; the palette is ImageMagick's own 256-colour quantisation of it.
#
#   bench/compare_png_remap.sh               # builds tintwell-cli in build-remap-bench (Release)
#   TINTWELL_CLI=path SIZE=2048 RUNS=5 bench/compare_png_remap.sh
#
# Reports the best wall time of RUNS runs of each command, the ratio of tintwell's time to the
# faster peer's, and how much of tintwell's time goes to decoding the PNG and to encoding the
# result: decoding is the PNG run less the same run from a BMP of the same pixels, encoding
# is the PNG run less the same run writing a BMP.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/common.sh"
SIZE="${SIZE:-4096}"
RUNS="${RUNS:-3}"
CONVERT=/usr/bin/convert
PYTHON=/usr/bin/python3

need_packages=()
[ -x /usr/bin/time ] || need_packages+=(time)
[ -x "$CONVERT" ] || need_packages+=(imagemagick)
"$PYTHON" -c 'import PIL' 2>/dev/null || need_packages+=(python3-pil)
install_missing ${need_packages[@]+"${need_packages[@]}"}

if [ -z "${TINTWELL_CLI:-}" ]; then
    build_release tintwell-cli
    TINTWELL_CLI="$BUILD_DIR/tintwell-cli"
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# best COMMAND...: the best wall seconds of RUNS runs.
best() {
    local b="" i start end t
    for ((i = 0; i < RUNS; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>"$WORK/err.txt" || { echo "failed: $*" >&2; cat "$WORK/err.txt" >&2; return 1; }
        end=$(date +%s%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
        if [ -z "$b" ] || awk -v a="$t" -v b="$b" 'BEGIN { exit !(a < b) }'; then b="$t"; fi
    done
    echo "$b"
}

img="$WORK/plasma.png"
"$CONVERT" -seed 4711 -size "${SIZE}x${SIZE}" plasma:fractal -type TrueColor "PNG24:$img"
"$CONVERT" "$img" -type TrueColor "BMP3:$WORK/plasma.bmp"
"$CONVERT" "$img" -colors 256 -unique-colors -type Palette "PNG8:$WORK/pal.png"
"$TINTWELL_CLI" convert "$WORK/pal.png" "$WORK/pal.pal" --format jasc

cat >"$WORK/pillow.py" <<'PY'
import sys
from PIL import Image
src, pal, out, method = sys.argv[1:5]
palette = Image.open(pal)
palette.load()
dither = Image.Dither.FLOYDSTEINBERG if method == "dither" else Image.Dither.NONE
Image.open(src).convert("RGB").quantize(palette=palette, dither=dither).save(out)
PY

echo "re-mapping a ${SIZE}x${SIZE} PNG onto 256 colours, writing an indexed PNG (best of $RUNS)"
printf '%-9s %-44s %9s\n' method command seconds
for method in nearest dither; do
    im_dither=None; [ "$method" = dither ] && im_dither=FloydSteinberg
    tw=$(best "$TINTWELL_CLI" remap "$img" --palette "$WORK/pal.pal" --method "$method" -o "$WORK/tw.png")
    tw_bmp_in=$(best "$TINTWELL_CLI" remap "$WORK/plasma.bmp" --palette "$WORK/pal.pal" --method "$method" -o "$WORK/tw2.png")
    tw_bmp_out=$(best "$TINTWELL_CLI" remap "$img" --palette "$WORK/pal.pal" --method "$method" -o "$WORK/tw.bmp")
    im=$(best "$CONVERT" "$img" -dither "$im_dither" -remap "$WORK/pal.png" "PNG8:$WORK/im.png")
    pil=$(best "$PYTHON" "$WORK/pillow.py" "$img" "$WORK/pal.png" "$WORK/pil.png" "$method")
    printf '%-9s %-44s %9s\n' "$method" "tintwell-cli remap in.png -o out.png" "$tw"
    printf '%-9s %-44s %9s\n' "$method" "convert -remap PNG8:out.png" "$im"
    printf '%-9s %-44s %9s\n' "$method" "Pillow quantize(palette=).save(out.png)" "$pil"
    awk -v tw="$tw" -v im="$im" -v pil="$pil" -v bi="$tw_bmp_in" -v bo="$tw_bmp_out" \
        -v twsize="$(stat -c %s "$WORK/tw.png")" -v imsize="$(stat -c %s "$WORK/im.png")" \
        -v pilsize="$(stat -c %s "$WORK/pil.png")" 'BEGIN {
        peer = im < pil ? im : pil
        printf "  faster peer %.3f s: tintwell is %.1fx faster (goal 2x)\n", peer, peer / tw
        printf "  tintwell: decoding the PNG %.3f s (%.0f%%), encoding the result %.3f s (%.0f%%)\n",
            tw - bi, 100 * (tw - bi) / tw, tw - bo, 100 * (tw - bo) / tw
        printf "  output bytes: tintwell %d, ImageMagick %d, Pillow %d\n", twsize, imsize, pilsize }'
done
