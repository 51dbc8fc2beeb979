#!/usr/bin/env bash
# zentrix-headless --debug from the outside: the console through a pipe, a command file
# and a terminal, its answers, outputs and exit codes. $1 is the native build directory.
set -u
here=$(cd "$(dirname "$0")" && pwd)
exec timeout -s KILL 300 /usr/bin/python3 "$here/debug_cases.py" "${1:-build}"
