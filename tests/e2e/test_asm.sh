#!/usr/bin/env bash
# zentrix-asm from the outside: its outputs, its exit statuses, and no file written when
# the source has errors; then zentrix-asm.exe (the MinGW build, under wine) must write the
# same files for the demo. $1 is the native build directory; BUILD_WIN the Windows tree.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/scripts/checks.sh"
native=$(cd "${1:-build}" && pwd)
asm=$native/asm/zentrix-asm
win_tree=$(cd "${BUILD_WIN:-$root/build-win}" 2>/dev/null && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > good.asm <<'SRC'
        ORG 1020h
        PHYS 3020h
start:  MOV r1,#5
        BR start
SRC
cat > bad.asm <<'SRC'
        ORG 1020h
        MOV r1,#300
        JMP nowhere
SRC

check "a good source is written and exits 0" \
    "$asm" good.asm -o g.bin --hex g.hex --sym g.sym --cmc g.cmc --listing g.lst
check "the image holds the bytes" test "$(od -An -tx1 g.bin | tr -d ' \n')" = "c105d8fc"
check "the command file loads it at its physical address" grep -qx "rd g.bin,3020" g.cmc
check "the command file loads the symbols" grep -qx "rd g.sym" g.cmc
check "the symbol file names start" grep -q "^1020:001            start" g.sym
check "the HEX file ends with the end record" test "$(tail -n 1 g.hex)" = ":00000001FF"
check "the listing shows the source line with its number" grep -q "^    3  1020 003020  C1 05 *start:  MOV r1,#5" g.lst
check "the listing ends with the symbols" test "$(tail -n 2 g.lst)" = "$(printf 'Symbols           logical  physical\nstart             1020     003020')"

"$asm" bad.asm -o b.bin --sym b.sym 2> errors.txt
check "a source with errors exits 2" test $? -eq 2
check "every error is reported with its place" \
    test "$(grep -c '^bad.asm:[0-9]*:[0-9]*: ' errors.txt)" -eq 2
check "the first error names its line and column" grep -q "^bad.asm:2:16: byte value out of range" errors.txt
check "no output is written on error" test ! -e b.bin -a ! -e b.sym

# The README's example (the first asm block of its zentrix-asm section) assembles without a word.
sed -n '/^## zentrix-asm/,/^## /p' "$root/README.md" | sed -n '/^```asm$/,/^```$/p' | sed '1d;$d' > readme.asm
check "the README's example is there" grep -q "MACRO" readme.asm
"$asm" readme.asm -o readme.bin 2> readme.txt
check "the README's example assembles without errors or warnings" test $? -eq 0 -a ! -s readme.txt

"$asm" > /dev/null 2>&1
check "no source is a usage error (1)" test $? -eq 1
"$asm" good.asm 2> usage.txt
check "no output option is a usage error (1)" test $? -eq 1
check "the usage error names the options" grep -q "give -o, --hex, --sym, --cmc or --listing" usage.txt

# Warnings are printed with their place and change nothing else.
cat > warn.asm <<'SRC'
beep    MACRO n
        MOV r1,#n
        ENDM
        ORG 2000h
        beep 3
SRC
"$asm" warn.asm -o w.bin 2> warnings.txt
check "a source with a warning exits 0" test $? -eq 0
check "its image is written" test "$(od -An -tx1 w.bin | tr -d ' \n')" = "c103"
check "the warning names its place" grep -q "^warn.asm:5:9: in beep: warn.asm:2:9: warning: bytes at 2000h go to physical 002000h" warnings.txt
"$asm" good.asm --bogus > /dev/null 2>&1
check "an unknown option is a usage error (1)" test $? -eq 1
"$asm" missing.asm -o m.bin > /dev/null 2>&1
check "a source that cannot be read exits 2" test $? -eq 2
"$asm" good.asm -o no/such/dir/g.bin > /dev/null 2>&1
check "an output that cannot be written exits 2" test $? -eq 2
check "--help exits 0" "$asm" --help > /dev/null

# The Windows program writes the same bytes for the demo (and the same errors).
windows_exe=$([ -n "$win_tree" ] && find "$win_tree" -name zentrix-asm.exe -type f -print -quit 2>/dev/null)
if [ -n "$windows_exe" ] && [ -f "$native/demo/title.bin" ] && command -v wine > /dev/null; then
    . "$root/scripts/wine_env.sh"
    wine_setup "$win_tree" || check "wine prefix set up" false
    mkdir native windows
    cp "$root/demo/demo.asm" "$native/demo/title.bin" "$native/demo/sprites.bin" "$native/demo/layout.inc" .
    outputs() { echo -o "$1/d.bin" --hex "$1/d.hex" --sym "$1/d.sym" --cmc "$1/d.cmc" --listing "$1/d.lst"; }
    "$asm" demo.asm $(outputs native)
    timeout -k 10 120 wine "$windows_exe" demo.asm $(outputs windows) > /dev/null 2>&1
    check "zentrix-asm.exe assembles the demo" test -s windows/d.bin
    for f in d.bin d.hex d.sym d.cmc d.lst; do
        check "zentrix-asm.exe writes the same $f" cmp -s native/$f windows/$f
    done
    timeout -k 10 120 wine "$windows_exe" bad.asm -o wb.bin 2> wine-errors.txt
    check "zentrix-asm.exe exits 2 on errors" test $? -eq 2
    check "zentrix-asm.exe reports the same errors" \
        test "$(grep '^bad.asm' wine-errors.txt | tr -d '\r')" = "$(grep '^bad.asm' errors.txt)"
else
    echo "(zentrix-asm.exe not built or no wine: the Windows program is not compared)"
fi
finish
