#!/usr/bin/env bash
# Writes a fixed, broad set of `tintwell-cli remap` outputs into OUTDIR, for byte-for-byte
# comparisons of two builds:
#
#   bench/remap_outputs.sh /work/baseline/build/tintwell-cli /tmp/a
#   bench/remap_outputs.sh build/tintwell-cli /tmp/b
#   diff -r /tmp/a /tmp/b
#
# The cases: nearest, dither and maintain mapping; protected grids of several shapes; a
# protected colour, alone and with a grid; indexed inputs (4-bit and 8-bit BMP, 8-bit PNG,
# GIF); a palette far from the image's colours; palettes of 1, 2, 4, 5, 16, 32 (repeated
# entries) and 256 entries, so bitmaps of 4 and 8 bits and indexed PNGs of 1, 2, 4 and 8 bits;
# images of 1024x1024, 4096x4096, an odd width, a few pixels, and a narrow tall strip. The
# inputs are made by ImageMagick from fixed seeds, the palettes by ImageMagick's quantiser or
# written out here.
#
# Thread counts. The CLI picks its threads itself: the cores the process may run on (its
# affinity), fewer when the machine is busy, and one for small images. The cases that can
# use threads run once for each count in THREADS (default "1 2 3 4 8"), pinned with taskset
# to that many cores; when the CLI takes `--threads N` (its `remap --help` says so) the count
# is also asked for, so that a busy machine does not quietly fall back to one thread. Every
# count must give the same bytes, so each count's outputs sit in a folder of their own
# (t1, t2, ...) and can be compared with one another as well as with another build's.
#
# Indexed PNGs: their compressed bytes may depend on the thread count, so a PNG is kept as it
# is only in t1 (and the single-thread cases), and every PNG also gets OUT.png.pixels beside
# it: its mode, size, palette, transparency and pixel indices, which must agree at
# every count. KEEP_PNG=1 keeps the PNGs of every count too.
#
# The outputs take about 650 MB and a run some 45 seconds.
#
# A case that fails is listed in OUTDIR/FAILED (with its exit status), so that a case
# which starts or stops failing shows in the diff; messages are not kept.
set -euo pipefail
trap 'echo "$0: line $LINENO failed (status $?)" >&2' ERR

