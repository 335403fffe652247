#!/usr/bin/env bash
# Times `tintwell-cli remap` against ImageMagick, Pillow and netpbm on the same inputs, in one
# run: a plasma image of 1024x1024 and of 4096x4096 (nearly every pixel its own colour, saved
# as a 24-bit BMP) and a 256-colour palette made from each by ImageMagick's own quantiser.
# Every command runs on one processor and then on two (taskset), so that a program's threads
# count as they would on a small machine.
#
#   bench/compare_remap.sh            # builds tintwell-cli in build-remap-bench (Release)
#   TINTWELL_CLI=path bench/compare_remap.sh
#   SIZES="1024" RUNS=5 bench/compare_remap.sh     (NETPBM_RUNS=N for pnmremap's runs)
#   ONE=2 TWO=2,3 bench/compare_remap.sh   # the processors for the two settings (0 and 0,1)
#   NETPBM=0 bench/compare_remap.sh    # leave pnmremap out (it has one thread, so it runs on
#                                      # one processor only)
#   THREADS=1 bench/compare_remap.sh   # tintwell-cli gets --threads 1 and 2 with the one and
#                                      # two processors: on a busy machine the CLI would
#                                      # otherwise take fewer threads than the processors
#   PROGRESS=1 bench/compare_remap.sh  # also tintwell-cli with standard error on a terminal
#                                      # (through script), drawing its progress bar from the
#                                      # first step and with --quiet: what the bar costs
#
# Pillow is Debian's python3-pil, `Image.quantize(palette=...)` with dithering off or
# Floyd-Steinberg; its time includes starting Python, which the report gives apart.
# Reports the best wall time of RUNS runs and the peak resident memory of each command, the
# ratios tintwell / Pillow and tintwell / ImageMagick, and tintwell's peak memory against
# image + result bytes.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/common.sh"
SIZES="${SIZES:-1024 4096}"
RUNS="${RUNS:-3}"
# pnmremap takes minutes on the large image, so it runs once there unless told otherwise.
NETPBM_RUNS="${NETPBM_RUNS:-}"
NETPBM="${NETPBM:-1}"
PROGRESS="${PROGRESS:-0}"
THREADS="${THREADS:-0}"
ONE="${ONE:-0}"
TWO="${TWO:-0,1}"
PIN=()
PYTHON=/usr/bin/python3

need_packages=()
[ -x /usr/bin/time ] || need_packages+=(time)
[ -x /usr/bin/convert ] || need_packages+=(imagemagick)
command -v pnmremap >/dev/null 2>&1 || need_packages+=(netpbm)
command -v taskset >/dev/null 2>&1 || need_packages+=(util-linux)
[ "$PROGRESS" = 0 ] || command -v script >/dev/null 2>&1 || need_packages+=(bsdutils)
[ -x "$PYTHON" ] && "$PYTHON" -c 'import PIL' 2>/dev/null || need_packages+=(python3-pil)
install_missing ${need_packages[@]+"${need_packages[@]}"}
# The real ImageMagick, not a wrapper that may stand in front of it on the PATH.
CONVERT=/usr/bin/convert

