#!/usr/bin/env python3
"""Builds tests/l10n/same_as_english.json, the keys whose text stays the English
one, from the translators' lists.

    tools/same_as_english.py DIR

DIR holds one CODE.same.txt per language: a line per key, "key  reason" (lines
starting with # and blank lines are skipped). The keys of UNIVERSAL stay English
in every language and go under "*"; every other key goes under its language's
code with the translator's reason. Keys English does not have are left out and
named on the standard error.
"""
import glob
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Texts that may stay the same in every language: names, examples and unit
# symbols, not words (a language may still write its own).
UNIVERSAL = {
    "btn_std_wifi": "Wi-Fi is written so everywhere",
    "btn_act_wifi": "Wi-Fi is written so everywhere",
    "email_hint": "an example e-mail address",
    "room_numbers_hint": "example room numbers, digits only",
    "unit_g": "international unit symbol",
    "unit_kg": "international unit symbol",
    "unit_l": "international unit symbol",
    "unit_ml": "international unit symbol",
    "unit_oz": "unit symbol",
    "storage_gb": "international unit symbol",
}


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    english = json.load(open(os.path.join(ROOT, "assets/i18n/app.json"), encoding="utf-8"))["en"]
    out = {"*": {k: v for k, v in UNIVERSAL.items() if k in english}}
    for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.same.txt"))):
        code = os.path.basename(path).split(".")[0]
        keys = {}
        for line in open(path, encoding="utf-8"):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            key, _, reason = line.partition(" ")
            if key not in english:
                print(f"{code}: {key} is not an English key, left out", file=sys.stderr)
            elif key not in UNIVERSAL:
                keys[key] = reason.strip() or "the word is the same"
        if keys:
            out[code] = dict(sorted(keys.items()))
    target = os.path.join(ROOT, "tests/l10n/same_as_english.json")
    with open(target, "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=1)
        f.write("\n")
    print(f"{target}: {', '.join(f'{c}({len(k)})' for c, k in out.items())}")


if __name__ == "__main__":
    main()
