#!/usr/bin/env python3
"""Checks that the test build compiles the program exactly as its own build does.

The tests run on the optimised build because that is what users run; that
only holds while every file of the program (app/, runner/, channel/,
platform/) is compiled with the same command line in both. Give the
compile_commands.json of the program's build (./run's configuration) and of
the test build; each file of the program must be compiled in both, with the
same command once the build folders' own paths are set aside.

With --codegen-may-differ, only the optimisation, debug information and
sanitizer options may differ: the sanitizer run's libraries are loaded by the
optimised build's test programs, so both must agree on every macro, include
and language option that shapes a type or an inline function. Files compiled
in a batch (a unity build, as the sanitizer run does) are held to the
command of their batch; without --codegen-may-differ a batch is itself a
difference, since it changes what the optimiser inlines. Usage:

    check_program_flags.py [--codegen-may-differ] <source dir> <program build dir> <test build dir>

Prints each difference and exits 1, or exits 0.
"""
import json
import os
import re
import shlex
import sys

PROGRAM_FOLDERS = ('app', 'runner', 'channel', 'platform')
CODEGEN_OPTIONS = ('-O', '-g', '-fsanitize', '-fno-sanitize', '-fno-omit-frame-pointer')
# What a command names besides how it compiles: its input and its outputs.
FILE_OPTIONS = ('-c', '-o', '-MT', '-MF')
UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def compiled_files(path):
    """The files a compiler input stands for: those a unity batch includes, or itself."""
    name = os.path.basename(path)
    if os.sep + 'Unity' + os.sep in path and name.startswith('unity_'):
        with open(path, encoding='utf-8') as f:
            included = UNITY_INCLUDE.findall(f.read())
        return [os.path.realpath(os.path.join(os.path.dirname(path), p)) for p in included]
    return [path]


def compiler_options(words):
    """The words of a command without its input and outputs."""
    kept = []
    skip = False
    for w in words:
        if skip:
            skip = False
        elif w in FILE_OPTIONS:
            skip = True
        else:
            kept.append(w)
    return kept


def compile_entries(build_dir):
    """(folder the command runs in, compiler input, command words) of a build's compile_commands.json."""
    with open(os.path.join(build_dir, 'compile_commands.json'), encoding='utf-8') as f:
        entries = json.load(f)
    for entry in entries:
        compiled = os.path.realpath(os.path.join(entry['directory'], entry['file']))
        yield entry['directory'], compiled, entry.get('arguments') or shlex.split(entry['command'])


def commands(build_dir, source_dir, codegen_may_differ=False):
    found = {}
    for _, compiled, words in compile_entries(build_dir):
        words = [w.replace(os.path.realpath(build_dir), '<build>') for w in compiler_options(words)]
        if codegen_may_differ:
            words = [w for w in words if not w.startswith(CODEGEN_OPTIONS)]
        files = compiled_files(compiled)
        if files != [compiled] and not codegen_may_differ:
            words = words + ['<compiled in a batch>']
        for path in files:
            rel = os.path.relpath(path, source_dir)
            if rel.split(os.sep)[0] not in PROGRAM_FOLDERS:
                continue
            # The folder the command runs in is the target's folder in the build.
            found.setdefault(rel, set()).add(tuple(words))
    return found


def main(argv):
    codegen_may_differ = '--codegen-may-differ' in argv
    argv = [a for a in argv if a != '--codegen-may-differ']
    if len(argv) != 4:
        print(__doc__.strip().split('\n\n')[-1], file=sys.stderr)
        return 2
    source = os.path.realpath(argv[1])
    program = commands(argv[2], source, codegen_may_differ)
    tested = commands(argv[3], source, codegen_may_differ)
    if not program:
        print(f'no file of the program found in {argv[2]} under {source}', file=sys.stderr)
        return 1
    problems = 0
    for rel in sorted(program):
        if rel not in tested:
            print(f'{rel}: compiled for the program but not in the test build')
            problems += 1
            continue
        missing = program[rel] - tested[rel]
        for words in sorted(missing):
            closest = min(tested[rel], key=lambda t: len(set(t) ^ set(words)))
            only_program = [w for w in words if w not in closest]
            only_test = [w for w in closest if w not in words]
            print(f'{rel}: the test build compiles it otherwise: program has {only_program}, '
                  f'test build has {only_test}')
            problems += 1
    if problems:
        print(f'{problems} files of the program are not compiled in the test build as in the '
              'program\'s own build', file=sys.stderr)
        return 1
    print(f'check_program_flags: {len(program)} files of the program compiled alike in both builds')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
