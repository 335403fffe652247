#!/usr/bin/env bash
# Cross-builds the engine, tintwell-cli, the editor (tintwell.exe) and every test program for
# 64-bit Windows with MinGW-w64 and a Qt 6 built for Windows from Debian's own source
# (scripts/windows-qt.sh, kept in a cache outside the clone), runs the tests under Wine, makes
# the zip to hand out (scripts/windows-package.sh) and opens it, starts the editor from it on a
# virtual X display with a palette and takes a screenshot, then runs a set of tintwell-cli
# commands with the Windows and the Linux build and compares their outputs byte for byte.
# Usage: scripts/windows-check.sh [BUILD_DIR]      (default: build-windows)
#   JOBS=N          parallel jobs (default: every processor)
#   QT_JOBS=N       parallel jobs for a Qt build, when the cache has none (default: JOBS)
#   LINUX_CLI=PATH  the Linux tintwell-cli to compare with, when one is built already (as
#                   ./test.sh builds build/tintwell-cli); otherwise one is built in BUILD_DIR
# Everything it makes, Wine's own folder (WINEPREFIX) included, stays in BUILD_DIR, except the
# Qt cache. Missing Debian packages are installed first, as root or through sudo.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(mkdir -p "${1:-$ROOT/build-windows}" && cd "${1:-$ROOT/build-windows}" && pwd)"
jobs="${JOBS:-$(nproc)}"
# shellcheck source=../bench/common.sh
source "$ROOT/bench/common.sh"
# shellcheck source=windows-sources.sh
source "$ROOT/scripts/windows-sources.sh"

packages=(cmake make g++ g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev dpkg-dev googletest
          libgtest-dev libpng-dev libjpeg62-turbo-dev libgif-dev xvfb x11-utils imagemagick zip
          unzip ccache)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
install_missing "${missing[@]}"

# Optimised a little and without debug information: the check is about what the programs do,
# and this keeps its compile time small.
release=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -DNDEBUG")
toolchain="$ROOT/cmake/mingw-w64-x86_64.cmake"

# 1. libpng, giflib and libjpeg-turbo: Debian's source packages, built for Windows.
deps="$out/deps"
if [ ! -f "$deps/lib/libpng.a" ]; then
  rm -rf "$out/sources"
  fetch_debian_sources "$out/apt" "$out/sources" libpng1.6 giflib libjpeg-turbo
  cmake -S "$ROOT/cmake/windows-deps" -B "$out/deps-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DSOURCES="$out/sources" -DCMAKE_INSTALL_PREFIX="$deps" "${release[@]}" \
    "-DCMAKE_C_FLAGS_RELEASE=-O1 -DNDEBUG" >/dev/null
  cmake --build "$out/deps-build" -j "$jobs" >/dev/null
  cmake --install "$out/deps-build" >/dev/null
fi

# 2. Qt for Windows, from the cache (built there on a machine that has none yet).
mapfile -t qt_paths < <(JOBS="${QT_JOBS:-$jobs}" "$ROOT/scripts/windows-qt.sh")
qt="${qt_paths[0]}" qt_source="${qt_paths[1]}"

# 3. Everything for Windows; warnings are errors there too. Qt's toolchain file loads ours. A
# build folder made against another Qt (or none) starts again.
qt_toolchain="$qt/lib/cmake/Qt6/qt.toolchain.cmake"
if ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$qt_toolchain" "$out/build/CMakeCache.txt" 2>/dev/null; then
  rm -rf "$out/build"
fi
cmake -S "$ROOT" -B "$out/build" -DCMAKE_TOOLCHAIN_FILE="$qt_toolchain" \
  -DQT_CHAINLOAD_TOOLCHAIN_FILE="$toolchain" -DTINTWELL_WINDOWS_PREFIX="$deps" \
  -DTINTWELL_BUILD_BENCH=OFF -DTINTWELL_WERROR=ON -DTINTWELL_CCACHE="${TINTWELL_CCACHE:-OFF}" \
  "${release[@]}" >/dev/null
cmake --build "$out/build" -j "$jobs"

# 4. Wine in a folder of its own, quiet, without offering to install Mono or Gecko, and
# without menu entries: its user folders and menus would otherwise link to and write into the
# home folder, so it gets a home of its own as well. Names on the command line and in the file
# system are UTF-8. It draws on a virtual X display of its own, in a Wine desktop window.
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
mkdir -p "$out/wine-home"
# A program that crashes ends at once instead of waiting in the debugger.
export WINEPREFIX="$out/wine" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
export HOME="$out/wine-home" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
xvfb_pid=""
stop_wine() {
  "$wineserver" -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap stop_wine EXIT
# Xvfb picks a free display number and writes it to the file.
rm -f "$out/xvfb.display"
Xvfb -displayfd 9 -screen 0 1920x1200x24 -nolisten tcp 9>"$out/xvfb.display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$out/xvfb.display" ] && break
  sleep 0.1
