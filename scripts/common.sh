# Shared by the scripts in this folder: installs what the build needs and
# configures and builds the project under build/, printing progress and
# failures only (the full output goes to a log beside the build).
set -euo pipefail

TUK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# TUK_JOBS, when set from outside, is the number of parallel build and test
# jobs (a shared machine or a CI runner with fewer cores than it reports);
# by default every core.
TUK_JOBS=${TUK_JOBS:-$(nproc 2>/dev/null || echo 2)}
case $TUK_JOBS in
    '' | *[!0-9]* | 0) echo "TUK_JOBS must be a positive number, not '$TUK_JOBS'" >&2; exit 1 ;;
esac
export TUK_JOBS

# Debian packages the demo needs: a compiler, CMake and SDL2.
TUK_DEMO_PACKAGES=(cmake g++ make pkg-config libsdl2-dev libsdl2-image-dev)
# Debian packages the build, the tests and the demo need.
TUK_PACKAGES=("${TUK_DEMO_PACKAGES[@]}" libgtest-dev libgmock-dev libbenchmark-dev
              libpng-dev libcairo2-dev libboost-dev libfreetype-dev fonts-dejavu-core doxygen python3 xvfb xauth xdotool
              x11-utils imagemagick clang clang-format libclang-rt-14-dev g++-aarch64-linux-gnu qemu-user)

# Debian packages of the browser build (the compiler and the Node it runs
# on, which also serves the page) and of its test (the browser it drives;
# npm comes with Node, or from its own package where Node came without it).
TUK_WEB_BUILD_PACKAGES=(emscripten nodejs)
TUK_WEB_TEST_PACKAGES=(chromium)

tuk_log() { printf '==> %s\n' "$*"; }

# tuk_apt_get ARGS...: apt-get that waits up to ten minutes for a dpkg lock
# held by another installer (an unattended upgrade, a CI image's own setup)
# instead of failing at once on "Could not get lock".
tuk_apt_get() {
    apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# tuk_install_packages [package...]: installs those of the packages (by
# default TUK_PACKAGES) that are missing.
tuk_install_packages() {
    local wanted=("$@") missing=() pkg
    [ ${#wanted[@]} -eq 0 ] && wanted=("${TUK_PACKAGES[@]}")
    for pkg in "${wanted[@]}"; do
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
    tuk_apt_get update -qq
    tuk_apt_get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# tuk_quiet LOG command...: runs the command with its output in LOG; shows
# the log's end when it fails.
tuk_quiet() {
    local log=$1; shift
    mkdir -p "$(dirname "$log")"
    if ! "$@" >"$log" 2>&1; then
        tail -n 60 "$log" >&2
        echo "failed: $* (whole output in $log)" >&2
        return 1
    fi
}

# tuk_build DIR [cmake options...]: configures DIR and builds all of it.
# TUK_TARGETS, when set, names the only targets to build.
tuk_build() {
    local dir=$1; shift
    local targets=()
    [ -n "${TUK_TARGETS:-}" ] && targets=(--target ${TUK_TARGETS})
    tuk_quiet "$dir/configure.log" cmake -S "$TUK_ROOT" -B "$dir" "$@"
    tuk_quiet "$dir/build.log" cmake --build "$dir" -j "$TUK_JOBS" "${targets[@]}"
    # The project builds without warnings; one that appears is shown.
    grep -E 'warning[:[]' "$dir/build.log" >&2 || true
}

# tuk_ctest DIR [ctest options...]: runs the suite of DIR in parallel and
# prints only the failing tests with their output, then ctest's summary.
tuk_ctest() {
    local dir=$1; shift
    local log=$dir/ctest.log status=0
    ctest --test-dir "$dir" --output-on-failure -j "$TUK_JOBS" "$@" >"$log" 2>&1 || status=$?
    # A failing test's output runs from its result line to the next test's
    # start or result line.
    awk '
        /^ *Start +[0-9]+: / || /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { show = 0 }
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / && !/ Passed / { show = 1 }
        /tests passed, / { show = 2 }
        show { print }
    ' "$log"
    [ $status -eq 0 ] || echo "whole output in $log" >&2
    return $status
}

# tuk_build_web DIR: configure (once) and build the browser build into DIR
# with emscripten; the demo's page ends up in DIR/bin.
tuk_build_web() {
    local dir=$1; shift
    # Emscripten's JavaScript optimiser finds its modules through NODE_PATH.
    export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
    tuk_quiet "$dir/configure.log" emcmake cmake -S "$TUK_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
    tuk_quiet "$dir/build.log" cmake --build "$dir" -j "$TUK_JOBS"
    grep -E 'warning[:[]' "$dir/build.log" >&2 || true
}

# Installs the browser test's Debian packages and its npm packages as its
# lock file pins them.
tuk_install_web_test_packages() {
    local dir="$TUK_ROOT/tests/web"
    tuk_install_packages "${TUK_WEB_TEST_PACKAGES[@]}"
    command -v npm >/dev/null 2>&1 || tuk_install_packages npm
    local pinned installed
    pinned=$(node -p "require('$dir/package-lock.json').packages['node_modules/playwright-core'].version")
    installed=$(node -p "require('$dir/node_modules/playwright-core/package.json').version" 2>/dev/null || true)
    if [ "$pinned" != "$installed" ]; then
        tuk_log "installing the browser test's npm packages"
        (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    fi
}
