#!/usr/bin/env bash
# Times colour reduction to 256 colours on the same plasma images, in the same run, with
#   tintwell-cli convert IMG.bmp out.pal --format riff --reduce 256
#   ImageMagick: convert IMG.bmp -colors 256 out.png
#   netpbm:      pnmcolormap 256 IMG.ppm
# and prints the median time of each and tintwell's share of the others' time. The goal is at
# most one fifth of ImageMagick's time at every size; the exit status is 1 when it is missed.
#
# Usage: bench/compare_reduce.sh [TINTWELL_CLI] [RUNS] [SIZES...]
#   defaults: build/tintwell-cli, 5 runs, sizes 1024 4096
#   NETPBM_RUNS=N sets netpbm's runs apart: pnmcolormap takes minutes per run at 4096.
#   PROGRESS=1 also times tintwell-cli with standard error on a terminal (through script),
#   drawing its progress bar from the first step and with --quiet, for --method median-cut
#   and best: what the bar costs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="${1:-$here/build/tintwell-cli}"
runs="${2:-5}"
netpbm_runs="${NETPBM_RUNS:-$runs}"
shift $(( $# > 2 ? 2 : $# ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024 4096)

progress="${PROGRESS:-0}"
tools=(convert pnmcolormap bmptopnm)
[ "$progress" = 0 ] || tools+=(script)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null ||
    { echo "missing $tool (packages imagemagick, netpbm, bsdutils)" >&2; exit 2; }
done
[ -x "$cli" ] || { echo "no tintwell-cli at $cli (build it first)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Median wall-clock seconds of N runs of a command: median_time N COMMAND...
median_time() {
  local count="$1" times=() start end
  shift
  for ((r = 0; r < count; ++r)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( end - start )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e9 }'
}

# The median seconds of two commands run in turn, A B A B ..., N times each (so that a drift
# of the machine's speed weighs on both alike): paired_medians N 'COMMAND A' 'COMMAND B'.
paired_medians() {
  local count="$1" a=() b=() start end
  for ((r = 0; r < count; ++r)); do
    start=$(date +%s%N); sh -c "$2" >/dev/null 2>&1; end=$(date +%s%N); a+=($(( end - start )))
    start=$(date +%s%N); sh -c "$3" >/dev/null 2>&1; end=$(date +%s%N); b+=($(( end - start )))
  done
  local median='{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] / 1e9 }'
  echo "$(printf '%s\n' "${a[@]}" | sort -n | awk "$median") $(printf '%s\n' "${b[@]}" | sort -n | awk "$median")"
}

status=0
printf '%-6s %10s %12s %10s %12s %12s\n' size tintwell imagemagick netpbm "vs IM" "vs netpbm"
for size in "${sizes[@]}"; do
  img="$work/plasma$size.bmp"
  ppm="$work/plasma$size.ppm"
  convert -seed 1 -size "${size}x${size}" plasma:fractal -type TrueColor "BMP3:$img"
  bmptopnm "$img" >"$ppm" 2>/dev/null

  # Each tool once before timing, so that every one starts with the file in the page cache.
  "$cli" convert "$img" "$work/out.pal" --format riff --reduce 256
  convert "$img" -colors 256 "$work/out.png"
  pnmcolormap 256 "$ppm" >"$work/map.ppm" 2>/dev/null

  t=$(median_time "$runs" "$cli" convert "$img" "$work/out.pal" --format riff --reduce 256)
  im=$(median_time "$runs" convert "$img" -colors 256 "$work/out.png")
  nb=$(median_time "$netpbm_runs" sh -c 'pnmcolormap 256 "$1" >"$2"' sh "$ppm" "$work/map.ppm")
  ratio_im=$(awk -v a="$t" -v b="$im" 'BEGIN { printf "%.3f", a / b }')
  ratio_nb=$(awk -v a="$t" -v b="$nb" 'BEGIN { printf "%.3f", a / b }')
  printf '%-6s %9ss %11ss %9ss %12s %12s\n' "$size" "$t" "$im" "$nb" "$ratio_im" "$ratio_nb"
  if awk -v r="$ratio_im" 'BEGIN { exit !(r > 0.2) }'; then
    echo "  goal missed at $size: more than one fifth of ImageMagick's time" >&2
    status=1
  fi
  if [ "$progress" != 0 ]; then
    for method in median-cut best; do
      run="'$cli' convert '$img' '$work/bar.pal' --format riff --reduce 256 --method $method"
      read -r bar quiet < <(paired_medians "$runs" \
        "script -qec \"env TINTWELL_PROGRESS_DELAY=0 $run\" /dev/null" \
        "script -qec \"$run --quiet\" /dev/null")
      awk -v m="$method" -v a="$bar" -v b="$quiet" 'BEGIN {
        printf "  %s on a terminal: bar drawn %.3fs, --quiet %.3fs, the bar costs %+.1f%%\n",
               m, a, b, (a / b - 1) * 100 }'
    done
  fi
done
exit $status
