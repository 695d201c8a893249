#!/usr/bin/env bash
# Installs what is missing, builds the demo under build/ and starts it.
source "$(dirname "$0")/common.sh"
cd "$TUK_ROOT"

if [ ! -f app/smooth_freehand.cpp ]; then
    echo "The demo program is not written yet; ./scripts/run-tests.sh builds and tests the library." >&2
    exit 1
fi
tuk_install_packages
tuk_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec build/release/bin/smooth_freehand
