#!/usr/bin/env python3
"""Puts every library's code in its one namespace, quill::<library> (the house's step 5).

Usage: tools/house/namespaces.py [--dry-run] [CHECKOUT]

In the files of each library (its folder under src/, without the libraries nested in it)
and in the tests of that library (tests/<folder>/), "namespace quill {" becomes
"namespace quill::<library> {" and the library's former second namespaces
(quill::encoding, quill::gbk and quill::web in base, quill::web in net, quill::engine in
engine/ui and engine/tween, quill::engine::tweens) become its one namespace, with their
closing comments. Other namespace blocks (forward declarations of another library's
classes, specialisations in lua's namespace) are left as they are.

References from one library to another are qualified afterwards: tools/house/qualify.py
fixes what the compiler suggests ("did you mean 'quill::host::LuaManager'?").
Running it twice changes nothing the second time.
"""

import os
import re
import sys

# Folder under src/ -> the one namespace of its library.
NAMESPACES = {
    'base': 'quill::base',
    'engine': 'quill::engine',
    'engine/ui': 'quill::engine::ui',
    'engine/tween': 'quill::engine::tween',
    'lua': 'quill::lua',
    'lua/pb': 'quill::lua::pb',
    'host': 'quill::host',
    'net': 'quill::net',
    'transport': 'quill::transport',
    'resources': 'quill::resources',
    'ui': 'quill::ui',
    'render': 'quill::render',
    'sockets': 'quill::sockets',
    'web': 'quill::web',
    'platform': 'quill::platform',
    'update': 'quill::update',
    'game': 'quill::game',
    'util': 'quill::util',
    'startup': 'quill::startup',
}

# Namespaces a library's files used besides plain quill, folded into its one namespace.
FOLDED = {
    'base': ['quill::encoding', 'quill::gbk', 'quill::web'],
    'net': ['quill::web'],
    'engine/ui': ['quill::engine'],
    'engine/tween': ['quill::engine', 'quill::engine::tweens'],
}
# Nested blocks that disappear into the enclosing one (their closing lines go too).
NESTED_FOLDED = {
    'engine/tween': ['tweens'],
}

CODE_EXT = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inl')


def owner(folder_of_file):
    best = None
    for folder in NAMESPACES:
        if folder_of_file == folder or folder_of_file.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def rewrite(text, folder):
    target = NAMESPACES[folder]
    sources = ['quill'] + FOLDED.get(folder, [])
    for ns in sorted(sources, key=len, reverse=True):
        text = re.sub(r'^namespace ' + re.escape(ns) + r' \{', 'namespace ' + target + ' {', text,
                      flags=re.M)
        text = re.sub(r'^\}  // namespace ' + re.escape(ns) + r'$', '}  // namespace ' + target,
                      text, flags=re.M)
    for nested in NESTED_FOLDED.get(folder, []):
        text = re.sub(r'^namespace ' + re.escape(nested) + r' \{\n', '', text, flags=re.M)
        text = re.sub(r'^\}  // namespace ' + re.escape(nested) + r'\n', '', text, flags=re.M)
    return text


def files_of(root, top):
    for here, subdirs, files in os.walk(top):
        subdirs.sort()
        for name in sorted(files):
            if name.endswith(CODE_EXT):
                yield os.path.join(here, name)


def main(argv):
    dry = '--dry-run' in argv
    args = [a for a in argv if a != '--dry-run']
    root = os.path.abspath(args[0] if args else '.')
    src = os.path.join(root, 'src')
    changed = 0
    for path in files_of(root, src):
        folder = owner(os.path.relpath(os.path.dirname(path), src).replace(os.sep, '/'))
        if folder is None:
            continue
        changed += apply(path, folder, dry)
    # The tests of a library live in its namespace too (tests/net -> quill::net).
    tests = os.path.join(root, 'tests')
    for path in files_of(root, tests):
        folder = owner(os.path.relpath(os.path.dirname(path), tests).replace(os.sep, '/'))
        if folder is not None:
            changed += apply(path, folder, dry, only_plain=folder not in ('engine/ui',))
    print(f'{changed} files changed')


def apply(path, folder, dry, only_plain=False):
    with open(path, encoding='utf-8') as f:
        text = f.read()
    if only_plain:
        target = NAMESPACES[folder]
        new = re.sub(r'^namespace quill \{', 'namespace ' + target + ' {', text, flags=re.M)
        new = re.sub(r'^\}  // namespace quill$', '}  // namespace ' + target, new, flags=re.M)
    else:
        new = rewrite(text, folder)
    if new == text:
        return 0
    print(path)
    if not dry:
        with open(path, 'w', encoding='utf-8') as f:
            f.write(new)
    return 1


if __name__ == '__main__':
    main(sys.argv[1:])
