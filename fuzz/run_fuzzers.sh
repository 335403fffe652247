#!/usr/bin/env bash
# Builds the libFuzzer programs with clang and runs each one over its seeds.
#   fuzz/run_fuzzers.sh [RUNS] [TARGET...]     RUNS defaults to 1000000 executions per target
# Targets run side by side, each for RUNS executions or MAX_SECONDS (default 3600), whichever
# comes first. The corpus each run grows is kept in build-fuzz/corpus/<target>, its log in
# build-fuzz/logs/<target>.log and any crash in build-fuzz/crashes/<target>/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-1000000}"; shift || true
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DTINTWELL_BUILD_FUZZ=ON -DTINTWELL_BUILD_UI=OFF \
  -DTINTWELL_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target seed_builder $(cd "$here/fuzz" && ls fuzz_*.cpp | sed 's/\.cpp$//')
"$here/fuzz/make_seeds.sh" "$build/fuzz/seed_builder" "$build/seeds" >/dev/null
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=($(cd "$here/fuzz" && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//'))
mkdir -p "$build/logs"
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  "$build/fuzz/fuzz_$t" -runs="$runs" -max_total_time="${MAX_SECONDS:-3600}" -max_len=65536 \
    -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$build/crashes/$t/" -print_final_stats=1 \
    "$build/corpus/$t" "$build/seeds/$t" > "$build/logs/$t.log" 2>&1 &
done
wait
for t in "${targets[@]}"; do
  echo "== $t"
  grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::new_units_added)|SUMMARY|ERROR' "$build/logs/$t.log" || true
  ls "$build/crashes/$t"
done
