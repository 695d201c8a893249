#!/usr/bin/env bash
# Minimises the seed corpus of each fuzz target (or of the targets named as
# arguments): fuzz/corpus/<target>/ becomes the smallest set, by libFuzzer's
# set-cover merge, of its own files and those a campaign found (in
# <build>/corpus/<target>/, see run-long.sh) that keeps all their coverage.
# Inputs that take longer than TUK_FUZZ_SEED_SECONDS (default 0.5) in the
# fuzz build are left out, so that the tests' replay of the corpus stays
# quick; they are listed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=${TUK_FUZZ_BUILD_DIR:-build/fuzz-long}
limit=${TUK_FUZZ_SEED_SECONDS:-0.5}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for target in "$build"/bin/fuzz_*; do
        [ -x "$target" ] && targets+=("$(basename "$target")")
    done
fi

for name in "${targets[@]}"; do
    merged=$build/merged/$name
    rm -rf "$merged"
    mkdir -p "$merged" "fuzz/corpus/$name" "$build/corpus/$name"
    SDL_VIDEODRIVER=offscreen "$build/bin/$name" -set_cover_merge=1 -timeout=5 -rss_limit_mb=2048 \
        "$merged" "fuzz/corpus/$name" "$build/corpus/$name" >"$build/$name-merge.log" 2>&1
    for input in "$merged"/*; do
        start=$(date +%s%N)
        SDL_VIDEODRIVER=offscreen "$build/bin/$name" "$input" >/dev/null 2>&1 || true
        took=$(( ($(date +%s%N) - start) / 1000000 ))
        if awk -v took="$took" -v limit="$limit" 'BEGIN { exit !(took > limit * 1000) }'; then
            echo "  $name: left out $(basename "$input") ($took ms)"
            rm -f "$input"
        fi
    done
    rm -rf "fuzz/corpus/$name"
    mv "$merged" "fuzz/corpus/$name"
    echo "  $name: $(ls "fuzz/corpus/$name" | wc -l) inputs, $(cat "fuzz/corpus/$name"/* | wc -c) bytes"
done
