#!/usr/bin/env bash
# The display on a palettised (8-bit) desktop: the Windows tests of the shade palette and
# the palette handler, run on a private 8-bit virtual display (the main Windows test run
# has a 24-bit one, where they skip).
# $1 is the native build directory (unused); BUILD_WIN names the Windows build tree.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_win=$(cd "${BUILD_WIN:-$root/build-win}" && pwd)
. "$root/scripts/wine_env.sh"
. "$root/scripts/checks.sh"

scratch=
cleanup() {
    stop_private_xvfb
    if [ -n "$scratch" ]; then rm -rf "$scratch"; fi
}
trap cleanup EXIT

if [ ! -f "$build_win/zentrix_win_tests.exe" ]; then
    check "zentrix_win_tests.exe built" false
    finish
fi
wine_setup "$build_win" || { check "wine prefix set up" false; finish; }
start_private_xvfb 8 || { check "private 8-bit Xvfb display" false; finish; }
scratch=$(mktemp -d)
wine_alsa_device file "$scratch/alsa.conf" /dev/null

output=$(cd "$scratch" && timeout -k 10 120 wine "$build_win/zentrix_win_tests.exe" \
    --gtest_filter='DisplayPalette*' 2>&1)
status=$?
echo "$output" | grep -E '^\[ *(OK|FAILED|SKIPPED|PASSED) *\]|Failure|Expected|Which is|shade' | sed 's/^/    /'
check "the palette tests pass on an 8-bit desktop" [ "$status" -eq 0 ]
check "they ran there (not skipped)" sh -c "echo \"\$1\" | grep -q '^\[       OK \] DisplayPaletteTest.PaletteHandler'" _ "$output"
finish
