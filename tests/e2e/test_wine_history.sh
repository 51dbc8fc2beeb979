#!/usr/bin/env bash
# zentrix.exe under wine, driven with xdotool: holding Backspace plays a frame counter
# backwards and releasing it plays on, Misc > History Off, File > Record Movie and Stop
# Recording (zentrix-headless replays the movie with every frame equal; Stop Recording is
# greyed on the screen while nothing is recorded) and Play Movie of
# a damaged movie. $1 is the native build directory; BUILD_WIN names the Windows build tree.
group=history
PTY_END=$(cd "${1:-build}" && pwd)/headless/zentrix-headless
. "$(dirname "$0")/wine_main_window.sh"
trap main_window_cleanup EXIT
run_main_window_group
