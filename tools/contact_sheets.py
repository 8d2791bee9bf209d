#!/usr/bin/env python3
"""Contact sheets of the answer pictures: one PNG per question card with every
answer's picture and its caption, for looking at the set card by card.

  tools/contact_sheets.py [OUT_DIR] [TEST[.CARD] ...]     (default /tmp/sheets)

Pictures are drawn by the same SVG rasteriser as the app (SDL2_image) and the
captions by SDL2_ttf in DejaVu Sans, all of which scripts/bootstrap installs;
Python's standard library does the rest. Not used by the build.
"""

import csv
import ctypes
import ctypes.util
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ART = os.path.join(ROOT, "data", "art", "answers")
FONTS = [os.path.join(ROOT, "data", "fonts", "DejaVuSans.ttf"),
         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"]

PIC = 260          # picture side in pixels
PAD = 8            # space round every tile
CAPTION_H = 34     # two caption lines under each picture
TITLE_H = 28
COLUMNS = 4
BACKGROUND = (0x1d, 0x17, 0x33)
SHEET = (0xf2, 0xee, 0xf8)
TEXT = (0x20, 0x1a, 0x30)
ARGB8888 = 0x16362004   # SDL_PIXELFORMAT_ARGB8888


class Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("w", ctypes.c_int), ("h", ctypes.c_int)]


class Color(ctypes.Structure):
    _fields_ = [("r", ctypes.c_uint8), ("g", ctypes.c_uint8), ("b", ctypes.c_uint8), ("a", ctypes.c_uint8)]


class Surface(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_uint32), ("format", ctypes.c_void_p), ("w", ctypes.c_int),
                ("h", ctypes.c_int), ("pitch", ctypes.c_int), ("pixels", ctypes.c_void_p)]


def _lib(name, soname):
    path = ctypes.util.find_library(name) or soname
    try:
        return ctypes.CDLL(path)
    except OSError:
        sys.exit("contact_sheets: cannot load %s (scripts/bootstrap installs it)" % soname)


