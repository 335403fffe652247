#!/usr/bin/env bash
# The "Use Palette" page against `tintwell-cli remap` on the same 4096 x 4096 image and
# 256-colour palette, nearest match and dither, in one run; and the page's scroll step in a
# 1920 x 1080 window. The page's re-map runs with its progress step (partial redraws and the
# message pump every 16 rows); the CLI's time is the whole command, reading and writing
# included, as a user of either would wait for it.
#
#   bench/compare_use_page.sh                 # uses build/ (bench_ui_use_page and tintwell-cli)
#   BUILD_DIR=build-release RUNS=5 bench/compare_use_page.sh
#
# Goals: page / CLI at most 1.5 for both methods; scroll step at most 4 ms. The engine picks
# its threads by the processors idle now, so on a shared machine pin the run (taskset -c) and
# compare the second table, where page and engine both use every processor the run may.
#
#   taskset -c 4-11 bench/compare_use_page.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
RUNS="${RUNS:-3}"
CLI="$BUILD_DIR/tintwell-cli"
BENCH="$BUILD_DIR/bench/bench_ui_use_page"
for f in "$CLI" "$BENCH"; do
    [ -x "$f" ] || { echo "missing $f (build first: cmake --build $BUILD_DIR)" >&2; exit 1; }
done

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
IMAGE="$WORK/smooth.bmp"
PALETTE="$WORK/palette.pal"

# The bench program writes its inputs when given names that do not exist yet; run it once on
# the scroll step alone to make them, then time everything on the same files.
"$BENCH" --image "$IMAGE" --palette "$PALETTE" --make-inputs >/dev/null

best_of() {  # best wall seconds of RUNS runs of a command
    local best="" i start end t
    for ((i = 0; i < RUNS; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}

json="$WORK/page.json"
"$BENCH" --image "$IMAGE" --palette "$PALETTE" --benchmark_format=json \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>&1
page_ms() {  # real time in ms of the first benchmark whose name starts with the pattern $1
    python3 - "$json" "$1" <<'EOF'
import json, re, sys
data = json.load(open(sys.argv[1]))
for b in data["benchmarks"]:
    if re.match(sys.argv[2], b["name"]):
        t = b["real_time"]
        unit = b.get("time_unit", "ns")
        print("%.3f" % (t * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]))
        break
EOF
}

printf "%-10s %12s %12s %12s %8s\n" method "page ms" "engine ms" "cli ms" "page/cli"
for m in nearest:1 dither:2; do
    name=${m%%:*}
    arg=${m##*:}
    cli_s=$(best_of "$CLI" remap "$IMAGE" --palette "$PALETTE" --method "$name" -o "$WORK/out.bmp")
    cli_ms=$(awk -v s="$cli_s" 'BEGIN { printf "%.1f", s * 1000 }')
    p=$(page_ms "BM_PageProcess/$arg/0/")
    e=$(page_ms "BM_EngineProcess/$arg/0/")
    ratio=$(awk -v p="$p" -v c="$cli_ms" 'BEGIN { printf "%.2f", p / c }')
    printf "%-10s %12.1f %12.1f %12s %8s\n" "$name" "$p" "$e" "$cli_ms" "$ratio"
done
# On a machine others keep busy the engine (page and CLI alike) takes fewer threads; the
# same re-map with every processor this run may use shows what the progress step costs
# when there are threads to keep busy.
printf "%-10s %12s %12s %12s\n" "all cores" "page ms" "engine ms" "page/engine"
for m in nearest:1 dither:2; do
    name=${m%%:*}
    arg=${m##*:}
    p=$(page_ms "BM_PageProcess/$arg/[1-9]")
    e=$(page_ms "BM_EngineProcess/$arg/[1-9]")
    ratio=$(awk -v p="$p" -v e="$e" 'BEGIN { printf "%.2f", p / e }')
    printf "%-10s %12.1f %12.1f %12s\n" "$name" "$p" "$e" "$ratio"
done
printf "scroll step: %s ms (goal 4)\n" "$(page_ms BM_ScrollStep)"
