#!/usr/bin/env bash
# Builds zentrix.exe when it is missing or out of date and starts it: under wine on
# Linux (after installing what is missing), directly on Windows (MSYS2). Arguments are
# passed to the program (command files, /debug); with none, the open demo is built by the
# native tree's zentrix-asm and started with its symbols. The program runs in the current
# directory, where it keeps zentrix.ini. BUILD_WIN and BUILD name other Windows and
# native build trees, JOBS limits the parallel build jobs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
win=${BUILD_WIN:-$root/build-win}
native=${BUILD:-$root/build}
jobs=${JOBS:-$(nproc)}
demo=

case "$(uname -s)" in
    MINGW* | MSYS* | CYGWIN*)
        # A Windows shell: the MinGW compilers build natively.
        if [ ! -f "$win/CMakeCache.txt" ]; then
            cmake -S "$root" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release
        fi
        cmake --build "$win" -j "$jobs" --target zentrix
        if [ $# -eq 0 ]; then  # the demo; this tree's zentrix-asm runs here
            cmake --build "$win" -j "$jobs" --target demo
            set -- "$win/demo/demo.cmc"
        fi
        exec "$win/zentrix.exe" "$@"
        ;;
esac

bash "$root/scripts/deps.sh"
if [ ! -f "$win/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$win" -j "$jobs" --target zentrix

# No command file given: the demo, assembled by the native tree (zentrix-asm runs here).
if [ $# -eq 0 ]; then
    if [ ! -f "$native/CMakeCache.txt" ]; then
        cmake -S "$root" -B "$native" -DCMAKE_BUILD_TYPE=Release
    fi
    cmake --build "$native" -j "$jobs" --target demo
    demo="$native/demo/demo.cmc"
fi

. "$root/scripts/wine_env.sh"
if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no X display (DISPLAY is not set); zentrix.exe needs one to show its window" >&2
    exit 1
fi
wine_setup "$win"
# The program reads Windows paths: the demo's command file by its drive letter name.
if [ -n "${demo:-}" ]; then set -- "$(winepath -w "$demo")"; fi
export WINEDEBUG=${ZENTRIX_WINEDEBUG:--all}

# The sound card paces the emulation, and without one the program ends after "Can't
# Create Sound.". On a machine with neither a PulseAudio server nor an ALSA card (a
# container, a remote desktop) a private PulseAudio null sink stands in: silent, but
# played at the true rate.
has_audio() {
    if command -v pactl >/dev/null 2>&1 && timeout 5 pactl info >/dev/null 2>&1; then return 0; fi
    [ -r /proc/asound/cards ] && ! grep -q 'no soundcards' /proc/asound/cards
}
if has_audio || ! command -v pulseaudio >/dev/null 2>&1; then
    exec wine "$win/zentrix.exe" "$@"
fi
echo "run.sh: no sound device found; the sound goes to a silent PulseAudio sink" >&2
sink_dir=$(mktemp -d)
export XDG_RUNTIME_DIR=$sink_dir/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
HOME=$sink_dir timeout 20 pulseaudio -n --daemonize=yes --exit-idle-time=-1 \
    --load="module-null-sink sink_name=zentrix" --load="module-native-protocol-unix" \
    --load="module-always-sink" >/dev/null 2>&1 || true
# The sink goes when the program ends, and also when this script is interrupted (Ctrl+C,
# a kill): the daemon runs in a session of its own and would outlive it.
stop_sink() {
    HOME=$sink_dir timeout 10 pulseaudio --kill >/dev/null 2>&1
    rm -rf "$sink_dir"
}
trap stop_sink EXIT
trap 'exit 130' INT TERM
status=0
wine "$win/zentrix.exe" "$@" || status=$?
exit $status
