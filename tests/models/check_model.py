#!/usr/bin/env python3
"""Runs one reference model script and checks that every number it prints is
pinned by the C++ tests that name the script, so that a pinned table cannot
drift from the model that computed it.

usage: check_model.py <tests folder> <script>

The tests that pin a model are the .cpp and .h files under the tests folder
that name its script. A printed number matches a number written in one of
them when the two agree to the precision of the less precise of them (a test
may pin fewer digits than the model prints).
"""

import bisect
import math
import os
import re
import subprocess
import sys

# Lines of a model's output that are not pinned number for number: values the
# tests write as expressions (7 * One, L"\xfffd"), columns a test leaves out,
# and notes on how the model got its figures.
UNPINNED_LINES = {
    "bit_patterns_model.py": [r"^\s*b'"],
    "fixed_model.py": [
        r"^  \{-?(30064771072|3|7|4503599627370496|21474836480|9223372036854775807),",
        r"^cube roots",
        r"^  \{-?(281474976710656|2251799813685248|7599824371187712|562949953421312|140737488355328|0), ",
    ],
    "lua_fixed_model.py": [r"-9223372036854775808\},$"],
    "random_model.py": [r"^  \{2882343476\}", r"^default seed:", r"full span"],
    "sector_model.py": [r"^  \{-2147483648, 2147483647"],
    "star_system_model.py": [r"^  square roots", r"planet a type"],
    "vector_hash_model.py": [r"^rotate \(1, 0, 0\) about \(0, 0, 2\)"],
}

# A number stands alone: not part of a name (collision_name_399890), not the
# digits of a word (1a, 3x2); C suffixes (f, u, ull) may follow.
_NUMBER = re.compile(
    r"(?<![\w.])(?P<sign>-)?"
    r"(?:(?P<hexfloat>0[xX][0-9a-fA-F]+\.[0-9a-fA-F]*[pP][-+]?\d+)"
    r"|(?P<hex>0[xX][0-9a-fA-F]+)"
    r"|(?P<dec>(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?))"
    r"(?:[fF]|[uU]?[lL]{0,2})(?![\w.])")


def _parse(match):
    """Returns (value, slack): the number and half the step of its last
    written digit, or 0 for a number that is exact as written."""
    sign = -1.0 if match.group("sign") else 1.0
    if match.group("hexfloat"):
        return sign * float.fromhex(match.group("hexfloat")), 0.0
    if match.group("hex"):
        return sign * int(match.group("hex"), 16), 0.0
    text = match.group("dec")
    mantissa, _, exponent = text.lower().partition("e")
    if "." not in mantissa and not exponent:
        return sign * int(text), 0.0
    # Only a number written with many digits is taken as a rounded one: a
    # short literal (1.0, 0.25) stands for itself, else it would match any
    # model figure near it.
    significant = len(mantissa.replace(".", "").lstrip("0"))
    decimals = len(mantissa.partition(".")[2])
    quantum = 0.5 * 10.0 ** (int(exponent or 0) - decimals) if significant >= 5 else 0.0
    return sign * float(text), quantum


def numbers_in(text):
    return [_parse(m) for m in _NUMBER.finditer(text)]


def test_sources_naming(folder, name):
    found = []
    for root, _, files in os.walk(folder):
        for file_name in files:
            if file_name.endswith((".cpp", ".h")):
                path = os.path.join(root, file_name)
                with open(path, encoding="utf-8", errors="replace") as file:
                    if name in file.read():
                        found.append(path)
    return sorted(found)


def _agree(a, b):
    (x, qx), (y, qy) = a, b
    if isinstance(x, int) and isinstance(y, int):
        return x == y
    slack = max(qx, qy) * (1 + 1e-9) + 1e-12 * max(abs(x), abs(y))
    return abs(float(x) - float(y)) <= slack


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    tests_folder, script = argv
    name = os.path.basename(script)
    ignores = [re.compile(pattern) for pattern in UNPINNED_LINES.get(name, [])]
    sources = test_sources_naming(tests_folder, name)
    if not sources:
        print(f"no test under {tests_folder} names {name}", file=sys.stderr)
        return 1

    run = subprocess.run([sys.executable, script], capture_output=True, text=True)
    if run.returncode != 0:
        print(f"{script} failed with status {run.returncode}:\n{run.stderr}", file=sys.stderr)
        return 1

    pinned = []
    for source in sources:
        with open(source, encoding="utf-8") as file:
            pinned += numbers_in(file.read())
    pinned.sort(key=lambda number: float(number[0]))
    keys = [float(number[0]) for number in pinned]

    widest = max((slack for _, slack in pinned), default=0.0)

    def is_pinned(number):
        value = float(number[0])
        reach = 2 * (number[1] + widest) + 1e-9 * abs(value)
        first = bisect.bisect_left(keys, value - reach)
        last = bisect.bisect_right(keys, value + reach)
        return any(_agree(number, candidate) for candidate in pinned[first:last])

    missing = []
    for line in run.stdout.splitlines():
        if any(pattern.search(line) for pattern in ignores):
            continue
        for match in _NUMBER.finditer(line):
            number = _parse(match)
            if not math.isfinite(float(number[0])) or not is_pinned(number):
                missing.append((match.group(0), line.strip()))
    if missing:
        print(f"{script}: {len(missing)} printed numbers are pinned by none of "
              f"{', '.join(sources)}:", file=sys.stderr)
        for token, line in missing:
            print(f"  {token}   in: {line}", file=sys.stderr)
        return 1
    print(f"{script}: all printed numbers are pinned")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
