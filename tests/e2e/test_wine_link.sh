#!/usr/bin/env bash
# zentrix.exe under wine with its COM1 mapped to one end of a socat pseudo-terminal pair:
# after Link > COM 1 the bytes a console program sends through UARTT arrive at the other
# end, bytes written there reach UARTR with the UART interrupt, and No Link ends it.
# $1 is the native build directory (unused); BUILD_WIN names the Windows build tree.
group=link
. "$(dirname "$0")/wine_main_window.sh"

socat_pid=
link_cleanup() {
    if [ -n "$socat_pid" ]; then kill "$socat_pid" 2>/dev/null; wait "$socat_pid" 2>/dev/null; fi
    if [ -n "${WINEPREFIX:-}" ]; then
        timeout 60 wine reg delete 'HKLM\Software\Wine\Ports' /v COM1 /f >/dev/null 2>&1
    fi
    main_window_cleanup
}
trap link_cleanup EXIT

if ! command -v socat >/dev/null 2>&1; then check "socat installed" false; finish; fi
wine_setup "$build_win" || { check "wine prefix set up" false; finish; }
ptys=$(mktemp -d)
socat pty,raw,echo=0,link="$ptys/com1" pty,raw,echo=0,link="$ptys/far" >/dev/null 2>&1 &
socat_pid=$!
for n in $(seq 1 50); do [ -e "$ptys/com1" ] && [ -e "$ptys/far" ] && break; sleep 0.1; done
check "a pseudo-terminal pair" [ -e "$ptys/far" ]
timeout 60 wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$ptys/com1" /f >/dev/null 2>&1
wine_stop_server  # the port mapping is read when the server starts
PTY_END="$ptys/far" run_main_window_group
status=$?
rm -rf "$ptys"
exit $status
