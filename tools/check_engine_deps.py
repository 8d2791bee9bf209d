#!/usr/bin/env python3
"""Checks that the engine's modules depend one way.

Usage:
    tools/check_engine_deps.py            check engine/ against the module order below
    tools/check_engine_deps.py --edges    also list every module -> module include edge
    tools/check_engine_deps.py --self     check the checker on a small made-up tree

A module is a folder of engine/ (engine/text, engine/ui, ...). A file of a module may include
headers of its own module and of the modules before it in ORDER, never of a later one, so the
include graph has no cycle. Besides, engine/ never includes the app (src/), and SDL headers
are included only inside engine/backend. Exit status 0 when all holds, 1 otherwise.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Lowest first. The backend implements the interfaces the modules before it define.
ORDER = [
    "core", "log", "time", "routine", "object", "platform", "settings", "store", "net",
    "input", "audio", "text", "ui", "anim", "scene", "fx", "transition", "services", "app",
    "runner", "backend",
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SDL_HEADER = re.compile(r"^SDL2?/|^SDL[_.]")
SOURCE_EXT = (".h", ".hpp", ".cpp", ".c")


def scan(files):
    """files: {relative path under engine/: text}. Returns (edges, problems) where edges maps
    (from, to) to the 'path:line' places of its includes."""
    edges, problems = {}, []
    for path, text in sorted(files.items()):
        module = path.split("/", 1)[0]
        for n, line in enumerate(text.splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quote, target = m.groups()
            where = "engine/%s:%d" % (path, n)
            if quote == '"' and target.startswith("src/"):
                problems.append("%s: the engine includes the app (%s)" % (where, target))
            elif SDL_HEADER.search(target) and module != "backend":
                problems.append("%s: SDL header outside engine/backend (%s)" % (where, target))
            elif quote == '"' and target.startswith("engine/"):
                to = target.split("/")[1]
                if to != module:
                    edges.setdefault((module, to), []).append(where)
    return edges, problems


def cycles(edges):
    """The strongly connected components of more than one module, each as a sorted list."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on, out = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sorted(out)


def order_problems(edges, modules, order):
    rank = {m: i for i, m in enumerate(order)}
    problems = ["engine/%s: module missing from the order in %s" % (m, os.path.basename(__file__))
                for m in sorted(modules) if m not in rank]
    for (a, b), places in sorted(edges.items()):
        if a in rank and b in rank and rank[b] > rank[a]:
            problems.append("%s -> %s goes against the order (%s)" % (a, b, ", ".join(places)))
    return problems


def check(files, order, show_edges=False):
    modules = {p.split("/", 1)[0] for p in files if "/" in p}
    edges, problems = scan(files)
    if show_edges:
        for (a, b), places in sorted(edges.items()):
            print("%-10s -> %-10s %d" % (a, b, len(places)))
    for comp in cycles(edges):
        problems.append("cycle between modules: " + ", ".join(comp))
    problems += order_problems(edges, modules, order)
    return problems


def read_engine():
    base = os.path.join(ROOT, "engine")
    files = {}
    for d, _, names in os.walk(base):
        for name in names:
            if name.endswith(SOURCE_EXT):
                full = os.path.join(d, name)
                with open(full, encoding="utf-8", errors="replace") as f:
                    files[os.path.relpath(full, base).replace(os.sep, "/")] = f.read()
    return files


def self_check():
    tree = {
        "core/types.h": "#include <cmath>\n",
        "ui/ui.cpp": '#include "engine/ui/ui.h"\n#include "engine/ui/text.h"\n',
        "text/text.cpp": '#include "engine/core/types.h"\n#include "engine/ui/layout.h"\n',
        "text/font.h": "#include <SDL2/SDL_ttf.h>\n",
        "backend/fonts.cpp": '#include <SDL2/SDL_ttf.h>\n#include "engine/ui/text.h"\n',
        "extra/x.cpp": '#include "src/core/globals.h"\n',
    }
    got = check(tree, ["core", "text", "ui", "backend"])
    want = [
        "engine/text/font.h:1: SDL header outside engine/backend (SDL2/SDL_ttf.h)",
        "engine/extra/x.cpp:1: the engine includes the app (src/core/globals.h)",
        "cycle between modules: text, ui",
        "engine/extra: module missing from the order in check_engine_deps.py",
        "text -> ui goes against the order (engine/text/text.cpp:2)",
    ]
    if sorted(got) != sorted(want):
        print("self check failed:\n  got  %s\n  want %s" % (got, want))
        return 1
    print("self check passed")
    return 0


def main(argv):
    if "--self" in argv:
        return self_check()
    problems = check(read_engine(), ORDER, show_edges="--edges" in argv)
    for p in problems:
        print(p)
    if problems:
        print("%d problem(s); modules in order: %s" % (len(problems), ", ".join(ORDER)))
        return 1
    print("engine modules depend one way: " + " < ".join(ORDER))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
