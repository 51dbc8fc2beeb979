#!/usr/bin/env bash
# The house reads in one direction: the machine (core/, cpu/, video/, sound/) at the
# bottom, the debugger (debugger/) above it, the front end (ui/) above both. The machine
# reaches the debugger only through core/debug_hooks.h, which the debugger implements,
# so no portable file of the machine includes a header of debugger/ or ui/, and no
# portable file of the debugger includes a header of ui/ (the settings the debugger
# owns are declared in its own headers, and ui/ reads and writes them from there).
# The *_win32 files are the Windows front end's wherever they live (the DirectSound
# device needs the main window, the debug windows their places), so they are not held
# to these rules.
# Usage: test_layers.sh [native-build-dir] (the tree is not needed: this reads sources).
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/scripts/checks.sh"

# The folders of each layer and the folders above it, which the layer must not include.
machine_dirs="core cpu video sound"
machine_above="debugger|ui"
debugger_dirs="debugger"
debugger_above="ui"

# Prints "file:line: text" for every include of a folder in the alternation $3 by a
# portable file of the folders $2 under the source tree $1.
upward_includes() {
    local tree=$1 dirs=$2 above=$3 dir
    for dir in $dirs; do
        [ -d "$tree/$dir" ] || continue
        find "$tree/$dir" -type f \( -name '*.h' -o -name '*.cpp' \) ! -name '*_win32.*' -print0 |
            xargs -0 -r grep -HnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]([^\">]*/)?($above)/" |
            sed "s|^$tree/||"
    done | sort -t: -k1,1 -k2,2n
}

# no_upward_includes LAYER-NAME DIRS ABOVE
no_upward_includes() {
    local found
    found=$(upward_includes "$root" "$2" "$3")
    [ -z "$found" ] && return 0
    echo "$1 includes headers of the layers above it:"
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

# The rules above must be able to fail: a planted tree with upward includes (in quotes,
# in angle brackets, through a relative path) beside allowed ones, for both layers.
finds_planted_includes() {
    local tree found want status=0
    tree=$(mktemp -d)
    mkdir -p "$tree/core" "$tree/cpu" "$tree/video" "$tree/sound" "$tree/debugger"
    printf '#include "core/debug_hooks.h"\n#include "debugger/trace.h"\n' >"$tree/core/bad.cpp"
    printf '// #include "ui/settings.h" in a comment is no include\n#include <ui/settings.h>\n' >"$tree/cpu/bad.h"
    printf '#include "../debugger/breakpoints.h"\n' >"$tree/video/bad.cpp"
    printf '#include "ui/main_window_win32.h"\n' >"$tree/sound/device_win32.cpp"
    printf '#include "video/lcd.h"\n#include "sound/sound.h"\n' >"$tree/core/good.cpp"
    printf '#include "core/machine.h"\n#include "debugger/format.h"\n  #  include "ui/settings.h"\n' >"$tree/debugger/bad.cpp"
    printf '#include "../ui/config.h"\n' >"$tree/debugger/bad.h"
    printf '#include "ui/resource.h"\n#include "ui/settings.h"\n' >"$tree/debugger/window_win32.cpp"
    printf '#include "debugger/disasm_view.h"\n#include "cpu/cpu.h"\n' >"$tree/debugger/good.cpp"
    found=$(upward_includes "$tree" "$machine_dirs" "$machine_above"; echo --;
            upward_includes "$tree" "$debugger_dirs" "$debugger_above")
    want='core/bad.cpp:2:#include "debugger/trace.h"
cpu/bad.h:2:#include <ui/settings.h>
video/bad.cpp:1:#include "../debugger/breakpoints.h"
--
debugger/bad.cpp:3:  #  include "ui/settings.h"
debugger/bad.h:1:#include "../ui/config.h"'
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

check "the machine includes nothing of debugger/ or ui/" no_upward_includes "the machine" "$machine_dirs" "$machine_above"
check "the debugger includes nothing of ui/" no_upward_includes "the debugger" "$debugger_dirs" "$debugger_above"
check "core/debug_hooks.h includes no header of the project" hook_header_is_a_leaf
check "the rule finds upward includes planted in a tree" finds_planted_includes
finish
