#!/usr/bin/env bash
# A long fuzzing campaign: builds the libFuzzer targets with clang in
# build/fuzz-long (or TUK_FUZZ_BUILD_DIR) and runs every target (or the ones
# named as arguments) at the same time, each with TUK_FUZZ_WORKERS worker
# processes (default 2) for TUK_FUZZ_SECONDS (default 1850, so that two
# workers give a target one CPU-hour), at nice 10. A worker's unit that runs
# longer than TUK_FUZZ_TIMEOUT seconds (default 5) is a finding, like a crash
# or running out of memory; the campaign goes on after a finding and keeps
# every failing input in <build>/artifacts/. Each target grows its corpus in
# <build>/corpus/<target>/, starting from fuzz/corpus/<target>/; merge what it
# found back with fuzz/minimise-corpus.sh. A summary of runs, coverage and
# findings per target is printed at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

seconds=${TUK_FUZZ_SECONDS:-1850}
workers=${TUK_FUZZ_WORKERS:-2}
timeout=${TUK_FUZZ_TIMEOUT:-5}
build=${TUK_FUZZ_BUILD_DIR:-build/fuzz-long}

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTUK_BUILD_FUZZERS=ON -DTUK_BUILD_TESTS=OFF -DTUK_BUILD_BENCHMARKS=OFF \
    -DTUK_BUILD_APP=OFF -DTUK_BUILD_EXAMPLES=OFF >/dev/null
nice -n 10 cmake --build "$build" -j "${TUK_JOBS:-8}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for target in "$build"/bin/fuzz_*; do
        [ -x "$target" ] && targets+=("$(basename "$target")")
    done
fi

mkdir -p "$build/artifacts"
pids=()
for name in "${targets[@]}"; do
    corpus=$build/corpus/$name
    mkdir -p "$corpus"
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
    # The image target writes its input to a file beside the program.
    SDL_VIDEODRIVER=offscreen nice -n 10 "$build/bin/$name" -fork="$workers" \
        -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
        -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
        -artifact_prefix="$build/artifacts/$name-" "$corpus" "${seeds[@]}" \
        >"$build/$name.log" 2>&1 &
    pids+=($!)
    echo "  $name: $workers workers for $seconds s (log: $build/$name.log)"
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

for name in "${targets[@]}"; do
    log=$build/$name.log
    last=$(grep -E '^#[0-9]+: cov: ' "$log" | tail -1 || true)
    findings=$(ls "$build/artifacts/$name-"* 2>/dev/null | wc -l)
    echo "  $name: ${last:-no statistics} findings: $findings"
done
exit $status
