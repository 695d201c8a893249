# Shared by the scripts in this folder: installs what the build needs and
# configures and builds the project under build/.
set -euo pipefail

TUK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TUK_JOBS=$(nproc 2>/dev/null || echo 2)

# Debian packages the build, the tests and the demo need.
TUK_PACKAGES=(cmake g++ make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
              libsdl2-dev libsdl2-image-dev libpng-dev libboost-dev xvfb xauth xdotool x11-utils imagemagick
              clang libclang-rt-14-dev)

tuk_log() { printf '==> %s\n' "$*"; }

tuk_install_packages() {
    local missing=() pkg
    for pkg in "${TUK_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        printf 'Missing Debian packages: %s\n' "${missing[*]}" >&2
        printf 'Install them with: sudo apt-get install %s\n' "${missing[*]}" >&2
        exit 1
    fi
    tuk_log "installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# tuk_build DIR [cmake options...]: configure (once) and build into DIR.
tuk_build() {
    local dir=$1; shift
    cmake -S "$TUK_ROOT" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$TUK_JOBS"
}
