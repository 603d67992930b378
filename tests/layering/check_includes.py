#!/usr/bin/env python3
"""Checks that the libraries under src/ keep the building order of
src/CMakeLists.txt, and that each CMake file names exactly what its library
uses: a library links (in its corvane_subsystem DEPS or a
target_link_libraries call) only libraries before it in the building order;
a file may include headers of its own library and of the libraries its
library's CMake file names (not those it reaches only through them, nor
those above it); and every library a CMake file names is included by one of
its library's files.

Usage: check_includes.py SRC_DIR. Prints each fault and exits 1 when there
is one, 0 otherwise."""

import pathlib
import re
import sys

SUBSYSTEM_CALL = re.compile(r"corvane_subsystem\(\s*(\w+)(.*?)\)", re.S)
LINK_CALL = re.compile(r"target_link_libraries\(\s*(\w+)(.*?)\)", re.S)
LIBRARY_CALL = re.compile(r"add_library\(\s*(\w+)")
BUILDING_ORDER = re.compile(r"foreach\(\s*subsystem\s+([\w\s]*?)\)")
INCLUDE_LINE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/', re.M)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}


def link_words(text):
    # A link that is there only when the target exists is a link.
    return re.sub(r"\$<TARGET_NAME_IF_EXISTS:(\w+)>", r"\1", text).split()


def read_links(src):
    """Each library's links, from the CMake files under src/, and the names
    of the other libraries built there."""
    texts = {cmake: cmake.read_text() for cmake in sorted(src.rglob("CMakeLists.txt"))}
    links, others = {}, set()
    for cmake, text in texts.items():
        match = SUBSYSTEM_CALL.search(text)
        if match and cmake.parent.parent == src:
            words = link_words(match.group(2))
            links[match.group(1)] = words[words.index("DEPS") + 1:] if "DEPS" in words else []
        others |= set(LIBRARY_CALL.findall(text))
    for text in texts.values():
        for target, rest in LINK_CALL.findall(text):
            if target in links:
                links[target] += [w for w in link_words(rest) if w not in LINK_KEYWORDS]
    return links, others - set(links)


def order_faults(src, links, others):
    """Links to a library that is not before the linking one in the
    building order."""
    top = src / "CMakeLists.txt"
    match = BUILDING_ORDER.search(top.read_text()) if top.is_file() else None
    if not match:
        return ["CMakeLists.txt: names no building order (foreach(subsystem ...))"]
    order = match.group(1).split()
    out = []
    for lib in sorted(links):
        if lib not in order:
            out.append(f"{lib}/CMakeLists.txt: {lib} is not in the building order of CMakeLists.txt")
            continue
        before = set(order[:order.index(lib)])
        for dep in links[lib]:
            if (dep in links or dep in others) and dep not in before:
                out.append(f"{lib}/CMakeLists.txt: links {dep}, which is not before {lib} in the building order")
    return out


def faults(src):
    links, others = read_links(src)
    out = order_faults(src, links, others)
    graph = {name: {d for d in deps if d in links} for name, deps in links.items()}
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
