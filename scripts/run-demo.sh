#!/usr/bin/env bash
# Starts the demo: checks that there is a display to open its window on,
# installs what the demo needs, builds the demo alone under build-demo/ and
# runs build-demo/bin/smooth_freehand. The demo has a build folder of its
# own, so that its options (no tests, no benchmarks) never reach build/,
# where the README's Building section and run-tests.sh configure everything.
source "$(dirname "$0")/common.sh"
cd "$TUK_ROOT"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
    # -a picks a free display number; without it xvfb-run fails when :99 is taken.
    echo "No display to open the demo's window on. Run it under a virtual display:" >&2
    echo "    xvfb-run -a ./scripts/run-demo.sh" >&2
    command -v xvfb-run >/dev/null 2>&1 ||
        echo "(xvfb-run is in the Debian package xvfb: sudo apt-get install xvfb xauth)" >&2
    exit 1
fi

tuk_install_packages "${TUK_DEMO_PACKAGES[@]}"
tuk_log "build the demo into build-demo/"
TUK_TARGETS=smooth_freehand tuk_build build-demo -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTUK_BUILD_TESTS=OFF -DTUK_BUILD_BENCHMARKS=OFF -DTUK_BUILD_EXAMPLES=OFF
tuk_log "starting build-demo/bin/smooth_freehand (close its window or press Ctrl-C to stop it)"
exec build-demo/bin/smooth_freehand
