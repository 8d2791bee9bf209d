"""Interface sprites of Vellmira: backgrounds, logo, buttons, panels, icons,
device pictures, faces, keys, particles and the reading card's hand.

Sprites that the screens colour (buttons, panels, tabs, plain icons) are drawn
in white and light grey, so the colour an image is given multiplies into them;
sprites that are never coloured (logo, backgrounds, device pictures, faces,
particles, the reading hand) carry the palette themselves.
"""

import math
import random

from art_hand import FINGERS, Hand
from art_svg import (DIM, FAINT, GOLD, GOLD_LIGHT, INK, NIGHT, NIGHT2, NIGHT3, RED, RED_LIGHT, WHITE,
                     Svg, add, dir_from_angle, lerp, move, mul, perp, polyline, pts, rot, sample_curve,
                     smooth)

LIGHT = "#d7deef"   # the grey of the parts of white sprites that sit a step back


def icon_svg(size=128):
    return Svg(size, size, (0, 0, 128, 128))


def stroke(svg, d, color=WHITE, w=8, **kw):
    svg.path(d, stroke=color, stroke_width=w, stroke_linecap="round", stroke_linejoin="round", **kw)


# --- backgrounds -----------------------------------------------------------------

def background(seed, glow_x=0.5, glow_y=0.35, warm=0.0):
    svg = Svg(1920, 1080)
    # Soft light and small stars: a larger window enlarges the picture at its own size.
    svg.max_scale = 1
    g = svg.gradient_linear([(0, "#0e1a3d", 1), (0.55, NIGHT, 1), (1, "#070d22", 1)])
    svg.rect(0, 0, 1920, 1080, fill=g)
    halo = svg.gradient_radial([(0, "#2a3f86", 0.55), (0.6, "#16245a", 0.25), (1, NIGHT, 0)])
    svg.ellipse((1920 * glow_x, 1080 * glow_y), 1100, 700, fill=halo)
    rng = random.Random(seed)
    for _ in range(140):
        x, y = rng.uniform(0, 1920), rng.uniform(0, 1080)
        r = rng.choice((1.2, 1.5, 1.8, 2.4, 3.0))
        c = GOLD_LIGHT if rng.random() < 0.15 else "#c8d4f4"
        svg.circle((x, y), r, fill=c, fill_opacity=rng.uniform(0.25, 0.8))
    return svg


def moon():
    """The thin crescent of the night sky: a disc less a larger part of a second one, open to
    the background; the scenes place it clear of their controls."""
    svg = Svg(120, 120)
    (ax, ay), ra = (58.0, 62.0), 46.0  # the lit disc
    (bx, by), rb = (78.0, 50.0), 42.0  # the disc that hides it
    dx, dy = bx - ax, by - ay
    d = math.hypot(dx, dy)
    along = (ra * ra - rb * rb + d * d) / (2 * d)
    h = math.sqrt(ra * ra - along * along)
    mx, my = ax + along * dx / d, ay + along * dy / d
    p1 = (mx + h * dy / d, my - h * dx / d)
    p2 = (mx - h * dy / d, my + h * dx / d)
    svg.path(f"M {p1[0]:.2f} {p1[1]:.2f} A {ra} {ra} 0 1 0 {p2[0]:.2f} {p2[1]:.2f} "
             f"A {rb} {rb} 0 0 1 {p1[0]:.2f} {p1[1]:.2f} Z",
             fill=GOLD_LIGHT, fill_opacity=0.85)
    return svg


# --- logo: an emblem and the name in a stroke lettering ------------------------------

LETTERS = {
    "V": (10, [[(0, 0), (5, 14), (10, 0)]]),
    "E": (8, [[(8, 0), (0, 0), (0, 14), (8, 14)], [(0, 7), (6, 7)]]),
    "L": (8, [[(0, 0), (0, 14), (8, 14)]]),
    "M": (12, [[(0, 14), (0, 0), (6, 9), (12, 0), (12, 14)]]),
    "I": (0, [[(0, 0), (0, 14)]]),
    "R": (9, [[(0, 14), (0, 0), (5, 0)], [(5, 0), (8.6, 1.6), (8.6, 5.4), (5, 7)], [(5, 7), (0, 7)],
              [(4.5, 7), (9, 14)]]),
    "A": (10, [[(0, 14), (5, 0), (10, 14)], [(2.2, 9), (7.8, 9)]]),
}


def word_paths(word, x, y, scale, gap=4.5):
    """Path data of a word in the stroke lettering, with its total width."""
    out = []
    cx = x
    for ch in word:
        w, strokes = LETTERS[ch]
        for s in strokes:
            pts_ = [(cx + px * scale, y + py * scale) for px, py in s]
            if ch == "R" and len(s) == 4 and s[0] == (5, 0):
                out.append(smooth(pts_))
            else:
                out.append(polyline(pts_))
        cx += (w + gap) * scale
    return out, cx - x - gap * scale


def emblem(svg, c, r, color=GOLD, w=7.0):
    """A palm inside a ring, with a crescent: the app's mark."""
    svg.circle(c, r, fill=NIGHT2, stroke=color, stroke_width=w)
    h = Hand().layout()
    # fit the hand design space (about 80..350 x 30..500) into the ring
    s = r * 1.45 / 470.0
    svg.begin(transform="translate(%s %s) scale(%s) translate(-215 -270)" % (c[0], c[1] + r * 0.06, s))
    parts = h.parts()
    for d in parts:
        svg.path(d, fill=color, stroke=color, stroke_width=w * 1.4 / s * 0.5, stroke_linejoin="round")
    for d in parts:
        svg.path(d, fill=NIGHT2)
    for name in ("heart", "head", "life"):
        svg.path(smooth(h.line_points(name)), stroke=color, stroke_width=w * 0.7 / s * 0.5,
                 stroke_linecap="round")
    svg.end()
    svg.circle(add(c, (r * 0.52, -r * 0.55)), r * 0.16, fill=GOLD_LIGHT)
    svg.circle(add(c, (r * 0.58, -r * 0.61)), r * 0.14, fill=NIGHT2)


def logo():
    svg = Svg(1024, 320)
    emblem(svg, (160, 160), 120)
    paths, width = word_paths("VELLMIRA", 322, 112, 6.9)
    for d in paths:
        stroke(svg, d, GOLD, 12)
    for d in paths:
        stroke(svg, d, GOLD_LIGHT, 4)
    return svg


