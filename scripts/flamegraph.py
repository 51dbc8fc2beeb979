#!/usr/bin/env python3
"""Draws a flame graph (SVG) from folded stacks, as zentrix-headless --profile-folded
writes them: one "root;caller;callee CYCLES" line per path of calls.

    scripts/flamegraph.py profile.folded > flame.svg
    scripts/flamegraph.py --title "demo, 120 frames" --no-halt profile.folded -o flame.svg

Each box is a function on one path, as wide as the cycles spent in it and its callees
there, stacked on its caller; the roots ([top], [INT ...], [halt]) stand on the bottom
line. Hovering over a box shows its name, its cycles and their share of the whole.
"""
import argparse
import hashlib
import sys
from xml.sax.saxutils import escape

WIDTH = 1200
ROW = 17
MARGIN = 10
TOP = 40
MIN_WIDTH = 0.3  # boxes narrower than this many pixels are left out


class Node:
    def __init__(self, name):
        self.name = name
        self.total = 0
        self.children = {}


def read_folded(lines, skip_halt=False):
    root = Node("all")
    for number, line in enumerate(lines, 1):
        line = line.strip()
        if not line:
            continue
        path, _, count = line.rpartition(" ")
        if not path or not count.isdigit():
            raise ValueError(f"line {number}: not 'path cycles': {line!r}")
        if skip_halt and path.split(";")[0] == "[halt]":
            continue
        cycles = int(count)
        node = root
        node.total += cycles
        for name in path.split(";"):
            node = node.children.setdefault(name, Node(name))
            node.total += cycles
    return root


def colour(name):
    if name.startswith("[halt]"):
        return "rgb(170,170,190)"
    if name.startswith("[INT"):
        return "rgb(110,170,230)"
    h = int(hashlib.md5(name.encode()).hexdigest()[:6], 16)
    return f"rgb({205 + h % 50},{80 + (h >> 8) % 120},{40 + (h >> 16) % 50})"


def depth(node):
    return 1 + max((depth(c) for c in node.children.values()), default=0)


def draw(root, title):
    levels = depth(root) - 1
    height = TOP + levels * ROW + MARGIN
    scale = (WIDTH - 2 * MARGIN) / root.total if root.total else 0
    out = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{height}" '
        f'viewBox="0 0 {WIDTH} {height}" font-family="monospace" font-size="11">',
        f'<rect width="{WIDTH}" height="{height}" fill="rgb(250,250,240)"/>',
        f'<text x="{WIDTH / 2}" y="20" text-anchor="middle" font-size="15">{escape(title)}</text>',
        f'<text x="{MARGIN}" y="34" font-size="10">{root.total:,} cycles</text>',
    ]

    def box(node, x, level):
        w = node.total * scale
        if w < MIN_WIDTH:
            return
        y = height - MARGIN - (level + 1) * ROW
        share = 100.0 * node.total / root.total
        label = escape(f"{node.name}: {node.total:,} cycles ({share:.2f} %)")
        out.append(f'<g><title>{label}</title><rect x="{x:.2f}" y="{y}" width="{w:.2f}" height="{ROW - 1}" '
                   f'fill="{colour(node.name)}" rx="2"/>')
        chars = int((w - 4) / 6.6)
        if chars >= 3:
            text = node.name if len(node.name) <= chars else node.name[:chars - 2] + ".."
            out.append(f'<text x="{x + 3:.2f}" y="{y + ROW - 5}">{escape(text)}</text>')
        out.append("</g>")
        for child in sorted(node.children.values(), key=lambda c: c.name):
            box(child, x, level + 1)
            x += child.total * scale

    x = MARGIN
    for child in sorted(root.children.values(), key=lambda c: c.name):
        box(child, x, 0)
        x += child.total * scale
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folded", help="the folded stacks ('-' for standard input)")
    parser.add_argument("-o", "--output", help="the SVG file (default: standard output)")
    parser.add_argument("--title", default="Flame graph", help="the title above the graph")
    parser.add_argument("--no-halt", action="store_true", help="leave out the cycles of the halted CPU")
    args = parser.parse_args()
    source = sys.stdin if args.folded == "-" else open(args.folded, encoding="utf-8")
    try:
        root = read_folded(source, args.no_halt)
    except ValueError as e:
        sys.exit(f"flamegraph.py: {args.folded}: {e}")
    svg = draw(root, args.title)
    if args.output:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(svg)
    else:
        sys.stdout.write(svg)


if __name__ == "__main__":
    main()