if [ $# -ne 2 ]; then
    echo "usage: $0 CLI OUTDIR" >&2
    exit 2
fi
CLI="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
OUT="$2"
THREADS="${THREADS:-1 2 3 4 8}"
KEEP_PNG="${KEEP_PNG:-0}"

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/common.sh"
CONVERT=/usr/bin/convert
PYTHON=/usr/bin/python3
need_packages=()
[ -x "$CONVERT" ] || need_packages+=(imagemagick)
[ -x "$PYTHON" ] && "$PYTHON" -c 'import PIL' 2>/dev/null || need_packages+=(python3-pil)
command -v taskset >/dev/null 2>&1 || need_packages+=(util-linux)
install_missing ${need_packages[@]+"${need_packages[@]}"}

[ -x "$CLI" ] || { echo "not a program: $CLI" >&2; exit 2; }
mkdir -p "$OUT"
rm -rf "${OUT:?}"/*
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
IN="$WORK/in"
mkdir -p "$IN"

THREADS_OPTION=0
help="$("$CLI" remap --help 2>&1 || true)"
[[ "$help" == *--threads* ]] && THREADS_OPTION=1

# The cores this script may use, in order; a count beyond them is left out.
read -r -a CORES < <("$PYTHON" -c 'import os; print(*sorted(os.sched_getaffinity(0)))')

# ---- inputs ----------------------------------------------------------------------------
"$CONVERT" -seed 4711 -size 4096x4096 plasma:fractal -type TrueColor "BMP3:$IN/plasma4096.bmp"
"$CONVERT" -seed 4711 -size 1024x1024 plasma:fractal -type TrueColor "BMP3:$IN/plasma1024.bmp"
# An odd width (rows padded in the bitmap, a half byte at the end of a 4-bit row), large
# enough for the dither to take threads.
"$CONVERT" "$IN/plasma4096.bmp" -crop 2101x2000+7+11 +repage -type TrueColor "BMP3:$IN/odd2101.bmp"
"$CONVERT" "$IN/plasma1024.bmp" -type TrueColor "PNG24:$IN/plasma1024.png"
"$CONVERT" "$IN/plasma1024.bmp" -quality 90 "$IN/plasma1024.jpg"
# Dark colours only, for the palette far from them.
"$CONVERT" "$IN/plasma1024.bmp" -evaluate multiply 0.2 -type TrueColor "BMP3:$IN/dark1024.bmp"
# Indexed inputs.
"$CONVERT" "$IN/plasma1024.bmp" -colors 64 -type Palette "BMP3:$IN/i64.bmp"
"$CONVERT" "$IN/plasma1024.bmp" -colors 16 -type Palette "BMP3:$IN/i16.bmp"
"$CONVERT" "$IN/i64.bmp" -type Palette "PNG8:$IN/i64.png"
"$CONVERT" "$IN/i64.bmp" "$IN/i64.gif"
# The 64 colours again as a direct image: every pixel is exactly one of them.
"$CONVERT" "$IN/i64.bmp" -type TrueColor "BMP3:$IN/d64.bmp"
# Small and narrow ones.
"$CONVERT" "$IN/plasma1024.bmp" -crop 1x1+500+500 +repage -type TrueColor "BMP3:$IN/one.bmp"
"$CONVERT" "$IN/plasma1024.bmp" -crop 3x2+100+40 +repage -type TrueColor "BMP3:$IN/tiny3x2.bmp"
"$CONVERT" "$IN/plasma4096.bmp" -crop 3x3000+2000+0 +repage -type TrueColor "BMP3:$IN/strip3.bmp"

# ---- palettes (JASC) -------------------------------------------------------------------
# jasc < "R G B" lines > FILE
jasc() {
    local lines
    lines="$(cat)"
    {
        printf 'JASC-PAL\r\n0100\r\n%d\r\n' "$(printf '%s\n' "$lines" | wc -l)"
        printf '%s\n' "$lines" | sed 's/$/\r/'
    } >"$1"
}
# colours_of IMAGE: the image's distinct colours as "R G B" lines.
colours_of() {
    local hex
    "$CONVERT" "$1" -depth 8 -unique-colors txt:- | sed -n 's/.* #\([0-9A-Fa-f]\{6\}\).*/\1/p' |
        while read -r hex; do printf '%d %d %d\n' "0x${hex:0:2}" "0x${hex:2:2}" "0x${hex:4:2}"; done
}
P="$WORK/pal"
mkdir -p "$P"
"$CONVERT" "$IN/plasma1024.bmp" -colors 256 "$WORK/q256.bmp"
colours_of "$WORK/q256.bmp" | jasc "$P/p256.pal"
"$CONVERT" "$IN/plasma1024.bmp" -colors 16 "$WORK/q16.bmp"
colours_of "$WORK/q16.bmp" | jasc "$P/p16.pal"
# The 16 twice: ties between equal entries go to the lower index.
{ colours_of "$WORK/q16.bmp"; colours_of "$WORK/q16.bmp"; } | jasc "$P/p32dup.pal"
colours_of "$IN/i64.bmp" | jasc "$P/p64.pal"
# Twelve of the 16 and four of the indexed image's own colours, which the direct copy of that
# image holds exactly: entry 13 is one of them, the one protected.
{ colours_of "$WORK/q16.bmp" | sed -n 1,12p; colours_of "$IN/i64.bmp" | sed -n '10p;20p;30p;40p'; } |
    jasc "$P/pmix.pal"
printf '0 0 0\n255 255 255\n' | jasc "$P/p2.pal"
printf '128 128 128\n' | jasc "$P/p1.pal"
printf '0 0 0\n255 0 0\n0 0 255\n255 255 255\n' | jasc "$P/p4.pal"
printf '10 200 30\n240 240 240\n90 0 120\n0 0 0\n255 128 0\n' | jasc "$P/p5.pal"
# Bright, saturated colours only: far from every colour of the dark image.
printf '255 255 0\n255 0 255\n0 255 255\n250 250 250\n255 128 0\n128 255 0\n' | jasc "$P/pfar.pal"