def logo_light():
    """The neon light of the logo's name: a glow that the main menu flickers."""
    svg = Svg(1024, 320)
    paths, width = word_paths("VELLMIRA", 322, 112, 6.9)
    for w, op in ((44, 0.10), (28, 0.16), (16, 0.3)):
        for d in paths:
            stroke(svg, d, GOLD, w, stroke_opacity=op)
    for d in paths:
        stroke(svg, d, "#fff4d2", 5)
    return svg


def maker_logo():
    """The maker's mark shown at start-up."""
    svg = Svg(512, 512)
    svg.circle((256, 256), 200, fill="none", stroke=GOLD, stroke_width=10)
    svg.circle((256, 256), 176, fill="none", stroke=GOLD, stroke_width=3, stroke_opacity=0.6)
    # a seven-point star made of strokes
    pts_ = [add((256, 256), mul(dir_from_angle(k * 360 / 7.0 * 3), 130)) for k in range(8)]
    stroke(svg, polyline(pts_), GOLD_LIGHT, 9)
    svg.circle((256, 256), 22, fill=RED)
    return svg


# --- plates: buttons, panels, boxes, tabs (white: the screens colour them) -------------

def plate(w, h, r, fill=WHITE, border=None, bw=0, inner=None):
    svg = Svg(w, h)
    m = bw / 2 + 1
    svg.rect(m, m, w - 2 * m, h - 2 * m, rx=r, fill=fill, stroke=border, stroke_width=bw or None)
    if inner:
        svg.rect(m + inner[0], m + inner[0], w - 2 * (m + inner[0]), h - 2 * (m + inner[0]),
                 rx=max(1, r - inner[0]), fill="none", stroke=inner[1], stroke_width=inner[2])
    return svg


def button():
    svg = Svg(512, 160)
    svg.slice = (56, 56, 56, 56)
    g = svg.gradient_linear([(0, WHITE, 1), (1, LIGHT, 1)])
    svg.rect(4, 4, 504, 152, rx=48, fill=g)
    svg.rect(14, 14, 484, 132, rx=40, fill="none", stroke=WHITE, stroke_width=3, stroke_opacity=0.7)
    return svg


def button_round():
    svg = Svg(160, 160)
    g = svg.gradient_linear([(0, WHITE, 1), (1, LIGHT, 1)])
    svg.circle((80, 80), 76, fill=g)
    svg.circle((80, 80), 66, fill="none", stroke=WHITE, stroke_width=3, stroke_opacity=0.7)
    return svg


def panel():
    svg = Svg(1024, 640)
    svg.slice = (60, 60, 60, 60)
    svg.rect(6, 6, 1012, 628, rx=44, fill=WHITE)
    svg.rect(22, 22, 980, 596, rx=32, fill="none", stroke=LIGHT, stroke_width=4)
    return svg


def card():
    """The question and reading card: a dark night-blue card with a gold rim."""
    svg = Svg(1024, 1024)
    svg.slice = (72, 72, 72, 72)
    g = svg.gradient_linear([(0, "#1a2a5e", 1), (1, "#0f1a3f", 1)])
    svg.rect(8, 8, 1008, 1008, rx=56, fill=g, stroke=GOLD, stroke_width=6)
    svg.rect(30, 30, 964, 964, rx=40, fill="none", stroke=GOLD, stroke_width=2, stroke_opacity=0.45)
    for (x, y) in ((60, 60), (964, 60), (60, 964), (964, 964)):
        svg.circle((x, y), 7, fill=GOLD)
    return svg


def frame():
    """A plain rim; coloured per player on the hand-over card."""
    svg = Svg(1024, 1024)
    svg.slice = (84, 84, 84, 84)
    svg.rect(10, 10, 1004, 1004, rx=60, fill="none", stroke=WHITE, stroke_width=16)
    svg.rect(36, 36, 952, 952, rx=44, fill="none", stroke=WHITE, stroke_width=4, stroke_opacity=0.6)
    return svg


def tab():
    svg = Svg(256, 128)
    svg.slice = (40, 40, 40, 0)
    svg.path("M8,128 L8,40 Q8,8 40,8 L216,8 Q248,8 248,40 L248,128 Z", fill=WHITE)
    return svg


def tab_selected():
    svg = Svg(256, 128)
    svg.slice = (48, 40, 48, 0)
    svg.path("M8,128 L8,40 Q8,8 40,8 L216,8 Q248,8 248,40 L248,128 Z", fill=WHITE)
    svg.rect(40, 18, 176, 10, rx=5, fill=GOLD)
    return svg


def input_field():
    svg = Svg(640, 112)
    svg.slice = (28, 28, 28, 28)
    svg.rect(4, 4, 632, 104, rx=20, fill=WHITE)
    svg.rect(12, 12, 616, 88, rx=14, fill="none", stroke=LIGHT, stroke_width=3)
    return svg


def nametag():
    svg = Svg(512, 112)
    svg.slice = (72, 56, 56, 56)
    svg.path("M56,8 L456,8 Q504,8 504,56 Q504,104 456,104 L56,104 Q8,104 8,56 Q8,8 56,8 Z", fill=WHITE)
    svg.circle((56, 56), 14, fill=LIGHT)
    return svg


def solid():
    svg = Svg(8, 8)
    svg.rect(0, 0, 8, 8, fill=WHITE)
    return svg


def shadow():
    svg = Svg(256, 256)
    g = svg.gradient_radial([(0, "#000000", 0.6), (1, "#000000", 0)])
    svg.rect(0, 0, 256, 256, fill=g)
    return svg


def scroll_track():
    svg = Svg(32, 256)
    svg.slice = (16, 16, 16, 16)
    svg.rect(6, 4, 20, 248, rx=10, fill=WHITE, fill_opacity=0.35)
    return svg


def scroll_track_wide():
    # The long horizontal track of the group results, drawn at its own shape (1800 x 16).
    svg = Svg(1800, 16)
    svg.slice = (8, 8, 8, 8)
    svg.rect(2, 3, 1796, 10, rx=5, fill=WHITE, fill_opacity=0.35)
    return svg


def scroll_handle():
    svg = Svg(32, 128)
    svg.slice = (16, 16, 16, 16)
    svg.rect(4, 4, 24, 120, rx=12, fill=WHITE)
    return svg


