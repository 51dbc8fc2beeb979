#!/usr/bin/env bash
# The console picture in zentrix.exe's window under wine on a private virtual display,
# compared shade for shade with zentrix-headless's PCX pictures at every scale; then the
# Windows tests of the shade palette and the palette handler on a private 8-bit
# (palettised) display, where the main Windows test run, on a 24-bit one, skips them.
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

(cd "$here" && timeout -s KILL 600 /usr/bin/python3 wine_picture.py "$build/headless/zentrix-headless" \
    "$build_win/zentrix.exe") >"$scratch/picture.log" 2>&1
grep -v '^[0-9]* passed, [0-9]* failed$' "$scratch/picture.log"
passed=$((passed + $(grep -c '^PASS: ' "$scratch/picture.log")))
failed=$((failed + $(grep -c '^FAIL: ' "$scratch/picture.log")))
check "the picture cases ran to their end" grep -q '^[0-9]* passed, [0-9]* failed$' "$scratch/picture.log"

stop_private_xvfb
start_private_xvfb 8 || { check "private 8-bit Xvfb display" false; finish; }
if [ ! -f "$build_win/zentrix_win_tests.exe" ]; then
    check "zentrix_win_tests.exe built" false
    finish
fi
output=$(cd "$scratch" && timeout -k 10 120 wine "$build_win/zentrix_win_tests.exe" \
    --gtest_filter='DisplayPalette*' 2>&1)
status=$?
echo "$output" | grep -E '^\[ *(OK|FAILED|SKIPPED) *\]|Failure|Expected|Which is|shade' | sed 's/^/    /'
check "8-bit desktop: the palette tests pass" [ "$status" -eq 0 ]
check "8-bit desktop: they ran (not skipped)" grep -q '^\[       OK \] DisplayPaletteTest.PaletteHandler' \
    <<<"$output"
finish
