#!/usr/bin/env bash
# Re-mapping on an idle and on a busy machine: the automatic thread count against one thread,
# for the same images, with and without busy loops on all processors but two. The automatic
# count must never be slower than one thread by more than 10%.
#
#   bench/compare_busy.sh              # builds bench_remap_busy in build-remap-bench (Release)
#   BENCH=path bench/compare_busy.sh
#   FULL=1 bench/compare_busy.sh       # also the 1024 x 262144 dither (about 1 GB of memory)
#   MIN_TIME=1 bench/compare_busy.sh   # seconds each case runs for (default 0.5)
#
# Prints one line per image, method and load: the wall times in milliseconds, their ratio
# automatic / one thread, and "ok" or "SLOWER"; the exit status is 1 when any case is slower.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MIN_TIME="${MIN_TIME:-0.5}"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-remap-bench}"
if [ -z "${BENCH:-}" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTINTWELL_BUILD_UI=OFF >/dev/null
    cmake --build "$BUILD_DIR" -j"$(nproc)" --target bench_remap_busy >/dev/null
    BENCH="$BUILD_DIR/bench/bench_remap_busy"
fi

filter='BM_RemapBusy'
[ "${FULL:-0}" = 1 ] || filter='BM_RemapBusy/.*/height:(1024|4096|65535|65536)/'

echo "processors: $(nproc); load before the run: $(cut -d' ' -f1-4 /proc/loadavg)"
"$BENCH" --benchmark_filter="$filter" --benchmark_min_time="$MIN_TIME" \
    --benchmark_format=csv 2>/dev/null |
    awk -F, '
    /^"BM_RemapBusy/ {
        name = $1; gsub(/"/, "", name)
        split(name, part, "/")
        for (i in part) { split(part[i], kv, ":"); v[kv[1]] = kv[2] }
        key = (v["mode"] == 1 ? "nearest" : "dither") " " v["width"] "x" v["height"] " " \
              (v["busy"] == 1 ? "busy" : "idle")
        if (!(key in seen)) { seen[key] = 1; order[n++] = key }
        t[key, v["threads"]] = $3
    }
    END {
        printf "%-8s %-12s %-5s %10s %10s %7s\n", "method", "image", "load", "1 thread", "automatic", "ratio"
        bad = 0
        for (i = 0; i < n; i++) {
            k = order[i]; split(k, f, " ")
            one = t[k, 1]; auto = t[k, 0]; r = one > 0 ? auto / one : 0
            verdict = r <= 1.10 ? "ok" : "SLOWER"
            if (r > 1.10) bad = 1
            printf "%-8s %-12s %-5s %10.1f %10.1f %7.2f %s\n", f[1], f[2], f[3], one, auto, r, verdict
        }
        exit bad
    }'
