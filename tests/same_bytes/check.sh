#!/usr/bin/env bash
# The cross-build check: builds the golden set (same_bytes) and the gallery
# with GCC -O2, Clang -O3 -march=native, GCC for aarch64 (run under
# qemu-user) and emscripten (run under node), and fails when any picture's
# hash differs from the first build's.
#
#     tests/same_bytes/check.sh [output-folder]
#
# TUK_SAME_BYTES_BUILDS names the builds to compare (by default all four:
# "gcc clang aarch64 wasm"); TUK_SAME_BYTES_FLAGS_<build> adds compiler
# flags to one of them.
source "$(dirname "$0")/../../scripts/common.sh"

out=${1:-$TUK_ROOT/build/same-bytes}
builds=(${TUK_SAME_BYTES_BUILDS:-gcc clang aarch64 wasm})
source_dir="$TUK_ROOT/tests/same_bytes"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

# build NAME: configures and builds NAME into $out/NAME.
build() {
    local name=$1 dir="$out/$1" extra_var="TUK_SAME_BYTES_FLAGS_$1"
    local extra=${!extra_var:-}
    local configure=(cmake -S "$source_dir" -B "$dir" -DCMAKE_BUILD_TYPE=Release)
    case $name in
        gcc) configure+=(-DCMAKE_CXX_COMPILER=g++ "-DCMAKE_CXX_FLAGS_RELEASE=-O2 $extra") ;;
        clang) configure+=(-DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -march=native $extra") ;;
        aarch64) configure+=(-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64
                             -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ "-DCMAKE_CXX_FLAGS_RELEASE=-O2 $extra") ;;
        wasm) configure=(emcmake "${configure[@]}" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 $extra") ;;
        *) echo "unknown build $name" >&2; return 1 ;;
    esac
    tuk_quiet "$dir/configure.log" "${configure[@]}"
    tuk_quiet "$dir/build.log" cmake --build "$dir" -j "$TUK_JOBS"
}

# run NAME PROGRAM [args...]: runs one of NAME's programs as its platform does.
run() {
    local name=$1 program=$2; shift 2
    case $name in
        aarch64) qemu-aarch64 -L /usr/aarch64-linux-gnu "$out/$name/$program" "$@" ;;
        wasm) node "$out/$name/$program.js" "$@" ;;
        *) "$out/$name/$program" "$@" ;;
    esac
}

# hashes NAME: one line per picture, the golden set's and the gallery's.
hashes() {
    local name=$1 pictures="$out/$1/gallery"
    run "$name" same_bytes
    rm -rf "$pictures" && mkdir -p "$pictures"
    run "$name" same_bytes_gallery "$pictures" >/dev/null
    (cd "$pictures" && for f in *.png; do
        printf 'gallery/%-24s %s\n' "$f" "$(sha256sum "$f" | cut -c1-16)"; done)
}

status=0
first=
for name in "${builds[@]}"; do
    tuk_log "same bytes: $name"
    build "$name"
    hashes "$name" >"$out/$name.txt"
    if [ -z "$first" ]; then
        first=$name
        printf '  %s pictures and values\n' "$(wc -l <"$out/$name.txt")"
    elif ! diff "$out/$first.txt" "$out/$name.txt" >"$out/$name.diff"; then
        printf 'Differs between %s and %s (%s):\n' "$first" "$name" "$out/$name.diff" >&2
        cat "$out/$name.diff" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "  the same bytes in: ${builds[*]}"
exit $status
