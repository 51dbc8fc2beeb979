#!/usr/bin/env bash
# Runs every fuzz target of the fuzz tree for SECONDS (default 60) from its seed corpus
# fuzz/corpus/<target>/, with its dictionary fuzz/dict/<target>.dict when there is one,
# at most JOBS targets at a time (default: all cores), each on one core. Prints per
# target the inputs run, inputs a second, coverage and any crash file, then
# "N passed, M failed". A target passes when it ran its time without a crash, a hang
# (-timeout) or a leak.
#
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# Environment: JOBS, TREES (the fuzz tree is TREES-fuzz, default build-fuzz),
# FUZZ_OUT (where the logs, working corpora and crash files go; default TREES-fuzz/fuzz-runs).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift $(($# > 0 ? 1 : 0))
jobs=${JOBS:-$(nproc)}
tree=$root/${TREES:-build}-fuzz
out=${FUZZ_OUT:-$tree/fuzz-runs}

targets=()
if [ $# -gt 0 ]; then
    for name in "$@"; do targets+=("$tree/fuzz/$name"); done
else
    for t in "$tree"/fuzz/fuzz_*; do [ -f "$t" ] && [ -x "$t" ] && targets+=("$t"); done
fi
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets in $tree/fuzz (build the fuzz tree first, see README)"
    exit 1
fi
mkdir -p "$out"

# run_target PATH: one target for $seconds in its own folder; the readers that write
# files leave them there. The working corpus starts from the committed seeds and keeps
# what the run found (new seeds worth keeping are merged into fuzz/corpus by hand).
run_target() {
    local target=$1 name dir seeds=() dict=()
    name=$(basename "$target")
    dir=$out/$name
    rm -rf "$dir"
    mkdir -p "$dir/corpus" "$dir/crashes"
    [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
    [ -f "$root/fuzz/dict/$name.dict" ] && dict=("-dict=$root/fuzz/dict/$name.dict")
    # The files the target writes for its inputs go to a folder in memory where there is
    # one, removed afterwards whatever the end of the run.
    local files
    files=$(mktemp -d /dev/shm/zentrix-fuzz-run.XXXXXX 2>/dev/null) || files=$(mktemp -d "$dir/files.XXXXXX")
    (cd "$dir" && ZENTRIX_FUZZ_TMP=$files timeout -s KILL $((seconds + 120)) "$target" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${dict[@]}" -artifact_prefix="$dir/crashes/" \
        "$dir/corpus" "${seeds[@]}") >"$dir/log" 2>&1
    echo $? >"$dir/status"
    rm -rf "$files"
}

# Parallel up to $jobs: a new target starts whenever one ends.
running=0
for target in "${targets[@]}"; do
    if [ "$running" -ge "$jobs" ]; then
        wait -n
        running=$((running - 1))
    fi
    echo "--- $(basename "$target") started ($(date -u +%H:%M:%S), ${seconds} s)"
    run_target "$target" &
    running=$((running + 1))
done
wait

passed=0
failed=0
failed_logs=()
printf '%-16s %12s %9s %7s %7s  %s\n' target inputs inputs/s cov features result
for target in "${targets[@]}"; do
    name=$(basename "$target")
    dir=$out/$name
    log=$dir/log
    runs=$(awk '/^stat::number_of_executed_units/ {print $2}' "$log")
    rate=$(awk '/^stat::average_exec_per_sec/ {print $2}' "$log")
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    crash=$(find "$dir/crashes" -type f -print -quit)
    # libFuzzer's closing line is missing when the target ended early (a crash, or an
    # exit() inside the code under test).
    if [ "$(cat "$dir/status")" = 0 ] && grep -q '^Done [0-9]* runs' "$log" && [ -z "$crash" ]; then
        result=passed
        passed=$((passed + 1))
    else
        result="FAILED (${crash:-see $log})"
        failed=$((failed + 1))
    fi
    printf '%-16s %12s %9s %7s %7s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$result"
    [ "$result" = passed ] || failed_logs+=("$log")
done
for log in "${failed_logs[@]}"; do
    echo "--- end of $log:"
    tail -n 30 "$log" | sed 's/^/    | /'
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
