#!/usr/bin/env python3
"""Every library's DEPS name exactly the libraries its own files include directly.

Usage: check_deps.py <libraries.txt> <src folder>

An include "<folder>/..." belongs to the library of that folder (the deepest one:
engine/ui/Text.h is quill_engine_ui's). A library that includes one it does not declare
relies on a dependency of a dependency, which may go away; one that declares a library it
never includes keeps an arrow the code does not need. Both fail, naming the file.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers  # noqa: E402


def main(libraries_file, src):
    libraries = layers.read_libraries(libraries_file)
    problems = []
    for lib in libraries.values():
        used = {}
        for path in layers.own_files(src, libraries, lib):
            if not path.endswith(layers.SOURCE_EXT):
                continue
            with open(path, encoding='utf-8', errors='replace') as f:
                text = f.read()
            for included in layers.INCLUDE.findall(text):
                other = layers.owner(libraries, included)
                if other is not None and other is not lib:
                    used.setdefault(other.name, os.path.relpath(path, src) + ': ' + included)
        declared = set(lib.deps)
        for name in sorted(set(used) - declared):
            problems.append(f'{lib.name} (src/{lib.folder}) includes {name} without declaring it '
                            f'in DEPS ({used[name]})')
        for name in sorted(declared - set(used)):
            problems.append(f'{lib.name} (src/{lib.folder}) declares {name} in DEPS but includes '
                            'nothing of it')
    for line in problems:
        print(line)
    if problems:
        print(f'{len(problems)} DEPS lists differ from the includes '
              '(the src/<folder>/CMakeLists.txt of each library names its DEPS)')
        return 1
    print(f'DEPS of {len(libraries)} libraries match their includes')
    return 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:]))