done
[ -s "$out/xvfb.display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$out/xvfb.display")"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init >"$out/wineboot.log" 2>&1
fi
# A fresh prefix hands Qt "MS Shell Dlg" for the interface font, which it cannot resolve, and
# Qt does not see Wine's own fonts until they are in the prefix's Fonts folder: without both,
# every text comes out in a serif face. 96 DPI, as the checks' sizes assume.
wine_setup="$ROOT/scripts/windows-wine.reg"
if ! cmp -s "$wine_setup" "$WINEPREFIX/tintwell-setup.reg"; then
  cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  "$wine" regedit /S "Z:${wine_setup//\//\\}" >/dev/null 2>&1
  "$wineserver" -w
  cp "$wine_setup" "$WINEPREFIX/tintwell-setup.reg"
fi

(cd "$out/build" && ctest --output-on-failure -j "$jobs" --timeout 600)

# 5. The zip to hand out, made and opened: it holds what it should, and the programs in it run.
zip="$("$ROOT/scripts/windows-package.sh" "$out/build" "$qt" "$qt_source" "$out/package" | tail -1)"
unzip -tq "$zip" >/dev/null
unpacked="$out/unpacked"
rm -rf "$unpacked" && mkdir -p "$unpacked" && unzip -q "$zip" -d "$unpacked"
top="$unpacked/$(basename "$zip" .zip)"
for f in tintwell.exe tintwell-cli.exe readme.txt licenses/Qt-LGPL-3.0-only.txt licenses/README.txt; do
  [ -f "$top/$f" ] || { echo "the zip lacks $f" >&2; exit 1; }
done
# The relink kit links the editor again with the Qt it was made with.
relink="$unpacked/$(basename "$zip" .zip)-relink"
unzip -q "${zip%.zip}-relink.zip" -d "$unpacked"
(cd "$relink" && QT="$qt" sh relink.sh)
[ -s "$relink/tintwell.exe" ] || { echo "the relink kit made no tintwell.exe" >&2; exit 1; }
ls "$(dirname "$zip")"/qt6-base_*.orig.tar.* >/dev/null
version="$(sed -n 's/^project(Tintwell VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
"$wine" "$top/tintwell-cli.exe" --version | tr -d '\r' | grep -qF "$version" || {
  echo "tintwell-cli.exe from the zip does not give version $version" >&2; exit 1; }

# 6. The editor from the zip on the virtual display, with a palette named on the command line:
# a screenshot shows its window with the palette's grid, and a close request ends it cleanly,
# storing the preferences in the registry. The VGA palette's entries are mostly different
# colours, so its grid alone puts well over a hundred colours on the screen, among them pure
# red (entry 40); the desktop and the window without a palette have only a few.
start="$out/startup"
rm -rf "$start" && mkdir -p "$start"
"$wine" reg delete 'HKCU\Software\Tintwell\4' /f >/dev/null 2>&1 || true
"$wine" "$top/tintwell-cli.exe" new vga -o "$start/vga.pal" --format jasc >/dev/null
(cd "$start" && exec "$wine" "$top/tintwell.exe" vga.pal >"$start/editor.log" 2>&1) &
editor=$!
grid_shown() {  # grid_shown PNG: the screenshot shows the VGA palette's grid
  local colours red
  colours="$(convert "$1" -unique-colors -format '%w' info:)"
  red="$(convert "$1" -fill black +opaque '#ff0000' -fill white -opaque '#ff0000' \
          -format '%[fx:round(mean*w*h)]' info:)"
  echo "$colours colours, $red pure red pixels" >"$start/screenshot.txt"
  [ "$colours" -ge 150 ] && [ "$red" -ge 100 ]
}
shown=0
for _ in $(seq 60); do
  sleep 1
  import -window root "$start/screenshot.png"
  if grid_shown "$start/screenshot.png"; then shown=1; break; fi
done
if [ "$shown" -ne 1 ]; then
  echo "the editor's window shows no palette grid ($(cat "$start/screenshot.txt")): see" \
       "$start/screenshot.png" >&2
  exit 1
fi
"$wine" taskkill /im tintwell.exe >/dev/null 2>&1
for _ in $(seq 60); do kill -0 "$editor" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$editor" 2>/dev/null; then
  echo "the editor did not end on a close request" >&2
  exit 1
fi
status=0
wait "$editor" || status=$?
[ "$status" -eq 0 ] || { echo "the editor ended with status $status" >&2; exit 1; }
stored="$("$wine" reg query 'HKCU\Software\Tintwell\4' 2>&1 | tr -d '\r')"
for value in 'Blank +REG_BINARY +000000$' 'Color mode +REG_BINARY +04$' \
             'Palette size +REG_DWORD +0x100$' 'Window width +REG_DWORD'; do
  grep -Eq "^ +$value" <<<"$stored" || { echo "the registry lacks $value: $stored" >&2; exit 1; }
done
# The next programs start a Wine of their own, not one that is going away with its desktop.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
echo "tintwell.exe from $(basename "$zip") showed vga.pal's grid ($(cat "$start/screenshot.txt"))," \
     "ended cleanly on a close request and stored its preferences."

# 7. The same commands with both programs, each in a folder of its own with the same inputs.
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
