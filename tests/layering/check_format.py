#!/usr/bin/env python3
"""Checks that every C and C++ source under src/, tests/, bench/ and fuzz/
is laid out as clang-format 14 lays it out with the repository's
.clang-format; code that keeps a hand layout says so between
`// clang-format off` and `// clang-format on`.

Usage: check_format.py CLANG_FORMAT ROOT. Prints each file that does not
match, and any reason the check could not run, and exits 1 when there is
one, 0 otherwise."""

import concurrent.futures
import pathlib
import re
import subprocess
import sys

FOLDERS = ("src", "tests", "bench", "fuzz")
SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
VIOLATION = re.compile(r"^(.*?):\d+:\d+: (?:error|warning): code should be clang-formatted", re.M)
# Files per clang-format run, so that a command line stays short, and runs
# at a time.
BATCH = 100
WORKERS = 4


def sources(root):
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SUFFIXES and path.is_file():
                yield path


def faults(clang_format, root):
    try:
        version = subprocess.run([clang_format, "--version"], capture_output=True, text=True)
    except OSError as error:
        return [f"{clang_format}: cannot run ({error.strerror})"]
    if version.returncode != 0 or not re.search(r"version 14\.", version.stdout):
        said = (version.stdout.strip() or version.stderr.strip()).splitlines()
        return [f"{clang_format}: not clang-format 14 ({said[0] if said else 'says no version'})"]
    if not (root / ".clang-format").is_file():
        return [f"{root}: has no .clang-format"]
    files = [str(p) for p in sources(root)]
    batches = [files[start:start + BATCH] for start in range(0, len(files), BATCH)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
        runs = list(pool.map(lambda batch: subprocess.run(
            [clang_format, "--dry-run", "-Werror", *batch], capture_output=True, text=True), batches))
    bad = set()
    for done in runs:
        named = {pathlib.Path(name) for name in VIOLATION.findall(done.stderr)}
        if done.returncode != 0 and not named:
            return [f"{clang_format} failed: {done.stderr.strip()}"]
        bad |= named
    return [f"{p.relative_to(root)}: not as clang-format lays it out (clang-format -i fixes it)" for p in sorted(bad)]


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-3], file=sys.stderr)
        return 2
    found = faults(sys.argv[1], pathlib.Path(sys.argv[2]).resolve())
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
