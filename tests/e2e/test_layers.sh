#!/usr/bin/env bash
# The house reads in one direction: the machine (core/, cpu/, video/, sound/) at the
# bottom, the debugger (debugger/) above it, the front end (ui/) above both. The machine
# reaches the debugger only through core/debug_hooks.h, which the debugger implements,
# so no portable file of the machine includes a header of debugger/ or ui/.
# The *_win32 files are the Windows front end's wherever they live (the DirectSound
# device needs the main window), so they are not held to the machine's rule.
# Usage: test_layers.sh [native-build-dir] (the tree is not needed: this reads sources).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/checks.sh"

# Prints "file:line: text" for every include of debugger/ or ui/ by a portable file of
# the machine's folders under the source tree $1.
upward_includes() {
    local tree=$1 dir
    for dir in core cpu video sound; do
        [ -d "$tree/$dir" ] || continue
        find "$tree/$dir" -type f \( -name '*.h' -o -name '*.cpp' \) ! -name '*_win32.*' -print0 |
            xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*/)?(debugger|ui)/' |
            sed "s|^$tree/||"
    done | sort -t: -k1,1 -k2,2n
}

no_upward_includes() {
    local found
    found=$(upward_includes "$root")
    [ -z "$found" ] && return 0
    echo "the machine includes headers of the debugger or the front end:"
    echo "$found" | sed 's/^/  /'
    return 1
}

# The hook header is the bottom of the seam: it includes no header of the project.
hook_header_is_a_leaf() {
    local found
    found=$(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/core/debug_hooks.h")
    [ -z "$found" ] && return 0
    echo "core/debug_hooks.h includes: $found"
    return 1
}

# The rule above must be able to fail: a planted tree with three upward includes (in
# quotes, in angle brackets, through a relative path) beside allowed ones.
finds_planted_includes() {
    local tree found want status=0
    tree=$(mktemp -d)
    mkdir -p "$tree/core" "$tree/cpu" "$tree/video" "$tree/sound"
    printf '#include "core/debug_hooks.h"\n#include "debugger/trace.h"\n' >"$tree/core/bad.cpp"
    printf '// #include "ui/settings.h" in a comment is no include\n#include <ui/settings.h>\n' >"$tree/cpu/bad.h"
    printf '#include "../debugger/breakpoints.h"\n' >"$tree/video/bad.cpp"
    printf '#include "ui/main_window_win32.h"\n' >"$tree/sound/device_win32.cpp"
    printf '#include "video/lcd.h"\n#include "sound/sound.h"\n' >"$tree/core/good.cpp"
    found=$(upward_includes "$tree")
    want='core/bad.cpp:2:#include "debugger/trace.h"
cpu/bad.h:2:#include <ui/settings.h>
video/bad.cpp:1:#include "../debugger/breakpoints.h"'
    if [ "$found" != "$want" ]; then
        echo "planted tree: found"
        echo "$found"
        echo "instead of"
        echo "$want"
        status=1
    fi
    rm -rf "$tree"
    return $status
}

check "the machine includes nothing of debugger/ or ui/" no_upward_includes
check "core/debug_hooks.h includes no header of the project" hook_header_is_a_leaf
check "the rule finds upward includes planted in a tree" finds_planted_includes
finish
