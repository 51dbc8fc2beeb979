# Shared by the test_wine_{input,files,link,bad_input}.sh scripts: sets up the wine prefix,
# a private Xvfb and a sound device that writes to /dev/null (not paced: the machine runs
# as fast as it can), then runs one group of tests/e2e/wine_main_window_cases.py.
# Sourced with $group set; PTY_END may name the far end of a COM1 pseudo terminal.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
build_win=${BUILD_WIN:-$root/build-win}
exe=$build_win/zentrix.exe
. "$root/scripts/wine_env.sh"
. "$root/scripts/checks.sh"
export PATH="/usr/bin:/bin:$PATH"  # Debian's python3

workdir=
main_window_cleanup() {
    wine_stop_server
    stop_private_xvfb
    if [ -n "$workdir" ]; then rm -rf "$workdir"; fi
}

run_main_window_group() {
    wine_gui_test_setup "$exe" "$build_win"
    workdir=$(mktemp -d)
    wine_alsa_device file "$workdir/alsa.conf" /dev/null
    timeout -k 10 600 python3 "$here/wine_main_window_cases.py" "$group" "$exe" \
        "$workdir" "${PTY_END:-}"
}
