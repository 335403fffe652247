#!/usr/bin/env bash
# Re-mapping on an idle and on a busy machine: the automatic thread count against one thread,
# for the same images, with and without busy loops on all processors but two. The automatic
# count must never be slower than one thread by more than 10%.
#
#   bench/compare_busy.sh              # builds bench_remap_busy in build-remap-bench (Release)
#   BENCH=path bench/compare_busy.sh
#   FULL=1 bench/compare_busy.sh       # also the 1024 x 262144 dither (about 1 GB of memory)
#   MIN_TIME=5 bench/compare_busy.sh   # seconds each case runs for at least (default 2)
#
# The two are timed in turn, one run right after the other, so that both meet the same load
# from the rest of the machine. Prints one line per image, method and load: the median wall
# times in milliseconds, their ratio automatic / one thread, and "ok" or "SLOWER"; the exit
# status is 1 when any case is slower.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$ROOT/bench/common.sh"
MIN_TIME="${MIN_TIME:-2}"
if [ -z "${BENCH:-}" ]; then
    build_release bench_remap_busy
    BENCH="$BUILD_DIR/bench/bench_remap_busy"
fi

filter='BM_RemapBusy'
[ "${FULL:-0}" = 1 ] || filter='BM_RemapBusy/.*/height:(1024|4096|65535|65536)/'

echo "processors: $(nproc); load before the run: $(cut -d' ' -f1-4 /proc/loadavg)"
"$BENCH" --benchmark_filter="$filter" --benchmark_min_time="$MIN_TIME" \
    --benchmark_counters_tabular=true --benchmark_format=csv 2>/dev/null |
    awk -F, '
    NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
    /^"BM_RemapBusy/ {
        name = $1; gsub(/"/, "", name)
        split(name, part, "/")
        for (i in part) { split(part[i], kv, ":"); v[kv[1]] = kv[2] }
        rows[n++] = sprintf("%s %s %s %s %s %s", (v["mode"] == 1 ? "nearest" : "dither"),
            v["width"] "x" v["height"], (v["busy"] == 1 ? "busy" : "idle"),
            $col["one_ms"], $col["auto_ms"], $col["ratio"])
    }
    END {
        printf "%-8s %-12s %-5s %10s %10s %7s\n", "method", "image", "load", "1 thread", "automatic", "ratio"
        bad = 0
        for (i = 0; i < n; i++) {
            split(rows[i], f, " ")
            verdict = f[6] <= 1.10 ? "ok" : "SLOWER"
            if (f[6] > 1.10) bad = 1
            printf "%-8s %-12s %-5s %10.1f %10.1f %7.2f %s\n", f[1], f[2], f[3], f[4], f[5], f[6], verdict
        }
        exit bad
    }'
