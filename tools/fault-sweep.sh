#!/usr/bin/env bash
# The fault sweep: applies each one-line fault of tools/faults.txt, one at a
# time, to a copy of the tree, builds it incrementally, runs the test suite
# (stopping at the first failure) and prints every fault that no test caught.
# A surviving fault is a missing test. A fault whose text no longer appears in
# its file (or appears more than once), or that no longer builds, is an error
# too: fix its line in tools/faults.txt, or remove it with a comment saying
# why it cannot change behaviour.
#
# Usage (run it before landing changes to render/, geometry/, ctrl/,
# platform/ or app/):
#
#     tools/fault-sweep.sh              # every fault
#     tools/fault-sweep.sh geometry/    # only faults whose line contains the text
#     tools/fault-sweep.sh --check      # only whether every fault still applies
#
# The copies live under build/fault-sweep/ and are kept between runs, so a
# second sweep rebuilds only what changed. TUK_SWEEP_COPIES (default 4) sets
# how many faults are tried at once, TUK_SWEEP_JOBS (default 2) the build jobs
# of each copy. The exit status is 0 only when every fault was caught.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
faults_file=$root/tools/faults.txt
work=$root/build/fault-sweep
copies=${TUK_SWEEP_COPIES:-4}
jobs=${TUK_SWEEP_JOBS:-2}
check_only=0
if [ "${1:-}" = "--check" ]; then check_only=1; shift; fi
filter=${1:-}

# ---- the fault list: "path: text ==> replacement", # starts a comment -------
# A fault whose text is not in the tree exactly once is reported at once and
# not tried.
# A check alone leaves a running sweep's files alone.
list=$work
[ "$check_only" = 1 ] && list=$work/check
mkdir -p "$list/results"
rm -f "$list/results/"*
python3 - "$root" "$faults_file" "$filter" "$list/faults" "$list/results" <<'EOF'
import os, sys
root, faults_file, filter_text, out_dir, results = sys.argv[1:6]
os.makedirs(out_dir, exist_ok=True)
for name in os.listdir(out_dir):
    os.remove(os.path.join(out_dir, name))
count = 0
with open(faults_file) as f:
    for number, line in enumerate(f, 1):
        line = line.rstrip("\n")
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if filter_text and filter_text not in line:
            continue
        path, sep, rest = line.partition(": ")
        search, arrow, replacement = rest.partition(" ==>")
        path, search, replacement = path.strip(), search.strip(), replacement.strip()
        if not sep or not arrow or not search:
            sys.exit("%s:%d: not 'path: text ==> replacement': %s" % (faults_file, number, line))
        count += 1
        fault_id = "%04d" % number
        with open(os.path.join(out_dir, fault_id), "w") as out:
            out.write("%s\n%s\n%s\n" % (path, search, replacement))
        file_name = os.path.join(root, path)
        if not os.path.isfile(file_name):
            reason = "no file " + path
        else:
            found = open(file_name).read().count(search.replace("\\n", "\n"))
            reason = None if found == 1 else "the text is in %s %d times, not once" % (path, found)
        if reason:
            with open(os.path.join(results, fault_id), "w") as out:
                out.write("inapplicable: %s\n" % reason)
print("%d faults" % count)
EOF

if [ "$check_only" = 1 ]; then
    status=0
    for id in $(ls "$list/results"); do
        printf 'tools/faults.txt:%d: %s\n' "$((10#$id))" "$(cat "$list/results/$id")"
        status=1
    done
    exit "$status"
fi

# ---- the copies: source synchronised with the tree, built once ------------
sync_copy() {
    local src=$1/src
    mkdir -p "$src"
    (cd "$root" && git ls-files -co --exclude-standard) | LC_ALL=C sort >"$1/files.new"
    if [ -f "$1/files" ]; then
        LC_ALL=C comm -23 "$1/files" "$1/files.new" | while read -r f; do rm -f "$src/$f"; done
    fi
    mv "$1/files.new" "$1/files"
    while read -r f; do
        [ -f "$root/$f" ] || continue
        if ! cmp -s "$root/$f" "$src/$f"; then
            mkdir -p "$(dirname "$src/$f")"
            cp "$root/$f" "$src/$f"
        fi
    done <"$1/files"
}

