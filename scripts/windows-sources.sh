# Shared by the Windows scripts: sourced after ROOT is set.

# fetch_debian_sources APT_DIR DEST [OPTION...] PACKAGE...: fetches and unpacks Debian source
# packages (PACKAGE or PACKAGE=VERSION) into DEST (only fetches them with --download-only),
# through a list of source archives of our own made from the machine's own Debian archive (its
# first entry, not the security one), so the machine's apt set-up is left as it is. apt checks what it fetches against the archive's
# signed lists; dpkg-source's "cannot verify inline signature" is harmless after that.
fetch_debian_sources() {
  local apt_dir="$1" dest="$2"
  shift 2
  mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$dest"
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /Types: deb\n/ && !/security/ { sub(/Types: deb\n/, "Types: deb-src\n"); print; exit }' \
    /etc/apt/sources.list.d/debian.sources > "$apt_dir/parts/debian-src.sources" 2>/dev/null || true
  if [ ! -s "$apt_dir/parts/debian-src.sources" ]; then
    echo "No Debian archive found in /etc/apt/sources.list.d/debian.sources" >&2
    return 1
  fi
  local apt_private=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt_dir/parts"
                     -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
                     -o "APT::Sandbox::User=root")
  apt-get "${apt_private[@]}" -qq update
  (cd "$dest" && apt-get "${apt_private[@]}" -qq source "$@" >/dev/null) || {
    echo "could not fetch the sources of: $*" >&2
    return 1
  }
}
