#!/usr/bin/env bash
# Cross-builds the engine, tintwell-cli and the core test programs for 64-bit Windows with
# MinGW-w64, runs the tests under Wine, then runs a set of tintwell-cli commands with the
# Windows and the Linux build and compares their outputs byte for byte.
# Usage: scripts/windows-check.sh [BUILD_DIR]      (default: build-windows)
#   JOBS=N          parallel jobs (default: every processor)
#   LINUX_CLI=PATH  the Linux tintwell-cli to compare with, when one is built already (as
#                   ./test.sh builds build/tintwell-cli); otherwise one is built in BUILD_DIR
# Everything it makes, Wine's own folder (WINEPREFIX) included, stays in BUILD_DIR. Wine runs
# without a display. Missing Debian packages are installed first, as root or through sudo.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(mkdir -p "${1:-$ROOT/build-windows}" && cd "${1:-$ROOT/build-windows}" && pwd)"
jobs="${JOBS:-$(nproc)}"
# shellcheck source=../bench/common.sh
source "$ROOT/bench/common.sh"

packages=(cmake make g++ g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev dpkg-dev googletest
          libgtest-dev libpng-dev libjpeg62-turbo-dev libgif-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
install_missing "${missing[@]}"

# Optimised a little and without debug information: the check is about what the programs do,
# and this keeps its compile time small.
release=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG")
toolchain="$ROOT/cmake/mingw-w64-x86_64.cmake"

# 1. libpng, giflib and libjpeg-turbo: Debian's source packages, fetched through a list of
# source archives of our own (the machine's apt set-up is left as it is), built for Windows.
deps="$out/deps"
if [ ! -f "$deps/lib/libpng.a" ]; then
  apt_dir="$out/apt"
  rm -rf "$out/sources"
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$out/sources"
  # The machine's own Debian archive (its first entry, not the security one), as a source of
  # source packages; apt checks what it fetches against the archive's signed lists.
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /Types: deb\n/ && !/security/ { sub(/Types: deb\n/, "Types: deb-src\n"); print; exit }' \
    /etc/apt/sources.list.d/debian.sources > "$apt_dir/parts/debian-src.sources" 2>/dev/null || true
  if [ ! -s "$apt_dir/parts/debian-src.sources" ]; then
    echo "No Debian archive found in /etc/apt/sources.list.d/debian.sources" >&2
    exit 1
  fi
  apt_private=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/parts"
               -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
               -o "APT::Sandbox::User=root")
  apt-get "${apt_private[@]}" -qq update
  (cd "$out/sources" && apt-get "${apt_private[@]}" -qq source libpng1.6 giflib libjpeg-turbo >/dev/null)
  cmake -S "$ROOT/cmake/windows-deps" -B "$out/deps-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DSOURCES="$out/sources" -DCMAKE_INSTALL_PREFIX="$deps" "${release[@]}" \
    "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" >/dev/null
  cmake --build "$out/deps-build" -j "$jobs" >/dev/null
  cmake --install "$out/deps-build" >/dev/null
fi

# 2. The engine, tintwell-cli and the core tests for Windows; warnings are errors there too.
cmake -S "$ROOT" -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTINTWELL_WINDOWS_PREFIX="$deps" \
  -DTINTWELL_BUILD_UI=OFF -DTINTWELL_BUILD_BENCH=OFF -DTINTWELL_WERROR=ON "${release[@]}" >/dev/null
cmake --build "$out/build" -j "$jobs"

# 3. Wine in a folder of its own, without a display, quiet, without offering to install Mono
# or Gecko, and without menu entries: its user folders and menus would otherwise link to and
# write into the home folder, so it gets a home of its own as well. Names on the command
# line and in the file system are UTF-8.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
mkdir -p "$out/wine-home"
export WINEPREFIX="$out/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export HOME="$out/wine-home" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
stop_wine() { "$wineserver" -k 2>/dev/null || true; }
trap stop_wine EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >"$out/wineboot.log" 2>&1
fi

(cd "$out/build" && ctest --output-on-failure -j "$jobs" --timeout 600)

