# Shared by the comparison scripts: sourced after ROOT is set.

# install_missing PACKAGE...: installs the Debian packages given (the caller lists only the
# missing ones), as root or through sudo.
install_missing() {
    [ $# -gt 0 ] || return 0
    echo "installing: $*" >&2
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "$@" >/dev/null
}

# build_release TARGET: builds TARGET of the engine (no editor) in BUILD_DIR, a release
# build kept apart from the test build so that its figures are not those of -O2 -g. The CLI is
# linked statically there, as a user who builds for speed would: on a small image, loading
# shared libraries is a good part of a whole run.
BUILD_DIR="${BUILD_DIR:-$ROOT/build-remap-bench}"
build_release() {
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DTINTWELL_BUILD_UI=OFF \
        -DTINTWELL_STATIC_CLI=ON >/dev/null
    cmake --build "$BUILD_DIR" -j"$(nproc)" --target "$1" >/dev/null
}
