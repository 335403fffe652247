#!/usr/bin/env bash
# The manual page and the bash completion made at build time hold what the program's --help
# says: every command with every line of its help, and completions of commands, options and
# --format names.
# Usage: tests/cli_manual_check.sh BUILD_DIR
set -euo pipefail
build="$1"
cli="$build/tintwell-cli"
page="$build/tintwell-cli.1"
fail() { echo "cli_manual_check: $*" >&2; exit 1; }
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || fail "no commands in --help"
for c in $commands; do
  grep -qx ".SS $c" "$page" || fail "no section for $c"
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    grep -qF -- "${line//\\/\\e}" "$page" || fail "$c --help line missing: $line"
  done < <("$cli" "$c" --help)
done

source "$build/tintwell-cli.bash"
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _tintwell_cli
  echo "${COMPREPLY[*]}"
}
[ "$(complete_words tintwell-cli con)" = "convert" ] || fail "command completion"
[ "$(complete_words tintwell-cli remap --thr)" = "--threads" ] || fail "option completion"
[ "$(complete_words tintwell-cli convert a.pal b.gpl --format gi)" = "gimp" ] ||
  fail "--format completion"
[ "$(complete_words tintwell-cli info --in-format pa)" = "paintnet" ] ||
  fail "--in-format completion"
# The choices a command's usage lists for an option, that command's own.
[ "$(complete_words tintwell-cli convert a.bmp b.pal --method "")" = "median-cut best" ] ||
  fail "convert --method completion"
[ "$(complete_words tintwell-cli remap a.bmp --method n)" = "nearest" ] ||
  fail "remap --method completion"
[ "$(complete_words tintwell-cli remap a.bmp --transparent "")" = "auto" ] ||
  fail "--transparent completion"
batch_options=" $(complete_words tintwell-cli op a.pal --out-dir d -) "
[[ "$batch_options" == *" -j "* && "$batch_options" == *" --quiet "* ]] ||
  fail "batch option completion:$batch_options"
echo "cli_manual_check: $(echo "$commands" | wc -w) commands in the manual and the completion"