def loading_frame():
    svg = Svg(320, 40)
    svg.slice = (22, 20, 22, 20)
    svg.rect(3, 3, 314, 34, rx=17, fill=NIGHT2, stroke=GOLD, stroke_width=3)
    return svg


def loading_bar():
    svg = Svg(300, 20)
    g = svg.gradient_linear([(0, GOLD_LIGHT, 1), (1, GOLD, 1)])
    svg.rect(0, 0, 300, 20, rx=10, fill=g)
    svg.rect(8, 4, 284, 4, rx=2, fill=WHITE, fill_opacity=0.5)
    return svg


# --- marks and boxes -------------------------------------------------------------

def tick_box(on, round_=False):
    svg = icon_svg()
    if round_:
        svg.circle((64, 64), 52, fill=NIGHT2, stroke=WHITE, stroke_width=8)
    else:
        svg.rect(14, 14, 100, 100, rx=20, fill=NIGHT2, stroke=WHITE, stroke_width=8)
    if on:
        stroke(svg, "M36,66 L56,86 L94,42", GOLD, 14)
    return svg


def tick():
    svg = icon_svg()
    stroke(svg, "M24,68 L52,96 L106,34", WHITE, 16)
    return svg


def answer_mark():
    """Shown on a chosen answer: a thin gold rim with a small tick in its corner.

    The sprite is stretched to the picture it frames (from about 150 to 500 units on the
    cards), so its rim and tick are kept small: the rim stays a thin line on a two-answer card
    and still shows on an eight-answer one."""
    svg = Svg(256, 256)
    svg.slice = (36, 36, 36, 36)
    svg.rect(2.5, 2.5, 251, 251, rx=24, fill="none", stroke=GOLD, stroke_width=2.5)
    svg.circle((236, 236), 15, fill=GOLD)
    stroke(svg, "M229,236 L234,241 L244,230", NIGHT, 4)
    return svg


def done_mark():
    svg = icon_svg()
    svg.circle((64, 64), 54, fill=GOLD)
    stroke(svg, "M38,66 L56,84 L92,44", NIGHT, 13)
    return svg


def done_spot():
    """A finished test's spot on the results panel's hand: a gold disc that keeps its middle for
    the test's number (drawn over it), with the tick on a small dark seal at its upper right."""
    svg = icon_svg()
    svg.circle((64, 64), 54, fill=GOLD)
    svg.circle((106, 22), 21, fill=NIGHT, stroke=GOLD, stroke_width=4)
    stroke(svg, "M96,23 L103,30 L116,15", GOLD_LIGHT, 6)
    return svg


def arrow(color, glow):
    """Answer pointer: a chevron whose tip (bottom middle) marks the answer."""
    svg = Svg(96, 96)
    d = "M48,90 L14,44 L34,44 L34,8 L62,8 L62,44 L82,44 Z"
    if glow:
        svg.path(d, fill="none", stroke=color, stroke_width=18, stroke_opacity=0.25, stroke_linejoin="round")
    svg.path(d, fill=color, stroke=NIGHT, stroke_width=4, stroke_linejoin="round")
    svg.path("M40,16 L40,48", stroke=WHITE, stroke_width=4, stroke_opacity=0.5, stroke_linecap="round")
    return svg


# --- icons (white line art) ------------------------------------------------------

ICON_W = 10   # the one stroke weight of every interface icon (on its 128 box)


