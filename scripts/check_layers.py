#!/usr/bin/env python3
"""Holds the tree to the include rules of docs/layers.txt.

    check_layers.py [--root DIR] [--rules FILE]

Reads the rules, then every quoted #include of every source file below the root (fixtures in tests/data/ are
data, not code), and prints one line per include that breaks a rule. Exit status 0 when none does, 1 when one
does, 2 when the rules themselves are unsound (a module allowed to include one listed after it, a cycle entry
naming a module that is not there). See docs/layers.txt for the form of the rules.
"""
import argparse
import os
import re
import sys

SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc', '.c', '.inc', '.in')
SKIP_DIRS = {'.git', 'build', '.cache'}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def module_of(path):
    """The module of a file: its folder, with a tests/ folder (and what is below it) counting as its module's."""
    parts = path.split('/')[:-1]
    if 'tests' in parts:
        parts = parts[:parts.index('tests')]
    return '/'.join(parts)


def is_test_path(path):
    return 'tests' in path.split('/')[:-1]


class Rules:
    def __init__(self, path):
        self.order = []          # modules, lowest first
        self.allowed = {}        # module -> set of patterns it may include
        self.allowed_tests = {}  # module -> set of patterns only its tests may include
        self.test_support = set()  # test-support modules
        self.cycles = {}         # (file, target module) -> line number of the entry
        self.aids = {}           # (file, included test header) -> line number of the entry
        self.groups = []         # top folders in the order of their first module
        self.errors = []
        logical = []  # (line number, text): an indented line continues the one above
        with open(path, encoding='utf-8') as f:
            for number, raw in enumerate(f, 1):
                text = raw.split('#', 1)[0].rstrip()
                if not text.strip():
                    continue
                if text[0].isspace() and logical:
                    logical[-1] = (logical[-1][0], logical[-1][1] + ' ' + text.strip())
                else:
                    logical.append((number, text.strip()))
        entries = {'cycle': (self.cycles, 'MODULE'), 'aid': (self.aids, 'TEST-HEADER')}
        for number, line in logical:
            kind = line.split()[0]
            if kind in entries:
                table, target = entries[kind]
                m = re.match(kind + r'\s+(\S+)\s+->\s+(\S+)$', line)
                if m:
                    table[(m.group(1), m.group(2))] = number
                else:
                    self.errors.append(f'{path}:{number}: a {kind} entry reads "{kind} FILE -> {target}"')
                continue
            test_only = False
            if line.startswith('testsupport '):
                test_only = True
                line = line[len('testsupport '):].strip()
            if ':' not in line:
                self.errors.append(f'{path}:{number}: a rule reads "MODULE: MODULE MODULE ..."')
                continue
            name, targets = line.split(':', 1)
            name = name.strip()
            targets, _, test_targets = targets.partition(' tests:')
            if name in self.allowed:
                self.errors.append(f'{path}:{number}: module {name} is listed twice')
                continue
            patterns = set(targets.split())
            test_patterns = set(test_targets.split())
            for p in patterns | test_patterns:
                if not any(self.matches(p, earlier) for earlier in self.order):
                    self.errors.append(
                        f'{path}:{number}: {name} may include {p}, which names no module listed above it')
            self.order.append(name)
            if name.split('/')[0] not in self.groups:
                self.groups.append(name.split('/')[0])
            self.allowed[name] = patterns
            self.allowed_tests[name] = test_patterns
            if test_only:
                self.test_support.add(name)
        for (file, target), number in self.cycles.items():
            if target not in self.allowed:
                self.errors.append(f'{path}:{number}: cycle entry names the unknown module {target}')

    @staticmethod
    def matches(pattern, module):
        if pattern.endswith('/*'):
            return module.startswith(pattern[:-1])
        return module == pattern

    def may_include(self, source, target, from_test):
        if any(self.matches(p, target) for p in self.allowed.get(source, ())):
            return True
        if from_test and any(self.matches(p, target) for p in self.allowed_tests.get(source, ())):
            return True
        # Test code may use the test aids of its own top folder and of the ones below it.
        return (from_test and target in self.test_support
                and self.groups.index(target.split('/')[0]) <= self.groups.index(source.split('/')[0]))


def source_files(root):
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        rel_folder = '' if rel_folder == '.' else rel_folder.replace(os.sep, '/')
        dirs[:] = sorted(d for d in dirs if d not in SKIP_DIRS and not d.startswith('build')
                         and not (d == 'data' and rel_folder.split('/')[-1:] == ['tests']))
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                yield f'{rel_folder}/{name}' if rel_folder else name


def check(root, rules_path):
    rules = Rules(rules_path)
    if rules.errors:
        for e in rules.errors:
            print(e)
        print(f'layers: the rules in {rules_path} are unsound')
        return 2
    problems = []
    used_cycles = set()
    used_aids = set()
    unknown = set()
    for path in source_files(root):
        source = module_of(path)
        if source not in rules.allowed:
            if source not in unknown:
                unknown.add(source)
                problems.append(f'{path}: module {source or "(top folder)"} is not in the rules')
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                included = m.group(1)
                if '/' not in included:
                    continue  # a file beside the includer
                where = f'{path}:{number}'
                target = module_of(included)
                if is_test_path(included) and (target != source or not is_test_path(path)):
                    if (path, included) in rules.aids:
                        used_aids.add((path, included))
                        continue
                    problems.append(f'{where}: includes the test header {included}: shared test aids belong in '
                                    f'a test-support module')
                    continue
                if (target in rules.test_support and not is_test_path(path) and source not in rules.test_support
                        and not rules.may_include(source, target, False)):
                    problems.append(f'{where}: library code includes the test aid {included}')
                    continue
                if target == source or rules.may_include(source, target, is_test_path(path)):
                    continue
                if (path, target) in rules.cycles:
                    used_cycles.add((path, target))
                    continue
                if target not in rules.allowed:
                    problems.append(f'{where}: includes {included} of {target}, a module not in the rules')
                elif rules.order.index(target) > rules.order.index(source):
                    problems.append(f'{where}: upward include: {source} includes {included} of {target}, '
                                    f'which is listed above it')
                else:
                    problems.append(f'{where}: {source} may not include {included} of {target}')
    for key, number in sorted(rules.cycles.items(), key=lambda kv: kv[1]):
        if key not in used_cycles:
            problems.append(f'{rules_path}:{number}: cycle entry {key[0]} -> {key[1]} is no longer used: remove it')
    for key, number in sorted(rules.aids.items(), key=lambda kv: kv[1]):
        if key not in used_aids:
            # Not a failure: the branch that moves these aids into a test-support library leaves the entry behind.
            print(f'{rules_path}:{number}: note: aid entry {key[0]} -> {key[1]} is no longer used: remove it')
    for p in problems:
        print(p)
    if problems:
        print(f'layers: {len(problems)} violation(s) of {rules_path}')
        return 1
    print(f'layers: every include keeps to {rules_path} ({len(rules.order)} modules, {len(rules.cycles)} cycle entries)')
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    parser.add_argument('--rules', help='default: ROOT/docs/layers.txt')
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    return check(root, args.rules or os.path.join(root, 'docs', 'layers.txt'))


if __name__ == '__main__':
    sys.exit(main())