prepare_copy() {
    local dir=$work/copy-$1
    sync_copy "$dir"
    cmake -S "$dir/src" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUK_BUILD_BENCHMARKS=OFF \
        -DTUK_BUILD_FUZZERS=OFF >"$dir/configure.log" 2>&1 || { echo "copy $1: configure failed (see $dir/configure.log)"; return 1; }
    cmake --build "$dir/build" -j "$jobs" >"$dir/build.log" 2>&1 || { echo "copy $1: the tree does not build (see $dir/build.log)"; return 1; }
    ctest --test-dir "$dir/build" -j "$jobs" --repeat until-pass:3 --timeout 120 >"$dir/test.log" 2>&1 || { echo "copy $1: the suite fails without any fault (see $dir/test.log)"; return 1; }
}

echo "preparing $copies copies under $work"
pids=()
for k in $(seq 1 "$copies"); do prepare_copy "$k" & pids+=($!); done
for pid in "${pids[@]}"; do wait "$pid" || exit 1; done

# ---- the sweep: each copy takes the next fault until none is left ----------
rm -f "$work/queue"
for id in $(ls "$work/faults"); do [ -f "$work/results/$id" ] || echo "$id"; done >"$work/queue"

next_fault() {
    flock "$work/queue" sh -c 'head -n 1 "$0"; sed -i 1d "$0"' "$work/queue"
}

try_fault() { # try_fault copy-dir fault-id
    local dir=$1 id=$2 result=$work/results/$2
    local path search replacement
    { read -r path; read -r search; read -r replacement; } <"$work/faults/$id"
    local file=$dir/src/$path
    if [ ! -f "$file" ]; then
        echo "inapplicable: no file $path" >"$result"
        return
    fi
    cp -p "$file" "$dir/original" # the copy's own text: the tree may change meanwhile
    if ! python3 - "$file" "$search" "$replacement" <<'EOF'; then
import sys
path, search, replacement = sys.argv[1:4]
search, replacement = search.replace("\\n", "\n"), replacement.replace("\\n", "\n")
text = open(path).read()
n = text.count(search)
if n != 1:
    sys.exit(1 if n == 0 else 2)
open(path, "w").write(text.replace(search, replacement))
EOF
        echo "inapplicable: the text is not in $path exactly once" >"$result"
        return
    fi
    if ! cmake --build "$dir/build" -j "$jobs" >"$dir/fault.log" 2>&1; then
        echo "does not build" >"$result"
    elif ctest --test-dir "$dir/build" -j "$jobs" --repeat until-pass:3 --stop-on-failure --timeout 120 >"$dir/fault-test.log" 2>&1; then
        echo "SURVIVED" >"$result"
    else
        local first
        first=$(awk '/The following tests FAILED:/ { getline; sub(/^[ \t]*[0-9]+ - /, ""); sub(/ \(.*/, ""); print; exit }' \
                "$dir/fault-test.log")
        echo "caught by ${first:-a failing test}" >"$result"
    fi
    cp "$dir/original" "$file" # a fresh time stamp: the next build recompiles it
    echo "  $path: $search: $(cat "$result")"
}

worker() {
    local dir=$work/copy-$1 id
    while id=$(next_fault) && [ -n "$id" ]; do try_fault "$dir" "$id"; done
}

start=$(date +%s)
pids=()
for k in $(seq 1 "$copies"); do worker "$k" & pids+=($!); done
for pid in "${pids[@]}"; do wait "$pid"; done

# Every copy ends with its source equal to the tree again.
for k in $(seq 1 "$copies"); do cmake --build "$work/copy-$k/build" -j "$jobs" >/dev/null 2>&1 || true; done

# ---- the report -------------------------------------------------------------
status=0
caught=0
for id in $(ls "$work/faults"); do
    { read -r path; read -r search; read -r replacement; } <"$work/faults/$id"
    result=$(cat "$work/results/$id" 2>/dev/null || echo "not tried")
    line=$((10#$id))
    case $result in
        caught*) caught=$((caught + 1)) ;;
        *)
            status=1
            printf '%s: tools/faults.txt:%d %s: %s ==> %s\n' "$result" "$line" "$path" "$search" "$replacement"
            ;;
    esac
done
total=$(ls "$work/faults" | wc -l)
echo "$caught of $total faults caught in $(( $(date +%s) - start )) s"
[ "$status" = 0 ] || echo "fault sweep: the faults above were not caught or do not apply" >&2
exit "$status"
