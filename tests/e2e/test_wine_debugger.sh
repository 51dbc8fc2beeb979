#!/usr/bin/env bash
# zentrix.exe under wine: the disassembly window reopens at its saved place after File >
# Exit, its close box marks it closed for the next start (tests/e2e/wine_debugger_cases.py).
# $1 is the native build directory (unused); BUILD_WIN names the Windows build tree.
# DEBUGGER_SCREENSHOT=file.png also keeps a picture of the window stopped at a breakpoint.
# The set-up and clean-up are those of the main window's tests (wine_main_window.sh).
. "$(dirname "$0")/wine_main_window.sh"
trap main_window_cleanup EXIT
wine_gui_test_setup "$exe" "$build_win"
workdir=$(mktemp -d)
wine_alsa_device file "$workdir/alsa.conf" /dev/null
timeout -k 10 300 python3 "$here/wine_debugger_cases.py" "$exe" "$workdir" ${DEBUGGER_SCREENSHOT:+"$DEBUGGER_SCREENSHOT"}
