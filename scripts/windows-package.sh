#!/usr/bin/env bash
# Makes the zip to hand out, tintwell-<version>-windows-x64.zip: tintwell.exe, tintwell-cli.exe,
# the read-me and the licence texts of everything linked into the programs. Beside it, for
# those who receive the programs: tintwell-<version>-windows-x64-relink.zip, our object code
# with the command that links it, so the programs can be linked again with a Qt of one's own,
# and Debian's source package of the Qt linked in (both as the LGPL asks of a program linked
# with a static Qt).
# Usage: scripts/windows-package.sh BUILD_DIR QT_DIR QT_SOURCE_DIR OUT_DIR
#   BUILD_DIR      a Windows build of the project (scripts/windows-check.sh makes one)
#   QT_DIR         the Qt it was built with, QT_SOURCE_DIR that Qt's source package (the two
#                  lines scripts/windows-qt.sh prints)
# Prints the path of the zip on its last line.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -ne 4 ]; then
  sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
build="$(cd "$1" && pwd)" qt="$(cd "$2" && pwd)" qt_source="$(cd "$3" && pwd)"
out="$(mkdir -p "$4" && cd "$4" && pwd)"

version="$(sed -n 's/^project(Tintwell VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")"
name="tintwell-$version-windows-x64"
for f in tintwell.exe tintwell-cli.exe; do
  [ -f "$build/$f" ] || [ -f "$build/shell/$f" ] || { echo "no $f in $build" >&2; exit 1; }
done
qt_version="$(cat "$qt/.complete")"

stage="$out/$name"
rm -rf "$stage" "$out/$name.zip" "$out/$name-relink" "$out/$name-relink.zip"
mkdir -p "$stage/licenses"
for f in tintwell.exe tintwell-cli.exe; do
  found="$build/$f"
  [ -f "$found" ] || found="$build/shell/$f"
  x86_64-w64-mingw32-strip -o "$stage/$f" "$found"
done
cp "$ROOT/resources/readme.txt" "$stage/readme.txt"

