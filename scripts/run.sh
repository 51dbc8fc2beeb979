#!/usr/bin/env bash
# Builds zentrix.exe when it is missing or out of date and starts it: under wine on
# Linux (after installing what is missing), directly on Windows (MSYS2). Arguments are
# passed to the program (command files, /debug); it runs in the current directory,
# where it keeps zentrix.ini. BUILD_WIN names another Windows build tree, JOBS limits
# the parallel build jobs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
win=${BUILD_WIN:-$root/build-win}
jobs=${JOBS:-$(nproc)}

case "$(uname -s)" in
    MINGW* | MSYS* | CYGWIN*)
        # A Windows shell: the MinGW compilers build natively.
        if [ ! -f "$win/CMakeCache.txt" ]; then
            cmake -S "$root" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release
        fi
        cmake --build "$win" -j "$jobs" --target zentrix
        exec "$win/zentrix.exe" "$@"
        ;;
esac

bash "$root/scripts/deps.sh"
if [ ! -f "$win/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$win" -j "$jobs" --target zentrix

. "$root/scripts/wine_env.sh"
if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no X display (DISPLAY is not set); zentrix.exe needs one to show its window" >&2
    exit 1
fi
wine_setup "$win"
export WINEDEBUG=${ZENTRIX_WINEDEBUG:--all}
exec wine "$win/zentrix.exe" "$@"
