#!/usr/bin/env bash
# Nothing lost under wine on a full disk (a small tmpfs): zentrix-headless.exe, zentrix-asm.exe
# and zentrix.exe's writers leave every old file as it was (tests/e2e/wine_whole_files_cases.py).
# $1 is the native build directory (unused); BUILD_WIN names the Windows build tree.
. "$(dirname "$0")/wine_main_window.sh"
trap main_window_cleanup EXIT
wine_gui_test_setup "$exe" "$build_win"
workdir=$(mktemp -d)
wine_alsa_device file "$workdir/alsa.conf" /dev/null
timeout -k 10 300 python3 "$here/wine_whole_files_cases.py" "$build_win" "$workdir"
