#!/usr/bin/env python3
"""The format check on small trees: each fault it must report, and a tree
that passes.

Usage: check_format_test.py CLANG_FORMAT"""

import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("check_format.py")

GOOD = "int f() { return 1; }\n"
BAD = "int  f( ) {return 1;}\n"
STYLE = "BasedOnStyle: LLVM\n"
FAULT = ": not as clang-format lays it out (clang-format -i fixes it)"

# Each case's files, and the lines expected (empty: the tree passes).
CASES = [
    ("every source laid out", {"src/a/x.cpp": GOOD, "tests/a/y.h": GOOD}, []),
    ("sources in each checked folder",
     {"src/a/x.cpp": BAD, "tests/a/y.h": BAD, "bench/z.cpp": BAD, "fuzz/w.c": BAD, "src/a/ok.cpp": GOOD},
     ["bench/z.cpp" + FAULT, "fuzz/w.c" + FAULT, "src/a/x.cpp" + FAULT, "tests/a/y.h" + FAULT]),
    ("hand layout outside the checked folders and in other files",
     {"tools/x.cpp": BAD, "build/y.cpp": BAD, "src/a/s.lua": BAD}, []),
]


def run(clang_format, files, style=STYLE):
    with tempfile.TemporaryDirectory() as root:
        tree = pathlib.Path(root)
        if style is not None:
            (tree / ".clang-format").write_text(style)
        for name, text in files.items():
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            (tree / name).write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), clang_format, str(tree)], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


def main():
    clang_format = sys.argv[1]
    failed = 0
    for title, files, expected in CASES:
        code, lines = run(clang_format, files)
        if lines != expected or code != (1 if expected else 0):
            print(f"{title}: exit {code}, said {lines}, expected {expected}")
            failed += 1
    # Without the repository's style clang-format would fall back to its own:
    # the check refuses to run rather than pass on another layout.
    code, lines = run(clang_format, {"src/a/x.cpp": GOOD}, style=None)
    if code != 1 or len(lines) != 1 or not lines[0].endswith(": has no .clang-format"):
        print(f"no .clang-format: exit {code}, said {lines}")
        failed += 1
    # A program that is not clang-format 14 (here: one that prints nothing)
    # fails the check instead of passing every file.
    code, lines = run("true", {"src/a/x.cpp": BAD})
    if code != 1 or len(lines) != 1 or "not clang-format 14" not in lines[0]:
        print(f"not clang-format 14: exit {code}, said {lines}")
        failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
