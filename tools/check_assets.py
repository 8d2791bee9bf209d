#!/usr/bin/env python3
"""Checks the art and sound set of Vellmira.

  check_assets.py [--root DIR] [NAMES_FILE ...]

Without a names file (or with --self) it checks the set itself: every file
that data/art/sprites.txt and data/sounds/sounds.txt list exists, every SVG is
well-formed and uses only what the rasteriser draws (no text, filters, CSS or
images), every WAV is 16-bit PCM with no clipped samples, every drawing note
of data/answers.tsv is known to and used by the picture generator, no answer
picture draws two main lines crossing where its notes do not say so (and the
generator still catches such a crossing on a fixture), and the whole set stays
under 20 MB.

With names files (or '-' for standard input) it checks that every sprite and
sound they name exists. One name per line: 'sprite NAME', 'sound NAME' (also
'sprite:NAME', 'sound:NAME'), or a bare NAME, which may be either. Blank lines
and lines starting with '#' are skipped.

Exit status 0 when everything is in place, 1 when something is missing or
wrong (each problem is printed on its own line), 2 on bad usage.
"""

import os
import struct
import sys
import wave
import xml.etree.ElementTree as ET

LIMIT_BYTES = 20 * 1024 * 1024
SPRITE_EXT = (".svg", ".png")
SOUND_EXT = (".wav", ".ogg")
SVG_ALLOWED = {"svg", "g", "defs", "path", "circle", "ellipse", "line", "polyline", "polygon", "rect",
               "linearGradient", "radialGradient", "stop"}


def index(folder, exts):
    """name -> path of every file under folder with one of exts."""
    found = {}
    if not os.path.isdir(folder):
        return found
    for base, _, files in os.walk(folder):
        for f in files:
            stem, ext = os.path.splitext(f)
            if ext.lower() in exts:
                found.setdefault(stem, os.path.join(base, f))
    return found


def read_list(path):
    """First column of a tab-separated list file (comments skipped)."""
    names = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                names.append(line.split("\t"))
    return names


def check_svg(path):
    try:
        tree = ET.parse(path)
    except ET.ParseError as e:
        return "not well-formed: %s" % e
    for el in tree.iter():
        tag = el.tag.split("}")[-1]
        if tag not in SVG_ALLOWED:
            return "uses <%s>" % tag
        if "style" in el.attrib or "filter" in el.attrib:
            return "uses a style or filter attribute"
    root = tree.getroot()
    if "width" not in root.attrib or "height" not in root.attrib:
        return "has no width and height"
    return None


