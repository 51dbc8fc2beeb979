#!/usr/bin/env bash
# zentrix.exe under wine: the disassembly window reopens at its saved place after File >
# Exit, its close box marks it closed for the next start (tests/e2e/wine_debugger_cases.py).
# $1 is the native build directory (unused); BUILD_WIN names the Windows build tree.
# DEBUGGER_SCREENSHOT=file.png also keeps a picture of the window stopped at a breakpoint.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_win=${BUILD_WIN:-$root/build-win}
exe=$build_win/zentrix.exe
. "$root/scripts/wine_env.sh"
. "$root/scripts/checks.sh"
export PATH="/usr/bin:/bin:$PATH"  # Debian's python3

workdir=
cleanup() {
    wine_stop_server
    stop_private_xvfb
    if [ -n "$workdir" ]; then rm -rf "$workdir"; fi
}
trap cleanup EXIT
wine_gui_test_setup "$exe" "$build_win"
workdir=$(mktemp -d)
wine_alsa_device file "$workdir/alsa.conf" /dev/null
timeout -k 10 300 python3 "$here/wine_debugger_cases.py" "$exe" "$workdir" ${DEBUGGER_SCREENSHOT:+"$DEBUGGER_SCREENSHOT"}