# Qt's licence texts as its source carries them (the LGPL among them), and the copyright file
# of each Debian source package built in, which names every part's licence.
for f in "$qt/licenses"/*.txt; do cp "$f" "$stage/licenses/Qt-$(basename "$f")"; done
cp "$qt/licenses/debian-copyright" "$stage/licenses/qt6-base.copyright"
copyright() {  # copyright NAME DEBIAN_PACKAGE: that package's copyright file as NAME.copyright
  cp "/usr/share/doc/$2/copyright" "$stage/licenses/$1.copyright"
}
copyright libpng libpng-dev
copyright giflib libgif-dev
copyright libjpeg-turbo libjpeg62-turbo-dev
copyright zlib libz-mingw-w64-dev
copyright mingw-w64-runtime mingw-w64-x86-64-dev
copyright gcc-runtime gcc-mingw-w64-base
cat > "$stage/licenses/README.txt" <<TEXT
Tintwell $version for 64-bit Windows: what the programs are made of
======================================================================

tintwell.exe and tintwell-cli.exe are single programs: every library below is linked into
them, and they need no DLL beside them.

  Qt $qt_version (Core, Gui, Widgets and the Windows platform plug-in;
      Debian's qt6-base source package)          LGPL 3 (Qt-LGPL-3.0-only.txt, which builds
                                                   on Qt-GPL-3.0-only.txt); the third-party
                                                   code inside Qt (PCRE2, HarfBuzz, FreeType,
                                                   libpng, libjpeg, zlib, double-conversion,
                                                   md4c and others) under the licences listed
                                                   in qt6-base.copyright
  libpng                                         libpng.copyright
  giflib                                         giflib.copyright
  libjpeg-turbo                                  libjpeg-turbo.copyright
  zlib                                           zlib.copyright
  the MinGW-w64 run time and winpthreads         mingw-w64-runtime.copyright
  the GCC run time (libstdc++, libgcc)           gcc-runtime.copyright (GPL 3 with the GCC
                                                   Runtime Library Exception)

Qt is used under the GNU Lesser General Public License version 3. Qt is linked statically,
so, as that licence asks, whoever receives these programs also receives, from the same place
and at no charge:

  $name-relink.zip     the object code of Tintwell (static libraries and object files) and
                       the command that links it, so that the programs can be linked again
                       with a modified Qt (see RELINK.txt inside);
  qt6-base_*.dsc, qt6-base_*.orig.tar.xz, qt6-base_*.debian.tar.xz
                       the complete source of the Qt linked in: Debian's qt6-base source
                       package $qt_version, with the recipe that built it in the relink zip
                       (windows-qt.sh).

Anyone who has these programs and not those files may ask the people who gave them the
programs for them; they are to be provided for as long as these programs are given out.
TEXT

(cd "$out" && zip -qrX "$name.zip" "$name")

# The relink kit: our own objects and libraries as built, the other libraries linked beside
# Qt, and the link command, read from the build's own response files, with Qt's folder left to
# the user ($QT) and every other path pointing into the kit.
kit="$out/$name-relink"
mkdir -p "$kit/objects" "$kit/libraries"
link_dir="$build/shell/CMakeFiles/tintwell.dir"
for f in "$link_dir/objects1" "$link_dir/linkLibs.rsp"; do
  [ -f "$f" ] || { echo "no link list $f (a Makefile build is expected)" >&2; exit 1; }
done
words=()
for w in $(cat "$link_dir/objects1" "$link_dir/linkLibs.rsp"); do
  w="${w%\"}" && w="${w#\"}"
  case "$w" in
    "$qt"/*) words+=("\"\$QT${w#"$qt"}\"") ;;
    -*) words+=("$w") ;;
    *)
      from="$w"
      [ "${from#/}" != "$from" ] || from="$build/shell/$w"
      [ -f "$from" ] || { echo "no $from to put in the relink kit" >&2; exit 1; }
      case "$from" in
        "$build"/*) place="objects/$(basename "$from")" ;;
        *) place="libraries/$(basename "$from")" ;;
      esac
      cp "$from" "$kit/$place"
      words+=("$place") ;;
  esac
done
cp "$ROOT/scripts/windows-qt.sh" "$ROOT/scripts/windows-sources.sh" \
  "$ROOT/cmake/mingw-w64-x86_64.cmake" "$kit/"
{
  echo "#!/bin/sh"
  echo "# Links tintwell.exe again from the files here and the static Qt for 64-bit Windows in"
  echo "# \$QT, run in this folder: QT=/path/to/qt sh relink.sh"
  echo "set -e"
  echo ": \"\${QT:?set QT to the folder of the Qt to link with}\""
  echo "x86_64-w64-mingw32-g++-posix -static -mwindows -Wl,--gc-sections -o tintwell.exe ${words[*]}"
} >"$kit/relink.sh"
cat >"$kit/RELINK.txt" <<TEXT
Tintwell $version for 64-bit Windows: relinking with another Qt
================================================================

objects/     Tintwell's own code as built for the programs in $name.zip
libraries/   the other libraries linked beside Qt (libpng, giflib, libjpeg-turbo, zlib)
relink.sh    the link command that made tintwell.exe, with Qt's folder as \$QT
windows-qt.sh, windows-sources.sh, mingw-w64-x86_64.cmake
             how the Qt linked in was built from Debian's qt6-base source package

Build a Qt of your own the way windows-qt.sh does (change it as you like, keeping the
interfaces Tintwell uses), then run: QT=/path/to/that/qt sh relink.sh
TEXT
(cd "$out" && zip -qrX "$name-relink.zip" "$name-relink")
cp "$qt_source"/qt6-base_* "$out/"
echo "$out/$name.zip"
