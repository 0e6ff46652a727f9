# Shared by the scripts in this folder.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${QUORVIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvin}
jobs=${QUORVIN_JOBS:-$(nproc)}
wine=/usr/lib/wine

fail() {
    echo "${0##*/}: $*" >&2
    exit 1
}

# Some kernels cannot execute 32-bit programs.
needs_emulator() {
    [[ ${QUORVIN_EMULATE:-} ]] || ! "$wine/wine" --version &>/dev/null
}

# configure <preset>: also picks up files that were added or removed.
configure() {
    local output
    output=$(cmake -S "$root" --preset "$1" 2>&1) || fail "$output"
}

# build <preset> [target...]
build() {
    ninja -C "$root/build/$1" -j "$jobs" "${@:2}"
}
