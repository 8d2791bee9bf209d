#!/usr/bin/env python3
"""Checks that the folders of src/ and the modules of engine/ include each other in one
direction only.

Usage:
    tools/include_order.py            check every file under src/ and engine/ (exit 1 on an
                                      upward include)
    tools/include_order.py --graph    also print each folder -> folder edge with its count
    tools/include_order.py --root DIR check the tree at DIR instead of this checkout
    tools/include_order.py --map      also check the engine's module map of docs/architecture.md
                                      against the tree
    tools/include_order.py --self     check the checker on small trees with one upward include

The folders of src/ and the modules of engine/ (its folders; each folder of engine/backend is
a module of its own) are ranked below, lowest first. A file may include files of its own
folder and of folders ranked lower; an include of a higher folder (which would allow a cycle)
is reported with its file and line. A folder missing from the ranking is reported too, so a
new folder gets its place. Files directly in src/ (main.cpp) rank above every folder. A call
that has to go up a folder of src/ goes through a hook of src/core/hooks.h instead. Besides,
engine/ never includes src/, and SDL headers are included only under engine/backend.

The map of the engine's modules in docs/architecture.md (the block under "Engine modules and
their order") has one row per module, lowest first: its name, what it holds and the modules it
includes ("-" for none), the columns two spaces apart or more. With --map, a row missing or
extra, out of the order, or listing other includes than the module's files have is reported.
Exit status 0 when sound, 1 when a check failed, 2 on bad usage.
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

# The engine's modules, lowest first. backend/ttf is the font library under the text module;
# backend/sdl implements the window, input, sound and drawing for the modules before it.
ENGINE_ORDER = [
    "core", "log", "time", "routine", "object", "platform", "settings", "store", "net",
    "input", "audio", "backend/ttf", "text", "ui", "anim", "scene", "fx", "transition",
    "services", "app", "runner", "backend/sdl",
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"src/([^/"]+)/')
ENGINE_INCLUDE = re.compile(r'^\s*#\s*include\s*"engine/((?:backend/)?[^/"]+)/')
APP_INCLUDE = re.compile(r'^\s*#\s*include\s*"src/')
SDL_INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](SDL2?/|SDL[_.])')


def rank(folder, order=ORDER):
    return order.index(folder) if folder in order else None


def check_include(where, prefix, own, own_rank, to, order, kind, problems):
    """One include of `prefix + to` from a file of `prefix + own` (ranked `own_rank`): `to`
    must have a place in `order` and rank no higher than `own`."""
    to_rank = rank(to, order)
    if to_rank is None:
        problems.append(f"{where}: includes {prefix}{to}, a {kind} with no place in the order "
                        f"{order}")
    elif to_rank > own_rank:
        problems.append(f"{where}: {prefix}{own} includes {prefix}{to}, which is above it "
                        f"(order, lowest first: {' < '.join(order)})")


def check_src(root, edges, problems):
    src = os.path.join(root, "src")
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
                    check_include(f"{rel}:{n}", "src/", own or "", own_rank, to, ORDER, "folder",
                                  problems)


def engine_module(parts):
    if len(parts) < 2:
        return None
    if parts[0] == "backend" and len(parts) > 2:
        return "backend/" + parts[1]
    return parts[0]


def check_engine(root, edges, problems, modules):
    base = os.path.join(root, "engine")
    for dirpath, _, files in os.walk(base):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp", ".c")):
                continue
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, root)
            own = engine_module(os.path.relpath(path, base).split(os.sep))
            if own is not None:
                modules.add(own)
            own_rank = rank(own, ENGINE_ORDER)
            if own_rank is None:
                problems.append(f"{rel}: engine module {own} has no place in the order {ENGINE_ORDER}")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for n, line in enumerate(f, 1):
                    if APP_INCLUDE.match(line):
                        problems.append(f"{rel}:{n}: the engine includes the app (src/)")
                    elif SDL_INCLUDE.match(line) and not own.startswith("backend/"):
                        problems.append(f"{rel}:{n}: an SDL header outside engine/backend")
                    m = ENGINE_INCLUDE.match(line)
                    if not m or m.group(1) == own:
                        continue
                    to = m.group(1)
                    edges[("engine/" + own, "engine/" + to)] += 1
                    check_include(f"{rel}:{n}", "engine/", own, own_rank, to, ENGINE_ORDER,
                                  "module", problems)


MAP_DOC = os.path.join("docs", "architecture.md")
MAP_HEADING = "## Engine modules and their order"


def read_map(path):
    """The rows of the module map: [(line number, module, [modules it includes])], the
    includes None for a row that is not three columns; None when the document has no map."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    try:
        at = lines.index(MAP_HEADING)
        start = next(i for i in range(at, len(lines)) if lines[i].startswith("```")) + 1
    except (ValueError, StopIteration):
        return None
    rows = []
    for n in range(start, len(lines)):
        if lines[n].startswith("```"):
            break
        cells = re.split(r"\s{2,}", lines[n].strip())
        if cells == [""]:
            continue
        includes = cells[2].split() if len(cells) == 3 else None
        rows.append((n + 1, cells[0], [] if includes == ["-"] else includes))
    return rows


