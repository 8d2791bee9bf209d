#!/usr/bin/env python3
"""Rebuilds every picture of Vellmira from the repository alone.

  data/art/ui/<name>.svg           interface sprites (art_ui)
  data/art/answers/<name>.svg      answer pictures of the question cards, drawn
                                   from the drawing notes of data/answers.tsv
  data/art/answers/pictures.tsv    per answer: picture, arrow count, arrow points
  data/art/sprites.txt             every sprite name with its file

Sprite names are the file names without folder and extension. Answer pictures
are named t<test>_q<card>_a<answer> (card = the card number within its test,
which is the question number for tests 1..14; both questions of a test 15 card
share its pictures; answer = the answer number on the card).

Usage: make_art.py [repository root]   (standard library only)
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import art_answers  # noqa: E402
import art_ui  # noqa: E402


def clean(folder, ext):
    os.makedirs(folder, exist_ok=True)
    for f in os.listdir(folder):
        if f.endswith(ext):
            os.remove(os.path.join(folder, f))


def write_text(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(HERE)
    art = os.path.join(root, "data", "art")
    ui_dir = os.path.join(art, "ui")
    ans_dir = os.path.join(art, "answers")
    clean(ui_dir, ".svg")
    clean(ans_dir, ".svg")

    sprites = []
    texts = {}
    for name, build, what in art_ui.catalogue():
        out = build()
        text = out if isinstance(out, str) else out.text()
        texts[name] = text
        write_text(os.path.join(ui_dir, name + ".svg"), text)
        sprites.append((name, "ui/" + name + ".svg", what))
    for alias, name in art_ui.ALIASES:
        write_text(os.path.join(ui_dir, alias + ".svg"), texts[name])
        sprites.append((alias, "ui/" + alias + ".svg", "the same picture as " + name))

    answers_tsv = os.path.join(root, "data", "answers.tsv")
    rows = art_answers.read_answers(answers_tsv)
    manifest, problems = art_answers.build_all(rows, ans_dir)
    if problems:
        for p in problems:
            print("make_art: " + p, file=sys.stderr)
        return 1
    lines = ["# answer pictures: test, card, answer, suffix, sprite, arrows, arrow points, arrow directions",
             "# points: x,y fractions of the picture (0,0 top left) where each arrow image points,",
             "# one per arrow image in order (arrow<test>_<card><suffix><k> for several); directions: per",
             "# arrow, degrees clockwise from standing above its point, then the other sides from which it",
             "# covers none of the feature (a/b/c); keep: x0,y0,x1,y1 fractions of",
             "# the part a crop keeps in view (the feature and what it is compared against), empty for",
             "# the none badge; written by tools/make_art.py",
             "test\tcard\tanswer\tsuffix\tsprite\tarrows\tpoints\tdirections\tkeep"]
    for test, card, answer, suffix, name, arrows, points, dirs, keep in manifest:
        ps = " ".join("%.3f,%.3f" % p for p in points)
        ds = " ".join("/".join("%d" % d for d in ds_) for ds_ in dirs)
        ks = ",".join("%.3f" % v for v in keep) if keep else ""
        lines.append("%d\t%d\t%d\t%s\t%s\t%d\t%s\t%s\t%s" % (test, card, answer, suffix, name, arrows, ps, ds, ks))
        sprites.append((name, "answers/" + name + ".svg", "answer %s of card %d.%d" % (suffix, test, card)))
    write_text(os.path.join(ans_dir, "pictures.tsv"), "\n".join(lines) + "\n")

    out = ["# sprite name<TAB>file under data/art<TAB>what it is (written by tools/make_art.py)"]
    out += ["%s\t%s\t%s" % s for s in sprites]
    write_text(os.path.join(art, "sprites.txt"), "\n".join(out) + "\n")
    print("%d sprites (%d answer pictures) written to %s" % (len(sprites), len(manifest), art))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