def icon(kind):
    svg = icon_svg()
    W = WHITE
    if kind == "ok":
        stroke(svg, "M26,66 L52,92 L104,36", W, ICON_W)
    elif kind == "close":
        stroke(svg, "M34,34 L94,94 M94,34 L34,94", W, ICON_W)
    elif kind == "left":
        stroke(svg, "M80,24 L40,64 L80,104", W, ICON_W)
    elif kind == "right":
        stroke(svg, "M48,24 L88,64 L48,104", W, ICON_W)
    elif kind == "up":
        stroke(svg, "M24,80 L64,40 L104,80", W, ICON_W)
    elif kind == "down":
        stroke(svg, "M24,48 L64,88 L104,48", W, ICON_W)
    elif kind == "exit":
        stroke(svg, "M56,20 L24,20 L24,108 L56,108", W, ICON_W)
        stroke(svg, "M50,64 L108,64 M86,42 L108,64 L86,86", W, ICON_W)
    elif kind == "settings":
        for k in range(8):
            a = dir_from_angle(k * 45)
            stroke(svg, move(add((64, 64), mul(a, 34))) + "L" + pts([add((64, 64), mul(a, 52))]), W, ICON_W)
        svg.circle((64, 64), 34, fill="none", stroke=W, stroke_width=ICON_W)
        svg.circle((64, 64), 12, fill=W)
    elif kind == "trophies":
        trophy_shape(svg, W)
    elif kind == "info":
        svg.circle((64, 64), 52, fill="none", stroke=W, stroke_width=ICON_W)
        svg.circle((64, 38), 8, fill=W)
        stroke(svg, "M64,58 L64,96", W, ICON_W)
    elif kind == "help":
        svg.circle((64, 64), 52, fill="none", stroke=W, stroke_width=ICON_W)
        stroke(svg, "M46,48 Q46,30 64,30 Q82,30 82,48 Q82,60 64,66 L64,76", W, ICON_W)
        svg.circle((64, 94), 7, fill=W)
    elif kind == "consent":
        stroke(svg, "M64,12 L106,28 L106,62 Q106,98 64,116 Q22,98 22,62 L22,28 Z", W, ICON_W)
        stroke(svg, "M44,64 L58,78 L86,48", W, ICON_W)
    elif kind == "language":
        svg.circle((64, 64), 50, fill="none", stroke=W, stroke_width=ICON_W)
        svg.ellipse((64, 64), 22, 50, fill="none", stroke=W, stroke_width=ICON_W)
        stroke(svg, "M14,64 L114,64 M22,40 L106,40 M22,88 L106,88", W, ICON_W)
    elif kind == "email":
        svg.rect(14, 30, 100, 70, rx=10, fill="none", stroke=W, stroke_width=ICON_W)
        stroke(svg, "M18,36 L64,72 L110,36", W, ICON_W)
    elif kind == "more":
        for i, y in enumerate((34, 64, 94)):
            svg.circle((28, y), 8, fill=W)
            stroke(svg, "M48,%d L108,%d" % (y, y), W, ICON_W)
    elif kind == "players":
        for x, s in ((44, 0.85), (84, 1.0)):
            svg.circle((x, 44 * s + 4), 17 * s, fill="none", stroke=W, stroke_width=ICON_W)
            stroke(svg, "M%s,108 Q%s,%s %s,108" % (x - 30 * s, x, 50 + 20 * s, x + 30 * s), W, ICON_W)
    elif kind == "lines":
        palm_icon(svg, W, "lines")
    elif kind == "fingers":
        palm_icon(svg, W, "fingers")
    elif kind == "extras":
        palm_icon(svg, W, "extras")
    elif kind == "results":
        for i, hgt in enumerate((36, 60, 84)):
            svg.rect(24 + i * 32, 104 - hgt, 16, hgt, rx=4, fill="none", stroke=W, stroke_width=ICON_W,
                     stroke_linejoin="round")
        stroke(svg, "M16,112 L112,112", W, ICON_W)
    elif kind == "history":
        svg.circle((64, 64), 48, fill="none", stroke=W, stroke_width=ICON_W)
        stroke(svg, "M64,36 L64,66 L86,78", W, ICON_W)
    elif kind == "key_back":
        stroke(svg, "M44,30 L112,30 L112,98 L44,98 L12,64 Z", W, ICON_W)
        stroke(svg, "M60,48 L92,80 M92,48 L60,80", W, ICON_W)
    elif kind == "key_return":
        stroke(svg, "M104,24 L104,76 L28,76", W, ICON_W)
        stroke(svg, "M48,54 L26,76 L48,98", W, ICON_W)
    elif kind == "key_caps":
        stroke(svg, "M64,14 L110,62 L86,62 L86,108 L42,108 L42,62 L18,62 Z", W, ICON_W)
    elif kind == "key_exit":
        stroke(svg, "M32,32 L96,96 M96,32 L32,96", W, ICON_W)
    elif kind == "key_page":
        for r in range(3):
            for c in range(3):
                svg.circle((34 + c * 30, 34 + r * 30), 8, fill=W)
    elif kind == "sound_on":
        speaker(svg, W)
        stroke(svg, "M80,44 Q92,64 80,84", W, ICON_W)
        stroke(svg, "M94,32 Q114,64 94,96", W, ICON_W)
    elif kind == "sound_off":
        speaker(svg, W)
        stroke(svg, "M84,48 L112,80 M112,48 L84,80", W, ICON_W)
    elif kind == "music_on":
        note_shape(svg, W)
    elif kind == "music_off":
        note_shape(svg, W)
        stroke(svg, "M18,18 L110,110", W, ICON_W)
    elif kind == "date":
        svg.rect(16, 24, 96, 88, rx=12, fill="none", stroke=W, stroke_width=ICON_W)
        stroke(svg, "M16,50 L112,50 M40,14 L40,34 M88,14 L88,34", W, ICON_W)
        for r in range(2):
            for c in range(3):
                svg.rect(32 + c * 24, 64 + r * 22, 14, 12, rx=3, fill=W)
    elif kind == "star":
        star_path(svg, (64, 66), 50, 21, "none", stroke=W, stroke_width=ICON_W, stroke_linejoin="round")
    elif kind == "envelope":
        svg.rect(14, 30, 100, 70, rx=10, fill="none", stroke=W, stroke_width=ICON_W)
        stroke(svg, "M18,36 L64,72 L110,36", W, ICON_W)
    return svg


def speaker(svg, c):
    svg.path("M18,50 L38,50 L64,26 L64,102 L38,78 L18,78 Z", fill="none", stroke=c, stroke_width=ICON_W,
             stroke_linejoin="round")


def note_shape(svg, c):
    svg.ellipse((42, 96), 18, 13, fill=c)
    svg.ellipse((96, 84), 18, 13, fill=c)
    stroke(svg, "M58,96 L58,24 L112,14 L112,84", c, ICON_W)
    stroke(svg, "M58,40 L112,30", c, ICON_W)


def star_path(svg, c, r1, r2, color, **kw):
    p = []
    for k in range(10):
        r = r1 if k % 2 == 0 else r2
        p.append(add(c, mul(dir_from_angle(k * 36), r)))
    svg.polygon(p, fill=color, **kw)


def trophy_shape(svg, c, w=None):
    w = w or ICON_W
    stroke(svg, "M36,18 L92,18 L92,46 Q92,82 64,84 Q36,82 36,46 Z", c, w)
    stroke(svg, "M36,28 Q14,28 16,46 Q18,62 38,62 M92,28 Q114,28 112,46 Q110,62 90,62", c, w * 0.75)
    stroke(svg, "M64,84 L64,100 M42,110 L86,110 L80,100 L48,100 Z", c, w)


def palm_icon(svg, c, kind):
    """The three families of tests as line icons in the weight of the others, each with its own
    outline so that they stay apart at small sizes: palm lines a palm with its three lines,
    fingers four raised fingers, extras a sparkle of marks."""
    w = ICON_W
    if kind == "lines":
        # a right palm seen whole, its top the row of finger roots, the thumb out to the right,
        # and its three lines drawn across it
        stroke(svg, "M32,120 Q22,80 22,40 Q22,16 46,16 L72,16 Q94,16 94,40 L94,56 Q108,46 118,56 Q122,66 "
                    "112,80 L96,106 Q92,114 92,120", c, w)
        stroke(svg, "M36,42 Q58,52 80,36", c, w * 0.8)
        stroke(svg, "M36,68 Q54,62 72,64", c, w * 0.8)
        stroke(svg, "M84,62 Q66,86 70,112", c, w * 0.8)
    elif kind == "fingers":
        # a raised hand drawn by its outline: four fingers of their own heights and the thumb
        stroke(svg, "M30,120 L24,78 L24,49 Q24,40 33,40 Q42,40 42,49 L43,64 L44,31 Q44,22 53,22 Q62,22 "
                    "62,31 L63,62 L64,23 Q64,14 73,14 Q82,14 82,23 L83,62 L84,33 Q84,24 93,24 Q102,24 "
                    "102,33 L102,76 Q110,62 118,66 Q124,72 118,84 L100,110 L98,120", c, w)
    else:
        # a large four-pointed sparkle with two small ones
        def sparkle(cx, cy, r):
            k = r * 0.28
            stroke(svg, "M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z" % (
                cx, cy - r, cx + k, cy - k, cx + r, cy, cx + k, cy + k, cx, cy + r,
                cx - k, cy + k, cx - r, cy, cx - k, cy - k, cx, cy - r), c, w)
        sparkle(52, 70, 44)
        sparkle(102, 28, 16)
        svg.circle((106, 100), 8, fill=c)


