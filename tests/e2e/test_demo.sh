#!/usr/bin/env bash
# The open demo in zentrix-headless: picture, buttons, touches and sound. $1 is the
# native build directory (which assembles the demo into $1/demo).
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
if [ ! -f "$build/demo/demo.cmc" ]; then
    echo "FAIL: $build/demo/demo.cmc was not built"
    exit 1
fi
# Debian's own Python, which has Pillow from the python3-pil package.
exec timeout -s KILL 600 /usr/bin/python3 "$here/demo_cases.py" "$build"
