#!/bin/bash
# Host instructions (callgrind's Ir, which does not depend on the machine's load) of the
# parts of the frame, from the native tree given as $1 (default build):
#   CPU mix       emulation_loop() of bench_cpu / the emulated instructions of one run
#   frame         zentrix-headless on tests/fixtures/bench.cmc: (Ir of 40 frames - Ir of
#                 20 frames) / 20, the whole and per function
#   DMA           dma_transfer() of bench_video's full 200 x 160 transfer, per pixel
#   conversion    the 32-bit converter of bench_video's 200 x 160 page, per pixel
#   line end      service_interrupts() per call in the frame run
#   breakpoints   emulation_loop() of bench_console's breakpoint runs / their emulated
#                 instructions: a false condition against a plain breakpoint run
#   followed      the same frame with the profiler and the code/data log on
#                 (--profile --cdl), and the demo's frame with and without them
# Needs valgrind and python3.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
tree=$(cd "${1:-$here/build}" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$tree/bench" &&
    valgrind --tool=callgrind --toggle-collect='emulation_loop()' --callgrind-out-file="$out/cpu.cg" \
        ./bench_cpu --benchmark_min_time=0.01 >"$out/cpu.txt" 2>&1)
(cd "$tree/bench" &&
    valgrind --tool=callgrind --callgrind-out-file="$out/video.cg" ./bench_video --benchmark_min_time=0.01 \
        >/dev/null 2>&1)
for run in PlainBreakpointRun FalseConditionAtLoopHead PlainBreakpointTightLoop FalseConditionTightLoop; do
    (cd "$tree/bench" &&
        valgrind --tool=callgrind --toggle-collect='emulation_loop()' --callgrind-out-file="$out/$run.cg" \
            ./bench_console --benchmark_filter="^BM_$run\$" --benchmark_min_time=0.01 >"$out/$run.txt" 2>&1)
done
for n in 20 40; do
    valgrind --tool=callgrind --callgrind-out-file="$out/frames$n.cg" "$tree/headless/zentrix-headless" --quiet \
        --frames $n "$here/tests/fixtures/bench.cmc" >/dev/null 2>&1
    valgrind --tool=callgrind --callgrind-out-file="$out/followed$n.cg" "$tree/headless/zentrix-headless" --quiet \
        --frames $n "$here/tests/fixtures/bench.cmc" --profile "$out/p.txt" --cdl "$out/p.cdl" >/dev/null 2>&1
    if [ -f "$tree/demo/demo.cmc" ]; then
        valgrind --tool=callgrind --callgrind-out-file="$out/demo$n.cg" "$tree/headless/zentrix-headless" --quiet \
            --frames $n "$tree/demo/demo.cmc" >/dev/null 2>&1
        valgrind --tool=callgrind --callgrind-out-file="$out/demofollowed$n.cg" "$tree/headless/zentrix-headless" \
            --quiet --frames $n "$tree/demo/demo.cmc" --profile "$out/d.txt" --cdl "$out/d.cdl" >/dev/null 2>&1
    fi
done

python3 - "$out" <<'EOF'
import re, subprocess, sys
out = sys.argv[1]

def exclusive(path):
    """Ir per function (exclusive) and the total."""
    text = subprocess.run(['callgrind_annotate', '--threshold=100', path], capture_output=True,
                          text=True).stdout
    funcs, total = {}, 0
    for line in text.splitlines():
        m = re.match(r'\s*([\d,]+)\s+\(.*?\)\s+(.*)', line)
        if not m:
            continue
        ir = int(m.group(1).replace(',', ''))
        if 'PROGRAM TOTALS' in m.group(2):
            total = ir
        else:
            name = m.group(2).split(' [')[0]
            funcs[name] = funcs.get(name, 0) + ir
    return total, funcs

def calls(path, pattern):
    """Calls made to the functions whose name matches pattern."""
    names, count = {}, 0
    lines = open(path).read().splitlines()
    for i, line in enumerate(lines):
        m = re.match(r'c?fn=\((\d+)\)(?: (.*))?$', line)
        if m and m.group(2):
            names[m.group(1)] = m.group(2)
        m = re.match(r'cfn=\((\d+)\)', line)
        if m and re.search(pattern, names.get(m.group(1), '')) and lines[i + 1].startswith('calls='):
            count += int(lines[i + 1].split('=')[1].split()[0])
    return count

def matching(funcs, pattern):
    return sum(ir for name, ir in funcs.items() if re.search(pattern, name))

total, _ = exclusive(f'{out}/cpu.cg')
m = re.search(r'instructions=([\d.]+)(k?)', open(f'{out}/cpu.txt').read())
instructions = float(m.group(1)) * (1000 if m.group(2) else 1)
print(f'CPU mix:    {total / instructions:6.2f} host instructions per emulated instruction')

t20, f20 = exclusive(f'{out}/frames20.cg')
t40, f40 = exclusive(f'{out}/frames40.cg')
print(f'frame:      {(t40 - t20) / 20:9,.0f} host instructions per frame of bench.cmc')
per = sorted(((f40.get(k, 0) - f20.get(k, 0)) / 20, k) for k in set(f20) | set(f40))
for ir, name in reversed(per[-8:]):
    print(f'            {ir:9,.0f}  {name}')

_, video = exclusive(f'{out}/video.cg')
pixels = 200 * 160
dma = matching(video, r'dma_transfer\(\)') / calls(f'{out}/video.cg', r'^dma_transfer\(\)')
conv = matching(video, r'convert<4, \(unsigned char\)5>') / calls(f'{out}/video.cg', r'convert<4, \(unsigned char\)5>')
print(f'DMA:        {dma / pixels:6.2f} per pixel of a full 200 x 160 transfer')
print(f'conversion: {conv / pixels:6.2f} per pixel of a 200 x 160 page into 32 bits')
service = (matching(f40, r'service_interrupts\(\)') - matching(f20, r'service_interrupts\(\)')) / 20 / 262
print(f'line end:   {service:6.1f} in service_interrupts per line (262 calls a frame)')

def per_instruction(run):
    total, _ = exclusive(f'{out}/{run}.cg')
    m = re.search(r'instructions=([\d.]+)(k?)', open(f'{out}/{run}.txt').read())
    return total / (float(m.group(1)) * (1000 if m.group(2) else 1))

for what, plain, conditional in (('the CPU mix, at its loop head', 'PlainBreakpointRun', 'FalseConditionAtLoopHead'),
                                 ('a loop of one instruction', 'PlainBreakpointTightLoop', 'FalseConditionTightLoop')):
    p, c = per_instruction(plain), per_instruction(conditional)
    print(f'breakpoint: {c:6.2f} with a false condition on {what}, {p:.2f} with one never reached ({c / p:.2f}x)')

def frame(name):
    import os
    if not os.path.exists(f'{out}/{name}40.cg'):
        return None
    return (exclusive(f'{out}/{name}40.cg')[0] - exclusive(f'{out}/{name}20.cg')[0]) / 20

plain, followed = frame('frames'), frame('followed')
print(f'followed:   {followed:9,.0f} per frame of bench.cmc with --profile and --cdl, '
      f'{followed / plain:.2f}x the plain frame')
demo, demo_followed = frame('demo'), frame('demofollowed')
if demo:
    print(f'            {demo_followed:9,.0f} per frame of the demo with them, {demo_followed / demo:.2f}x its plain '
          f'frame ({demo:,.0f})')
EOF