def trophy(locked=False):
    svg = icon_svg()
    svg.circle((64, 64), 60, fill=NIGHT2 if locked else NIGHT3, stroke=WHITE, stroke_width=4,
               stroke_opacity=0.5)
    trophy_shape(svg, WHITE if not locked else LIGHT, 8)
    if locked:
        svg.rect(44, 66, 40, 32, rx=6, fill=NIGHT, stroke=LIGHT, stroke_width=5)
        stroke(svg, "M52,66 L52,56 Q64,40 76,56 L76,66", LIGHT, 5)
    return svg


# --- keys ---------------------------------------------------------------------

def key(w, h):
    svg = Svg(w, h)
    svg.slice = (24, 24, 24, 24)
    g = svg.gradient_linear([(0, WHITE, 1), (1, LIGHT, 1)])
    svg.rect(4, 4, w - 8, h - 8, rx=18, fill=g)
    svg.rect(10, h - 16, w - 20, 6, rx=3, fill=WHITE, fill_opacity=0.6)
    return svg


# --- devices ------------------------------------------------------------------

def device(kind):
    svg = Svg(512, 384)
    body = NIGHT3
    line = INK
    acc = GOLD
    if kind in ("ps4", "xbox"):
        d = ("M120,96 L392,96 Q452,96 470,170 L496,290 Q506,350 456,352 Q420,354 392,300 L364,252 "
             "L148,252 L120,300 Q92,354 56,352 Q6,350 16,290 L42,170 Q60,96 120,96 Z")
        svg.path(d, fill=body, stroke=line, stroke_width=8, stroke_linejoin="round")
        sticks = ((180, 210), (332, 210)) if kind == "ps4" else ((140, 160), (320, 214))
        for c in sticks:
            svg.circle(c, 30, fill=NIGHT2, stroke=line, stroke_width=6)
            svg.circle(c, 14, fill=acc)
        dpad = (130, 160) if kind == "ps4" else (188, 214)
        svg.rect(dpad[0] - 30, dpad[1] - 10, 60, 20, rx=5, fill=line)
        svg.rect(dpad[0] - 10, dpad[1] - 30, 20, 60, rx=5, fill=line)
        fb = (384, 160)
        for dx, dy, c in ((0, -26, GOLD), (26, 0, RED_LIGHT), (0, 26, GOLD_LIGHT), (-26, 0, DIM)):
            svg.circle((fb[0] + dx, fb[1] + dy), 12, fill=c)
        if kind == "ps4":
            svg.rect(206, 112, 100, 56, rx=12, fill=NIGHT2, stroke=line, stroke_width=5)
        else:
            svg.circle((256, 140), 18, fill=NIGHT2, stroke=acc, stroke_width=5)
    elif kind == "switch":
        for x, c in ((96, RED_LIGHT), (312, GOLD)):
            svg.rect(x, 40, 104, 304, rx=46, fill=body, stroke=line, stroke_width=8)
            svg.rect(x + (60 if x < 200 else 0), 40, 44, 304, fill=c, fill_opacity=0.0)
        svg.circle((148, 130), 26, fill=NIGHT2, stroke=line, stroke_width=6)
        svg.circle((364, 230), 26, fill=NIGHT2, stroke=line, stroke_width=6)
        for dx, dy in ((0, -22), (22, 0), (0, 22), (-22, 0)):
            svg.circle((148 + dx, 240 + dy), 10, fill=line)
            svg.circle((364 + dx, 130 + dy), 10, fill=acc)
    elif kind == "appletv":
        svg.rect(196, 20, 120, 344, rx=34, fill=body, stroke=line, stroke_width=8)
        svg.rect(214, 38, 84, 110, rx=22, fill=NIGHT2, stroke=acc, stroke_width=4)
        for y in (190, 240):
            svg.circle((230, y), 16, fill=line)
            svg.circle((282, y), 16, fill=line)
        svg.rect(266, 276, 32, 64, rx=16, fill=line)
    elif kind == "googletv":
        svg.rect(196, 14, 120, 356, rx=46, fill=body, stroke=line, stroke_width=8)
        svg.circle((256, 110), 46, fill=NIGHT2, stroke=line, stroke_width=8)
        svg.circle((256, 110), 16, fill=acc)
        for y in (196, 246, 296):
            svg.circle((228, y), 15, fill=line)
            svg.circle((284, y), 15, fill=line)
        svg.circle((256, 40), 8, fill=RED_LIGHT)
    elif kind == "keyboard":
        svg.rect(24, 110, 464, 180, rx=22, fill=body, stroke=line, stroke_width=8)
        for r in range(3):
            for c in range(11):
                svg.rect(48 + c * 38, 130 + r * 40, 30, 30, rx=6, fill=line if (r + c) % 5 else acc)
        svg.rect(140, 252, 232, 24, rx=8, fill=line)
    elif kind == "mouse":
        svg.path("M256,40 Q352,40 356,160 L356,250 Q356,350 256,352 Q156,350 156,250 L156,160 Q160,40 256,40 Z",
                 fill=body, stroke=line, stroke_width=8)
        stroke(svg, "M158,160 L354,160 M256,42 L256,160", line, 6)
        svg.rect(244, 80, 24, 52, rx=12, fill=acc)
        stroke(svg, "M256,352 Q260,380 300,384", line, 6)
    elif kind == "phone":
        svg.rect(186, 16, 140, 352, rx=26, fill=body, stroke=line, stroke_width=8)
        svg.rect(200, 48, 112, 280, rx=8, fill=NIGHT2, stroke=acc, stroke_width=3)
        svg.rect(236, 28, 40, 8, rx=4, fill=line)
        svg.circle((256, 346), 10, fill=line)
        _mini_palm(svg, (256, 188), 0.28)
    elif kind == "tablet":
        svg.rect(76, 34, 360, 316, rx=28, fill=body, stroke=line, stroke_width=8)
        svg.rect(98, 56, 316, 272, rx=10, fill=NIGHT2, stroke=acc, stroke_width=3)
        svg.circle((256, 44), 5, fill=line)
        _mini_palm(svg, (256, 192), 0.4)
    return svg


