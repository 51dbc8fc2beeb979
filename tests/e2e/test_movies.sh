#!/usr/bin/env bash
# zentrix-headless's movies (--record, --replay, --verify) and --history on the demo.
# $1 is the native build directory.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# Debian's own Python, which has xxhash from the python3-xxhash package.
exec timeout -s KILL 600 /usr/bin/python3 "$here/movie_cases.py" "${1:-build}"