def check_map(root, edges, modules, problems):
    doc = os.path.join(root, MAP_DOC)
    rows = read_map(doc) if os.path.exists(doc) else None
    if rows is None:
        problems.append(f"{MAP_DOC}: no module map under \"{MAP_HEADING}\"")
        return
    listed = [module for _, module, _ in rows]
    for module in sorted(modules - set(listed)):
        problems.append(f"{MAP_DOC}: no row for the engine module {module}")
    wanted = [m for m in ENGINE_ORDER if m in listed]
    for n, module, includes in rows:
        where = f"{MAP_DOC}:{n}"
        if includes is None:
            problems.append(f"{where}: not a row of three columns two spaces apart (module, what "
                            f"it holds, the modules it includes or -)")
            continue
        if module not in modules:
            problems.append(f"{where}: a row for {module}, which is no module of engine/")
            continue
        actual = {b[len("engine/"):] for (a, b) in edges if a == "engine/" + module}
        if set(includes) != actual:
            extra, missing = sorted(set(includes) - actual), sorted(actual - set(includes))
            problems.append(f"{where}: {module} includes {' '.join(sorted(actual)) or '-'}"
                            + (f"; the row leaves out {' '.join(missing)}" if missing else "")
                            + (f"; the row lists {' '.join(extra)}, which it does not include"
                               if extra else ""))
    if [m for m in listed if m in wanted] != wanted:
        problems.append(f"{MAP_DOC}: the rows are not in the order of the modules, lowest first: "
                        f"{' '.join(wanted)}")


def check(root, graph, map_check=False):
    problems = []
    edges = collections.Counter()
    modules = set()
    if os.path.isdir(os.path.join(root, "src")):
        check_src(root, edges, problems)
    if os.path.isdir(os.path.join(root, "engine")):
        check_engine(root, edges, problems, modules)
    if map_check:
        check_map(root, edges, modules, problems)
    if graph:
        for (a, b), count in sorted(edges.items()):
            print(f"{a} -> {b}  {count}")
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


