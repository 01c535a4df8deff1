#!/usr/bin/env python3
"""Fails on an #include that runs up the layer order.

Each source folder's CMakeLists.txt states its layer in one line,
`larkwell_layer(NAME RANK)`; a folder without one takes the nearest one
above it. A file may include its own top folder and any folder of a lower
rank; folders of the same rank never include each other, so the order
between them stays a choice made in the CMakeLists.txt files, not an
accident of the code. Usage: check_layers.py SOURCE_ROOT
"""

import os
import re
import sys

LAYER = re.compile(r'^\s*larkwell_layer\(\s*([A-Za-z_]+)\s+(\d+)\s*\)', re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
# Not part of the product: they may reach every layer. Build folders go by
# their prefix (build, build-asan, build-fuzz ...).
SKIP = {'build', 'tests', 'fuzz', 'bench', 'assets', 'scripts', '.git'}


def skipped(name):
    return name in SKIP or name.startswith('build')
SOURCE = ('.h', '.hpp', '.cpp', '.c', '.cc')


def layer_of(root, rel_dir, cache):
    """(name, rank) stated for rel_dir or the nearest folder above it."""
    if rel_dir in cache:
        return cache[rel_dir]
    found = None
    lists = os.path.join(root, rel_dir, 'CMakeLists.txt')
    if os.path.isfile(lists):
        m = LAYER.search(open(lists, encoding='utf-8').read())
        if m:
            found = (m.group(1), int(m.group(2)))
    if found is None and rel_dir:
        found = layer_of(root, os.path.dirname(rel_dir), cache)
    cache[rel_dir] = found
    return found


def main(root):
    root = os.path.abspath(root)
    cache = {}
    problems = []
    checked = 0
    for top in sorted(os.listdir(root)):
        if skipped(top) or not os.path.isdir(os.path.join(root, top)):
            continue
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if not skipped(d))
            rel_dir = os.path.relpath(dirpath, root)
            sources = sorted(f for f in filenames if f.endswith(SOURCE))
            if not sources:
                continue
            own = layer_of(root, rel_dir, cache)
            if own is None:
                problems.append(f'{rel_dir}/: no larkwell_layer(NAME RANK) in its CMakeLists.txt or above')
                continue
            for name in sources:
                path = os.path.join(dirpath, name)
                text = open(path, encoding='utf-8', errors='replace').read()
                for m in INCLUDE.finditer(text):
                    target = m.group(1)
                    target_top = target.split('/', 1)[0]
                    if '/' not in target or target_top == top:
                        continue
                    if not os.path.isdir(os.path.join(root, target_top)) or target_top in SKIP:
                        continue
                    theirs = layer_of(root, os.path.dirname(target), cache)
                    if theirs is None:
                        continue
                    checked += 1
                    line = text.count('\n', 0, m.start()) + 1
                    where = f'{os.path.relpath(path, root)}:{line}'
                    if theirs[1] > own[1]:
                        problems.append(f'{where}: upward include "{target}": {own[0]} (layer {own[1]}) '
                                        f'must not use {theirs[0]} (layer {theirs[1]})')
                    elif theirs[1] == own[1] and theirs[0] != own[0]:
                        problems.append(f'{where}: sideways include "{target}": {own[0]} and {theirs[0]} '
                                        f'share layer {own[1]}; give one of them its own rank')
    for p in problems:
        print(p)
    print(f'{checked} includes across folders checked, {len(problems)} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
