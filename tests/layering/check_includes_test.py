#!/usr/bin/env python3
"""The include check on small trees: each fault it must report, and a tree
that keeps its direction."""

import pathlib
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(__file__).with_name("check_includes.py")

# core <- low <- high; each case's files on top of that tree (a file of the
# same name replaces the tree's), and the faults expected (empty: the tree
# passes).
CASES = [
    ("keeps its direction", {"high/a.cpp": '#include "low/x.h"\n#include "high/b.h"\n'}, []),
    ("includes a library above it", {"low/x.cpp": '#include "high/b.h"\n'},
     ["low/x.cpp: includes high/, which low/CMakeLists.txt does not name"]),
    ("includes a library reached only through another", {"high/a.cpp": '#include "low/x.h"\n#include "core/c.h"\n'},
     ["high/a.cpp: includes core/, which high/CMakeLists.txt does not name"]),
    ("names a library it does not use", {"high/a.cpp": '#include <vector>\n'},
     ["high/CMakeLists.txt: links low, which no file of high includes"]),
    ("links a library above it, and includes it",
     {"low/CMakeLists.txt": "corvane_subsystem(low DEPS core high)", "low/x.cpp": '#include "high/b.h"\n'},
     ["low/CMakeLists.txt: links high, which is not before low in the building order"]),
    ("links a library above it outside its own call",
     {"low/x.cpp": '#include "high/b.h"\n',
      "high/CMakeLists.txt": "corvane_subsystem(high DEPS low)\ntarget_link_libraries(low PRIVATE high)"},
     ["low/CMakeLists.txt: links high, which is not before low in the building order"]),
    ("links the program's library", {"main/CMakeLists.txt": "add_library(shell STATIC x.cpp)",
                                     "low/CMakeLists.txt": "corvane_subsystem(low DEPS core shell)"},
     ["low/CMakeLists.txt: links shell, which is not before low in the building order"]),
    ("links a library built after it in the order",
     {"CMakeLists.txt": "foreach(subsystem high low core)"},
     ["high/CMakeLists.txt: links low, which is not before high in the building order",
      "low/CMakeLists.txt: links core, which is not before low in the building order"]),
    ("a library missing from the building order", {"CMakeLists.txt": "foreach(subsystem core high)"},
     ["high/CMakeLists.txt: links low, which is not before high in the building order",
      "low/CMakeLists.txt: low is not in the building order of CMakeLists.txt"]),
    ("no building order", {"CMakeLists.txt": "add_subdirectory(core)"},
     ["CMakeLists.txt: names no building order (foreach(subsystem ...))"]),
]
BASE = {
    "CMakeLists.txt": "foreach(subsystem core low high)\n  add_subdirectory(${subsystem})\nendforeach()",
    "core/CMakeLists.txt": "corvane_subsystem(core DEPS fmt::fmt)",
    "low/CMakeLists.txt": "corvane_subsystem(low DEPS core $<TARGET_NAME_IF_EXISTS:fmt>)",
    "high/CMakeLists.txt": "corvane_subsystem(high SUBDIRS sub DEPS\n  low PkgConfig::X)",
    "low/x.h": '#include "core/c.h"\n',
    "high/a.cpp": '#include "low/x.h"\n',
}


def run_case(files):
    with tempfile.TemporaryDirectory() as root:
        src = pathlib.Path(root)
        for name, text in {**BASE, **files}.items():
            (src / name).parent.mkdir(parents=True, exist_ok=True)
            (src / name).write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), str(src)], capture_output=True, text=True)
        return done.returncode, done.stdout.splitlines()


def main():
    failed = 0
    for title, files, expected in CASES:
        code, lines = run_case(files)
        if lines != expected or code != (1 if expected else 0):
            print(f"{title}: exit {code}, said {lines}, expected {expected}")
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
