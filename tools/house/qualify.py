#!/usr/bin/env python3
"""Qualifies the names one library takes from another, driven by the compiler's errors.

Usage: tools/house/qualify.py [--build-dir build/release] [--rounds N] [--dry-run]

Builds the tree (ninja -k 0), reads the errors and fixes the ones that a missing namespace
qualifier explains, then builds again, until a build adds no fix:
 - "'X' was not declared in this scope; did you mean 'quill::host::X'?" and the other
   forms of that suggestion: the qualifier goes in front of X (written relative to quill
   inside a quill namespace, in full outside one);
 - "'X' does not name a type", "'X' has not been declared", "'X' is not a class,
   namespace, or enumeration", "'X' is not a member of 'quill::Y'", "expected class-name
   before '{'" (where gcc suggests nothing): X is looked up among the names declared at
   namespace scope in the headers under src/, and qualified when exactly one namespace
   declares it. A name only "not declared in this scope" without a suggestion is left
   alone: it is often a member whose class failed to parse.
Whatever else fails is printed at the end for a person to mend. Check what it did with
git diff: a suggestion can be a different entity of the same name.
"""

import argparse
import collections
import os
import re
import subprocess
import sys
import unicodedata

IDENT = re.compile(r'[A-Za-z_]\w*')


# --- a small tokenizer: identifiers and punctuation, without comments, strings, #lines --

def tokens(text):
    """(kind, value, offset) for identifiers ('id') and punctuation ('p')."""
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if c == '\n':
            line_start = True
            i += 1
            continue
        if c in ' \t\r\f\v':
            i += 1
            continue
        if line_start and c == '#':
            # A preprocessor line, with its continuations.
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    i += 2
                    continue
                i += 1
            continue
        line_start = False
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
            continue
        if text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
            continue
        m = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if m:
            end = text.find(')' + m.group(1) + '"', i + m.end())
            i = n if end < 0 else end + len(m.group(1)) + 2
            continue
        if c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            q = c
            j = i + 1
            while j < n and text[j] != q:
                j += 2 if text[j] == '\\' else 1
            i = j + 1
            continue
        m = IDENT.match(text, i)
        if m:
            yield 'id', m.group(0), i
            i = m.end()
            continue
        if c.isdigit():
            m = re.match(r"[0-9][0-9a-zA-Z_.']*", text[i:])
            i += m.end()
            continue
        if text.startswith('::', i) or text.startswith('->', i):
            yield 'p', text[i:i + 2], i
            i += 2
            continue
        yield 'p', c, i
        i += 1


# --- the names declared at namespace scope in the headers --------------------------------

CLASS_KEYS = ('class', 'struct', 'union', 'enum')


def declarations(text):
    """(namespace, name) of what a header declares at namespace scope."""
    toks = list(tokens(text))
    out = []
    stack = []  # ('ns', name) or ('other', None)
    stmt = []
    i = 0
    while i < len(toks):
        kind, value, _ = toks[i]
        at_ns = all(k == 'ns' for k, _ in stack)
        if value == '{':
            if at_ns:
                if stmt and stmt[0] == 'namespace':
                    name = ''.join(stmt[1:])
                    stack.append(('ns', name))
                else:
                    out.extend(analyse(stmt, current_ns(stack), body=toks, at=i))
                    stack.append(('other', None))
                stmt = []
            else:
                stack.append(('other', None))
            i += 1
            continue
        if value == '}':
            if stack:
                stack.pop()
            if all(k == 'ns' for k, _ in stack):
                stmt = []
            i += 1
            continue
        if at_ns:
            if value == ';':
                out.extend(analyse(stmt, current_ns(stack)))
                stmt = []
            else:
                stmt.append(value)
        i += 1
    return out


def current_ns(stack):
    parts = [name for _, name in stack if name]
    if any(not name for _, name in stack):
        return None  # anonymous: not visible elsewhere
    return '::'.join(parts)


def analyse(stmt, ns, body=None, at=None):
    if ns is None or not stmt:
        return []
    s = list(stmt)
    if s[0] == 'template':
        depth, j = 0, 1
        while j < len(s):
            if s[j] == '<':
                depth += 1
            elif s[j] == '>':
                depth -= 1
                if depth == 0:
                    j += 1
                    break
            j += 1
        s = s[j:]
    if not s:
        return []
    if s[0] in ('namespace', 'static_assert', 'friend'):
        return []
    if s[0] == 'using':
        if len(s) > 2 and s[2] == '=':
            return [(ns, s[1])]
        return []
    if s[0] == 'typedef':
        names = [t for t in s if IDENT.fullmatch(t)]
        return [(ns, names[-1])] if names else []
    if s[0] in CLASS_KEYS:
        j = 1
        if s[0] == 'enum' and j < len(s) and s[j] in ('class', 'struct'):
            j += 1
        while j < len(s) and s[j] == '[':  # attributes
            while j < len(s) and s[j] != ']':
                j += 1
            j += 2
        if j < len(s) and IDENT.fullmatch(s[j]) and not (j + 1 < len(s) and s[j + 1] == '::'):
            found = [(ns, s[j])]
            if s[0] == 'enum' and s[1] not in ('class', 'struct') and body is not None:
                found.extend((ns, e) for e in enumerators(body, at))
            return found
        return []
    if s[0] == 'extern' and len(s) > 1 and not IDENT.fullmatch(s[1]):
        return []
    # A function or a variable: the identifier before the first '(' (not after '=') or
    # before '=' / '[' / the end.
    depth = 0
    for j, t in enumerate(s):
        if t == '<':
            depth += 1
        elif t == '>':
            depth = max(0, depth - 1)
        elif depth == 0 and t in ('(', '=', '['):
            if j > 0 and IDENT.fullmatch(s[j - 1]) and not (j > 1 and s[j - 2] == '::'):
                if s[j - 1] != 'operator':
                    return [(ns, s[j - 1])]
            return []
    if IDENT.fullmatch(s[-1]) and not (len(s) > 1 and s[-2] == '::'):
        return [(ns, s[-1])]
    return []


