#!/usr/bin/env bash
# Cross-builds Qt 6 for 64-bit Windows from Debian's own qtbase source package, at the version
# of the installed host tools (moc, rcc, uic come from Debian's qt6-base-dev-tools), as static
# libraries: Core, Gui, Widgets, Test and the windows platform plugin. The result is kept in a
# cache folder outside the clone and reused for as long as the recipe (the source version, the
# options below, the toolchain file and the compiler) is the same; a changed recipe builds a
# new one beside it. The source package itself is kept beside it, for those who receive a
# program linked with this Qt (the LGPL asks that its source be offered with it).
# Prints two lines: the Qt folder (the install prefix), then the folder of the source package.
# Usage: scripts/windows-qt.sh
#   JOBS=N                 parallel jobs for the Qt build (default: every processor)
#   TINTWELL_CACHE=FOLDER  where built Qt trees are kept
#                          (default: ${XDG_CACHE_HOME:-$HOME/.cache}/tintwell)
# One run at a time fills the cache (a lock guards it); everything is made in a temporary
# folder that is renamed into place only when it is whole, so an interrupted build leaves
# nothing that a later run would take for a Qt.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"
# shellcheck source=../bench/common.sh
source "$ROOT/bench/common.sh"
# shellcheck source=windows-sources.sh
source "$ROOT/scripts/windows-sources.sh"

packages=(cmake ninja-build g++-mingw-w64-x86-64-posix dpkg-dev qt6-base-dev qt6-base-dev-tools
          util-linux)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
install_missing "${missing[@]}"

# The host tools must be of exactly the version built; Debian's qtbase source package of that
# version is the one fetched.
version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)"
toolchain_source="$ROOT/cmake/mingw-w64-x86_64.cmake"
compiler="$(x86_64-w64-mingw32-g++-posix -dumpfullversion)"

# Static, release, without examples or tests; only what the editor and its tests use. Debian's
# repack lacks the tablet header the windows plugin would include, and has no MinGW builds of
# Qt's third-party libraries, so the bundled ones are used. OpenGL is off in every form it
# takes (the dynamic and the static one); with Direct2D off, the DirectWrite font database
# must go too (GDI fonts remain).
options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_opengl_dynamic=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
  -DFEATURE_androiddeployqt=OFF -DFEATURE_zstd=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=ON
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
)
key="$( { echo "$version"; echo "$compiler"; printf '%s\n' "${options[@]}"; cat "$toolchain_source"; } \
        | sha256sum | cut -c1-16)"

cache="${TINTWELL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tintwell}"
mkdir -p "$cache"
cache="$(cd "$cache" && pwd)"
qt="$cache/qt-$version-windows-x64-$key"
source_package="$cache/qt6-base-$version-source"

if [ ! -f "$qt/.complete" ] || [ ! -f "$source_package/.complete" ]; then
  exec 9>"$cache/qt.lock"
  flock 9
  work="$(mktemp -d "$cache/qt-build.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  # Another run may have filled the cache while this one waited.
  if [ ! -f "$source_package/.complete" ]; then
    fetch_debian_sources "$work/apt" "$work/source-package" --download-only "qt6-base=$version"
    echo "$version" > "$work/source-package/.complete"
    rm -rf "$source_package"
    mv "$work/source-package" "$source_package"
  fi
  if [ ! -f "$qt/.complete" ]; then
    echo "building Qt $version for Windows into $qt (takes a while)" >&2
    # Qt's own toolchain file keeps the path of the one Qt was built with; the copy kept with
    # the cache stays where it is whatever clone builds against it later.
    toolchain="$cache/toolchain-$key.cmake"
    if [ ! -f "$toolchain" ]; then
      cp "$toolchain_source" "$work/toolchain.cmake" && mv "$work/toolchain.cmake" "$toolchain"
    fi
    src="$work/qtbase"
    # dpkg-source checks the tarballs against the checksums of the .dsc apt checked.
    dpkg-source -x "$source_package"/qt6-base_*.dsc "$src" >"$work/unpack.log" 2>&1 || {
      cat "$work/unpack.log" >&2; exit 1; }
    cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DCMAKE_INSTALL_PREFIX="$qt" "${options[@]}" >"$work/configure.log" 2>&1 || {
        tail -50 "$work/configure.log" >&2; exit 1; }
    cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || {
        grep -B2 -A20 -m3 'FAILED\|error:' "$work/build.log" >&2 || tail -50 "$work/build.log" >&2
        exit 1; }
    cmake --install "$work/build" --prefix "$work/install" >/dev/null
    # The licence texts of Qt and of the third-party code built into it, for the package.
    mkdir -p "$work/install/licenses"
    cp "$src"/LICENSES/* "$work/install/licenses/"
    cp "$src/debian/copyright" "$work/install/licenses/debian-copyright"
    echo "$version" > "$work/install/.complete"
    rm -rf "$qt"
    mv "$work/install" "$qt"
  fi
  exec 9>&-
fi
echo "$qt"
echo "$source_package"
