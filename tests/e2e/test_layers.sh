#!/usr/bin/env bash
# The house reads in one direction. Each portable folder includes and links only itself
# and the layers below it:
#   machine   core/ cpu/ video/ sound/      (zentrix_machine)
#   debugger  debugger/                     (zentrix_debugger)  on the machine
#   asm       asm/                          (zentrix_asm)       on the machine
#   app       app/                          (zentrix_app)       on the debugger and the machine
#   front ends: headless/ on app/ and below; platform/win32/ on app/ and below
# The machine reaches a debugger only through the hook table of core/debug_hooks.h and
# the outside world only through core/host.h; the debugger reaches its windows only
# through debugger/debug_host.h. Only platform/ includes Windows headers.
# Usage: test_layers.sh [native-build-dir]. The include rules read the sources; the link
# rules read the libraries of the native tree, when it is given and built.
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-}
case "$build" in "" | /*) ;; *) build=$(pwd)/$build ;; esac
. "$root/scripts/checks.sh"

project_dirs="core cpu video sound debugger asm app headless platform"
machine="core cpu video sound"
# layer name | its folders | the folders it may include
layers="machine|$machine|$machine
debugger|debugger|$machine debugger
asm|asm|$machine asm
app|app|$machine debugger app
headless|headless|$machine debugger app headless
win32|platform/win32|$machine debugger app platform"

# same_findings WHAT FOUND WANT: true when a planted case gave exactly the findings wanted.
same_findings() {
    [ "$2" = "$3" ] && return 0
    printf '%s: found\n%s\ninstead of\n%s\n' "$1" "$2" "$3"
    return 1
}

# ---- Includes ----

# Prints "file:line: text" for every include by a file under $tree/$dirs of a project
# folder outside $allowed ("../" prefixes resolved from the tree's root).
foreign_includes() {
    local tree=$1 dirs=$2 allowed=$3 dir
    for dir in $dirs; do
        [ -d "$tree/$dir" ] || continue
        find "$tree/$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
            xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' |
            while IFS= read -r hit; do
                local path top
                path=$(printf '%s\n' "$hit" | sed -E 's/^[^:]*:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*["<]([^">]*)[">].*/\1/')
                path=${path#./}
                while [ "${path#../}" != "$path" ]; do path=${path#../}; done
                top=${path%%/*}
                [ "$top" = "$path" ] && continue  # a system header or a file beside it
                case " $project_dirs " in *" $top "*) ;; *) continue ;; esac
                case " $allowed " in *" $top "*) continue ;; esac
                printf '%s\n' "${hit#"$tree"/}"
            done
    done | sort -t: -k1,1 -k2,2n
}

# Prints every include of a Windows header by a file outside platform/.
windows_includes() {
    local tree=$1 dir
    for dir in $project_dirs; do
        [ "$dir" = platform ] && continue
        [ -d "$tree/$dir" ] || continue
        find "$tree/$dir" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 |
            xargs -0 -r grep -HniE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](windows|winbase|winuser|wingdi|windef|winnt|winerror|ddraw|dsound|mmsystem|mmreg|commctrl|commdlg|objbase|shellapi|shlobj|winsock2?|ws2tcpip|io|direct|conio)\.h[>"]' |
            sed "s|^$tree/||"
    done | sort -t: -k1,1 -k2,2n
}

# Every include rule over the tree $1, one block per rule.
include_findings() {
    local tree=$1 name dirs allowed
    while IFS='|' read -r name dirs allowed; do
        foreign_includes "$tree" "$dirs" "$allowed" | sed "s/^/$name: /"
    done <<<"$layers"
    windows_includes "$tree" | sed 's/^/windows: /'
    if [ -f "$tree/core/debug_hooks.h" ]; then
        grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$tree/core/debug_hooks.h" |
            sed "s|^$tree/|hooks: |"
    fi
}

includes_follow_the_layers() {
    local found
    found=$(include_findings "$root")
    [ -z "$found" ] && return 0
    echo "includes against the layers:"
    echo "$found" | sed 's/^/  /'
    return 1
}

# The rules must be able to fail: a planted tree with an include of each kind that
# breaks them (in quotes, in angle brackets, through a relative path) beside allowed ones.
finds_planted_includes() {
    local tree found want status=0
    tree=$(mktemp -d)
    mkdir -p "$tree"/{core,cpu,video,sound,debugger,asm,app,headless,platform/win32}
    printf '#include "core/debug_hooks.h"\n#include "debugger/trace.h"\n' >"$tree/core/bad.cpp"
    printf '// #include "app/settings.h" in a comment is no include\n#include <app/settings.h>\n' >"$tree/cpu/bad.h"
    printf '#include "../platform/win32/host.h"\n' >"$tree/video/bad.cpp"
    printf '#include <windows.h>\n#include "video/lcd.h"\n' >"$tree/sound/device.cpp"
    printf '#include "video/lcd.h"\n#include "sound/sound.h"\n#include <cstdio>\n#include "screen.h"\n' >"$tree/core/good.cpp"
    printf '#include "core/machine.h"\n#include "debugger/format.h"\n  #  include "app/settings.h"\n' >"$tree/debugger/bad.cpp"
    printf '#include "../headless/options.h"\n#include <dsound.h>\n' >"$tree/debugger/bad.h"
    printf '#include "cpu/instruction_forms.h"\n#include "debugger/disasm.h"\n' >"$tree/asm/bad.cpp"
    printf '#include "debugger/script.h"\n#include "platform/win32/display.h"\n' >"$tree/app/bad.cpp"
    printf '#include "app/config.h"\n#include "platform/win32/host.h"\n' >"$tree/headless/bad.cpp"
    printf '#include <windows.h>\n#include "app/main_window.h"\n#include "headless/options.h"\n' >"$tree/platform/win32/bad.cpp"
    printf '#include <cstdint>\n#include "core/host.h"\n' >"$tree/core/debug_hooks.h"
    found=$(include_findings "$tree")
    want='machine: core/bad.cpp:2:#include "debugger/trace.h"
machine: cpu/bad.h:2:#include <app/settings.h>
machine: video/bad.cpp:1:#include "../platform/win32/host.h"
debugger: debugger/bad.cpp:3:  #  include "app/settings.h"
debugger: debugger/bad.h:1:#include "../headless/options.h"
asm: asm/bad.cpp:2:#include "debugger/disasm.h"
app: app/bad.cpp:2:#include "platform/win32/display.h"
headless: headless/bad.cpp:2:#include "platform/win32/host.h"
win32: platform/win32/bad.cpp:3:#include "headless/options.h"
windows: debugger/bad.h:2:#include <dsound.h>
windows: sound/device.cpp:1:#include <windows.h>
hooks: core/debug_hooks.h:2:#include "core/host.h"'
    same_findings "planted tree" "$found" "$want" || status=1
    rm -rf "$tree"
    return $status
}

# ---- Links ----

# Defined and undefined external symbols of archives or objects, one (mangled) name a line.
defined_symbols() { nm -g --defined-only "$@" 2>/dev/null | awk 'NF == 3 && $2 != "U" { print $3 }' | sort -u; }
undefined_symbols() { nm -g --undefined-only "$@" 2>/dev/null | awk 'NF >= 2 && $(NF-1) == "U" { print $NF }' | sort -u; }

# The seam functions that headers declare for the layers above to define: host_NAME.
seam_names() { cat "$@" 2>/dev/null | grep -oE '\bhost_[a-z0-9_]+[[:space:]]*\(' | sed 's/[[:space:]]*(//' | sort -u; }

# link_findings NAME ARCHIVE "LOWER ARCHIVES" "SEAM HEADERS" "PROJECT OBJECTS": prints
# each symbol that ARCHIVE needs and that only a project archive or object above it
# defines (not itself, not a lower layer, not a seam function of the named headers).
link_findings() {
    local name=$1 archive=$2 lower=$3 seams=$4 everything=$5 own seam
    own=$(defined_symbols "$archive" $lower)
    seam=$(seam_names $seams)
    comm -23 <(undefined_symbols "$archive") <(echo "$own") |
        comm -12 - <(defined_symbols $everything) |
        c++filt |
        while IFS= read -r symbol; do
            local bare=${symbol%%(*}
            if [ -n "$seam" ] && printf '%s\n' "$seam" | grep -qxF "$bare"; then continue; fi
            printf '%s: %s\n' "$name" "$symbol"
        done | sort
}

links_follow_the_layers() {
    local m=$build/libzentrix_machine.a d=$build/debugger/libzentrix_debugger.a
    local a=$build/app/libzentrix_app.a s=$build/asm/libzentrix_asm.a everything found
    for lib in "$m" "$d" "$a" "$s"; do
        [ -f "$lib" ] || { echo "not built: $lib"; return 1; }
    done
    # Every project library and every object of the project's programs and hosts (the
    # headless host, the fake host of the tests, the programs' own files).
    everything="$m $d $a $s $(find "$build" -name '*.o' \
        \( -path '*/headless/*' -o -path '*/tests/*' -o -path '*/asm/*' -o -path '*/bench/*' \) \
        ! -path '*googletest*' ! -path '*benchmark*' | sort | tr '\n' ' ')"
    found=$(link_findings machine "$m" "" "$root/core/host.h" "$everything"
            link_findings debugger "$d" "$m" "$root/core/host.h $root/debugger/debug_host.h" "$everything"
            link_findings asm "$s" "$m" "" "$everything"
            link_findings app "$a" "$d $m" "$root/core/host.h $root/debugger/debug_host.h" "$everything")
    [ -z "$found" ] && return 0
    echo "symbols a library needs from above it:"
    echo "$found" | sed 's/^/  /'
    return 1
}

# The link rule must be able to fail: four planted libraries whose objects reach up (a
# function, a variable, a seam function of another layer's seam) beside allowed needs
# (a lower layer, the layer's own seam, the C library).
finds_planted_links() {
    local dir found want status=0
    dir=$(mktemp -d)
    (
        cd "$dir" || exit 1
        printf 'void host_wait(unsigned);\n' >host.h
        printf 'void host_show_stop();\n' >debug_host.h
        cat >machine.cpp <<'EOF'
#include <cstring>
void host_wait(unsigned);
void host_show_stop();
void debugger_table_fill();
extern int app_setting;
int machine_value(const char* s) { host_wait(1); host_show_stop(); debugger_table_fill(); return app_setting + (int)std::strlen(s); }
EOF
        cat >debugger.cpp <<'EOF'
void host_show_stop();
int machine_value(const char* s);
void app_refresh();
void debugger_table_fill() { host_show_stop(); machine_value("x"); app_refresh(); }
EOF
        cat >asm.cpp <<'EOF'
int machine_value(const char* s);
void debugger_table_fill();
int assemble() { debugger_table_fill(); return machine_value("y"); }
EOF
        cat >app.cpp <<'EOF'
int machine_value(const char* s);
void debugger_table_fill();
void front_end_only();
int app_setting = 1;
void app_refresh() { debugger_table_fill(); machine_value("z"); front_end_only(); }
EOF
        printf 'void front_end_only() {}\nvoid host_wait(unsigned) {}\nvoid host_show_stop() {}\n' >front_end.cpp
        for f in machine debugger asm app front_end; do g++ -c -o $f.o $f.cpp || exit 1; done
        for f in machine debugger asm app; do ar rcs lib$f.a $f.o || exit 1; done
    ) || { rm -rf "$dir"; echo "planted libraries could not be built"; return 1; }
    local everything="$dir/libmachine.a $dir/libdebugger.a $dir/libasm.a $dir/libapp.a $dir/front_end.o"
    found=$(link_findings machine "$dir/libmachine.a" "" "$dir/host.h" "$everything"
            link_findings debugger "$dir/libdebugger.a" "$dir/libmachine.a" "$dir/host.h $dir/debug_host.h" "$everything"
            link_findings asm "$dir/libasm.a" "$dir/libmachine.a" "" "$everything"
            link_findings app "$dir/libapp.a" "$dir/libdebugger.a $dir/libmachine.a" "$dir/host.h" "$everything")
    want='machine: app_setting
machine: debugger_table_fill()
machine: host_show_stop()
debugger: app_refresh()
asm: debugger_table_fill()
app: front_end_only()'
    same_findings "planted libraries" "$found" "$want" || status=1
    rm -rf "$dir"
    return $status
}

check "every portable folder includes only itself and the layers below it" includes_follow_the_layers
check "the include rules find includes planted in a tree" finds_planted_includes
check "the link rule finds needs planted in libraries" finds_planted_links
if [ -n "$build" ]; then
    check "every library links only itself and the libraries below it" links_follow_the_layers
else
    echo "(no build tree given: the link rule is not checked)"
fi
finish