# ---- running ---------------------------------------------------------------------------
# run DIR NAME THREADS [--progress] IMAGE PALETTE METHOD EXT [OPTION...]
run() {
    local dir="$1" name="$2" threads="$3"
    shift 3
    local progress=0
    if [ "$1" = --progress ]; then progress=1; shift; fi
    local image="$1" palette="$2" method="$3" ext="$4"
    shift 4
    mkdir -p "$OUT/$dir"
    local target="$OUT/$dir/$name.$ext"
    local cmd=("$CLI" remap "$IN/$image" --palette "$P/$palette" --method "$method" -o "$target" "$@")
    [ "$THREADS_OPTION" = 1 ] && [ "$threads" != auto ] && cmd+=(--threads "$threads")
    local pin=()
    if [ "$threads" != auto ]; then
        pin=(taskset -c "$(IFS=,; echo "${CORES[*]:0:$threads}")")
    fi
    local status=0
    if [ "$progress" = 1 ]; then
        # A terminal on standard error, so that the CLI reports its progress as it goes.
        script -qec "$(printf '%q ' "${pin[@]}" "${cmd[@]}")" /dev/null >/dev/null 2>&1 || status=$?
    else
        "${pin[@]}" "${cmd[@]}" >/dev/null 2>&1 || status=$?
    fi
    if [ "$status" != 0 ]; then
        echo "$dir/$name.$ext exit $status" >>"$OUT/FAILED"
        rm -f "$target"
        return 0
    fi
    if [ "$ext" = png ]; then
        png_pixels "$target" >"$target.pixels"
        [ "$dir" = t1 ] || [ "$dir" = one ] || [ "$KEEP_PNG" = 1 ] || rm -f "$target"
    fi
}

# png_pixels FILE: what an indexed PNG holds, without how it was compressed: its size, mode,
# palette, transparency and each pixel's index.
png_pixels() {
    "$PYTHON" - "$1" <<'PY'
import sys
from PIL import Image
image = Image.open(sys.argv[1])
out = sys.stdout.buffer
out.write(("%s %dx%d %s\n" % (image.mode, image.width, image.height, image.info.get("transparency"))).encode())
out.write(bytes(image.getpalette() or []))
out.write(image.tobytes())
PY
}

# Cases that may use threads, at every count.
for t in $THREADS; do
    [ "$t" -le "${#CORES[@]}" ] || continue
    d="t$t"
    run "$d" big-nearest-p256 "$t" plasma4096.bmp p256.pal nearest bmp
    run "$d" big-nearest-p16 "$t" plasma4096.bmp p16.pal nearest png
    run "$d" big-dither-p256 "$t" plasma4096.bmp p256.pal dither bmp
    run "$d" big-dither-p16 "$t" plasma4096.bmp p16.pal dither bmp
    run "$d" big-dither-grid32-protect "$t" plasma4096.bmp p256.pal dither bmp --grid 32x32 --protect-color 7
    run "$d" big-dither-grid7x5 "$t" plasma4096.bmp p16.pal dither png --grid 7x5
    run "$d" odd-dither-p16 "$t" odd2101.bmp p16.pal dither bmp
    run "$d" odd-dither-p256 "$t" odd2101.bmp p256.pal dither png
    run "$d" odd-dither-grid1x1000 "$t" odd2101.bmp p256.pal dither bmp --grid 1x1000
    run "$d" odd-nearest-p5 "$t" odd2101.bmp p5.pal nearest bmp --blank 10,20,30
    run "$d" nearest-p256 "$t" plasma1024.bmp p256.pal nearest bmp
    run "$d" big-dither-progress "$t" --progress plasma4096.bmp p256.pal dither bmp
done

