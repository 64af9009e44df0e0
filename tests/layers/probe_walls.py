#!/usr/bin/env python3
"""Every forbidden include fails to compile; one allowed include per library compiles.

Usage: probe_walls.py <libraries.txt> <src folder> <compile_commands.json>

For every library L and every library M that L may not use (M is not among L's DEPS or
theirs), a one-line file including a header of M is compiled (syntax only) with exactly
the flags of a file of L, and must fail because the header is not found. For every
library, a file including a header of one of its DEPS (or its own, without DEPS) must
compile, so that the failures fail for the right reason. The probes run in parallel.
"""

import concurrent.futures
import json
import os
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers  # noqa: E402


def library_flags(commands):
    """The compile command of one C++ file of each library (by its object's folder,
    CMakeFiles/<library>_code.dir), without its input, output and dependency files."""
    flags = {}
    for entry in commands:
        if not entry['file'].endswith('.cpp'):
            continue
        args = entry.get('arguments') or shlex.split(entry['command'])
        kept, output, i = [], '', 0
        while i < len(args):
            a = args[i]
            if a in ('-o', '-MF', '-MT', '-MQ'):
                output = args[i + 1] if a == '-o' else output
                i += 2
                continue
            if a not in ('-c', '-MD', '-MMD', entry['file']):
                kept.append(a)
            i += 1
        marker = output.rsplit('CMakeFiles/', 1)[-1].split('/', 1)[0]
        if marker.endswith('_code.dir'):
            flags.setdefault(marker[:-len('_code.dir')], (kept, entry['directory']))
    return flags


def smallest_header(src, libraries, lib):
    headers = layers.own_headers(src, libraries, lib)
    if not headers:
        return None
    best = min(headers, key=lambda p: (os.path.getsize(p), p))
    return os.path.relpath(best, src)


def compile_probe(args, directory, text, folder, index):
    path = os.path.join(folder, f'probe{index}.cpp')
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)
    run = subprocess.run(args + ['-fsyntax-only', path], cwd=directory, capture_output=True,
                         text=True)
    return run.returncode, run.stderr


def main(libraries_file, src, compile_commands):
    libraries = layers.read_libraries(libraries_file)
    with open(compile_commands, encoding='utf-8') as f:
        flags = library_flags(json.load(f))
    missing = [name for name in libraries if name not in flags]
    if missing:
        print('no compile command for ' + ', '.join(missing))
        return 1
    headers = {name: smallest_header(src, libraries, lib) for name, lib in libraries.items()}

    probes = []  # (library, probe text, expect success, what)
    for name, lib in libraries.items():
        allowed = layers.closure(libraries, name)
        for other in libraries:
            if other == name or other in allowed:
                continue
            header = headers[other]
            if header is None:
                # A library without a header yet: its folder must not be reachable at all.
                folder = libraries[other].folder
                text = (f'#if __has_include("{folder}/CMakeLists.txt")\n'
                        f'#error "src/{folder} is visible"\n#endif\n')
                probes.append((name, text, 'absent', f'{other} ({folder}/)'))
            else:
                probes.append((name, f'#include "{header}"\n', 'refused', f'{other} ({header})'))
        target = next((d for d in lib.deps if headers[d]), None)
        header = headers[target] if target else headers[name]
        if header:
            probes.append((name, f'#include "{header}"\n', 'compiles', header))

    failures = []
    with tempfile.TemporaryDirectory() as folder:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            futures = []
            for i, (name, text, expect, what) in enumerate(probes):
                args, directory = flags[name]
                futures.append(pool.submit(compile_probe, args, directory, text, folder, i))
            for (name, text, expect, what), future in zip(probes, futures):
                code, err = future.result()
                if expect == 'compiles' and code != 0:
                    failures.append(f'{name} cannot include {what}, one of its own DEPS:\n{err}')
                elif expect == 'refused':
                    header = text.split('"')[1]
                    if code == 0:
                        failures.append(f'{name} may not use {what}, yet its include compiles')
                    elif f'{header}: No such file or directory' not in err:
                        failures.append(f'{name} including {what} failed for another reason:\n{err}')
                elif expect == 'absent' and code != 0:
                    failures.append(f'{name} sees {what}, a library it may not use:\n{err}')
    for line in failures:
        print(line)
    refused = sum(1 for p in probes if p[2] != 'compiles')
    print(f'{refused} forbidden includes refused, {len(probes) - refused} allowed ones compiled, '
          f'{len(failures)} wrong')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:]))
