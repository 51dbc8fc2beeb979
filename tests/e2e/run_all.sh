#!/usr/bin/env bash
# Runs every end-to-end test (each executable tests/e2e/test_*.sh) against built trees:
#   tests/e2e/run_all.sh [native build dir, default build]   (BUILD_WIN: default build-win)
# Prints each test's result and "N passed, M failed"; non-zero when any failed.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
native=$(cd "${1:-$root/build}" 2>/dev/null && pwd) || { echo "no native build tree: ${1:-build}" >&2; exit 1; }
export BUILD_WIN=${BUILD_WIN:-$root/build-win}
export PATH="/usr/bin:/bin:$PATH"  # Debian's python3 (with PIL) and ImageMagick first

passed=0
failed=0
for script in "$here"/test_*.sh; do
    [ -f "$script" ] && [ -x "$script" ] || continue
    name=$(basename "$script" .sh)
    start=$SECONDS
    if timeout -k 10 1200 "$script" "$native" </dev/null; then
        echo "== $name: passed ($((SECONDS - start)) s)"
        passed=$((passed + 1))
    else
        echo "== $name: FAILED ($((SECONDS - start)) s)"
        failed=$((failed + 1))
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