def self_check():
    """A tree whose core includes tests fails with that line named; the same tree with the
    include turned downward passes. The same for the engine: an upward include between
    modules, an SDL header outside the backend and an include of the app are each named."""
    with tempfile.TemporaryDirectory() as root:
        def write(rel, text):
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                f.write(text)

        def problems(map_check=False):
            err = io.StringIO()
            with contextlib.redirect_stderr(err):
                failed = check(root, False, map_check)
            return failed, err.getvalue()

        write("src/core/a.h", '#pragma once\n#include "src/core/b.h"\n')
        write("src/tests/t.cpp", '#include "src/core/a.h"\n')
        write("src/core/b.h", '#pragma once\n// note\n#include "src/tests/t.h"\n')
        failed, err = problems()
        if failed != 1 or "src/core/b.h:3: src/core includes src/tests" not in err:
            print("self-check: the upward include was not reported:\n" + err, file=sys.stderr)
            return 1
        write("src/core/b.h", "#pragma once\n")
        write("src/extra/x.cpp", "")
        failed, err = problems()
        if failed != 1 or "folder src/extra has no place" not in err:
            print("self-check: the unranked folder was not reported:\n" + err, file=sys.stderr)
            return 1
        os.remove(os.path.join(root, "src/extra/x.cpp"))

        write("engine/ui/ui.cpp", '#include "engine/ui/ui.h"\n#include "engine/text/font.h"\n')
        write("engine/text/font.cpp", '#include "engine/backend/ttf/ttf.h"\n#include "engine/ui/ui.h"\n')
        write("engine/text/font.h", "#pragma once\n#include <SDL2/SDL_ttf.h>\n")
        write("engine/backend/ttf/ttf.cpp", '#include <SDL2/SDL_ttf.h>\n')
        write("engine/backend/sdl/video.cpp", '#include "engine/ui/ui.h"\n#include "src/app/app_entry.h"\n')
        failed, err = problems()
        wanted = ["engine/text/font.cpp:2: engine/text includes engine/ui, which is above it",
                  "engine/text/font.h:2: an SDL header outside engine/backend",
                  "engine/backend/sdl/video.cpp:2: the engine includes the app (src/)"]
        missing = [w for w in wanted if w not in err]
        if failed != 1 or missing or len(err.strip().splitlines()) != len(wanted):
            print("self-check: the engine's faults were not reported as they are:\n" + err,
                  file=sys.stderr)
            return 1
        write("engine/text/font.cpp", '#include "engine/backend/ttf/ttf.h"\n')
        write("engine/text/font.h", "#pragma once\n")
        write("engine/backend/sdl/video.cpp", '#include "engine/ui/ui.h"\n')
        if check(root, False) != 0:
            print("self-check: a sound tree failed", file=sys.stderr)
            return 1

        # The module map: a row that leaves out an include, one that lists one too many, a
        # module without a row and rows out of order are each named; the true map passes.
        def doc(rows):
            write(MAP_DOC, "# Architecture\n\n" + MAP_HEADING + "\n\nText.\n\n```\n" +
                  "".join(f"{m:<13}{what:<22}{inc}\n" for m, what, inc in rows) + "```\n")

        true_map = [("backend/ttf", "the font library", "-"), ("text", "fonts, layout", "backend/ttf"),
                    ("ui", "Rect, Image, input", "text"), ("backend/sdl", "window", "ui")]
        doc(true_map)
        if check(root, False, True) != 0:
            print("self-check: the true module map failed", file=sys.stderr)
            return 1
        doc([("text", "fonts, layout", "-"), ("backend/ttf", "the font library", "-"),
             ("ui", "Rect, Image, input", "text backend/ttf")])
        failed, err = problems(map_check=True)
        wanted = ["docs/architecture.md:8: text includes backend/ttf; the row leaves out backend/ttf",
                  "docs/architecture.md:10: ui includes text; the row lists backend/ttf, which it "
                  "does not include",
                  "no row for the engine module backend/sdl",
                  "the rows are not in the order of the modules, lowest first"]
        missing = [w for w in wanted if w not in err]
        if failed != 1 or missing or len(err.strip().splitlines()) != len(wanted):
            print("self-check: the map's faults were not reported as they are:\n" + err,
                  file=sys.stderr)
            return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--graph", action="store_true", help="print the folder -> folder edges")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--map", action="store_true",
                        help="check the module map of docs/architecture.md too")
    parser.add_argument("--self", action="store_true", help="check the checker")
    args = parser.parse_args()
    if args.self:
        return self_check()
    if not os.path.isdir(os.path.join(args.root, "src")):
        print(f"no src/ under {args.root}", file=sys.stderr)
        return 2
    return check(args.root, args.graph, args.map)


if __name__ == "__main__":
    sys.exit(main())