def check_wav(path):
    try:
        with wave.open(path, "rb") as w:
            if w.getsampwidth() != 2:
                return "not 16-bit"
            n = w.getnframes()
            data = w.readframes(n)
    except (wave.Error, EOFError, OSError) as e:
        return "unreadable: %s" % e
    if n == 0:
        return "empty"
    samples = struct.unpack("<%dh" % (len(data) // 2), data)
    if max(abs(s) for s in samples) >= 32767:
        return "clips"
    return None


def check_self(root):
    problems = []
    art = os.path.join(root, "data", "art")
    snd = os.path.join(root, "data", "sounds")
    sprite_list = os.path.join(art, "sprites.txt")
    sound_list = os.path.join(snd, "sounds.txt")
    for lst in (sprite_list, sound_list):
        if not os.path.isfile(lst):
            problems.append("missing list %s" % lst)
    if problems:
        return problems
    for cols in read_list(sprite_list):
        if len(cols) < 2:
            problems.append("sprites.txt: bad row %r" % "\t".join(cols))
            continue
        path = os.path.join(art, cols[1])
        if not os.path.isfile(path):
            problems.append("sprite %s: file %s missing" % (cols[0], cols[1]))
        elif path.endswith(".svg"):
            err = check_svg(path)
            if err:
                problems.append("sprite %s: %s" % (cols[0], err))
    for cols in read_list(sound_list):
        if len(cols) < 2:
            problems.append("sounds.txt: bad row %r" % "\t".join(cols))
            continue
        path = os.path.join(snd, cols[1])
        if not os.path.isfile(path):
            problems.append("sound %s: file %s missing" % (cols[0], cols[1]))
        elif path.endswith(".wav"):
            err = check_wav(path)
            if err:
                problems.append("sound %s: %s" % (cols[0], err))
    problems += check_answer_notes(root)
    total = 0
    for folder in (art, snd):
        for base, _, files in os.walk(folder):
            total += sum(os.path.getsize(os.path.join(base, f)) for f in files)
    if total >= LIMIT_BYTES:
        problems.append("art and sound set is %.1f MB, over the 20 MB limit" % (total / 1048576.0))
    return problems


def check_answer_notes(root):
    """Every drawing note of data/answers.tsv is one the picture generator knows and uses."""
    answers = os.path.join(root, "data", "answers.tsv")
    tools = os.path.join(root, "tools")
    if not os.path.isfile(answers) or not os.path.isfile(os.path.join(tools, "art_answers.py")):
        return []
    sys.path.insert(0, tools)
    try:
        import art_answers
    finally:
        sys.path.pop(0)
    _, _, problems = art_answers.render_all(art_answers.read_answers(answers))
    return problems + check_crossing_rule(art_answers)


# A life line drawn straight down the middle of the palm cuts the heart and head lines in their
# middles: the generator must refuse it unless its notes declare both crossings.
CROSSING_FIXTURE = "view=palm; feature=life_line; from=mount_apollo; to=wrist_center; shape=straight"


def check_crossing_rule(art_answers):
    """The picture generator's rule that main lines do not cross unless declared, tried on a
    fixture (so that a change that loses the rule fails here, not on the card screen)."""
    def crossing_problems(notes):
        row = {"test": 0, "question": 1, "answer": 1, "card": 1, "suffix": "a", "caption": "",
               "notes": art_answers.parse_notes(notes)}
        _, _, problems = art_answers.render_all([row])
        return [p for p in problems if "crosses the" in p]
    out = []
    undeclared = crossing_problems(CROSSING_FIXTURE)
    if not (any("heart" in p for p in undeclared) and any("head" in p for p in undeclared)):
        out.append("picture generator: a life line across the heart and head lines is not reported")
    if crossing_problems(CROSSING_FIXTURE + "; crosses=heart_line,head_line"):
        out.append("picture generator: a declared crossing is still reported")
    return out


def parse_name(line):
    line = line.strip()
    if not line or line.startswith("#"):
        return None
    for sep in (":", " ", "\t"):
        if sep in line:
            kind, _, name = line.partition(sep)
            kind = kind.strip().lower()
            if kind in ("sprite", "sound"):
                return kind, name.strip()
    return "any", line


def check_names(root, lines):
    sprites = index(os.path.join(root, "data", "art"), SPRITE_EXT)
    sounds = index(os.path.join(root, "data", "sounds"), SOUND_EXT)
    problems = []
    for line in lines:
        parsed = parse_name(line)
        if parsed is None:
            continue
        kind, name = parsed
        if not name:
            continue
        ok = ((kind in ("sprite", "any") and name in sprites) or
              (kind in ("sound", "any") and name in sounds))
        if not ok:
            problems.append("missing %s: %s" % ("sprite or sound" if kind == "any" else kind, name))
    return problems


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = []
    self_check = False
    args = list(argv[1:])
    while args:
        a = args.pop(0)
        if a == "--root":
            if not args:
                print("--root needs a folder", file=sys.stderr)
                return 2
            root = args.pop(0)
        elif a == "--self":
            self_check = True
        elif a in ("-h", "--help"):
            print(__doc__)
            return 0
        else:
            files.append(a)
    problems = []
    if self_check or not files:
        problems += check_self(root)
    for f in files:
        try:
            if f == "-":
                lines = sys.stdin.read().splitlines()
            else:
                with open(f, encoding="utf-8") as fh:
                    lines = fh.read().splitlines()
        except OSError as e:
            problems.append("cannot read %s: %s" % (f, e))
            continue
        problems += check_names(root, lines)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
