#!/usr/bin/env python3
"""Checks that ./run builds every module the program loads, and no other.

The program loads some of its libraries only at run time, from its data
folder (the application, the embedded browser, the bell's player). Nothing
links them, so a build of the runner alone still succeeds without them and
the program falls back quietly where one is missing; the test builds build
every target and so never notice. This check compares:

- the modules the program loads: every string literal in the program's
  sources (app/, runner/) that names a file ending in ".so", which is how
  each loader names the file it opens;
- the modules ./run's build yields: the libraries under data/ that the
  targets on ./run's "cmake --build ... --target" line would build, as the
  given build folder (configured as ./run configures it) tells ninja.

Usage:

    check_run_modules.py <source dir> <build dir configured as ./run's>

Prints each difference and exits 1, or exits 0.
"""
import os
import re
import shlex
import subprocess
import sys

PROGRAM_FOLDERS = ('app', 'runner')
SOURCE_SUFFIXES = ('.cpp', '.h')
# A module's file name at the end of a literal: "/browser.so", "/data/sound.so".
MODULE_LITERAL = re.compile(r'"(?:[^"\\\n]*/)?([A-Za-z0-9_.+-]+\.so)"')
COMMENT = re.compile(r'//[^\n]*|/\*.*?\*/', re.S)
LINK_OUTPUT = re.compile(r'(?:^|\s)-o\s+(\S+)')


def loaded_modules(source_dir):
    """{module file name: [files that name it]} over the program's sources."""
    found = {}
    for folder in PROGRAM_FOLDERS:
        for root, _, files in os.walk(os.path.join(source_dir, folder)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    code = COMMENT.sub('', f.read())
                for module in MODULE_LITERAL.findall(code):
                    found.setdefault(module, []).append(os.path.relpath(path, source_dir))
    return found


def run_targets(source_dir):
    """The targets of the build line of ./run."""
    with open(os.path.join(source_dir, 'run'), encoding='utf-8') as f:
        for line in f:
            words = shlex.split(line, comments=True)
            if words[:2] == ['cmake', '--build'] and '--target' in words:
                targets = []
                for w in words[words.index('--target') + 1:]:
                    if w.startswith('-'):
                        break
                    targets.append(w)
                return targets
    return []


def built_modules(build_dir, targets):
    """Names of the data folder's libraries the targets build."""
    commands = subprocess.run(['ninja', '-C', build_dir, '-t', 'commands'] + targets,
                              check=True, capture_output=True, text=True).stdout
    modules = set()
    for line in commands.splitlines():
        for out in LINK_OUTPUT.findall(line):
            parts = os.path.normpath(out).split(os.sep)
            if len(parts) >= 2 and parts[-2] == 'data' and parts[-1].endswith('.so'):
                modules.add(parts[-1])
    return modules


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().split('\n\n')[-2], file=sys.stderr)
        return 2
    source_dir, build_dir = argv[1], argv[2]
    targets = run_targets(source_dir)
    if not targets:
        print('check_run_modules: ./run has no "cmake --build ... --target" line', file=sys.stderr)
        return 1
    loaded = loaded_modules(source_dir)
    if not loaded:
        print('check_run_modules: no module named in the program\'s sources', file=sys.stderr)
        return 1
    try:
        built = built_modules(build_dir, targets)
    except (OSError, subprocess.CalledProcessError) as e:
        print(f'check_run_modules: cannot ask ninja in {build_dir}: {e}', file=sys.stderr)
        return 1
    status = 0
    for module in sorted(set(loaded) - built):
        print(f'check_run_modules: the program loads {module} ({", ".join(loaded[module])}), '
              f'but ./run\'s targets ({" ".join(targets)}) do not build it')
        status = 1
    for module in sorted(built - set(loaded)):
        print(f'check_run_modules: ./run\'s targets ({" ".join(targets)}) build data/{module}, '
              f'which the program never loads')
        status = 1
    return status


if __name__ == '__main__':
    sys.exit(main(sys.argv))
