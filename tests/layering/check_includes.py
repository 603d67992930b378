#!/usr/bin/env python3
"""Checks that the libraries under src/ keep the direction their CMake files
give them, and that each CMake file names exactly what its library uses: a
file may include headers of its own library and of the libraries its
library's CMake file names (not those it reaches only through them, nor
those above it); and every library a CMake file names is included by one of
its library's files.

Usage: check_includes.py SRC_DIR. Prints each fault and exits 1 when there
is one, 0 otherwise."""

import pathlib
import re
import sys

SUBSYSTEM_CALL = re.compile(r"corvane_subsystem\(\s*(\w+)(.*?)\)", re.S)
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/', re.M)


def read_graph(src):
    """Each library's direct subsystem dependencies, from its CMakeLists.txt."""
    found = {}
    for cmake in sorted(src.glob("*/CMakeLists.txt")):
        match = SUBSYSTEM_CALL.search(cmake.read_text())
        if match:
            # A link that is there only when the target exists is a link.
            words = re.sub(r"\$<TARGET_NAME_IF_EXISTS:(\w+)>", r"\1", match.group(2)).split()
            deps = words[words.index("DEPS") + 1:] if "DEPS" in words else []
            found[match.group(1)] = deps
    return {name: {d for d in deps if d in found} for name, deps in found.items()}


def faults(src):
    graph = read_graph(src)
    out = []
    for lib in sorted(graph):
        used = set()
        for path in sorted((src / lib).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for target in INCLUDE_LINE.findall(path.read_text(errors="replace")):
                if target == lib or target not in graph:
                    continue
                used.add(target)
                if target not in graph[lib]:
                    out.append(f"{path.relative_to(src)}: includes {target}/, which {lib}/CMakeLists.txt does not name")
        for dep in sorted(graph[lib] - used):
            out.append(f"{lib}/CMakeLists.txt: links {dep}, which no file of {lib} includes")
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-2], file=sys.stderr)
        return 2
    found = faults(pathlib.Path(sys.argv[1]))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
