#!/usr/bin/env bash
# zentrix-headless.exe (the MinGW build, under wine) against the native zentrix-headless:
# the same programs must give byte-identical state files, video memory, PCX pictures and
# sound, and the same trace (line ends aside). Catches what differs between the two
# toolchains: 32-bit long, text-mode files, struct layout, uninitialised data.
# $1 is the native build directory; BUILD_WIN names the Windows build tree.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
native=$(cd "${1:-$root/build}" && pwd)
build_win=${BUILD_WIN:-$root/build-win}
. "$root/scripts/wine_env.sh"
. "$root/scripts/checks.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

linux_exe=$native/headless/zentrix-headless
windows_exe=$(find "$build_win" -name zentrix-headless.exe -type f -print -quit 2>/dev/null)
if [ ! -x "$linux_exe" ] || [ -z "$windows_exe" ]; then
    echo "zentrix-headless not built (native: $linux_exe, Windows: ${windows_exe:-none})" >&2
    check "both programs built" false
    finish
fi
wine_setup "$build_win" || { check "wine prefix set up" false; finish; }

# Small images made here: pseudo-random bytes (every opcode and operand form comes up,
# illegal ones too) and a page of repeated short loops, each at physical 0, which every
# ROM window shows after a reset.
python3 - "$work" <<'PY'
import random, sys
out = sys.argv[1]
for seed in (1, 2, 3):
    rng = random.Random(seed)
    open(f"{out}/random{seed}.bin", "wb").write(bytes(rng.randrange(256) for _ in range(0x10000)))
# A short pattern repeated: the same few instructions in every alignment.
open(f"{out}/pattern.bin", "wb").write(bytes([0x1F, 0x80, 0x33, 0x01, 0xC5, 0x10, 0x7E, 0x42] * 0x2000))
PY

# A console session for both.
printf '%s\n' 'step 5' 'break 1100h' 'watch write 0E000h' 'continue' 'next 3' 'regs' 'x p:0 32' 'disasm' \
    'info breakpoints' 'print [0E000h] + pc' 'frobnicate' 'save-state s' 'continue 2' >"$work/session.txt"

# run_both NAME ARGS...: runs both programs in their own folder with the same arguments.
run_both() {
    local name=$1
    shift
    mkdir -p "$work/linux-$name" "$work/windows-$name"
    cp "$work"/*.bin "$work"/*.txt "$work/linux-$name/"
    cp "$work"/*.bin "$work"/*.txt "$work/windows-$name/"
    (cd "$work/linux-$name" && timeout -k 5 120 "$linux_exe" "$@" >stdout.txt 2>stderr.txt)
    linux_status=$?
    (cd "$work/windows-$name" && timeout -k 5 120 wine "$windows_exe" "$@" >stdout.txt 2>stderr.txt)
    windows_status=$?
}

same_file() { cmp -s "$work/linux-$1/$2" "$work/windows-$1/$2"; }
same_text() { diff -q <(tr -d '\r' <"$work/linux-$1/$2") <(tr -d '\r' <"$work/windows-$1/$2") >/dev/null; }
exists_both() { [ -s "$work/linux-$1/$2" ] && [ -s "$work/windows-$1/$2" ]; }

for image in random1 random2 random3 pattern; do
    run_both "$image" --quiet --bin "$image.bin,0" --frames 30 --save-state end.zxs --dump-vram vram.bin \
        --pcx end.pcx --scale 2 --wav sound.wav --trace trace.txt
    check "$image: same exit status ($linux_status)" [ "$linux_status" -eq "$windows_status" ]
    for file in end.zxs vram.bin end.pcx sound.wav; do
        if [ -e "$work/linux-$image/$file" ] || [ -e "$work/windows-$image/$file" ]; then
            check "$image: $file identical" same_file "$image" "$file"
        fi
    done
    if exists_both "$image" trace.txt; then check "$image: same trace" same_text "$image" trace.txt; fi
    check "$image: same output" same_text "$image" stdout.txt
done

# The debugger's console: one session from a command file gives the same answers and files.
for image in random1 pattern; do
    run_both "debug-$image" --bin "$image.bin,0" --debug session.txt --json --frames 3 --pcx end.pcx
    check "debug $image: same exit status ($linux_status)" [ "$linux_status" -eq "$windows_status" ]
    check "debug $image: same answers" same_text "debug-$image" stdout.txt
    check "debug $image: answers given" [ "$(wc -l <"$work/linux-debug-$image/stdout.txt")" -eq 13 ]
    for file in s.zxs end.pcx; do check "debug $image: $file identical" same_file "debug-$image" "$file"; done
done

# A state file written by one build is loaded by the other and runs on identically.
run_both handover --quiet --bin random2.bin,0 --frames 5 --save-state mid.zxs
cp "$work/linux-handover/mid.zxs" "$work/windows-handover/from-linux.zxs"
cp "$work/windows-handover/mid.zxs" "$work/linux-handover/from-windows.zxs"
(cd "$work/linux-handover" && timeout -k 5 120 "$linux_exe" --quiet --state from-windows.zxs --frames 10 \
    --save-state next.zxs >/dev/null 2>&1)
(cd "$work/windows-handover" && timeout -k 5 120 wine "$windows_exe" --quiet --state from-linux.zxs \
    --frames 10 --save-state next.zxs >/dev/null 2>&1)
check "handover: state files cross over and run on alike" same_file handover next.zxs

wine_stop_server
finish
