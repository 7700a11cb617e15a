"""tools/check_run_modules.py: ./run's build holds every module the program
loads, and the check fails when one is left out or one is added that nothing
loads.

Usage: run_modules_test.py <source dir> <build dir>; the build dir's own
ninja files (any configuration of this project) stand for ./run's.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

SOURCE_DIR = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ''
BUILD_DIR = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ''
CHECK = os.path.join(SOURCE_DIR, 'tools', 'check_run_modules.py')


def check(source_dir, build_dir):
    return subprocess.run([sys.executable, CHECK, source_dir, build_dir], capture_output=True, text=True)


def source_with_run(folder, targets):
    """A source folder with the program's real sources and a ./run that builds <targets>."""
    for sub in ('app', 'runner'):
        os.symlink(os.path.join(SOURCE_DIR, sub), os.path.join(folder, sub))
    with open(os.path.join(SOURCE_DIR, 'run'), encoding='utf-8') as f:
        run = f.read()
    lines = [l for l in run.splitlines() if l.startswith('cmake --build')]
    assert len(lines) == 1, 'expected one build line in ./run'
    words = lines[0].split()
    kept = words[:words.index('--target') + 1] + targets
    with open(os.path.join(folder, 'run'), 'w', encoding='utf-8') as f:
        f.write(run.replace(lines[0], ' '.join(kept)))
    return folder


def ninja_build(folder, modules_of_program, other_modules=()):
    """A build folder whose target tavio_program builds the runner and <modules_of_program>."""
    rules = textwrap.dedent('''\
        rule link
          command = c++ -shared -o $out
        rule link_exe
          command = c++ -o $out
        build tavio: link_exe
        ''')
    for m in list(modules_of_program) + list(other_modules):
        rules += f'build data/{m}: link\n'
    rules += 'build tavio_program: phony tavio ' + ' '.join(f'data/{m}' for m in modules_of_program) + '\n'
    with open(os.path.join(folder, 'build.ninja'), 'w', encoding='utf-8') as f:
        f.write(rules)
    return folder


class RunModulesCheck(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='run-modules-')
        self.addCleanup(shutil.rmtree, self.tmp)

    def folder(self, name):
        path = os.path.join(self.tmp, name)
        os.mkdir(path)
        return path

    def test_this_build_builds_every_module_the_program_loads(self):
        if not os.path.exists(os.path.join(BUILD_DIR, 'build.ninja')):
            self.skipTest('the build folder is not a ninja build')
        result = check(SOURCE_DIR, BUILD_DIR)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_run_line_without_the_whole_program_fails(self):
        if not os.path.exists(os.path.join(BUILD_DIR, 'build.ninja')):
            self.skipTest('the build folder is not a ninja build')
        # The runner alone builds the application and the bell's player but
        # not the browser, which only the application loads.
        source = source_with_run(self.folder('src'), ['tavio', 'tavio_sample_server'])
        result = check(source, BUILD_DIR)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn('loads browser.so', result.stdout)
        self.assertNotIn('loads app.so', result.stdout)

    def test_a_module_dropped_or_added_is_named(self):
        source = source_with_run(self.folder('src'), ['tavio_program'])
        cases = [
            ('whole', ['app.so', 'browser.so', 'sound.so'], [], 0, []),
            ('browser dropped', ['app.so', 'sound.so'], ['browser.so'], 1, ['loads browser.so']),
            ('bell dropped', ['app.so', 'browser.so'], [], 1, ['loads sound.so']),
            ('one nothing loads', ['app.so', 'browser.so', 'sound.so', 'extra.so'], [], 1,
             ['build data/extra.so, which the program never loads']),
        ]
        for name, built, elsewhere, code, says in cases:
            with self.subTest(name):
                build = ninja_build(self.folder(name.replace(' ', '-')), built, elsewhere)
                result = check(source, build)
                self.assertEqual(result.returncode, code, result.stdout + result.stderr)
                for text in says:
                    self.assertIn(text, result.stdout)


if __name__ == '__main__':
    unittest.main(argv=sys.argv[:1], verbosity=2)
