# Helpers for running the Windows programs under wine on a private virtual display.
# Sourced by scripts/test.sh, scripts/run.sh and the wine end-to-end tests.

# Starts Xvfb on a free display number of its own choosing and exports DISPLAY.
# The screen is large enough for a 4x4 main window (800 x 800 client pixels); its depth
# is $1 bits (default 24; 8 gives a palettised desktop).
start_private_xvfb() {
    local fdfile n depth=${1:-24}
    fdfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 "1280x1024x$depth" -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
    XVFB_PID=$!
    for n in $(seq 1 100); do  # at most 10 s
        if [ -s "$fdfile" ]; then break; fi
        if ! kill -0 "$XVFB_PID" 2>/dev/null; then break; fi
        sleep 0.1
    done
    if [ ! -s "$fdfile" ]; then
        echo "Xvfb did not start" >&2
        rm -f "$fdfile"
        stop_private_xvfb
        return 1
    fi
    export DISPLAY=":$(tr -d '\n ' <"$fdfile")"
    rm -f "$fdfile"
}

stop_private_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=
    fi
}

# Exports the wine environment for the Windows build tree $1 and creates its prefix
# (build-win/wineprefix) on first use. Mono and Gecko are not wanted: their install
# prompts would wait for a click.
wine_setup() {
    local build_win=$1
    if ! command -v wine >/dev/null 2>&1; then
        echo "wine is not installed: run scripts/deps.sh" >&2
        return 1
    fi
    mkdir -p "$build_win"
    export WINEPREFIX
    WINEPREFIX=$(cd "$build_win" && pwd)/wineprefix
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        if ! timeout -s KILL 300 wineboot -i >/dev/null 2>&1; then
            echo "wineboot failed or took longer than 300 s" >&2
            return 1
        fi
        timeout -s KILL 60 wineserver -w 2>/dev/null
    fi
    wine_gdi_renderer
    wine_start_server
}

# DirectDraw under wine draws through wined3d; its OpenGL renderer keeps a command
# thread busy on a whole core (on Xvfb, software OpenGL). The GDI renderer draws the
# same pictures with a fraction of the cost. Set once in the prefix.
wine_gdi_renderer() {
    if grep -q '^"renderer"="gdi"' "$WINEPREFIX/user.reg" 2>/dev/null; then return 0; fi
    timeout -s KILL 60 wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f \
        >/dev/null 2>&1
    timeout -s KILL 30 wineserver -w 2>/dev/null  # the registry reaches user.reg
    return 0
}

# Starts the prefix's wineserver (when none runs) with its output discarded, so that
# whatever it prints at its end does not land in the log of the program that happened
# to start it. It stays three seconds after its last program.
wine_start_server() {
    timeout 30 wineserver -p3 </dev/null >/dev/null 2>&1
    return 0
}

# "on": wine's windows are not managed by a window manager, "off": they are again (wine's
# default). The virtual display has no window manager, and wine waits two seconds for one
# whenever a managed window (every dialog) goes away; the Windows tests, which open and
# close many dialogs, run unmanaged. Taken by the programs started after it.
wine_unmanaged_windows() {
    if [ "$1" = on ]; then
        timeout -s KILL 60 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    else
        timeout -s KILL 60 wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1
    fi
    return 0
}

# Ends every program of the prefix and its wineserver.
wine_stop_server() {
    if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        timeout -s KILL 30 wineserver -k >/dev/null 2>&1
    fi
    return 0
}

# Gives the wine programs started after it an ALSA default device, through
# ALSA_CONFIG_PATH: "file OUT" writes everything played to OUT as raw bytes (a device
# not paced by real time), "none" is a device that cannot be opened (DirectSoundCreate
# then fails). The configuration is written to the file $2.
wine_alsa_device() {
    local kind=$1 conf=$2
    case $kind in
        file) printf 'pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' "$3" >"$conf" ;;
        none) printf 'pcm.!default { type hw card 99 }\n' >"$conf" ;;
        *) echo "wine_alsa_device: file OUT or none" >&2; return 1 ;;
    esac
    export ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$conf"
}

# For the end-to-end tests that drive a Windows program (with scripts/checks.sh sourced):
# ends the test with a failed check unless the program $1 is built, the wine prefix of
# the tree $2 is ready and a private display runs.
wine_gui_test_setup() {
    local exe=$1 build_win=$2
    if [ ! -f "$exe" ]; then
        echo "$(basename "$exe") not found in $build_win: build the MinGW tree first" >&2
        check "$(basename "$exe") built" false
        finish
    fi
    wine_setup "$build_win" || { check "wine prefix set up" false; finish; }
    start_private_xvfb || { check "private Xvfb display" false; finish; }
}
