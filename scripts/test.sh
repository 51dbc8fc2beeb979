#!/usr/bin/env bash
# Builds and tests everything: the native tree (unit tests, benchmarks, zentrix-headless,
# KESTREL), the sanitizer tree, the fuzz targets, the MinGW tree with its tests under
# wine, and the end-to-end tests. Prints one line per stage and "N passed, M failed".
#
# Environment: JOBS (parallel jobs, default: all cores), FUZZ_SECONDS (per fuzz target,
# default 20), TREES (name of the build trees: TREES, TREES-asan, TREES-fuzz, TREES-win;
# default "build", so that a second checkout or engineer can keep its trees apart).
set -u
# Debian's own tools come first: its python3 has python3-pil, its convert is ImageMagick.
export PATH="/usr/bin:/bin:$PATH"
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
. "$root/scripts/wine_env.sh"

jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-20}
trees=${TREES:-build}
native=$root/$trees
asan=$root/$trees-asan
fuzz=$root/$trees-fuzz
win=$root/$trees-win
logs=$root/$trees-logs
rm -rf "$logs"
mkdir -p "$logs"

stage_names=()
stage_results=()
stage_seconds=()
passed=0
failed=0

# run_stage NAME COMMAND...: runs the command with its output in build-logs/NAME.log,
# prints the result and its time, and the end of the log when it failed.
run_stage() {
    local name=$1
    shift
    local log="$logs/$name.log" start=$SECONDS status
    echo "==> $name"
    "$@" >"$log" 2>&1 </dev/null
    status=$?
    local took=$((SECONDS - start))
    stage_names+=("$name")
    stage_seconds+=("$took")
    if [ "$status" -eq 0 ]; then
        stage_results+=(passed)
        passed=$((passed + 1))
        echo "    passed (${took} s)"
    else
        stage_results+=("FAILED ($status)")
        failed=$((failed + 1))
        echo "    FAILED with status $status (${took} s); end of $log:"
        tail -n 80 "$log" | sed 's/^/    | /'
    fi
}

socat_pid=
cleanup() {
    if [ -n "$socat_pid" ]; then kill "$socat_pid" 2>/dev/null; fi
    if [ -n "${WINEPREFIX:-}" ]; then wine_stop_server; fi
    stop_private_xvfb
}
trap cleanup EXIT

# ---- stages ----

configure_and_build() {  # build-dir cmake-options...
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" "$@" && cmake --build "$dir" -j "$jobs" -- -k
}

run_ctest() {
    ctest --test-dir "$1" --output-on-failure -j "$jobs" --timeout 300
}

build_native() { configure_and_build "$native" -DCMAKE_BUILD_TYPE=Release -DZENTRIX_BENCH=ON; }

build_asan() {
    configure_and_build "$asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENTRIX_SANITIZE=ON -DZENTRIX_BENCH=OFF
}

run_asan_ctest() {
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        run_ctest "$asan"
}

build_fuzz() {
    configure_and_build "$fuzz" -DCMAKE_BUILD_TYPE=Release -DZENTRIX_FUZZ=ON \
        -DZENTRIX_TESTS=OFF -DZENTRIX_BENCH=OFF -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
}

# Every fuzz target found in the fuzz tree for FUZZ_SECONDS from its committed seed
# corpus, JOBS targets at a time (scripts/fuzz.sh, which prints the table and the end of
# the log of every target that failed).
run_fuzzers() {
    JOBS=$jobs TREES=$trees FUZZ_OUT=$fuzz/fuzz-runs "$root/scripts/fuzz.sh" "$fuzz_seconds"
}

build_win() {
    configure_and_build "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release || return 1
    local missing=0 exe
    for exe in zentrix.exe zentrix_win_tests.exe; do
        if [ ! -f "$win/$exe" ]; then echo "missing: $win/$exe"; missing=1; fi
    done
    # zentrix-headless.exe and zentrix-asm.exe are expected once their folders define the
    # programs (the native tree, built first, then has them).
    local program
    for program in zentrix-headless zentrix-asm; do
        if [ -n "$(find "$native" -name "$program" -type f -print -quit 2>/dev/null)" ]; then
            if [ -z "$(find "$win" -name "$program.exe" -print -quit)" ]; then
                echo "missing: $program.exe"
                missing=1
            fi
        fi
    done
    return $missing
}

wine_prefix() { wine_setup "$win"; }

# The Windows tests, with a loopback pseudo terminal as COM5 (every byte written comes
# back) and an ALSA device that writes to a file; then the sound tests once more with an
# ALSA device that cannot be opened.
run_win_tests() {
    wine_setup "$win" || return 1
    local status=0 loop="$win/com5-loopback" n
    socat pty,raw,echo=0,link="$loop" EXEC:cat >/dev/null 2>&1 &
    socat_pid=$!
    for n in $(seq 1 50); do [ -e "$loop" ] && break; sleep 0.1; done
    timeout 60 wine reg add 'HKLM\Software\Wine\Ports' /v COM5 /t REG_SZ /d "$loop" /f >/dev/null
    wine_unmanaged_windows on
    wine_stop_server  # the port mapping is read when the server starts
    wine_start_server
    (wine_alsa_device file "$win/alsa-file.conf" "$win/sound-out.raw" &&
        cd "$win" && ZENTRIX_TEST_LOOPBACK_COM=5 timeout -k 10 300 wine ./zentrix_win_tests.exe) || status=1
    echo "--- the sound tests without a sound device"
    (wine_alsa_device none "$win/alsa-none.conf" &&
        cd "$win" && timeout -k 10 120 wine ./zentrix_win_tests.exe --gtest_filter='Audio*') || status=1

    wine_unmanaged_windows off
    kill "$socat_pid" 2>/dev/null
    wait "$socat_pid" 2>/dev/null
    socat_pid=
    return $status
}

# ---- the run ----
# Everything runs from one function, so that bash has read the whole script before it
# starts (editing the script during a run cannot change what the run does).
main() {
    run_stage deps bash "$root/scripts/deps.sh"
    run_stage native-build build_native
    run_stage native-ctest run_ctest "$native"
    run_stage asan-build build_asan
    run_stage asan-ctest run_asan_ctest
    run_stage fuzz-build build_fuzz
    run_stage fuzz-run run_fuzzers
    run_stage win-build build_win
    run_stage wine-prefix wine_prefix
    if start_private_xvfb; then
        echo "(virtual display $DISPLAY)"
        run_stage wine-tests run_win_tests
    else
        run_stage wine-tests false
    fi

    export BUILD_WIN="$win"
    for script in "$root"/tests/e2e/test_*.sh; do
        [ -f "$script" ] && [ -x "$script" ] || continue
        name=e2e-$(basename "$script" .sh)
        run_stage "$name" timeout -k 10 1200 "$script" "$native"
    done

    echo
    echo "Summary (logs in $trees-logs/):"
    total=0
    for i in "${!stage_names[@]}"; do
        printf '  %-28s %-14s %5d s\n' "${stage_names[$i]}" "${stage_results[$i]}" "${stage_seconds[$i]}"
        total=$((total + stage_seconds[i]))
    done
    printf '  %-28s %-14s %5d s\n' "total" "" "$total"
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

main "$@"; exit $?
