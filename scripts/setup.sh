#!/usr/bin/env bash
# Shared set-up of ./run.sh and ./test.sh: install missing Debian packages, configure, build.
# Usage: scripts/setup.sh BUILD_DIR [--target NAME] [extra cmake arguments...]
#   --target NAME   build only NAME and what it needs (./run.sh: the editor), not every test
#                   and benchmark
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$1"; shift
targets=()
if [ "${1:-}" = "--target" ]; then
  targets=(--target "$2")
  shift 2
fi

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev clang imagemagick netpbm
          libpng-dev libjpeg62-turbo-dev libgif-dev python3-pil python3-numpy pngquant xvfb xauth
          ccache)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo=sudo; else
      echo "These packages are missing and we are not root: ${missing[*]}" >&2; exit 1
    fi
  else sudo=""; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

# TINTWELL_WERROR=ON (as CI sets it) makes every warning stop the build; TINTWELL_LEAN_BUILD=ON
# (CI too) leaves out the debug info; TINTWELL_CCACHE=ON (CI too) compiles through ccache.
cmake -S "$here" -B "$build_dir" -DTINTWELL_WERROR="${TINTWELL_WERROR:-OFF}" \
  -DTINTWELL_LEAN_BUILD="${TINTWELL_LEAN_BUILD:-OFF}" -DTINTWELL_CCACHE="${TINTWELL_CCACHE:-OFF}" \
  "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
