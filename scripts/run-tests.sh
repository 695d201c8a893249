#!/usr/bin/env bash
# Installs what is missing, builds everything under build/ and runs every
# test: the normal build, the installed package, the sanitizer builds
# (AddressSanitizer with UBSan; ThreadSanitizer for the shell), a short run
# of each benchmark and fuzz target, the real-window test, the same pictures
# from four compilers and processors, and the browser build (build-web/) in
# headless Chromium.
source "$(dirname "$0")/common.sh"
cd "$TUK_ROOT"

tuk_install_packages
tuk_install_packages "${TUK_WEB_BUILD_PACKAGES[@]}"
tuk_install_web_test_packages

# The sources follow .clang-format; the layout is checked with the
# clang-format this machine kind ships (14), whose output it was made with.
# Another version lays some lines out differently, so the check is skipped
# there, and says so.
if ! command -v clang-format >/dev/null 2>&1; then
    tuk_log "source layout: SKIPPED, clang-format is not installed (Debian's clang-format-14 checks it)"
elif ! clang-format --version | grep -q 'version 14\.'; then
    tuk_log "source layout: SKIPPED, $(clang-format --version | head -n 1) is not version 14"
else
    tuk_log "source layout"
    unformatted=$(git ls-files '*.h' '*.cpp' '*.c' | while read -r f; do
        clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"; done)
    if [ -n "$unformatted" ]; then
        printf 'Not laid out as .clang-format says (run clang-format -i on them):\n%s\n' "$unformatted" >&2
        exit 1
    fi
fi

# The architecture page and the README name files, functions and include
# rules that must still hold.
tuk_log "documents against the code"
python3 tools/check-docs.py

# Everything is named on the command line, so a tree configured by hand with
# fewer parts gets the tests and benchmarks back.
tuk_log "build"
tuk_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUK_BUILD_TESTS=ON \
    -DTUK_BUILD_BENCHMARKS=ON -DTUK_BUILD_EXAMPLES=ON -DTUK_BUILD_PLATFORM=ON -DTUK_BUILD_APP=ON
tuk_log "tests"
tuk_ctest build

# Every public class and member is documented; a warning fails the target.
# Then every public name of every installed header must have a page, which
# Doxygen itself does not check (a name of a header without a \file block
# is left out without a warning).
if command -v doxygen >/dev/null 2>&1; then
    tuk_log "API reference (doxygen, no warnings allowed)"
    tuk_quiet build/docs.log cmake --build build --target docs
    python3 tests/reference/check_reference.py build
fi

# A program of a user's built against the installed package, once through
# CMake and once through pkg-config; then the same against shared libraries.
# consumer_strict compiles the examples with a user's strict warning flags,
# so that no public header makes a user's build noisy.
tuk_log "installed package"
bash tests/consumer/check-installed.sh build build/stage build/consumer static
tuk_log "installed package, shared libraries"
tuk_build build/shared -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_SHARED_LIBS=ON \
    -DTUK_BUILD_TESTS=OFF -DTUK_BUILD_BENCHMARKS=OFF -DTUK_BUILD_EXAMPLES=OFF -DTUK_BUILD_APP=OFF
bash tests/consumer/check-installed.sh build/shared build/shared/stage build/shared/consumer shared

tuk_log "sanitizer build"
tuk_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTUK_SANITIZE=ON -DTUK_BUILD_BENCHMARKS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    tuk_ctest build/sanitize

# The shell's threads under ThreadSanitizer: only the shell's, the demo's and
# the gallery's tests (which run the demo's window) are built and run, and
# the banded renderer's tests (its thread pool).
tuk_log "thread sanitizer: shell, demo and banded renderer tests"
TUK_TARGETS="tuk_tests_platform tuk_tests_app tuk_tests_gallery tuk_tests_render_threads" tuk_build build/tsan \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUK_TSAN=ON -DTUK_BUILD_BENCHMARKS=OFF -DTUK_BUILD_EXAMPLES=OFF
for area in platform app gallery render_threads; do
    SDL_VIDEODRIVER=offscreen TSAN_OPTIONS=halt_on_error=1 \
        tuk_quiet "build/tsan/$area.log" "build/tsan/bin/tuk_tests_$area"
done

tuk_log "benchmarks, one short run each"
for bench in build/bin/bench_*; do
    [ -x "$bench" ] || continue
    args=(--benchmark_min_time=0.001)
    # Lines of 3 and 10 million vertices take minutes and gigabytes: the
    # short run of the long-path benchmark stops at one million.
    if [ "$(basename "$bench")" = bench_long_path ]; then
        args+=('--benchmark_filter=/(100000|300000|1000000)$')
    fi
    # The banded renderer's short run: the random scene and the shortest line.
    if [ "$(basename "$bench")" = bench_parallel_render ]; then
        args+=('--benchmark_filter=random|vertices:100000/')
    fi
    if ! "$bench" "${args[@]}" >build/bench.log 2>&1; then
        cat build/bench.log
        echo "$(basename "$bench") failed" >&2
        exit 1
    fi
    echo "  ran $(basename "$bench")"
done

if [ -f fuzz/run-smoke.sh ]; then
    tuk_log "fuzz targets, a short run each"
    bash fuzz/run-smoke.sh
fi

for script in tests/x11/*.sh; do
    [ -f "$script" ] || continue
    tuk_log "real window: $(basename "$script")"
    bash "$script"
done

# The same pictures from GCC, Clang -march=native, aarch64 under qemu-user
# and emscripten under node (the library and the golden set only).
bash tests/same_bytes/check.sh build/same-bytes

tuk_log "browser build"
tuk_build_web build-web
python3 tools/check-docs.py --web build-web/bin
tuk_log "browser test: the page in headless Chromium, and the same session on the desktop"
TUK_WEB_SITE="$TUK_ROOT/build-web/bin" TUK_REPLAY="$TUK_ROOT/build/bin/tuk_replay_events" \
    TUK_WEB_OUTPUT="$TUK_ROOT/build-web/test-output" \
    tuk_quiet build-web/browser-test.log node --test --test-reporter=tap tests/web/browser_test.mjs
grep -E '^# (tests|pass|fail) ' build-web/browser-test.log
tuk_log "browser redraw timing against the desktop"
node bench/browser/run.mjs build-web/bin build/bin/tuk_redraw_timing

tuk_log "all tests passed"
