#!/usr/bin/env bash
# zentrix-headless from the outside: small console programs, their pictures, sound,
# state files, traces and exit codes. $1 is the native build directory.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# Debian's own Python, which has Pillow from the python3-pil package.
exec timeout -s KILL 600 /usr/bin/python3 "$here/headless_cases.py" "${1:-build}"