def enumerators(toks, at):
    names, depth, expect = [], 0, True
    for kind, value, _ in toks[at + 1:]:
        if value == '}' and depth == 0:
            break
        if value in '({[':
            depth += 1
        elif value in ')}]':
            depth -= 1
        elif depth == 0:
            if expect and kind == 'id':
                names.append(value)
                expect = False
            elif value == ',':
                expect = True
    return names


def build_index(src):
    """Name -> the namespaces that declare it, and the inline namespaces (which a
    qualifier never names: the build that turns a check on uses the other one)."""
    index = collections.defaultdict(set)
    inline = set()
    for here, subdirs, files in os.walk(src):
        subdirs.sort()
        for name in sorted(files):
            if name.endswith(('.h', '.hpp')):
                with open(os.path.join(here, name), encoding='utf-8', errors='replace') as f:
                    text = f.read()
                inline.update(re.findall(r'\binline namespace (\w+)', text))
                for ns, decl in declarations(text.replace('inline namespace', 'namespace')):
                    if ns.startswith('quill'):
                        index[decl].add(strip_inline(ns, inline))
    return index, inline


def strip_inline(full, inline):
    return '::'.join(part for part in full.split('::') if part not in inline)


# --- reading the errors and applying the fixes ---------------------------------------------

LOCATION = r'^(?P<file>[^:\s][^:]*):(?P<line>\d+):(?P<col>\d+): error: '
Q = '[\u2018\'`]'
E = '[\u2019\']'
SUGGESTED = re.compile(LOCATION + r'.*?' + Q + r'(?P<name>[\w:]+)' + E + r'.*?did you mean ' + Q
                       + r'(?P<full>quill::[\w:]+)' + E)
UNKNOWN = re.compile(LOCATION + Q + r'(?P<name>[\w:]+)' + E + r'(?: in namespace ' + Q + r'[\w:]+'
                     + E + r')? (?:does not name a type|has not '
                     r'been declared|is not a class, namespace, or enumeration|is not a template|'
                     r'is not a member of ' + Q
                     + r'(?P<scope>[\w:]+)' + E + r')')
CLASS_NAME = re.compile(LOCATION + r'expected class-name before')


def namespace_at(text, offset):
    """The namespace the code at offset is in ('' for the global one)."""
    stack = []
    stmt = []
    for kind, value, pos in tokens(text):
        if pos >= offset:
            break
        if value == '{':
            if stmt and stmt[0] == 'namespace':
                stack.append(''.join(stmt[1:]) or '(anonymous)')
            else:
                stack.append(None)
            stmt = []
        elif value == '}':
            if stack:
                stack.pop()
            stmt = []
        elif value == ';':
            stmt = []
        else:
            stmt.append(value)
    names = [n for n in stack if n and n != '(anonymous)']
    return '::'.join(names)


def relative(full, context):
    """full (quill::a::X) as written from namespace context."""
    if not context.startswith('quill'):
        return full
    parts = full.split('::')
    ctx = context.split('::')
    # Inside quill::engine::ui, "ui::" would mean engine::ui: write from quill down
    # unless the context shares more than quill itself.
    common = 0
    while common < min(len(parts) - 1, len(ctx)) and parts[common] == ctx[common]:
        common += 1
    # At least one qualifier stays: the plain name is what failed to resolve.
    common = min(common, len(parts) - 2)
    rest = parts[common:]
    first = rest[0]
    # A nested namespace of the context with the same name as the first part would capture it.
    if first in ctx[common:]:
        return full
    return '::'.join(rest)


def line_offsets(text):
    offsets = [0]
    for m in re.finditer('\n', text):
        offsets.append(m.end())
    return offsets


