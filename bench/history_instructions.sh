#!/bin/bash
# Host instructions (callgrind's Ir) that keeping the history costs per frame: zentrix-headless
# on the program that blits the whole screen every frame, with its tone (build/demo/blit.cmc),
# (Ir of 400 frames - Ir of 200 frames) / 200 with --history 0 and with the default 64 MB,
# and the same for the demo. A checkpoint comes every 8 frames, so 200 frames hold 25 of them.
# $1 is the native tree (default build). Needs valgrind.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tree=$(cd "${1:-$here/build}" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

total() { callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'; }
for program in blit demo; do
    for history in 0 64; do
        for n in 200 400; do
            valgrind --tool=callgrind --callgrind-out-file="$out/$program-$history-$n.cg" \
                "$tree/headless/zentrix-headless" --quiet --history $history --frames $n \
                "$tree/demo/$program.cmc" >/dev/null 2>&1
        done
        a=$(total "$out/$program-$history-200.cg")
        b=$(total "$out/$program-$history-400.cg")
        echo "$program $history $(( (b - a) / 200 ))"
    done
done | awk '{ per[$1 " " $2] = $3 } END {
    for (p in per) split(p, k, " ");
    split("blit demo", programs, " ");
    for (i = 1; i <= 2; ++i) {
        off = per[programs[i] " 0"]; on = per[programs[i] " 64"];
        printf "%s: %d host instructions a frame without the history, %d with it: +%.1f %%\n",
               programs[i], off, on, 100.0 * (on - off) / off;
    }
}'
