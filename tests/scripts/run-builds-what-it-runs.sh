#!/usr/bin/env bash
# ./run.sh builds the editor alone and ./test.sh everything, checked on copies of the two
# scripts and of scripts/setup.sh, with cmake, ctest and dpkg-query replaced by stand-ins that
# write down how they were called (nothing is installed, configured or built).
#   tests/scripts/run-builds-what-it-runs.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
copy="$work/project"
mkdir -p "$copy/scripts" "$copy/build/shell" "$work/bin"
cp "$source_dir/run.sh" "$source_dir/test.sh" "$copy/"
cp "$source_dir/scripts/setup.sh" "$copy/scripts/"
log="$work/calls"
for tool in cmake ctest; do
  printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$tool" "$log" > "$work/bin/$tool"
done
printf '#!/bin/sh\nprintf "install ok installed"\n' > "$work/bin/dpkg-query"
printf '#!/bin/sh\necho "editor $*"\n' > "$copy/build/shell/tintwell"
chmod +x "$work/bin/"* "$copy/build/shell/tintwell"

failed=0
expect() {  # expect WHAT CONDITION...
  local what="$1"; shift
  if ! "$@"; then
    echo "FAILED: $what" >&2
    failed=1
  fi
}

started="$(PATH="$work/bin:$PATH" QT_QPA_PLATFORM=offscreen "$copy/run.sh" some.pal)"
expect "run.sh starts the editor with its file" [ "$started" = "editor some.pal" ]
builds="$(grep '^cmake --build' "$log" || true)"
expect "run.sh builds once" [ "$(printf '%s\n' "$builds" | grep -c .)" -eq 1 ]
expect "run.sh builds only the editor (got: $builds)" \
  grep -q -- "--build $copy/build -j [0-9]* --target tintwell\$" <<<"$builds"

: > "$log"
PATH="$work/bin:$PATH" "$copy/test.sh" > /dev/null
builds="$(grep '^cmake --build' "$log" || true)"
expect "test.sh builds everything (got: $builds)" \
  grep -q -- "--build $copy/build -j [0-9]*\$" <<<"$builds"
expect "test.sh runs the tests" grep -q '^ctest ' "$log"
exit "$failed"
