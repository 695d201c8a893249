#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz (or in
# TUK_FUZZ_BUILD_DIR) and runs each one for a short, bounded time
# (TUK_FUZZ_SECONDS, default 20) from a fresh corpus, seeded from
# fuzz/corpus/<target>/ when that exists. A unit running longer than
# TUK_FUZZ_TIMEOUT seconds (default 5) is a finding. Exits non-zero when a
# target reports a finding; the failing input is left in the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if ! command -v clang++ >/dev/null 2>&1; then
    echo "fuzz: clang++ is not installed, the fuzz targets are skipped"
    exit 0
fi

seconds=${TUK_FUZZ_SECONDS:-20}
# A unit slower than this (seconds of the wall clock) is a finding, like a
# crash. The smoke run shares the machine with its other targets (four on
# two cores in CI), and a picture near the loader's pixel budget takes over
# two seconds of CPU under the sanitizers, so its limit is wider than the
# long campaigns' 5 s; a stall of the kind the campaigns look for still
# shows.
timeout=${TUK_FUZZ_TIMEOUT:-30}
build=${TUK_FUZZ_BUILD_DIR:-build/fuzz}
jobs=${TUK_JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTUK_BUILD_FUZZERS=ON -DTUK_BUILD_TESTS=OFF -DTUK_BUILD_BENCHMARKS=OFF \
    -DTUK_BUILD_APP=OFF -DTUK_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j "$jobs" >"$build/build.log" 2>&1 || { tail -n 40 "$build/build.log" >&2; exit 1; }

# The targets run side by side, each on one core, so the smoke run takes
# about TUK_FUZZ_SECONDS whatever their number.
run_target() {
    local target=$1 name corpus log
    name=$(basename "$target")
    # A fresh corpus each time: a corpus kept from earlier runs grows, and
    # replaying it would make the run take longer every time.
    corpus=$build/corpus/$name
    rm -rf "$corpus"
    mkdir -p "$corpus"
    local dirs=("$corpus")
    [ -d "fuzz/corpus/$name" ] && dirs+=("fuzz/corpus/$name")
    log=$build/$name.log
    # The image-slot target opens its window under SDL's offscreen driver.
    if SDL_VIDEODRIVER=offscreen "$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
           -artifact_prefix="$build/$name-" "${dirs[@]}" >"$log" 2>&1; then
        echo "  $name: $(grep -o 'Done [0-9]* runs' "$log" | tail -1 || true), no finding"
    else
        {
            echo "fuzz: $name reported a finding (log: $log):"
            tail -n 40 "$log"
        } >&2
        return 1
    fi
}

pids=()
for target in "$build"/bin/fuzz_*; do
    [ -x "$target" ] || continue
    run_target "$target" &
    pids+=($!)
done
found=0
for pid in "${pids[@]}"; do
    wait "$pid" || found=1
done
exit $found
