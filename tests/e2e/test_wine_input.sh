#!/usr/bin/env bash
# zentrix.exe under wine, driven with xdotool: keys and clicks reach a console program that
# shows what it reads from the ports (every button, two held, the touch grid and its interrupt,
# a press dragged out of the window and released there);
# Alt+S opens its menu without pressing S, and a button held while the menu or the Profiler
# window takes the keyboard is let go; the Profiler shows every column at its opening size.
# $1 is the native build directory (unused); BUILD_WIN names the Windows build tree.
group=input
. "$(dirname "$0")/wine_main_window.sh"
trap main_window_cleanup EXIT
run_main_window_group
