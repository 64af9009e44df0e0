"""The layer graph as the build declares it, shared by the layer checks.

libraries.txt (written by tests/layers/CMakeLists.txt at configure time) has one library a
line: its name, its folder under src/ and the libraries its DEPS name.
"""

import os
import re

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_EXT = ('.h', '.hpp', '.cpp', '.c', '.inl')


class Library:
    def __init__(self, name, folder, deps):
        self.name = name
        self.folder = folder
        self.deps = deps


def read_libraries(path):
    libraries = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            fields = line.split()
            if fields:
                libraries[fields[0]] = Library(fields[0], fields[1], fields[2:])
    return libraries


def closure(libraries, name):
    """Every library `name` may use: its DEPS and theirs."""
    seen = set()
    todo = list(libraries[name].deps)
    while todo:
        dep = todo.pop()
        if dep not in seen:
            seen.add(dep)
            todo.extend(libraries[dep].deps)
    return seen


def owner(libraries, path):
    """The library whose folder holds a path under src/ (the deepest folder wins)."""
    best = None
    for lib in libraries.values():
        if path.startswith(lib.folder + '/') and (best is None or len(lib.folder) > len(best.folder)):
            best = lib
    return best


def own_files(src, libraries, lib):
    """The files of a library: its folder without the folders of libraries nested in it."""
    top = os.path.join(src, lib.folder)
    for here, subdirs, files in os.walk(top):
        rel_here = os.path.relpath(here, src)
        subdirs[:] = sorted(d for d in subdirs
                            if owner(libraries, os.path.join(rel_here, d) + '/x') is lib)
        for name in sorted(files):
            yield os.path.join(here, name)


def own_headers(src, libraries, lib):
    return [p for p in own_files(src, libraries, lib) if p.endswith(('.h', '.hpp'))]
