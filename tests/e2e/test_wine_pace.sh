#!/usr/bin/env bash
# The pace of zentrix.exe under wine against a PulseAudio null sink that plays in real
# time (started and stopped here, with its own XDG_RUNTIME_DIR): 60, 30 and 15 frames a
# second at 100, 50 and 25 %; the sound as played, also around Sound Off; and with no
# sound device the program ends cleanly.
# $1 is the native build directory (zentrix-headless); BUILD_WIN names the Windows tree.
# PACE_SECONDS (default 6) is the measuring time of each speed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
build_win=$(cd "${BUILD_WIN:-$root/build-win}" && pwd)
. "$root/scripts/wine_env.sh"
. "$root/scripts/checks.sh"

scratch=
pulse_started=
cleanup() {
    if [ -n "$pulse_started" ]; then timeout 10 pulseaudio --kill 2>/dev/null; fi
    stop_private_xvfb
    if [ -n "$scratch" ]; then rm -rf "$scratch"; fi
}
trap cleanup EXIT

if [ ! -x "$build/headless/zentrix-headless" ]; then
    check "zentrix-headless built" false
    finish
fi
if ! command -v pulseaudio >/dev/null 2>&1; then
    check "pulseaudio installed (scripts/deps.sh)" false
    finish
fi
wine_gui_test_setup "$build_win/zentrix.exe" "$build_win"
scratch=$(mktemp -d)
wine_alsa_device none "$scratch/no-sound.conf"
export NO_SOUND_ALSA_CONFIG=$ALSA_CONFIG_PATH NO_SOUND_RUNTIME=$scratch/no-pulse
unset ALSA_CONFIG_PATH

export XDG_RUNTIME_DIR=$scratch/run HOME=$scratch/home
mkdir -p "$XDG_RUNTIME_DIR" "$HOME" "$NO_SOUND_RUNTIME"
chmod 700 "$XDG_RUNTIME_DIR" "$NO_SOUND_RUNTIME"
if ! timeout 20 pulseaudio -n --daemonize=yes --exit-idle-time=-1 \
        --load="module-null-sink sink_name=zx rate=22050 format=float32le channels=1" \
        --load="module-native-protocol-unix" --load="module-always-sink" 2>"$scratch/pulse.log"; then
    cat "$scratch/pulse.log"
    check "PulseAudio null sink started" false
    finish
fi
pulse_started=1

cd "$here" && timeout -s KILL 600 /usr/bin/python3 wine_pace.py "$(cd "$build" && pwd)/headless/zentrix-headless" \
    "$(cd "$build_win" && pwd)/zentrix.exe" "${PACE_SECONDS:-6}"
