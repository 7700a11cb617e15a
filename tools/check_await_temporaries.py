#!/usr/bin/env python3
"""Finds a co_await whose awaited call builds a temporary in its arguments.

GCC 12 destroys a temporary with a destructor that lives inside a co_await
expression wrongly in optimised code (twice, or while it is still in use):
a QString made by a text lookup, a braced record or a lambda passed to the
awaited call corrupts the heap at -O2 and passes at -O0. So the arguments of
an awaited call are named locals or plain values, built on the lines before:

    const ui::SheetHeader header{rowText(t, place), {}};
    const QString code = co_await ui::showActionSheet(this, actions, header);

The check reads the source, not types, so it is strict: an argument is a
name (with members, subscripts and a leading & or *), std::move of one, a
number, a character, true, false, nullptr or this, a static_cast of one of
those, or a view or character type with no destructor (QLatin1String,
QChar, a std::chrono duration) made from names. Anything else (a string, a call, braces, a lambda, arithmetic) is
reported with its file and line; name it first. Usage:

    check_await_temporaries.py <folder or file>...

Exits 1 when it finds one, 0 when none.
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.cpp', '.h', '.hpp', '.cc')

IDENT = r'[A-Za-z_]\w*'
NAME = rf'(?:::)?{IDENT}(?:::{IDENT})*'
# A name with member accesses and subscripts whose insides are themselves
# plain; a smart pointer's get() or a QPointer's data() is a plain pointer.
ACCESS = rf'{NAME}(?:(?:\.|->){IDENT}|\[\s*[^\[\]()"]*\s*\]|\.(?:get|data)\(\s*\))*'
# Views and characters that own nothing and have no destructor to run.
TRIVIAL = r'(?:QLatin1String|QLatin1StringView|QLatin1Char|QChar|QStringView|std::chrono::\w+)'
PLAIN = re.compile(
    rf'''^(?:
        [&*]?\s*{ACCESS}
      | std::move\(\s*[&*]?{ACCESS}\s*\)
      | {TRIVIAL}\(\s*[^()"]*\)
      | static_cast<[^<>()]*>\(\s*[&*]?{ACCESS}\s*\)
      | -?(?:0[xX][0-9a-fA-F']+|[0-9][0-9']*(?:\.[0-9]*)?(?:[eE][-+]?[0-9]+)?)[uUlLfF]*
      | '(?:\\.|[^'\\])'
      | true | false | nullptr | this
      | &{NAME}
    )$''', re.VERBOSE)


def number_before(text, i):
    """Whether the token that ends just before text[i] is a number. Its
    last character alone cannot tell: u'0' (a prefixed character) is not
    1'000, and read as a separator it swallowed the lines after it."""
    j = i
    while j > 0 and (text[j - 1].isalnum() or text[j - 1] in "_'."):
        j -= 1
    return j < i and text[j].isdigit()


def strip(text):
    """Blanks comments and the insides of string literals, keeping every
    newline (so line numbers stay) and the quotes (so a string still shows)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j) or ' ')
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            open_paren = text.find('(', i + 2)
            delim = text[i + 2:open_paren]
            end = text.find(')' + delim + '"', open_paren)
            end = n if end < 0 else end + len(delim) + 2
            out.append('"' + '\n' * text.count('\n', i, end) + '"')
            i = end
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == '\\' else 1
            out.append('""')
            i = j + 1
        elif c == "'" and i > 0 and number_before(text, i) and i + 1 < n and text[i + 1].isdigit():
            # a digit separator, 1'000
            out.append(c)
            i += 1
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == '\\' else 1
            out.append("'x'")
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


CLOSE = {'(': ')', '[': ']', '{': '}'}


def balanced(text, i):
    """Index just past the bracket group that opens at text[i]."""
    stack = [CLOSE[text[i]]]
    j = i + 1
    while j < len(text) and stack:
        c = text[j]
        if c in CLOSE:
            stack.append(CLOSE[c])
        elif c in ')]}':
            if c != stack[-1]:
                return -1
            stack.pop()
        j += 1
    return j if not stack else -1


def split_args(inner):
    args, depth, start = [], 0, 0
    angle = 0
    for k, c in enumerate(inner):
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif c == ',' and depth == 0 and angle == 0:
            args.append(inner[start:k])
            start = k + 1
    args.append(inner[start:])
    return [a.strip() for a in args if a.strip()]


def skip_space(text, i):
    while i < len(text) and text[i].isspace():
        i += 1
    return i


def template_args_end(text, i):
    """Index past a template argument list opening at text[i] == '<', or -1."""
    depth = 0
    j = i
    while j < len(text):
        c = text[j]
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
            if depth == 0:
                return j + 1
        elif c in ';{}' or (c == '(' and depth == 0):
            return -1
        j += 1
    return -1


def awaited_arguments(text, i):
    """The argument lists (and subscripts) of the postfix expression that
    starts at text[i], the operand of a co_await."""
    groups = []
    i = skip_space(text, i)
    if i < len(text) and text[i] == '(':
        end = balanced(text, i)
        if end < 0:
            return groups
        inner = text[i + 1:end - 1]
        groups.append(('(', inner))
        i = end
    else:
        m = re.compile(NAME).match(text, i)
        if not m:
            return groups
        i = m.end()
    while True:
        j = skip_space(text, i)
        if j >= len(text):
            break
        c = text[j]
        if c == '<':
            end = template_args_end(text, j)
            if end < 0:
                break
            i = end
        elif c in '([':
            end = balanced(text, j)
            if end < 0:
                break
            groups.append((c, text[j + 1:end - 1]))
            i = end
        elif text.startswith('->', j) or c == '.':
            k = j + (2 if c == '-' else 1)
            m = re.compile(IDENT).match(text, skip_space(text, k))
            if not m:
                break
            i = m.end()
        elif text.startswith('::', j):
            m = re.compile(IDENT).match(text, skip_space(text, j + 2))
            if not m:
                break
            i = m.end()
        else:
            break
    return groups


def findings(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = strip(f.read())
    found = []
    for m in re.finditer(r'\bco_await\b', text):
        line = text.count('\n', 0, m.start()) + 1
        groups = awaited_arguments(text, m.end())
        bad = []
        for kind, inner in groups:
            for arg in split_args(inner):
                flat = ' '.join(arg.split())
                if not PLAIN.match(flat):
                    bad.append(flat)
        if bad:
            found.append((line, bad))
    return found


def files(roots):
    for root in roots:
        if os.path.isfile(root):
            yield root
            continue
        for folder, dirs, names in os.walk(root):
            dirs.sort()
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(folder, name)


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().split('\n\n')[-2], file=sys.stderr)
        return 2
    count = 0
    for path in files(argv[1:]):
        for line, bad in findings(path):
            count += 1
            shown = ', '.join(b if len(b) <= 60 else b[:57] + '...' for b in bad)
            print(f'{path}:{line}: co_await builds a temporary in its arguments: {shown}')
    if count:
        print(f'{count} co_await expressions build temporaries; name each argument on a line '
              'before the co_await (GCC 12 destroys such temporaries wrongly in optimised code).',
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
