#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tintwell with the given arguments.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/scripts/setup.sh" "$here/build"
exec "$here/build/tintwell-cli" "$@"
