#!/usr/bin/env bash
# Installs what is missing, builds everything under build/ and runs every
# test: the normal build, the installed package, the sanitizer build, a
# short run of each benchmark and fuzz target, and the real-window test.
source "$(dirname "$0")/common.sh"
cd "$TUK_ROOT"

tuk_install_packages

# The sources follow .clang-format; the layout is checked with the
# clang-format this machine kind ships (14), whose output it was made with.
if command -v clang-format >/dev/null 2>&1 &&
   clang-format --version | grep -q 'version 14\.'; then
    tuk_log "source layout"
    unformatted=$(git ls-files '*.h' '*.cpp' '*.c' | while read -r f; do
        clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"; done)
    if [ -n "$unformatted" ]; then
        printf 'Not laid out as .clang-format says (run clang-format -i on them):\n%s\n' "$unformatted" >&2
        exit 1
    fi
fi

tuk_log "build"
tuk_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
tuk_log "tests"
ctest --test-dir build --output-on-failure -j "$TUK_JOBS"

tuk_log "installed package"
rm -rf build/stage build/consumer
cmake --install build --prefix "$TUK_ROOT/build/stage" >/dev/null
cmake -S tests/consumer -B build/consumer -DCMAKE_PREFIX_PATH="$TUK_ROOT/build/stage" >/dev/null
cmake --build build/consumer -j "$TUK_JOBS"
build/consumer/consumer_cmake
PKG_CONFIG_PATH="$TUK_ROOT/build/stage/lib/pkgconfig" \
    sh -c 'c++ tests/consumer/consumer.cpp -o build/consumer/consumer_pkgconfig $(pkg-config --cflags --libs tuk)'
build/consumer/consumer_pkgconfig

tuk_log "sanitizer build"
tuk_build build/sanitize -DCMAKE_BUILD_TYPE=Debug -DTUK_SANITIZE=ON -DTUK_BUILD_BENCHMARKS=OFF
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build/sanitize --output-on-failure -j "$TUK_JOBS"

tuk_log "benchmarks, one short run each"
for bench in build/bin/bench_*; do
    [ -x "$bench" ] || continue
    if ! "$bench" --benchmark_min_time=0.001 >build/bench.log 2>&1; then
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

tuk_log "all tests passed"