# Cases of one thread (small images, or the CLI's own choice).
o=one
run "$o" nearest-p256 1 plasma1024.bmp p256.pal nearest bmp
run "$o" nearest-p16-bmp4 1 plasma1024.bmp p16.pal nearest bmp
run "$o" nearest-p16-png4 1 plasma1024.bmp p16.pal nearest png
run "$o" nearest-p2-png1 1 plasma1024.bmp p2.pal nearest png
run "$o" nearest-p1-png1 1 plasma1024.bmp p1.pal nearest png
run "$o" nearest-p4-png2 1 plasma1024.bmp p4.pal nearest png
run "$o" nearest-p5-blank 1 plasma1024.bmp p5.pal nearest bmp --blank 200,100,50
run "$o" nearest-p32dup 1 plasma1024.bmp p32dup.pal nearest bmp
run "$o" nearest-far 1 dark1024.bmp pfar.pal nearest bmp
run "$o" dither-p256 1 plasma1024.bmp p256.pal dither bmp
run "$o" dither-p16 1 plasma1024.bmp p16.pal dither bmp
run "$o" dither-p2-png1 1 plasma1024.bmp p2.pal dither png
run "$o" dither-p4-png2 1 plasma1024.bmp p4.pal dither png
run "$o" dither-p32dup 1 plasma1024.bmp p32dup.pal dither bmp
run "$o" dither-far 1 dark1024.bmp pfar.pal dither bmp
run "$o" dither-far-grid16 1 dark1024.bmp pfar.pal dither bmp --grid 16x16
run "$o" dither-grid32 1 plasma1024.bmp p16.pal dither bmp --grid 32x32
run "$o" dither-grid1x1 1 plasma1024.bmp p16.pal dither bmp --grid 1x1
run "$o" dither-grid7x5 1 plasma1024.bmp p16.pal dither bmp --grid 7x5
run "$o" dither-grid1000x3 1 plasma1024.bmp p256.pal dither bmp --grid 1000x3
run "$o" dither-protect 1 d64.bmp pmix.pal dither bmp --protect-color 13
run "$o" dither-protect-grid 1 d64.bmp pmix.pal dither bmp --protect-color 13 --grid 9x9
run "$o" dither-protect-absent 1 plasma1024.bmp p16.pal dither bmp --protect-color 3
run "$o" dither-png-input 1 plasma1024.png p256.pal dither png
run "$o" nearest-png-input 1 plasma1024.png p16.pal nearest bmp
run "$o" nearest-jpeg-input 1 plasma1024.jpg p256.pal nearest bmp
run "$o" maintain-i64 1 i64.bmp p256.pal maintain bmp
run "$o" maintain-i64-p16 1 i64.bmp p16.pal maintain bmp
run "$o" maintain-i64-png 1 i64.bmp p64.pal maintain png
run "$o" maintain-i16 1 i16.bmp p16.pal maintain bmp
run "$o" maintain-i64png 1 i64.png p256.pal maintain bmp
run "$o" maintain-gif 1 i64.gif p64.pal maintain bmp
run "$o" nearest-i64 1 i64.bmp p16.pal nearest bmp
run "$o" nearest-i64png 1 i64.png p256.pal nearest png
run "$o" dither-i64 1 i64.bmp p16.pal dither bmp
run "$o" dither-i64-protect-grid 1 i64.bmp pmix.pal dither bmp --protect-color 13 --grid 32x8
run "$o" dither-i16 1 i16.bmp p4.pal dither png
run "$o" dither-one 1 one.bmp p16.pal dither bmp
run "$o" dither-tiny 1 tiny3x2.bmp p2.pal dither bmp
run "$o" nearest-tiny 1 tiny3x2.bmp p256.pal nearest png
run "$o" dither-strip 1 strip3.bmp p16.pal dither bmp --grid 2x2
# The CLI's own choice of threads.
run auto dither-odd auto odd2101.bmp p256.pal dither bmp
run auto nearest-big auto plasma4096.bmp p16.pal nearest bmp
run auto dither-strip auto strip3.bmp p256.pal dither bmp

count=$(find "$OUT" -type f ! -name '*.pixels' ! -name FAILED | wc -l)
echo "$count outputs in $OUT$([ -f "$OUT/FAILED" ] && echo "; failed: $(wc -l <"$OUT/FAILED")")"
