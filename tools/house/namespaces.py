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

In every C++ file, the names that changed with the namespaces are rewritten (fileslog:: ->
base::FilesLog::, GameUtils::X -> util::GameUtilsFiles::X, ...; RENAMES below).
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

# Names that changed with the namespaces (a function namespace became a class of static
# members, a second namespace was folded), rewritten in every C++ file under src, apps,
# tests, bench and fuzz. The compiler cannot suggest these.
RENAMES = [
    (r'(?<![\w:])(?:quill::)?fileslog::', 'base::FilesLog::'),
    (r'(?<![\w:])(?:quill::)?ed25519::', 'base::Ed25519::'),
    (r'(?<![\w:])(?:quill::)?boxed::', 'net::Boxed::'),
    (r'(?<![\w:])(?:quill::)?lua::native::', 'lua::NativeModules::'),
    (r'(?<![\w:])(?:quill::)?(?:engine::)?fields::', 'engine::FieldValues::'),
    (r'(?<![\w:])(?:quill::)?(?:engine::)?tweens::', 'engine::tween::'),
    (r'(?<![\w:])(?:quill::)?encoding::', 'base::'),
    (r'(?<![\w:])(?:quill::)?gbk::ToUtf8\b', 'base::GbkToUtf8'),
    (r'(?<![\w:])(?:quill::)?gbk::FromUtf8\b', 'base::Utf8ToGbk'),
]
# GameUtils, one namespace over four headers, is one class per header now.
GAME_UTILS_HEADERS = {
    'GameUtilsTransform': 'util/GameUtilsTransform.h',
    'GameUtilsDevice': 'util/GameUtilsDevice.h',
    'GameUtilsFiles': 'util/GameUtilsFiles.h',
    'GameUtilsFormat': 'util/GameUtilsFormat.h',
}


def owner(folder_of_file):
    best = None
    for folder in NAMESPACES:
        if folder_of_file == folder or folder_of_file.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


FORWARD_ONLY = re.compile(r'(?:\s*(?://[^\n]*|(?:template <[^>]*>\s*)?(?:class|struct) \w+;))*\s*')


def rewrite(text, folder):
    target = NAMESPACES[folder]
    sources = ['quill'] + FOLDED.get(folder, [])
    lines = text.split('\n')
    for i, line in enumerate(lines):
        m = re.match(r'^namespace ([\w:]+) \{$', line)
        if not m or m.group(1) not in sources:
            continue
        ns = m.group(1)
        # The block's end, by braces.
        depth, j = 0, i
        for j in range(i, len(lines)):
            depth += lines[j].count('{') - lines[j].count('}')
            if depth == 0:
                break
        body = '\n'.join(lines[i + 1:j])
        # A block of forward declarations of the parent library's classes stays.
        if ns != 'quill' and FORWARD_ONLY.fullmatch(body):
            continue
        lines[i] = 'namespace ' + target + ' {'
        if lines[j] == '}  // namespace ' + ns:
            lines[j] = '}  // namespace ' + target
    text = '\n'.join(lines)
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


def game_utils_classes(src):
    """Function name -> the GameUtils class that has it (from the headers)."""
    owners = {}
    for cls, header in GAME_UTILS_HEADERS.items():
        path = os.path.join(src, header)
        if not os.path.exists(path):
            continue
        with open(path, encoding='utf-8') as f:
            text = f.read()
        for m in re.finditer(r'^\s+static [^;(]*?\b(\w+)\(', text, re.M):
            owners.setdefault(m.group(1), cls)
        for m in re.finditer(r'^\s+(?:static constexpr \S+|using) (\w+)', text, re.M):
            owners.setdefault(m.group(1), cls)
    return owners


def rename_references(text, owners):
    for pattern, replacement in RENAMES:
        text = re.sub(pattern, replacement, text)

    def game_utils(m):
        cls = owners.get(m.group(1))
        return f'util::{cls}::{m.group(1)}' if cls else m.group(0)

    return re.sub(r'(?<![\w:])(?:quill::)?GameUtils::(\w+)', game_utils, text)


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
    owners = game_utils_classes(src)
    for top in ('src', 'apps', 'tests', 'bench', 'fuzz'):
        for path in files_of(root, os.path.join(root, top)):
            with open(path, encoding='utf-8') as f:
                text = f.read()
            new = rename_references(text, owners)
            if new != text:
                changed += 1
                print(path)
                if not dry:
                    with open(path, 'w', encoding='utf-8') as f:
                        f.write(new)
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