if [ -z "${TINTWELL_CLI:-}" ]; then
    build_release tintwell-cli
    TINTWELL_CLI="$BUILD_DIR/tintwell-cli"
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# measure COMMAND...: best wall seconds, the largest peak RSS (KB) and the processor seconds
# (user + system) of the best run, over RUNS runs.
measure() {
    local best="" rss=0 cpu=0 i out t m u
    for ((i = 0; i < RUNS; i++)); do
        out="$WORK/time.txt"
        local start end
        start=$(date +%s%N)
        "${PIN[@]}" /usr/bin/time -f "%M %U %S" -o "$out" "$@" >/dev/null 2>"$WORK/err.txt" || {
            echo "failed: $*" >&2; cat "$WORK/err.txt" >&2; return 1; }
        end=$(date +%s%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
        read -r m u sys <"$out"
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best="$t"
            cpu=$(awk -v a="$u" -v b="$sys" 'BEGIN { printf "%.2f", a + b }')
        fi
        [ "$m" -gt "$rss" ] && rss="$m"
    done
    echo "$best $rss $cpu"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "1/%.1f", b / (a > 0 ? a : 0.001); else print "-" }'; }

# Pillow re-mapping onto the palette in a JASC file: a palette image of its colours, the
# places past them repeating the first (a repeat changes no nearest colour).
cat >"$WORK/pillow.py" <<'PY'
import sys
from PIL import Image
src, pal, method, out = sys.argv[1:5]
words = open(pal).read().split()
n = int(words[2])
colours = [int(v) for v in words[3:3 + 3 * n]]
palette = Image.new("P", (1, 1))
palette.putpalette(colours + colours[:3] * (256 - n))
dither = Image.Dither.FLOYDSTEINBERG if method == "dither" else Image.Dither.NONE
Image.open(src).convert("RGB").quantize(palette=palette, dither=dither).save(out)
PY

PIN=(taskset -c "$ONE")
read -r py_start _ _ < <(measure "$PYTHON" -c 'import PIL.Image')
echo "one processor: $ONE; two: $TWO; best of $RUNS; starting Python with Pillow takes ${py_start} s"
printf '%-6s %-5s %-36s %9s %10s %8s\n' size procs command seconds peak-KB cpu-s
for size in $SIZES; do
    img="$WORK/plasma$size.bmp"
    "$CONVERT" -seed 4711 -size "${size}x${size}" plasma:fractal -type TrueColor "BMP3:$img"
    "$CONVERT" "$img" -colors 256 -unique-colors "$WORK/pal$size.png"
    "$CONVERT" "$WORK/pal$size.png" "$WORK/pal$size.ppm"
    "$CONVERT" "$img" "$WORK/plasma$size.ppm"
    {
        printf 'JASC-PAL\r\n0100\r\n'
        "$CONVERT" "$WORK/pal$size.png" txt:- |
            sed -n 's/.*srgb(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p' >"$WORK/colors.txt"
        printf '%d\r\n' "$(wc -l <"$WORK/colors.txt")"
        sed 's/$/\r/' "$WORK/colors.txt"
    } >"$WORK/pal$size.pal"

    declare -A T R C
    row() { printf '%-6s %-5s %-36s %9s %10s %8s\n' "$size" "$1" "$2" "${T[$3]}" "${R[$3]}" "${C[$3]}"; }
    pm_runs="${NETPBM_RUNS:-$([ "$size" -gt 1024 ] && echo 1 || echo "$RUNS")}"
    for procs in 1 2; do
        if [ "$procs" = 1 ]; then PIN=(taskset -c "$ONE"); else PIN=(taskset -c "$TWO"); fi
        tw_threads=()
        [ "$THREADS" = 0 ] || tw_threads=(--threads "$procs")
        read -r T[tw_n] R[tw_n] C[tw_n] < <(measure "$TINTWELL_CLI" remap "$img" --palette "$WORK/pal$size.pal" --method nearest ${tw_threads[@]+"${tw_threads[@]}"} -o "$WORK/tw_n.bmp")
        read -r T[tw_d] R[tw_d] C[tw_d] < <(measure "$TINTWELL_CLI" remap "$img" --palette "$WORK/pal$size.pal" --method dither ${tw_threads[@]+"${tw_threads[@]}"} -o "$WORK/tw_d.bmp")
        read -r T[pil_n] R[pil_n] C[pil_n] < <(measure "$PYTHON" "$WORK/pillow.py" "$img" "$WORK/pal$size.pal" nearest "$WORK/pil_n.bmp")
        read -r T[pil_d] R[pil_d] C[pil_d] < <(measure "$PYTHON" "$WORK/pillow.py" "$img" "$WORK/pal$size.pal" dither "$WORK/pil_d.bmp")
        read -r T[im_n] R[im_n] C[im_n] < <(measure "$CONVERT" "$img" +dither -remap "$WORK/pal$size.png" "BMP3:$WORK/im_n.bmp")
        read -r T[im_d] R[im_d] C[im_d] < <(measure "$CONVERT" "$img" -dither FloydSteinberg -remap "$WORK/pal$size.png" "BMP3:$WORK/im_d.bmp")
        if [ "$procs" = 1 ]; then
            T[pm_n]=0; T[pm_d]=0; R[pm_n]=-; R[pm_d]=-; C[pm_n]=-; C[pm_d]=-
            if [ "$NETPBM" != 0 ]; then
                read -r T[pm_n] R[pm_n] C[pm_n] < <(RUNS="$pm_runs" measure sh -c "pnmremap -mapfile='$WORK/pal$size.ppm' -nofloyd '$WORK/plasma$size.ppm' >'$WORK/pm_n.ppm'")
                read -r T[pm_d] R[pm_d] C[pm_d] < <(RUNS="$pm_runs" measure sh -c "pnmremap -mapfile='$WORK/pal$size.ppm' -floyd '$WORK/plasma$size.ppm' >'$WORK/pm_d.ppm'")
            fi
        fi

        row "$procs" "tintwell-cli remap --method nearest" tw_n
        row "$procs" "tintwell-cli remap --method dither" tw_d
        if [ "$PROGRESS" != 0 ]; then
            for m in nearest dither; do
                remap="'$TINTWELL_CLI' remap '$img' --palette '$WORK/pal$size.pal' --method $m -o '$WORK/tw_t.bmp'"
                read -r T[bar] R[bar] C[bar] < <(measure script -qec "env TINTWELL_PROGRESS_DELAY=0 $remap" /dev/null)
                read -r T[quiet] R[quiet] C[quiet] < <(measure script -qec "$remap --quiet" /dev/null)
                row "$procs" "  $m on a terminal, bar drawn" bar
                row "$procs" "  $m on a terminal, --quiet" quiet
                awk -v a="${T[bar]}" -v b="${T[quiet]}" 'BEGIN { printf "  the bar costs %+.1f%% of the time\n", (a / b - 1) * 100 }'
            done
        fi
        row "$procs" "Pillow quantize(dither=NONE)" pil_n
        row "$procs" "Pillow quantize(FLOYDSTEINBERG)" pil_d
        row "$procs" "convert +dither -remap" im_n
        row "$procs" "convert -dither FloydSteinberg" im_d
        if [ "$procs" = 1 ] && [ "$NETPBM" != 0 ]; then
            row 1 "pnmremap -nofloyd" pm_n
            row 1 "pnmremap -floyd" pm_d
        fi
        # The goals: nearest 2x Pillow on one processor and 3x on two; the dither on two,
        # 2.5x Pillow and 10x ImageMagick.
        goal=$([ "$procs" = 1 ] && echo "1/2" || echo "1/3")
        dither_goals=$([ "$procs" = 1 ] && echo "(goal -)" || echo "(goal 1/2.5)")
        im_goal=$([ "$procs" = 1 ] && echo "" || echo " (goal 1/10)")
        echo "  $procs processor(s), time ratio nearest: tintwell/Pillow $(ratio "${T[tw_n]}" "${T[pil_n]}") (goal $goal), tintwell/ImageMagick $(ratio "${T[tw_n]}" "${T[im_n]}"), tintwell/netpbm $(ratio "${T[tw_n]}" "${T[pm_n]}")"
        echo "  $procs processor(s), time ratio dither:  tintwell/Pillow $(ratio "${T[tw_d]}" "${T[pil_d]}") $dither_goals, tintwell/ImageMagick $(ratio "${T[tw_d]}" "${T[im_d]}")$im_goal, tintwell/netpbm $(ratio "${T[tw_d]}" "${T[pm_d]}")"
    done

    stride=$(( (size + 3) / 4 * 4 ))
    data_kb=$(( (size * size * 3 + stride * size) / 1024 ))
    base_kb=$(/usr/bin/time -f "%M" "$TINTWELL_CLI" --version 2>&1 >/dev/null | tail -1)
    awk -v n="${R[tw_n]}" -v d="${R[tw_d]}" -v data="$data_kb" -v base="$base_kb" 'BEGIN {
        printf "  memory: image + result %d KB; peak nearest %.2fx, dither %.2fx of it (goal 2x);\n", data, n / data, d / data
        printf "          without the %d KB every run of the program takes: %.2fx, %.2fx\n", base, (n - base) / data, (d - base) / data }'
    unset T R C
done
