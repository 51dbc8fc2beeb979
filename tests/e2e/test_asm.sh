#!/usr/bin/env bash
# zentrix-asm from the outside: its outputs, its exit statuses, and no file written when
# the source has errors. $1 is the native build directory.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../scripts/checks.sh"
asm=$(cd "${1:-build}" && pwd)/asm/zentrix-asm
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
check "the listing shows the source line" grep -q "^1020 003020  C1 05 *start:  MOV r1,#5" g.lst

"$asm" bad.asm -o b.bin --sym b.sym 2> errors.txt
check "a source with errors exits 2" test $? -eq 2
check "every error is reported with its place" \
    test "$(grep -c '^bad.asm:[0-9]*:[0-9]*: ' errors.txt)" -eq 2
check "the first error names its line and column" grep -q "^bad.asm:2:16: byte value out of range" errors.txt
check "no output is written on error" test ! -e b.bin -a ! -e b.sym

"$asm" > /dev/null 2>&1
check "no source is a usage error (1)" test $? -eq 1
"$asm" good.asm --bogus > /dev/null 2>&1
check "an unknown option is a usage error (1)" test $? -eq 1
"$asm" missing.asm -o m.bin > /dev/null 2>&1
check "a source that cannot be read exits 2" test $? -eq 2
"$asm" good.asm -o no/such/dir/g.bin > /dev/null 2>&1
check "an output that cannot be written exits 2" test $? -eq 2
check "--help exits 0" "$asm" --help > /dev/null
finish