def _mini_palm(svg, c, s):
    h = Hand().layout()
    svg.begin(transform="translate(%s %s) scale(%s) translate(-215 -300)" % (c[0], c[1], s))
    for d in h.parts():
        svg.path(d, fill=GOLD, stroke=GOLD, stroke_width=10, stroke_linejoin="round")
    for d in h.parts():
        svg.path(d, fill=NIGHT3)
    svg.end()


# --- faces and gender icons --------------------------------------------------------

def face(woman):
    svg = Svg(256, 256)
    svg.circle((128, 128), 124, fill=NIGHT3, stroke=GOLD, stroke_width=6)
    skin = "#e9c9b2"
    hair = "#3a2a24" if woman else "#2b2230"
    # shoulders
    svg.path("M40,256 Q44,186 128,178 Q212,186 216,256 Z", fill=RED if woman else "#3b5ba8")
    svg.rect(110, 150, 36, 40, fill=skin)
    if woman:
        svg.path("M70,150 Q60,50 128,44 Q196,50 186,150 Q196,196 168,204 L88,204 Q60,196 70,150 Z", fill=hair)
    svg.ellipse((128, 112), 44, 54, fill=skin)
    if woman:
        svg.path("M84,104 Q90,56 128,56 Q170,56 174,104 Q150,76 128,82 Q104,76 84,104 Z", fill=hair)
    else:
        svg.path("M84,104 Q80,52 128,52 Q176,52 172,104 Q168,80 150,74 Q128,86 96,78 Q88,86 84,104 Z", fill=hair)
    for x in (110, 146):
        svg.circle((x, 112), 5, fill=NIGHT)
    stroke(svg, "M112,140 Q128,150 144,140", "#a0524a", 4)
    return svg


def gender(woman):
    svg = icon_svg()
    if woman:
        svg.circle((64, 48), 30, fill="none", stroke=WHITE, stroke_width=11)
        stroke(svg, "M64,78 L64,118 M44,100 L84,100", WHITE, 11)
    else:
        svg.circle((54, 74), 30, fill="none", stroke=WHITE, stroke_width=11)
        stroke(svg, "M76,52 L108,20 M80,20 L108,20 L108,48", WHITE, 11)
    return svg


# --- particles and cursor trails ---------------------------------------------------

def particle_star():
    svg = Svg(64, 64)
    g = svg.gradient_radial([(0, WHITE, 1), (0.35, GOLD_LIGHT, 0.6), (1, GOLD, 0)])
    svg.circle((32, 32), 30, fill=g)
    stroke(svg, "M32,6 L32,58 M6,32 L58,32", WHITE, 2.5, stroke_opacity=0.8)
    return svg


def particle_dot():
    svg = Svg(32, 32)
    g = svg.gradient_radial([(0, WHITE, 1), (0.5, WHITE, 0.5), (1, WHITE, 0)])
    svg.circle((16, 16), 15, fill=g)
    return svg


def particle_line():
    svg = Svg(128, 16)
    g = svg.gradient_linear([(0, GOLD, 0), (0.5, GOLD_LIGHT, 0.9), (1, GOLD, 0)], 0, 0, 1, 0)
    svg.rect(0, 5, 128, 6, rx=3, fill=g)
    return svg


def trail(front):
    svg = Svg(64, 64)
    c = RED_LIGHT if front else GOLD_LIGHT
    g = svg.gradient_radial([(0, WHITE, 1), (0.3, c, 0.85), (1, c, 0)])
    svg.circle((32, 32), 31, fill=g)
    return svg


def cursor():
    svg = Svg(64, 64)
    svg.path("M8,6 L8,52 L20,40 L30,60 L38,56 L28,36 L46,36 Z", fill=WHITE, stroke=NIGHT, stroke_width=4,
             stroke_linejoin="round")
    return svg


# --- flags (stripes, recognisable, not exact) -----------------------------------------

FLAGS = {
    "en": ("cross", ["#1f3f8f", "#ffffff", "#c8202f"]),
    "gr": ("stripes9", ["#1f5fb4", "#ffffff"]),
    "de": ("h3", ["#111111", "#d1202f", "#f2c230"]),
    "fr": ("v3", ["#1f3f9f", "#ffffff", "#e0303c"]),
    "es": ("h121", ["#c8202f", "#f2c230"]),
    "it": ("v3", ["#1f8f4f", "#ffffff", "#d1202f"]),
    "pr": ("v23", ["#1f7f3f", "#d1202f"]),
    "ru": ("h3", ["#ffffff", "#1f4fb4", "#d1202f"]),
}


def flag(code):
    kind, c = FLAGS[code]
    svg = Svg(192, 128)
    svg.rect(0, 0, 192, 128, rx=12, fill=c[0])
    if kind == "h3":
        svg.rect(0, 42.7, 192, 42.7, fill=c[1])
        svg.rect(0, 85.3, 192, 42.7, rx=0, fill=c[2])
    elif kind == "v3":
        svg.rect(64, 0, 64, 128, fill=c[1])
        svg.rect(128, 0, 64, 128, fill=c[2])
    elif kind == "h121":
        svg.rect(0, 32, 192, 64, fill=c[1])
    elif kind == "v23":
        svg.rect(77, 0, 115, 128, fill=c[1])
        svg.circle((77, 64), 24, fill="#f2c230")
    elif kind == "stripes9":
        for i in range(1, 9, 2):
            svg.rect(0, i * 128 / 9.0, 192, 128 / 9.0, fill=c[1])
        svg.rect(0, 0, 72, 71, fill=c[0])
        svg.rect(0, 28.4, 72, 14.2, fill=c[1])
        svg.rect(28.8, 0, 14.4, 71, fill=c[1])
    elif kind == "cross":
        for a in (34, -34):
            svg.begin(transform="rotate(%s 96 64)" % a)
            svg.rect(-40, 54, 272, 20, fill=c[1])
            svg.rect(-40, 60, 272, 8, fill=c[2])
            svg.end()
        svg.rect(0, 46, 192, 36, fill=c[1])
        svg.rect(78, 0, 36, 128, fill=c[1])
        svg.rect(0, 54, 192, 20, fill=c[2])
        svg.rect(86, 0, 20, 128, fill=c[2])
    svg.rect(2, 2, 188, 124, rx=11, fill="none", stroke=WHITE, stroke_width=3, stroke_opacity=0.6)
    return svg


