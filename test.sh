#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite. Exit status is the tests'.
#   ./test.sh              normal build in build/
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$here/build"
args=()
if [ "${1:-}" = "--sanitize" ]; then
  build="$here/build-sanitize"
  args+=(-DTINTWELL_SANITIZE=ON -DTINTWELL_BUILD_BENCH=OFF)
  shift
fi
"$here/scripts/setup.sh" "$build" "${args[@]}"
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j "$(nproc)" "$@"
