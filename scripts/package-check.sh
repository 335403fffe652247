#!/usr/bin/env bash
# Makes the Debian package from a build folder and checks it: it is installed into a scratch
# root with dpkg, its file list there is compared with the one expected, every dependency it
# names is a Debian package this machine has installed, and both programs run from the scratch
# root.
# Usage: scripts/package-check.sh [BUILD_DIR]      (default: build, as ./test.sh leaves it)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"

# cpack reads the programs' library dependencies with dpkg-shlibdeps.
packages=(dpkg-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo=sudo; fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

cd "$build"
rm -f tintwell_*.deb
cpack -G DEB >cpack.log 2>&1 || { cat cpack.log >&2; exit 1; }
deb="$(ls tintwell_*.deb)"

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
# The scratch root holds no other package, so the dependencies are checked below instead.
dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" >/dev/null 2>&1 ||
  dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb"

expected="/usr/bin/tintwell
/usr/bin/tintwell-cli
/usr/share/applications/tintwell.desktop
/usr/share/bash-completion/completions/tintwell-cli
/usr/share/icons/hicolor/48x48/apps/tintwell.png
/usr/share/man/man1/tintwell-cli.1
/usr/share/mime/packages/tintwell.xml
/usr/share/tintwell/readme.txt"
installed="$(dpkg --root="$root" -L tintwell | while read -r f; do
  [ -f "$root$f" ] && echo "$f"; done | sort)"
if [ "$installed" != "$expected" ]; then
  echo "package-check: the installed files differ from those expected:" >&2
  diff <(echo "$expected") <(echo "$installed") >&2 || true
  exit 1
fi

depends="$(dpkg-deb -f "$deb" Depends)"
[ -n "$depends" ] || { echo "package-check: the package names no dependencies" >&2; exit 1; }
for dep in $(echo "$depends" | tr ',' '\n' | sed -E 's/^ *([^ (|]+).*/\1/'); do
  dpkg-query -W -f='${Status}' "$dep" 2>/dev/null | grep -q 'install ok installed' ||
    { echo "package-check: dependency $dep is no installed Debian package" >&2; exit 1; }
done

"$root/usr/bin/tintwell-cli" --version >/dev/null
"$root/usr/bin/tintwell-cli" info "$here/tests/data/gimp-default.gpl" >/dev/null
# The editor starts and keeps running until it is stopped; a start that fails ends at once.
status=0
QT_QPA_PLATFORM=offscreen HOME="$root" timeout 3 "$root/usr/bin/tintwell" \
  "$here/tests/data/gimp-default.gpl" >/dev/null 2>&1 || status=$?
if [ "$status" -ne 124 ]; then
  echo "package-check: the installed editor ended with status $status" >&2
  exit 1
fi
echo "package-check: $deb installs $(echo "$installed" | wc -l) files; both programs run from it"
