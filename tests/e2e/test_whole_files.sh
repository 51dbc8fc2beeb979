#!/usr/bin/env bash
# zentrix-headless and zentrix-asm lose no file: a full disk (a small tmpfs), runs that fail
# half-way or end by a signal, two saves at once, and inputs that are FIFOs, devices or
# huge sparse files. $1 is the native build directory.
set -u
here=$(cd "$(dirname "$0")" && pwd)
exec timeout -s KILL 600 /usr/bin/python3 "$here/whole_files_cases.py" "${1:-build}"
