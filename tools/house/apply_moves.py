#!/usr/bin/env python3
"""Replays the house moves on a checkout: moves the files, rewrites includes and paths.

Usage: tools/house/apply-moves.sh [--dry-run] [CHECKOUT]   (default: the current folder)

Reads tools/house/moves.txt (pairs of paths under src/, old then new) and
 1. moves every old file that still exists to its new place (git mv inside a git checkout;
    a file whose new place already exists is left alone and reported);
 2. rewrites '#include "old"' (and <old>) into the new path in every C and C++ file under
    src, apps, tests, bench and fuzz, then lets clang-format sort the include blocks it
    touched (only those lines; the rest of a file is not reformatted);
 3. rewrites mentions of the old paths ("engine/Log.h", "src/engine/BUNDLES.md") in
    CMakeLists.txt, *.cmake, Markdown files and tools/ scripts.
Running it twice changes nothing the second time.
"""

import os
import re
import shutil
import subprocess
import sys

CODE_EXT = ('.h', '.hpp', '.hh', '.cpp', '.cc', '.cxx', '.c', '.inl', '.ipp')
CODE_DIRS = ('src', 'apps', 'tests', 'bench', 'fuzz')
SKIP_DIRS = {'.git', 'build', 'node_modules'}


def read_moves(path):
    moves = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            old, new = line.split()
            moves.append((old, new))
    return moves


def walk(root, dirs):
    for d in dirs:
        top = os.path.join(root, d)
        if not os.path.isdir(top):
            continue
        for here, subdirs, files in os.walk(top):
            subdirs[:] = sorted(s for s in subdirs if s not in SKIP_DIRS)
            for name in sorted(files):
                yield os.path.join(here, name)


def move_files(root, moves, dry, in_git):
    for old, new in moves:
        src = os.path.join(root, 'src', old)
        dst = os.path.join(root, 'src', new)
        if not os.path.exists(src):
            continue
        if os.path.exists(dst):
            print(f'both exist, left alone: src/{old} and src/{new}')
            continue
        print(f'move src/{old} -> src/{new}')
        if dry:
            continue
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        if in_git:
            subprocess.run(['git', 'mv', src, dst], cwd=root, check=True)
        else:
            shutil.move(src, dst)


def include_pattern(moves):
    table = dict(moves)
    alternatives = '|'.join(re.escape(old) for old, _ in sorted(moves, key=lambda m: -len(m[0])))
    regex = re.compile(r'^(\s*#\s*include\s*)(["<])(' + alternatives + r')([">])', re.M)
    return regex, table


def rewrite_includes(root, moves, dry):
    regex, table = include_pattern(moves)
    clang_format = shutil.which('clang-format')
    changed_files = 0
    for path in walk(root, CODE_DIRS):
        if not path.endswith(CODE_EXT):
            continue
        with open(path, encoding='utf-8', errors='surrogateescape') as f:
            text = f.read()
        lines_changed = []

        def sub(m):
            lines_changed.append(text.count('\n', 0, m.start()) + 1)
            return m.group(1) + m.group(2) + table[m.group(3)] + m.group(4)

        new_text = regex.sub(sub, text)
        if new_text == text:
            continue
        changed_files += 1
        print(f'includes: {os.path.relpath(path, root)} ({len(lines_changed)})')
        if dry:
            continue
        with open(path, 'w', encoding='utf-8', errors='surrogateescape') as f:
            f.write(new_text)
        if clang_format:
            args = [clang_format, '-i', '--style=file']
            for n in lines_changed:
                args.append(f'--lines={n}:{n}')
            subprocess.run(args + [path], cwd=root, check=True)
    if not clang_format:
        print('clang-format not found: include blocks were not re-sorted')
    return changed_files


def mention_pattern(moves):
    table = {}
    for old, new in moves:
        table[old] = new
    alternatives = '|'.join(re.escape(old) for old, _ in sorted(moves, key=lambda m: -len(m[0])))
    # A path mention: not part of a longer path or name on either side ("tests/engine/X.h"
    # and "engine/X.hpp" are not "engine/X.h"); "src/" in front is kept.
    regex = re.compile(r'(?<![\w./-])(src/)?(' + alternatives + r')(?![\w-]|\.\w)')
    return regex, table


def is_text_to_scan(path, root):
    rel = os.path.relpath(path, root)
    name = os.path.basename(path)
    if rel.startswith(os.path.join('tools', 'house') + os.sep):
        return False  # the moves themselves
    if name == 'CMakeLists.txt' or name.endswith('.cmake') or name.endswith('.md'):
        return True
    if rel.startswith('tools' + os.sep):
        return True
    return rel in ('CMakePresets.json',) or rel.startswith('.ci' + os.sep)


def rewrite_mentions(root, moves, dry):
    regex, table = mention_pattern(moves)
    candidates = []
    for entry in sorted(os.listdir(root)):
        full = os.path.join(root, entry)
        if entry in SKIP_DIRS:
            continue
        if os.path.isfile(full):
            candidates.append(full)
        elif os.path.isdir(full):
            candidates.extend(walk(root, [entry]))
    for path in candidates:
        if not is_text_to_scan(path, root):
            continue
        try:
            with open(path, encoding='utf-8') as f:
                text = f.read()
        except (UnicodeDecodeError, OSError):
            continue
        new_text = regex.sub(lambda m: (m.group(1) or '') + table[m.group(2)], text)
        if new_text == text:
            continue
        print(f'mentions: {os.path.relpath(path, root)}')
        if not dry:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(new_text)


def main(argv):
    dry = '--dry-run' in argv
    args = [a for a in argv if a != '--dry-run']
    root = os.path.abspath(args[0] if args else '.')
    here = os.path.dirname(os.path.abspath(__file__))
    moves = read_moves(os.path.join(here, 'moves.txt'))
    in_git = subprocess.run(['git', 'rev-parse', '--is-inside-work-tree'], cwd=root,
                            capture_output=True).returncode == 0
    move_files(root, moves, dry, in_git)
    rewrite_includes(root, moves, dry)
    rewrite_mentions(root, moves, dry)


if __name__ == '__main__':
    main(sys.argv[1:])
