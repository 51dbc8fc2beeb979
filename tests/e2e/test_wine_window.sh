#!/usr/bin/env bash
# zentrix.exe under wine on a private virtual display: its main window appears with its
# title, and both the close key (Alt+F4) and File > Exit close it and end the program.
# $1 is the native build directory (unused); BUILD_WIN names the Windows build tree.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_win=${BUILD_WIN:-$root/build-win}
exe=$build_win/zentrix.exe
title='Zentrix Emulator / Debugger.'
. "$root/scripts/wine_env.sh"
. "$root/scripts/checks.sh"

app_pid=
workdir=
scratch=
cleanup() {
    if [ -n "$app_pid" ]; then kill -KILL "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; fi
    stop_private_xvfb
    if [ -n "$workdir" ]; then rm -rf "$workdir"; fi
    if [ -n "$scratch" ]; then rm -rf "$scratch"; fi
}
trap cleanup EXIT

wine_gui_test_setup "$exe" "$build_win"
scratch=$(mktemp -d)
wine_alsa_device file "$scratch/alsa.conf" "$scratch/sound.raw"  # sound goes to a file

# Window id of the main window, waiting at most $1 seconds for it; empty if none.
wait_for_window() {
    local tenths=$(($1 * 10)) id
    while [ "$tenths" -gt 0 ]; do
        id=$(xdotool search --name "^${title//./\\.}\$" 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then echo "$id"; return 0; fi
        if ! kill -0 "$app_pid" 2>/dev/null; then return 1; fi
        sleep 0.1
        tenths=$((tenths - 1))
    done
    return 1
}

# Waits at most $1 seconds for the program to end; its exit code lands in app_status.
wait_for_exit() {
    local tenths=$(($1 * 10))
    if [ -z "$app_pid" ]; then return 0; fi
    while [ "$tenths" -gt 0 ] && kill -0 "$app_pid" 2>/dev/null; do
        sleep 0.1
        tenths=$((tenths - 1))
    done
    if kill -0 "$app_pid" 2>/dev/null; then return 1; fi
    wait "$app_pid"
    app_status=$?
    app_pid=
    return 0
}

# One run: start, find the window, close it the way $2 says, see the process end.
run_case() {
    local label=$1 how=$2 window
    workdir=$(mktemp -d)
    (cd "$workdir" && exec wine "$exe") >"$workdir/output.log" 2>&1 &
    app_pid=$!
    window=$(wait_for_window 60)
    check "$label: the window \"$title\" appears" [ -n "$window" ]
    if [ -z "$window" ]; then
        sed 's/^/    /' "$workdir/output.log"
        return
    fi
    # Wine takes keys once it has seen the window mapped and focused; a key sent in the
    # first moments can be lost, so the close is tried again a few times.
    local attempt
    for attempt in 1 2 3; do
        sleep 1
        xdotool windowfocus --sync "$window" 2>/dev/null
        case $how in
            close-key) xdotool key alt+F4 ;;
            file-exit) xdotool key Escape Escape alt+f; sleep 0.5; xdotool key x ;;
        esac
        if wait_for_exit 5; then break; fi
    done
    if [ -n "$app_pid" ]; then wait_for_exit 20; fi
    check "$label: the program ends" [ -z "$app_pid" ]
    check "$label: exit code 0" [ "${app_status:-1}" -eq 0 ]
    check "$label: the window is gone" [ -z "$(xdotool search --name "^${title//./\\.}\$" 2>/dev/null)" ]
    if [ -n "$app_pid" ]; then kill -KILL "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null; app_pid=; fi
    rm -rf "$workdir"
    workdir=
}

run_case "Alt+F4" close-key
run_case "File > Exit" file-exit
finish
