#!/usr/bin/env bash
# Installs what is missing, builds the demo for the browser under build-web/
# and serves its page on http://127.0.0.1:8000/ until interrupted.
# TUK_WEB_PORT picks another port.
source "$(dirname "$0")/common.sh"
cd "$TUK_ROOT"

tuk_install_packages cmake make "${TUK_WEB_BUILD_PACKAGES[@]}"
tuk_log "browser build"
tuk_build_web build-web

port=${TUK_WEB_PORT:-8000}
tuk_log "open http://127.0.0.1:$port/ in a browser (Ctrl-C stops the server)"
exec node web/serve.mjs build-web/bin "$port"
