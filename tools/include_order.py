#!/usr/bin/env python3
"""Checks that the folders of src/ include each other in one direction only.

Usage:
    tools/include_order.py            check every file under src/ (exit 1 on an upward include)
    tools/include_order.py --graph    also print each folder -> folder edge with its count
    tools/include_order.py --root DIR check the tree at DIR instead of this checkout
    tools/include_order.py --self     check the checker on a small tree with one upward include

The folders are ranked below, lowest first. A file may include files of its own folder and of
folders ranked lower; an include of a higher folder (which would allow a cycle) is reported
with its file and line. A folder missing from the ranking is reported too, so a new folder
gets its place. Files directly in src/ (main.cpp) rank above every folder. A call that has to
go up a folder goes through a hook of src/core/hooks.h instead. Exit status 0 when sound,
1 when a check failed, 2 on bad usage.
"""

import argparse
import collections
import contextlib
import io
import os
import re
import sys
import tempfile

ORDER = ["core", "readings", "tests", "start", "textentry", "scenes", "app"]
TOP = len(ORDER)  # files directly in src/

INCLUDE = re.compile(r'^\s*#\s*include\s*"src/([^/"]+)/')


def rank(folder):
    return ORDER.index(folder) if folder in ORDER else None


def check(root, graph):
    src = os.path.join(root, "src")
    problems = []
    edges = collections.Counter()
    for dirpath, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            parts = os.path.relpath(path, src).split(os.sep)
            own = parts[0] if len(parts) > 1 else None
            own_rank = TOP if own is None else rank(own)
            if own_rank is None:
                problems.append(f"{rel}: folder src/{own} has no place in the order {ORDER}")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for n, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or m.group(1) == own:
                        continue
                    to = m.group(1)
                    edges[(own or "src", to)] += 1
                    to_rank = rank(to)
                    if to_rank is None:
                        problems.append(f"{rel}:{n}: includes src/{to}, a folder with no place "
                                        f"in the order {ORDER}")
                    elif to_rank > own_rank:
                        problems.append(f"{rel}:{n}: src/{own or ''} includes src/{to}, which "
                                        f"is above it (order, lowest first: {' < '.join(ORDER)})")
    if graph:
        for (a, b), count in sorted(edges.items()):
            print(f"{a} -> {b}  {count}")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


def self_check():
    """A tree whose core includes tests fails with that line named; the same tree with the
    include turned downward passes."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)
        write("src/core/a.h", '#pragma once\n#include "src/core/b.h"\n')
        write("src/tests/t.cpp", '#include "src/core/a.h"\n')
        write("src/core/b.h", '#pragma once\n// note\n#include "src/tests/t.h"\n')
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            failed = check(root, False)
        if failed != 1 or "src/core/b.h:3: src/core includes src/tests" not in err.getvalue():
            print("self-check: the upward include was not reported:\n" + err.getvalue(),
                  file=sys.stderr)
            return 1
        write("src/core/b.h", "#pragma once\n")
        write("src/extra/x.cpp", "")
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            failed = check(root, False)
        if failed != 1 or "folder src/extra has no place" not in err.getvalue():
            print("self-check: the unranked folder was not reported:\n" + err.getvalue(),
                  file=sys.stderr)
            return 1
        os.remove(os.path.join(root, "src/extra/x.cpp"))
        if check(root, False) != 0:
            print("self-check: a sound tree failed", file=sys.stderr)
            return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--graph", action="store_true", help="print the folder -> folder edges")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--self", action="store_true", help="check the checker")
    args = parser.parse_args()
    if args.self:
        return self_check()
    if not os.path.isdir(os.path.join(args.root, "src")):
        print(f"no src/ under {args.root}", file=sys.stderr)
        return 2
    return check(args.root, args.graph)


if __name__ == "__main__":
    sys.exit(main())
