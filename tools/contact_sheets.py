#!/usr/bin/env python3
"""Contact sheets of the answer pictures: one PNG per question card with every
answer's picture and its caption, for looking at the set card by card.

  tools/contact_sheets.py [OUT_DIR] [TEST[.CARD] ...]

Needs rsvg-convert (librsvg2-bin) and montage (imagemagick); not used by the build.
"""

import csv
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ART = os.path.join(ROOT, "data", "art", "answers")


def rows(path):
    with open(path, encoding="utf-8") as f:
        lines = [l for l in f if not l.startswith("#")]
    return list(csv.DictReader(lines, delimiter="\t"))


def main(argv):
    out = argv[1] if len(argv) > 1 else "/tmp/sheets"
    want = set(argv[2:])
    os.makedirs(out, exist_ok=True)
    captions = {}
    for r in rows(os.path.join(ROOT, "data", "answers.tsv")):
        t, q = int(r["test"]), int(r["question"])
        card = (q + 1) // 2 if t == 15 else q
        captions.setdefault((t, card, int(r["answer"])), r["caption"])
    cards = {}
    for r in rows(os.path.join(ART, "pictures.tsv")):
        cards.setdefault((int(r["test"]), int(r["card"])), []).append(r)
    tmp = tempfile.mkdtemp()
    for (t, c), answers in sorted(cards.items()):
        if want and str(t) not in want and "%d.%d" % (t, c) not in want:
            continue
        args = []
        for r in answers:
            png = os.path.join(tmp, r["sprite"] + ".png")
            subprocess.run(["rsvg-convert", "-h", "260", "-b", "#1d1733", "-o", png,
                            os.path.join(ART, r["sprite"] + ".svg")], check=True)
            cap = captions.get((t, c, int(r["answer"])), "")
            args += ["-label", "%s %s: %s" % (r["answer"], r["suffix"], cap), png]
        dest = os.path.join(out, "card_%02d_%d.png" % (t, c))
        subprocess.run(["montage"] + args + ["-tile", "4x", "-geometry", "+8+8", "-pointsize", "13",
                        "-title", "card %d.%d" % (t, c), dest], check=True)
        print(dest)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
