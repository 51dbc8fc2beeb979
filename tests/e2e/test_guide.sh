#!/usr/bin/env bash
# The programmer's guide, docs/programming.md: its examples assembled and run, its shell
# sessions run and its claims checked by tests/e2e/guide_cases.py. $1 is the native build.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# Debian's own Python, which has Pillow from the python3-pil package.
exec timeout -s KILL 600 /usr/bin/python3 "$here/guide_cases.py" "${1:-build}"
