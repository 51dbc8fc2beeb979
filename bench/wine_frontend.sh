#!/usr/bin/env bash
# CPU cost of zentrix.exe under wine running tests/fixtures/bench.cmc at 100 % speed and
# scale 2 against a PulseAudio null sink that plays in real time, as a share of one core
# over SECONDS (default 20) wall-clock seconds, beside zentrix-headless's cost for the
# same number of frames. Not a test: it prints figures.
#   bench/wine_frontend.sh [BUILD] [BUILD_WIN]
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
build_win=$(cd "${2:-$root/build-win}" && pwd)
seconds=${SECONDS_MEASURED:-20}
. "$root/scripts/wine_env.sh"

scratch=$(mktemp -d)
app_pid=
pulse_started=
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
    if [ -n "$pulse_started" ]; then timeout 10 pulseaudio --kill 2>/dev/null; fi
    stop_private_xvfb
    rm -rf "$scratch"
}
trap cleanup EXIT

wine_setup "$build_win" || exit 1
start_private_xvfb || exit 1
export XDG_RUNTIME_DIR=$scratch/run HOME=$scratch/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" && chmod 700 "$XDG_RUNTIME_DIR"
timeout 20 pulseaudio -n --daemonize=yes --exit-idle-time=-1 \
    --load="module-null-sink sink_name=zx rate=22050 format=float32le channels=1" \
    --load="module-native-protocol-unix" --load="module-always-sink" || exit 1
pulse_started=1

cp "$root"/tests/fixtures/bench.cmc "$root"/tests/fixtures/bench_*.bin "$scratch/"
printf 'Speed=100\nMainMulti=2\n' >"$scratch/zentrix.ini"
ticks=$(getconf CLK_TCK)
# CPU ticks (user + system) of a process, 0 when it is gone.
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
server_pid() { # the wineserver of this prefix: it works in a folder named after the prefix's device and inode
    local p suffix
    suffix=server-$(printf '%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
    for p in $(pgrep wineserver); do
        case $(readlink "/proc/$p/cwd" 2>/dev/null) in
            */"$suffix") echo "$p"; return ;;
        esac
    done
}

(cd "$scratch" && exec wine "$build_win/zentrix.exe" bench.cmc) >"$scratch/out.log" 2>&1 &
app_pid=$!
sleep 6  # start-up and the first frames
server=$(server_pid)
# Ticks of each thread of the process: "id name ticks" lines.
thread_ticks() {
    local t
    for t in /proc/"$1"/task/*; do
        echo "$(basename "$t") $(tr ' ' '_' <"$t/comm") $(awk '{print $14 + $15}' "$t/stat")"
    done 2>/dev/null | sort
}
threads0=$(thread_ticks "$app_pid")
a0=$(cpu_ticks "$app_pid"); s0=$(cpu_ticks "${server:-0}"); t0=$(date +%s.%N)
sleep "$seconds"
a1=$(cpu_ticks "$app_pid"); s1=$(cpu_ticks "${server:-0}"); t1=$(date +%s.%N)
threads1=$(thread_ticks "$app_pid")
kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=

frames=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%d", (b - a) * 60 }')
h0=$(date +%s.%N)
"$build/headless/zentrix-headless" "$scratch/bench.cmc" --frames "$frames" --quiet
h1=$(date +%s.%N)
awk -v a0="$a0" -v a1="$a1" -v s0="$s0" -v s1="$s1" -v t0="$t0" -v t1="$t1" -v h0="$h0" -v h1="$h1" \
    -v hz="$ticks" -v frames="$frames" -v server="${server:-none}" 'BEGIN {
    wall = t1 - t0
    printf "zentrix.exe, 100 %% speed, scale 2, %.1f s wall clock (%d frames at 60 a second):\n", wall, frames
    printf "  zentrix.exe process  %5.1f %% of one core\n", 100 * (a1 - a0) / hz / wall
    printf "  wineserver (%s)  %5.1f %% of one core\n", server, 100 * (s1 - s0) / hz / wall
    printf "zentrix-headless, the same %d frames: %.2f s, %5.1f %% of one core at 60 frames a second\n",
        frames, h1 - h0, 100 * (h1 - h0) / wall
}'
echo "threads of zentrix.exe (0.5 % of a core or more):"
join <(echo "$threads0") <(echo "$threads1") | awk -v hz="$ticks" -v wall="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" \
    '{ share = 100 * ($5 - $3) / hz / wall; if (share >= 0.5) printf "  %-20s %5.1f %%\n", $2, share }'
