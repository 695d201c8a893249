#!/usr/bin/env bash
# Installs what is missing, builds the demo under build/ and starts it.
source "$(dirname "$0")/common.sh"
cd "$TUK_ROOT"

tuk_install_packages
tuk_log "build"
tuk_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
    echo "No display to open the demo's window on; run it under a virtual display, for instance: xvfb-run ./scripts/run-demo.sh" >&2
    exit 1
fi
tuk_log "starting build/bin/smooth_freehand"
exec build/bin/smooth_freehand
