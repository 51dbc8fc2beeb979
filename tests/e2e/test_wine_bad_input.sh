#!/usr/bin/env bash
# zentrix.exe under wine, driven with xdotool: bad input: a garbage zentrix.ini (a rectangle off the screen, an unknown speed), a zero
# rectangle, bad state files, unwritable places, F9 No and Yes, missing command files.
# $1 is the native build directory (unused); BUILD_WIN names the Windows build tree.
group=bad
. "$(dirname "$0")/wine_main_window.sh"
trap main_window_cleanup EXIT
run_main_window_group