# --- inline text sprites (<sprite=N>) -----------------------------------------------

INLINE = ["players", "lines", "fingers", "extras", "results", "trophies", "email", "star"]


INLINE_INK = "#8a5a00"   # a deep amber: above 5:1 against the white menu buttons they sit on


def inline(n):
    """Inline icons in a deep amber, so they stand out on the white buttons that show them."""
    svg = icon(INLINE[n])
    return svg.text().replace('"#ffffff"', '"%s"' % INLINE_INK).replace('"%s"' % GOLD, '"%s"' % INLINE_INK)


# --- the reading card's hand and its marks ------------------------------------------------

READ_W, READ_H = 440, 560


def reading_base():
    h = Hand(top=270.0).layout()
    return h


def reading_svg():
    # mirrored like the answer pictures: a right palm, thumb on the right
    svg = Svg(READ_W, READ_H, (0, 0, READ_W, READ_H))
    svg.begin(transform="matrix(-1 0 0 1 %s 0)" % READ_W)
    return svg


def reading_hand():
    h = reading_base()
    svg = reading_svg()
    h.outline_width = 3.0
    h.draw(svg, crease_color=FAINT)
    for n in ("heart", "head", "life", "saturn", "apollo", "mercury"):
        svg.path(smooth(h.line_points(n)), stroke="#6373a6", stroke_width=2.6, stroke_linecap="round")
    svg.end()
    return svg


READING_LINES = ["heart", "head", "life", "saturn", "apollo", "mercury"]
READING_MARKS = ["thumb", "jupiter", "saturn", "apollo", "mercury"]


def reading_line(i):
    h = reading_base()
    svg = reading_svg()
    d = smooth(h.line_points(READING_LINES[i]))
    svg.path(d, stroke=GOLD, stroke_width=16, stroke_opacity=0.2, stroke_linecap="round")
    svg.path(d, stroke=GOLD, stroke_width=6, stroke_linecap="round")
    svg.end()
    return svg


def reading_mark(i):
    h = reading_base()
    svg = reading_svg()
    d = h.finger_open_path(READING_MARKS[i])
    svg.path(d, stroke=GOLD, stroke_width=14, stroke_opacity=0.2, stroke_linejoin="round")
    svg.path(d, stroke=GOLD, stroke_width=5, stroke_linejoin="round", stroke_linecap="round")
    svg.end()
    return svg


def reading_extra(i):
    h = reading_base()
    svg = reading_svg()
    if i == 0:   # gifts and marks: stars and a grille on the mounts
        for a in ("mount_jupiter", "mount_apollo", "mount_moon"):
            c = h.anchor(a)
            for k in range(4):
                dd = rot((0, -15), 45 * k)
                svg.line(add(c, dd), add(c, mul(dd, -1)), stroke=GOLD, stroke_width=4.5, stroke_linecap="round")
        d = smooth(h.line_points("girdle"))
        svg.path(d, stroke=GOLD, stroke_width=4.5, stroke_linecap="round")
    elif i == 1:  # hand shapes: the whole outline
        for name in FINGERS:
            svg.path(h.finger_open_path(name), stroke=GOLD, stroke_width=4.5, stroke_linejoin="round")
        svg.path(h.finger_open_path("thumb"), stroke=GOLD, stroke_width=4.5, stroke_linejoin="round")
        svg.path(smooth([h.B, h.C, h.D, h.E, h.F, h.G]), stroke=GOLD, stroke_width=4.5, stroke_linecap="round")
    else:        # compatibility: heart line, thumb and the relationship lines on the edge
        d = smooth(h.line_points("heart"))
        svg.path(d, stroke=GOLD, stroke_width=5.5, stroke_linecap="round")
        svg.path(h.finger_open_path("thumb"), stroke=RED_LIGHT, stroke_width=4.5, stroke_linejoin="round")
        for k in range(2):
            y = h.top + 38 + k * 9
            svg.line((h.B[0] + 5, y), (h.B[0] - 26, y), stroke=RED_LIGHT, stroke_width=4, stroke_linecap="round")
    svg.end()
    return svg


def test_icon(t):
    """Small hand of a test's subject: the base hand with the test's marks."""
    h = reading_base()
    svg = Svg(160, 204, (0, 0, READ_W, READ_H))
    svg.begin(transform="matrix(-1 0 0 1 %s 0)" % READ_W)
    h.outline_width = 12.0   # the list shows these at about 88 pixels
    h.draw(svg, creases=False)
    if 1 <= t <= 6:
        svg.path(smooth(h.line_points(READING_LINES[t - 1])), stroke=GOLD, stroke_width=26, stroke_linecap="round")
    elif t == 7:
        for n in FINGERS:
            svg.path(h.finger_open_path(n), stroke=GOLD, stroke_width=19, stroke_linejoin="round")
    elif 8 <= t <= 12:
        svg.path(h.finger_open_path(READING_MARKS[t - 8]), stroke=GOLD, stroke_width=21, stroke_linejoin="round")
    elif t == 13:
        for a in ("mount_jupiter", "mount_moon"):
            c = h.anchor(a)
            for k in range(4):
                dd = rot((0, -28), 45 * k)
                svg.line(add(c, dd), add(c, mul(dd, -1)), stroke=GOLD, stroke_width=18, stroke_linecap="round")
    elif t == 14:
        svg.path(smooth([h.B, h.C, h.D, h.E, h.F, h.G]), stroke=GOLD, stroke_width=21, stroke_linecap="round")
    elif t == 15:
        svg.path(smooth(h.line_points("heart")), stroke=GOLD, stroke_width=22, stroke_linecap="round")
        svg.path(h.finger_open_path("thumb"), stroke=RED_LIGHT, stroke_width=19, stroke_linejoin="round")
    svg.end()
    return svg


# --- the catalogue --------------------------------------------------------------------

