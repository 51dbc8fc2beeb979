#!/usr/bin/env bash
# The console picture in zentrix.exe's window under wine on a private virtual display,
# compared shade for shade with zentrix-headless's PCX pictures at every scale.
# $1 is the native build directory (zentrix-headless); BUILD_WIN names the Windows tree.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
build_win=$(cd "${BUILD_WIN:-$root/build-win}" && pwd)
. "$root/scripts/wine_env.sh"
. "$root/scripts/checks.sh"

scratch=
cleanup() {
    stop_private_xvfb
    if [ -n "$scratch" ]; then rm -rf "$scratch"; fi
}
trap cleanup EXIT

if [ ! -x "$build/headless/zentrix-headless" ]; then
    check "zentrix-headless built" false
    finish
fi
wine_gui_test_setup "$build_win/zentrix.exe" "$build_win"
scratch=$(mktemp -d)
wine_alsa_device file "$scratch/alsa.conf" /dev/null  # an unpaced device: the picture comes at once

cd "$here" && timeout -s KILL 600 /usr/bin/python3 wine_picture.py "$(cd "$build" && pwd)/headless/zentrix-headless" \
    "$(cd "$build_win" && pwd)/zentrix.exe"