# 4. The same commands with both programs, each in a folder of its own with the same inputs.
linux_cli="${LINUX_CLI:-}"
if [ -z "$linux_cli" ] || [ ! -x "$linux_cli" ]; then
  cmake -S "$ROOT" -B "$out/linux" -DTINTWELL_BUILD_UI=OFF -DTINTWELL_BUILD_BENCH=OFF "${release[@]}" >/dev/null
  cmake --build "$out/linux" -j "$jobs" --target tintwell-cli >/dev/null
  linux_cli="$out/linux/tintwell-cli"
fi
linux_cli="$(cd "$(dirname "$linux_cli")" && pwd)/$(basename "$linux_cli")"

# Written as bytes, so that the script needs no UTF-8 locale to make it: "palette-café-日本-🎨.gpl".
name=$'palette-caf\xc3\xa9-\xe6\x97\xa5\xe6\x9c\xac-\xf0\x9f\x8e\xa8.gpl'
commands=(
  "info four.png" "info four.gif" "info four.tif" "info four8.bmp" "info four.pcx" "info four.lbm"
  "info gimp-default.gpl --model HSV" "info four24.bmp"
  "new vga -o vga.pal --format jasc"
  "new web-safe -o $name --format gimp"
  "info $name --model YIQ"
  "convert $name web.act --format act"
  "convert gimp-default.gpl gimp.riff --format riff"
  "convert gimp-default.gpl gimp.aco --format aco"
  "convert gimp-default.gpl gimp.kpl --format kpl"
  "info gimp.kpl"
  "name gimp.kpl named.ase --entry 2 --name Teal --format ase"
  "info named.ase"
  "convert four24.bmp four24.pal --all 8 --format jasc"
  "effect vga.pal twisted.pal --effect twist --value 40 --select 0-99"
  "op vga.pal sorted.pal --op sort-intensity"
  "report vga.pal --count"
  "resize vga.pal small.pal --size 20"
  "remap scene.bmp --palette vga.pal --method dither -o dither.bmp"
  "remap scene.bmp --palette $name --method nearest -o nearest.png"
  "remap four8.bmp --palette vga.pal --method maintain -o maintain.bmp"
  "remap scene-im-palette-trns.png --palette vga.pal --method nearest --transparent 0 -o clear.png"
  "convert vga.pal - --format riff"
  "info missing.pal"
  "effect vga.pal x.pal --effect gamma --value 0"
)
run_all() {  # run_all FOLDER PROGRAM...: runs every command in FOLDER, keeping what each gave
  local folder="$1"; shift
  rm -rf "$folder" && mkdir -p "$folder" && cp "$ROOT"/tests/data/* "$folder"/
  local i=0 c
  for c in "${commands[@]}"; do
    local args status=0
    read -ra args <<<"$c"
    (cd "$folder" && "$@" "${args[@]}" >"out.$i" 2>"err.$i" </dev/null) || status=$?
    echo "$status" >"$folder/status.$i"
    i=$((i + 1))
  done
  # Standard input as a pipe and as a file.
  local piped=0 redirected=0
  (cd "$folder" && cat vga.pal | "$@" info - >"out.pipe" 2>&1) || piped=$?
  (cd "$folder" && "$@" info - <four.png >"out.stdin" 2>&1) || redirected=$?
  echo "$piped $redirected" >"$folder/status.stdin"
}
run_all "$out/compare/windows" "$wine" "$out/build/tintwell-cli.exe"
run_all "$out/compare/linux" "$linux_cli"

different=0
for f in "$out/compare/linux"/*; do
  base="$(basename "$f")"
  if ! cmp -s "$f" "$out/compare/windows/$base"; then
    echo "differs: $base" >&2
    different=1
  fi
done
if [ "$(ls "$out/compare/linux" | wc -l)" -ne "$(ls "$out/compare/windows" | wc -l)" ]; then
  echo "the two runs made different files" >&2
  diff <(ls "$out/compare/linux") <(ls "$out/compare/windows") >&2 || true
  different=1
fi
if [ ! -f "$out/compare/windows/$name" ]; then
  echo "the Windows program did not make \"$name\"" >&2
  different=1
fi
[ "$different" -eq 0 ] || exit 1
echo "tintwell-cli.exe under Wine gave the same ${#commands[@]} outputs, statuses and files as on Linux."