def catalogue():
    """(sprite name, builder, what it is) for every interface sprite."""
    c = []

    def add_(name, fn, what):
        c.append((name, fn, what))

    add_("bg_companies", lambda: background(3, 0.5, 0.45, 0.6), "background of the start-up scene")
    add_("bg_start", lambda: background(5, 0.5, 0.3, 1.0), "background of the main menu")
    add_("bg_tests", lambda: background(8, 0.5, 0.4, 0.3), "background of the tests scene")
    add_("moon", moon, "the crescent over the backgrounds of the menu and the tests")
    add_("logo", logo, "the product logo: emblem and name")
    add_("logo_light", logo_light, "the neon light over the logo's name")
    add_("logo_emblem", lambda: _emblem_only(), "the emblem alone")
    add_("maker_logo", maker_logo, "the maker's mark of the start-up scene")
    add_("loading_frame", loading_frame, "loading bar frame, 320 x 40")
    add_("loading_bar", loading_bar, "loading bar fill, 300 x 20")
    add_("button", button, "wide button plate (white, coloured by the screen)")
    add_("button_round", button_round, "round button plate")
    add_("panel", panel, "panel plate of boxes and lists")
    add_("card", card, "question, reading, help and hand-over card")
    add_("frame", frame, "rim coloured per player")
    add_("tab", tab, "profile or player tab")
    add_("tab_selected", tab_selected, "the selected tab")
    add_("input_field", input_field, "text field box")
    add_("nametag", nametag, "name tag of a reading card")
    add_("solid", solid, "plain white: covers, shadows, fades")
    add_("shadow", shadow, "soft round shadow")
    add_("scroll_track", scroll_track, "scroll bar track")
    add_("scroll_track_wide", scroll_track_wide, "long horizontal scroll bar track, 1800 x 16")
    add_("scroll_handle", scroll_handle, "scroll bar handle")
    add_("arrow_gray", lambda: arrow("#9aa6c8", False), "answer pointer, not highlighted (tip at bottom centre)")
    add_("arrow_red", lambda: arrow(RED, True), "answer pointer, highlighted")
    add_("answer_mark", answer_mark, "shown over a chosen answer")
    add_("done_mark", done_mark, "completed test")
    add_("done_spot", done_spot, "a completed test's numbered spot on the results panel's hand")
    add_("tick", tick, "tick of the player-count buttons")
    add_("choiceon", lambda: tick_box(True, True), "ticked round box (language rows)")
    add_("choiceoff", lambda: tick_box(False, True), "empty round box")
    add_("checkbox_on", lambda: tick_box(True), "ticked square box (newsletter)")
    add_("checkbox_off", lambda: tick_box(False), "empty square box")
    for k in ("ok", "close", "left", "right", "up", "down", "exit", "settings", "trophies", "info", "help",
              "consent", "language", "email", "more", "players", "lines", "fingers", "extras", "results",
              "history", "date", "star", "envelope"):
        add_("icon_" + k, (lambda k=k: icon(k)), "icon: " + k)
    add_("soundon", lambda: icon("sound_on"), "sound on")
    add_("soundoff", lambda: icon("sound_off"), "sound off")
    add_("musicon", lambda: icon("music_on"), "music on")
    add_("musicoff", lambda: icon("music_off"), "music off")
    add_("trophy", lambda: trophy(False), "trophy entry")
    add_("trophy_locked", lambda: trophy(True), "trophy entry not yet won")
    add_("key", lambda: key(128, 128), "on-screen keyboard key")
    add_("key_wide", lambda: key(256, 128), "wide key (return, delete, caps, page)")
    add_("key_space", lambda: key(640, 128), "space bar")
    for k in ("back", "return", "caps", "exit", "page"):
        add_("icon_key_" + k, (lambda k=k: icon("key_" + k)), "key label: " + k)
    for k in ("ps4", "xbox", "switch", "appletv", "googletv", "mouse", "phone", "tablet", "keyboard"):
        add_("controller_" + k, (lambda k=k: device(k)), "device in hand: " + k)
    add_("face_man", lambda: face(False), "profile face, man")
    add_("face_woman", lambda: face(True), "profile face, woman")
    add_("gender_male", lambda: gender(False), "gender icon, man")
    add_("gender_female", lambda: gender(True), "gender icon, woman")
    add_("particle_star", particle_star, "background particle: star")
    add_("particle_dot", particle_dot, "background particle: dot")
    add_("particle_line", particle_line, "background particle: streak")
    add_("trail", lambda: trail(False), "cursor trail")
    add_("trail_front", lambda: trail(True), "cursor trail of the front pair")
    add_("cursor", cursor, "pointer")
    for code in FLAGS:
        add_("flag_" + code, (lambda code=code: flag(code)), "language flag")
    for n in range(len(INLINE)):
        add_("inline_%d" % n, (lambda n=n: inline(n)), "inline text sprite <sprite=%d>: %s" % (n, INLINE[n]))
    add_("reading_hand", reading_hand, "reading card hand, 440 x 560; marks below overlay it")
    for i in range(6):
        add_("reading_line%d" % (i + 1), (lambda i=i: reading_line(i)), "reading mark line%d: %s line" % (i + 1, READING_LINES[i]))
    for i in range(5):
        add_("reading_mark%d" % (i + 1), (lambda i=i: reading_mark(i)), "reading mark mark%d: %s finger" % (i + 1, READING_MARKS[i]))
    for i in range(3):
        add_("reading_extra%d" % (i + 1), (lambda i=i: reading_extra(i)), "reading mark extra%d" % (i + 1))
    for t in range(1, 16):
        add_("test_icon%d" % t, (lambda t=t: test_icon(t)), "test list picture of test %d" % t)
    return c


# other names under which the same pictures are known (written as copies)
ALIASES = [
    ("bg_night", "bg_start"), ("logo_neon", "logo_light"), ("hand_reading", "reading_hand"),
    ("tick_on", "choiceon"), ("tick_off", "choiceoff"),
    ("checkbox_sprite_checked", "checkbox_on"), ("checkbox_sprite_unchecked", "checkbox_off"),
    ("sound_on", "soundon"), ("sound_off", "soundoff"), ("music_on", "musicon"), ("music_off", "musicoff"),
    ("face_male", "face_man"), ("face_female", "face_woman"),
    ("arrow_left", "icon_left"), ("arrow_right", "icon_right"),
    ("controller_remote", "controller_googletv"), ("box", "answer_mark"),
    ("key_back", "icon_key_back"), ("key_ok", "icon_key_return"), ("key_shift", "icon_key_caps"),
] + [("sprites_%d" % n, "inline_%d" % n) for n in range(len(INLINE))]


def _emblem_only():
    svg = Svg(320, 320)
    emblem(svg, (160, 160), 150)
    return svg
