#!/usr/bin/env bash
# zentrix.exe under wine, driven with xdotool: F12 snapshots and movies, Save PCX at each scale,
# Save and Load State through the file dialogs, and zentrix.ini restoring the next start.
# $1 is the native build directory (unused); BUILD_WIN names the Windows build tree.
group=files
. "$(dirname "$0")/wine_main_window.sh"
trap main_window_cleanup EXIT
run_main_window_group
