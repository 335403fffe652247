#!/usr/bin/env bash
# Installs what is missing, builds, and starts the Tintwell editor, opening FILE when given.
#   ./run.sh [FILE]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display to show the editor on (DISPLAY and WAYLAND_DISPLAY are unset; set QT_QPA_PLATFORM to choose a platform yourself)" >&2
  exit 1
fi
# The editor alone: the tests and benchmarks are ./test.sh's to build.
"$here/scripts/setup.sh" "$here/build" --target tintwell
exec "$here/build/shell/tintwell" "$@"