class Fixer:
    def __init__(self, index, inline, dry):
        self.index = index
        self.inline = inline
        self.namespaces = {ns for spaces in index.values() for ns in spaces}
        self.dry = dry
        self.edits = collections.defaultdict(dict)  # file -> {offset: (length, replacement)}
        self.unfixed = []
        self.texts = {}

    def text(self, path):
        if path not in self.texts:
            with open(path, encoding='utf-8') as f:
                self.texts[path] = f.read()
        return self.texts[path]

    def offset(self, path, line, col):
        text = self.text(path)
        starts = line_offsets(text)
        line_start = starts[line - 1]
        # gcc counts display columns: a wide (CJK) character takes two.
        width, i = 1, line_start
        while width < col and i < len(text) and text[i] != '\n':
            width += 2 if unicodedata.east_asian_width(text[i]) in ('W', 'F') else 1
            i += 1
        return i

    def qualify(self, path, at, name, full):
        text = self.text(path)
        # The qualifier chain already in front of the name (engine::Text -> engine::ui::Text).
        start = at
        while True:
            m = re.search(r'(\w+)::$', text[max(0, start - 64):start])
            if not m:
                break
            start -= len(m.group(0))
        if text[at:at + len(name)] != name:
            # gcc points at the qualifier chain for "not a member of" errors.
            m = re.match(r'((?:\w+::)*)' + re.escape(name) + r'\b', text[at:])
            if not m:
                return False
            start = at
            at = at + len(m.group(1))
        context = namespace_at(text, start)
        written = relative(full, context)
        old = text[start:at + len(name)]
        if old == written:
            return False
        self.edits[path][start] = (at + len(name) - start, written)
        return True

    def unique(self, name):
        spaces = self.index.get(name, set())
        return next(iter(spaces)) + '::' + name if len(spaces) == 1 else None

    def read(self, output):
        fixed = 0
        for line in output.splitlines():
            m = SUGGESTED.match(line)
            # Only an entity of the very same name, and never a namespace (a variable "ui"
            # is not quill::engine::ui).
            if (m and m.group('full').split('::')[-1] == m.group('name').split('::')[-1]
                    and m.group('full') not in self.namespaces):
                path = os.path.realpath(m.group('file'))
                name = m.group('name').split('::')[-1]
                at = self.offset(path, int(m.group('line')), int(m.group('col')))
                fixed += self.qualify(path, at, name, strip_inline(m.group('full'), self.inline))
                continue
            m = UNKNOWN.match(line)
            if m:
                name = m.group('name').split('::')[-1]
                full = self.unique(name)
                if full and full == m.group('name'):
                    full = None
                if full and not (m.group('scope') and full.startswith(m.group('scope') + '::')
                                 and full.count('::') == m.group('scope').count('::') + 1):
                    path = os.path.realpath(m.group('file'))
                    at = self.offset(path, int(m.group('line')), int(m.group('col')))
                    if self.qualify(path, at, name, full):
                        fixed += 1
                        continue
                self.unfixed.append(line)
                continue
            m = CLASS_NAME.match(line)
            if m:
                path = os.path.realpath(m.group('file'))
                at = self.offset(path, int(m.group('line')), int(m.group('col')))
                text = self.text(path)
                ids = list(re.finditer(r'(?<![\w:])(?:\w+::)*(\w+)\s*$', text[max(0, at - 200):at]))
                if ids:
                    name = ids[-1].group(1)
                    full = self.unique(name)
                    if full and self.qualify(path, at - 200 + ids[-1].start(1) if at >= 200
                                             else ids[-1].start(1), name, full):
                        fixed += 1
                        continue
                self.unfixed.append(line)
                continue
            if ': error: ' in line:
                self.unfixed.append(line)
        return fixed

    def apply(self):
        for path, edits in self.edits.items():
            text = self.text(path)
            for start in sorted(edits, reverse=True):
                length, written = edits[start]
                text = text[:start] + written + text[start + length:]
            print(f'{len(edits):4} fixes  {path}')
            if not self.dry:
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(text)
        self.edits.clear()
        self.texts.clear()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build-dir', default='build/release')
    parser.add_argument('--rounds', type=int, default=30)
    parser.add_argument('--dry-run', action='store_true')
    parser.add_argument('--jobs', default='4')
    parser.add_argument('--command', help='a shell command to build with instead of ninja '
                        '(e.g. compiling files that no preset at hand builds)')
    parser.add_argument('targets', nargs='*')
    args = parser.parse_args()
    index, inline = build_index('src')
    for round_ in range(1, args.rounds + 1):
        if args.command:
            run = subprocess.run(args.command, shell=True, capture_output=True, text=True)
        else:
            run = subprocess.run(['ninja', '-C', args.build_dir, '-k', '0', '-j', args.jobs]
                                 + args.targets, capture_output=True, text=True)
        fixer = Fixer(index, inline, args.dry_run)
        fixed = fixer.read(run.stdout + run.stderr)
        print(f'round {round_}: {fixed} fixes, {len(set(fixer.unfixed))} other errors')
        fixer.apply()
        if run.returncode == 0 or fixed == 0 or args.dry_run:
            for line in sorted(set(fixer.unfixed)):
                print(line)
            return 0 if run.returncode == 0 else 1
    return 1


if __name__ == '__main__':
    sys.exit(main())