class Sdl:
    """The few calls of SDL2, SDL2_image and SDL2_ttf that a sheet needs."""

    def __init__(self):
        self.sdl = _lib("SDL2-2.0", "libSDL2-2.0.so.0")
        self.img = _lib("SDL2_image-2.0", "libSDL2_image-2.0.so.0")
        self.ttf = _lib("SDL2_ttf-2.0", "libSDL2_ttf-2.0.so.0")
        S = ctypes.POINTER(Surface)
        vp, ci, cu = ctypes.c_void_p, ctypes.c_int, ctypes.c_uint32
        self._sig(self.sdl, "SDL_RWFromConstMem", vp, [ctypes.c_char_p, ci])
        self._sig(self.sdl, "SDL_RWclose", ci, [vp])
        self._sig(self.sdl, "SDL_CreateRGBSurfaceWithFormat", S, [cu, ci, ci, ci, cu])
        self._sig(self.sdl, "SDL_FreeSurface", None, [S])
        self._sig(self.sdl, "SDL_FillRect", ci, [S, ctypes.POINTER(Rect), cu])
        self._sig(self.sdl, "SDL_MapRGB", cu, [vp, ctypes.c_uint8, ctypes.c_uint8, ctypes.c_uint8])
        self._sig(self.sdl, "SDL_UpperBlit", ci, [S, ctypes.POINTER(Rect), S, ctypes.POINTER(Rect)])
        self._sig(self.sdl, "SDL_GetError", ctypes.c_char_p, [])
        self._sig(self.img, "IMG_LoadSizedSVG_RW", S, [vp, ci, ci])
        self._sig(self.img, "IMG_SavePNG", ci, [S, ctypes.c_char_p])
        self._sig(self.ttf, "TTF_Init", ci, [])
        self._sig(self.ttf, "TTF_OpenFont", vp, [ctypes.c_char_p, ci])
        self._sig(self.ttf, "TTF_RenderUTF8_Blended", S, [vp, ctypes.c_char_p, Color])
        if self.ttf.TTF_Init() != 0:
            sys.exit("contact_sheets: SDL_ttf does not start")
        self.font = self.title_font = None
        for f in FONTS:
            if os.path.isfile(f):
                self.font = self.ttf.TTF_OpenFont(f.encode(), 12)
                self.title_font = self.ttf.TTF_OpenFont(f.encode(), 16)
                break

    @staticmethod
    def _sig(lib, name, res, args):
        fn = getattr(lib, name)
        fn.restype, fn.argtypes = res, args

    def surface(self, w, h, rgb):
        s = self.sdl.SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, ARGB8888)
        self.sdl.SDL_FillRect(s, None, self.sdl.SDL_MapRGB(s.contents.format, *rgb))
        return s

    def fill(self, s, x, y, w, h, rgb):
        self.sdl.SDL_FillRect(s, ctypes.byref(Rect(x, y, w, h)),
                              self.sdl.SDL_MapRGB(s.contents.format, *rgb))

    def svg(self, path, side):
        """The SVG drawn side pixels high as the app draws it, its width from its own shape."""
        with open(path, "rb") as f:
            data = f.read()
        rw = self.sdl.SDL_RWFromConstMem(data, len(data))
        s = self.img.IMG_LoadSizedSVG_RW(rw, 0, side)
        self.sdl.SDL_RWclose(rw)
        return s if s else None

    def blit(self, src, dst, x, y):
        self.sdl.SDL_UpperBlit(src, None, dst, ctypes.byref(Rect(x, y, 0, 0)))

    def text(self, dst, font, s, x, y, width):
        """One line of s at x, y, cut with an ellipsis to width; returns what did not fit."""
        if not font or not s:
            return ""
        words, line = s.split(" "), ""
        while words:
            trial = (line + " " + words[0]).strip()
            img = self.ttf.TTF_RenderUTF8_Blended(font, trial.encode(), Color(*TEXT, 255))
            fits = img and img.contents.w <= width
            if img:
                self.sdl.SDL_FreeSurface(img)
            if not fits and line:
                break
            line = trial
            words.pop(0)
        img = self.ttf.TTF_RenderUTF8_Blended(font, line.encode(), Color(*TEXT, 255))
        if img:
            self.blit(img, dst, x, y)
            self.sdl.SDL_FreeSurface(img)
        return " ".join(words)

    def save(self, s, path):
        if self.img.IMG_SavePNG(s, path.encode()) != 0:
            sys.exit("contact_sheets: cannot write %s: %s" % (path, self.sdl.SDL_GetError().decode()))


def rows(path):
    with open(path, encoding="utf-8") as f:
        lines = [l for l in f if not l.startswith("#")]
    return list(csv.DictReader(lines, delimiter="\t"))


def sheet(sdl, t, c, answers, captions, dest):
    n = len(answers)
    cols = min(COLUMNS, n)
    tile_w, tile_h = PIC + 2 * PAD, PIC + CAPTION_H + 2 * PAD
    out = sdl.surface(cols * tile_w, TITLE_H + ((n + cols - 1) // cols) * tile_h, SHEET)
    sdl.text(out, sdl.title_font, "card %d.%d" % (t, c), PAD, 4, cols * tile_w)
    for i, r in enumerate(answers):
        x = (i % cols) * tile_w + PAD
        y = TITLE_H + (i // cols) * tile_h + PAD
        sdl.fill(out, x, y, PIC, PIC, BACKGROUND)
        pic = sdl.svg(os.path.join(ART, r["sprite"] + ".svg"), PIC)
        if pic:
            sdl.blit(pic, out, x + (PIC - pic.contents.w) // 2, y)
            sdl.sdl.SDL_FreeSurface(pic)
        cap = "%s %s: %s" % (r["answer"], r["suffix"], captions.get((t, c, int(r["answer"])), ""))
        rest = sdl.text(out, sdl.font, cap, x, y + PIC + 2, PIC)
        sdl.text(out, sdl.font, rest, x, y + PIC + 17, PIC)
    sdl.save(out, dest)
    sdl.sdl.SDL_FreeSurface(out)


def main(argv):
    if len(argv) > 1 and argv[1] in ("-h", "--help"):
        print(__doc__)
        return 0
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
    sdl = Sdl()
    for (t, c), answers in sorted(cards.items()):
        if want and str(t) not in want and "%d.%d" % (t, c) not in want:
            continue
        dest = os.path.join(out, "card_%02d_%d.png" % (t, c))
        sheet(sdl, t, c, answers, captions, dest)
        print(dest)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
