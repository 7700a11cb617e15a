#!/usr/bin/env python3
"""Checks that the tests compile without their precompiled header and batches.

./test compiles the tests' own files and the sample hotel with a precompiled
header (TAVIO_PCH=TESTS) and in batches (TAVIO_UNITY_TESTS): a file that
misses an include still compiles there, on what the header or a neighbour in
its batch brought, and then fails for anyone who configures the default way
(`cmake -S . -B build`). This compiles each such file on its own with
-fsyntax-only (the command of its batch without the precompiled header), in
parallel, as the default configuration compiles it. Headers are not compiled
alone, which that build never does either: each is checked in the files that
include it. Through ccache when there is one, which keeps what passed (in
any clone), so that only what changed is compiled again. Give the folder of
a test build that has been built (its generated files are used):

    check_test_includes.py [-j N] <source dir> <build dir>

Prints each file that does not compile with the compiler's words and exits 1,
or exits 0.
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys

from check_program_flags import FILE_OPTIONS, PROGRAM_FOLDERS, compile_entries, compiled_files


def plain_words(words):
    """A command without its input, outputs and precompiled header, and whether it had one."""
    kept = []
    used_pch = False
    i = 0
    while i < len(words):
        w = words[i]
        if w in FILE_OPTIONS:
            i += 1
        elif w == '-include' and i + 1 < len(words) and words[i + 1].endswith('cmake_pch.hxx'):
            used_pch = True
            i += 1
        elif w == '-Winvalid-pch':
            used_pch = True
        elif w != '-MD':
            kept.append(w)
        i += 1
    return kept, used_pch


def ours(path, source_dir, build_dir):
    """A file of the tests or the sample hotel (the program's own build compiles the rest without either)."""
    if not path.startswith(source_dir + os.sep) or path.startswith(build_dir + os.sep):
        return False
    return os.path.relpath(path, source_dir).split(os.sep)[0] not in PROGRAM_FOLDERS


def files_to_check(source_dir, build_dir):
    """{file: (folder, compiler words)} for each file of ours compiled with the precompiled
    header or in a batch."""
    found = {}
    for directory, compiled, command in compile_entries(build_dir):
        words, used_pch = plain_words(command)
        files = compiled_files(compiled)
        if not used_pch and files == [compiled]:
            continue
        for path in files:
            if ours(path, source_dir, build_dir):
                found.setdefault(path, (directory, words))
    return found


def check(path, directory, words, source_dir, launcher):
    """None when path compiles on its own, else what the compiler said."""
    result = subprocess.run(launcher + words + ['-fsyntax-only', path], cwd=directory, capture_output=True,
                            text=True, env=dict(os.environ, CCACHE_BASEDIR=source_dir, CCACHE_NOHASHDIR='1'))
    if result.returncode != 0:
        return result.stderr.strip() or f'exit {result.returncode}'
    return None


def main(argv):
    jobs = os.cpu_count() or 4
    if len(argv) > 2 and argv[1] == '-j':
        jobs = int(argv[2])
        argv = argv[:1] + argv[3:]
    if len(argv) != 3:
        print(__doc__.strip().split('\n\n')[-2], file=sys.stderr)
        return 2
    source_dir = os.path.realpath(argv[1])
    build_dir = os.path.realpath(argv[2])
    todo = files_to_check(source_dir, build_dir)
    if not todo:
        print(f'no file compiled with a precompiled header or in a batch in {build_dir}', file=sys.stderr)
        return 1
    ccache = shutil.which('ccache')
    launcher = [ccache] if ccache else []
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = pool.map(lambda item: (item[0], check(item[0], *item[1], source_dir, launcher)),
                           sorted(todo.items()))
        for path, error in results:
            if error:
                failed += 1
                print(f'{os.path.relpath(path, source_dir)} does not compile on its own:\n{error}\n')
    if failed:
        print(f'{failed} files compile only with the precompiled header or their batch', file=sys.stderr)
        return 1
    print(f'check_test_includes: {len(todo)} files of the tests and the sample hotel compile on their own')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
