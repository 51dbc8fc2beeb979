#!/usr/bin/env bash
# zentrix.exe under wine, driven with xdotool: keys and clicks reach a console program that
# shows what it reads from the ports (every button, two held, the touch grid and its interrupt).
# $1 is the native build directory (unused); BUILD_WIN names the Windows build tree.
group=input
. "$(dirname "$0")/wine_main_window.sh"
trap main_window_cleanup EXIT
run_main_window_group
