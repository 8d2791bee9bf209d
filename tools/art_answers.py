"""Answer pictures of the question cards, drawn from data/answers.tsv.

Each row's drawing notes (semicolon-separated key=value pairs, documented at the
top of that file) configure the parametric hand of art_hand and name the feature
drawn in the emphasis colour. All answers of one card share one crop, so the
pictures of a card differ only in what the answers differ in.

Pictures are square; the hand is a right palm seen from the palm side (thumb on
the right of the picture). Design space: art_hand draws the thumb on the left,
so every picture is mirrored when written.
"""

import math
import os

from art_hand import FINGERS, Hand, finger_name
from art_svg import (DIM, FAINT, GOLD, GOLD_LIGHT, INK, NIGHT, NIGHT2, NIGHT3, RED, RED_LIGHT, WHITE, Svg,
                     add, arclen, at_fraction, at_length, bbox, dir_from_angle, dist, lerp, move,
                     mul, norm, offset_poly, perp, polyline, pts, rot, sample_curve, smooth, sub,
                     sub_poly)

ZONE_FILL = "#34457f"   # a lifted hand colour under an emphasised zone
SIZE = 256           # pixels of every answer picture
DESIGN_W = 440.0     # mirror axis of the design space

MAIN_LINES = ("heart", "head", "life")
LINE_CLEARANCE = 9.0   # design units two main lines keep between them where they do not meet
LINE_NAMES = {"heart_line": "heart", "head_line": "head", "life_line": "life",
              "saturn_line": "saturn", "apollo_line": "apollo", "mercury_line": "mercury"}


class Notes(dict):
    """Drawing notes of one answer; remembers which keys the drawing asked for, so that a
    note the generator does not use is found rather than silently dropped."""

    def __init__(self, *a):
        super().__init__(*a)
        self.asked = set()

    def get(self, k, default=None):
        self.asked.add(k)
        return super().get(k, default)

    def __getitem__(self, k):
        self.asked.add(k)
        return super().__getitem__(k)

    def __contains__(self, k):
        self.asked.add(k)
        return super().__contains__(k)

    def unused(self):
        return sorted(k for k in self.keys() if k not in self.asked)


# The values a note may take where the drawing knows a fixed set; any other value is an error.
KNOWN_VALUES = {
    "view": {"palm", "hand", "hand_side", "hand_edge", "fingertips", "finger", "thumb", "thumb_side",
             "nail", "button"},
    "style": {"feathered", "wavy", "double", "chained", "single", "parallel", "mottled"},
    "mark": {"none", "break", "island", "dot", "cross", "star", "square", "triangle", "bars", "chain",
             "rising_branches", "vertical_lines", "horizontal_lines", "crease_lines"},
    "start": {"fork", "trident"}, "end": {"fork", "trident"},
    "emphasis": {"start", "end"}, "length": {"short", "long"},
    "width": {"thin", "medium", "thick", "varying"}, "zone": {"upper", "middle", "lower"},
    "gap": {"small", "wide"}, "join_length": {"short", "long"}, "fork_size": {"small"},
    "set": {"low", "medium", "high"}, "spread": {"wide", "closed"}, "joints": {"knotty"},
    "palm": {"square", "long"}, "fingers": {"short", "long"}, "pad": {"full"},
    "tip": {"round", "square", "conic", "spatulate", "pointed", "clubbed"},
    "proportion": {"longer", "equal", "shorter"}, "pose": {"along_index"},
    "variant": {"via_lasciva", "bracelet"}, "symbol": {"none_badge"},
}


FINGER_SHAPES = {"curled", "twisted", "waisted", "full"}


def note_problems(notes):
    """Unknown values of the notes (the unused keys are known only after drawing)."""
    out = []
    for k, allowed in KNOWN_VALUES.items():
        v = dict.get(notes, k)
        if v is not None and v not in allowed:
            out.append("%s=%s is not a value the drawing knows" % (k, v))
    shape = dict.get(notes, "shape")
    if shape is not None and shape not in SHAPES and shape not in FINGER_SHAPES and shape not in NAILS:
        out.append("shape=%s is not a shape the drawing knows" % shape)
    return out


def parse_notes(text):
    notes = Notes()
    for part in text.split(";"):
        part = part.strip()
        if not part:
            continue
        if "=" in part:
            k, v = part.split("=", 1)
            notes[k.strip()] = v.strip()
        else:
            notes[part] = "1"
    return notes


def read_answers(path):
    """Rows of data/answers.tsv as dicts: test, question, answer, suffix, caption, notes."""
    rows = []
    header = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            cols = line.split("\t")
            if header is None:
                header = cols
                continue
            r = dict(zip(header, cols))
            try:
                row = {"test": int(r["test"]), "question": int(r["question"]),
                       "answer": int(r["answer"]), "suffix": r.get("suffix", ""),
                       "caption": r.get("caption", ""),
                       "notes": parse_notes(r.get("drawing", ""))}
            except (KeyError, ValueError):
                continue
            row["card"] = int(row["notes"].get("card", row["question"]) or row["question"])
            rows.append(row)
    return rows


def picture_name(test, card, answer):
    return "t%d_q%d_a%d" % (test, card, answer)


# --- scene: a configured hand plus drawing operations ---------------------------------

class Scene:
    def __init__(self, notes):
        self.notes = notes
        self.hand = Hand()
        self.ops = []          # functions (svg, unit) drawing over the hand
        self.focus = []        # design points the crop must hold
        self.points = []       # arrow points (design space), each with how far from it the
        self.point_radius = []  # arrow's tip stays (a mark's or a zone's edge)
        self.feature = []      # design points of what the answer is about (arrows keep off them)
        self.keep = []         # design points of what the answer is compared against (the
        #                        fingers a line runs to, the lines beside it, measuring bars):
        #                        the card's crop keeps them in view with the feature
        self.about = None      # the part of the feature the answer is about, where that is
        #                        not all of it (a line's start): kept in view in its place
        self.view = notes.get("view", "palm")
        self.custom = None     # a drawing that replaces the hand (nail, button)
        self.context = []
        self.problems = []     # notes that the drawing contradicts
        self.bright_lines = set()
        self.skip_lines = set()   # standard lines the feature replaces
        self.drawn = {}           # main line name -> the polyline the feature draws for it
        self.crossings = set()    # main lines the notes say the feature crosses

    def op(self, fn):
        self.ops.append(fn)

    def aim(self, p, radius=0.0):
        """An arrow points at p from radius away."""
        self.points.append(p)
        self.point_radius.append(radius)


def _num(v, default):
    try:
        return float(v)
    except (TypeError, ValueError):
        return default


# --- configuring the hand from the notes -----------------------------------------------

def configure(sc):
    n = sc.notes
    h = sc.hand
    feat = n.get("feature", "")
    # palm colour and shape
    if n.get("palm") == "square":
        h.width_top, h.width_bottom, h.height = 222.0, 216.0, 206.0
    elif n.get("palm") == "long":
        h.width_top, h.width_bottom, h.height = 176.0, 168.0, 272.0
        h.top = 236.0
    if n.get("fingers") == "short":
        h.finger_scale = 0.74
    elif n.get("fingers") == "long":
        h.finger_scale = 1.22
    if feat == "fingers":
        if n.get("length") == "long":
            h.finger_scale = 1.2
        elif n.get("length") == "short":
            h.finger_scale = 0.72
        if n.get("spread") == "wide":
            h.spread = 2.6
        elif n.get("spread") == "closed":
            h.spread = 0.15
        if n.get("joints") == "knotty":
            for f in h.fingers.values():
                f.knots = 4.5
        if n.get("shape") == "curled":
            for name, f in h.fingers.items():
                f.bend = {"jupiter": 40, "saturn": 14, "apollo": -18, "mercury": -40}[name]
                f.length *= 0.8
        if "tip" in n:
            for f in h.fingers.values():
                f.tip = n["tip"]
    if feat == "thumb":
        ang = n.get("angle")
        if ang is not None:
            h.thumb_angle = h.fingers["jupiter"].tilt - _num(ang, 40)
        s = n.get("set")
        if s:
            h.thumb_set = {"low": 0.86, "medium": 0.6, "high": 0.34}.get(s, 0.6)
        if n.get("pose") == "along_index":
            h.thumb_angle = -17.0
            h.thumb_set = 0.6
        if "tip" in n:
            t = n["tip"]
            if t == "clubbed":
                h.thumb_tip = "round"
                h.thumb_end_width = 1.38
            else:
                h.thumb_tip = t
        if n.get("zone") == "upper" and "width" in n:
            h.thumb_end_width = {"thick": 1.35, "medium": 1.0, "thin": 0.72}.get(n["width"], 1.0)
        if "bend" in n:
            h.thumb_bend = _num(n["bend"], 0)
        if n.get("view") in ("thumb", "thumb_side"):
            h.thumb_angle = -32.0
    if feat.startswith("finger_"):
        name = finger_name(feat[len("finger_"):])
        f = h.fingers[name]
        zone = n.get("zone")
        if zone and n.get("length") in ("long", "short"):
            i = {"lower": 0, "middle": 1, "upper": 2}[zone]
            z = [0.34, 0.33, 0.33]
            z[i] = 0.46 if n["length"] == "long" else 0.22
            f.zones = z
        if zone == "lower" and n.get("width") in ("thick", "thin"):
            f.lower_width = 1.3 if n["width"] == "thick" else 0.74
        if "tip" in n:
            f.tip = n["tip"]
        if zone is None and n.get("length") == "long":
            f.length *= 1.2
        if zone is None and n.get("length") == "short":
            f.length *= 0.8
        prop = n.get("proportion")
        if prop:
            # index against ring: tips compared at the same height
            f.length = {"longer": 150.0, "equal": 136.0, "shorter": 116.0}[prop]
        lean = n.get("lean")
        if lean:
            target = finger_name(lean.replace("finger_", "")) if lean.startswith("finger_") else lean
            order = ["thumb"] + list(FINGERS) + ["percussion_top"]
            if lean == "thumb_edge":
                target = "thumb"
            side = -1 if order.index(target if target in order else "percussion_top") < order.index(name) else 1
            if n.get("shape") == "curled":
                f.bend = 32.0 * side
            else:
                f.tilt += 14.0 * side
                f.bend = 10.0 * side
        if n.get("shape") == "curled" and not lean:
            f.bend = 30.0
        if n.get("set") == "low":
            f.set_low = 14.0
        if n.get("gap") == "wide":
            f.tilt += 16.0
        if n.get("reach") == "past_joint_upper":
            f.length = 128.0
        if name == "saturn" and n.get("length") in ("long", "short") and zone is None:
            f.length = 172.0 if n["length"] == "long" else 122.0
    if feat == "palm" and "color" in n:
        h.palm_color = n["color"]


# --- line geometry -------------------------------------------------------------------------

def line_of(h, name, cache):
    """Dense polyline of a standard line of the hand."""
    if name not in cache:
        cache[name] = sample_curve(h.line_points(name), 16)
    return cache[name]


def under(h, finger):
    return h.anchor("base_" + finger_name(finger))


def resolve(sc, name, line_poly=None, other=None, cache=None):
    """Design point of an anchor name of the drawing notes."""
    h = sc.hand
    a = h.anchors
    cache = cache if cache is not None else {}
    nm = name.strip()
    if nm.startswith("finger_"):
        nm = "tip_" + nm[len("finger_"):]
    if nm.startswith("tip_"):
        return h.finger(nm[4:]).tip_point
    if nm.startswith("base_"):
        f = h.finger(nm[5:])
        return f.joints[0]
    if nm.startswith("under_") and line_poly is not None:
        x = under(h, nm[6:])[0]
        return min(line_poly, key=lambda p: abs(p[0] - x))
    if nm.startswith("under_"):
        b = under(h, nm[6:])
        return (b[0], b[1] + 40)
    if nm in LINE_NAMES:
        poly = line_of(h, LINE_NAMES[nm], cache)
        if other is None:
            return at_fraction(poly, 0.5)[0]
        if LINE_NAMES[nm] in ("heart", "head"):
            return min(poly, key=lambda p: abs(p[0] - other[0]))
        if LINE_NAMES[nm] == "life":
            # lines that leave the life line rise from its lower half
            f = 0.62
        else:
            best = min(range(len(poly)), key=lambda i: dist(poly[i], other))
            f = min(0.8, max(0.3, best / (len(poly) - 1)))
        return at_fraction(poly, f)[0]
    yt, hh, cx = h.top, h.height, h.cx
    A, B = h.A, h.B
    table = {
        # just below the gap between two fingers, above the mounts beside it
        "between_index_middle": add(a["gap_jupiter_saturn"], (0, 14)),
        "between_middle_ring": add(a["gap_saturn_apollo"], (0, 14)),
        "between_ring_little": add(a["gap_apollo_mercury"], (0, 14)),
        "mount_jupiter": a["mount_jupiter"], "mount_saturn": a["mount_saturn"],
        "mount_apollo": a["mount_apollo"], "mount_mercury": a["mount_mercury"],
        "mount_venus": a["mount_venus"], "mount_moon": a["mount_moon"],
        "near_mount_jupiter": add(a["mount_jupiter"], (-14, 14)),
        # the mount's lower part toward the index side, below where the heart line ends
        "mount_jupiter_low": (a["mount_jupiter"][0] - 8, a["gap_jupiter_saturn"][1] + 28),
        "mars_lower": a["mount_mars_lower"], "plain_of_mars": a["plain_mars"],
        "palm_center": a["palm_center"], "palm_center_low": (cx + 24, yt + hh * 0.72),
        "thumb_index_web": (A[0] + 3, yt + 62),
        "thumb_edge": (A[0] + 1, yt + 48),
        "thumb_edge_high": (A[0] + 4, yt + 36),
        "thumb_edge_low": (A[0] + 4, yt + 86),
        "thumb_base": (h.F[0] + 2, yt + hh - 8),
        # on the palm's outer edge, wherever its bulge puts it
        "percussion_top": h.outer_edge(yt + 36),
        "percussion_between_heart_little": h.outer_edge(yt + 46),
        "percussion_high": h.outer_edge(yt + 62),
        "percussion_mid": h.outer_edge(yt + hh * 0.46, 2.0),
        "percussion_mid_low": h.outer_edge(yt + hh * 0.58, 4.0),
        "percussion_low": h.outer_edge(yt + hh * 0.76, 2.0),
        "wrist_center": (cx + 10, yt + hh - 4),
        "wrist_thumb_side": (h.F[0] + 14, yt + hh - 2),
        "wrist_little_side": (h.E[0] - 10, yt + hh - 4),
        "life_line_low": at_fraction(line_of(h, "life", cache), 0.82)[0],
        "joint_upper": None, "joint_lower": None,
    }
    if nm in table and table[nm] is not None:
        return table[nm]
    if nm in a:
        return a[nm]
    return a["palm_center"]


# bow of a shaped line: (amount of the chord length, side, where the bow peaks)
SHAPES = {
    "straight": (0.0, "down", 0.5), "curve_up": (0.12, "down", 0.6),
    "curve_down": (0.10, "up", 0.45), "slope_gentle": (0.05, "up", 0.45),
    "slope_steep": (0.14, "up", 0.35), "curve_around_venus": (0.2, "center", 0.45),
    "curve_wide": (0.32, "center", 0.5), "curve_out": (0.2, "center", 0.45),
    "curve": (0.12, "center", 0.5), "arc": (0.34, "center", 0.5),
    "arc_up": (0.3, "down", 0.5), "arc_inward": (0.2, "center", 0.5),
    "bracelet": (0.07, "up", 0.5),
}


def shaped_line(sc, p0, p1, shape, around=None, toward=None, bow_scale=1.0):
    """A line from p0 to p1 bowed as its shape says (times bow_scale); toward names the point
    it bends to."""
    h = sc.hand
    amount, side, peak = SHAPES[shape]
    chord = sub(p1, p0)
    L = max(dist(p0, p1), 1.0)
    n = perp(norm(chord))
    if side == "down":
        ref = add(lerp(p0, p1, 0.5), (0, 100))
    elif side == "up":
        ref = add(lerp(p0, p1, 0.5), (0, -100))
    else:
        ref = h.anchor("palm_center")
    if toward is not None:
        ref = toward
    mid = lerp(p0, p1, 0.5)
    if (ref[0] - mid[0]) * n[0] + (ref[1] - mid[1]) * n[1] < 0:
        n = mul(n, -1)
    bow = amount * L * bow_scale
    if around is not None:
        # pass beyond the enclosed point
        dref = (around[0] - mid[0]) * n[0] + (around[1] - mid[1]) * n[1]
        if abs(dref) < 1:
            dref = 1
        if dref < 0:
            n = mul(n, -1)
        bow = abs(dref) + 10
    ctrl = [p0]
    for t in (0.2, 0.4, 0.6, 0.8):
        # skewed sine bump peaking at 'peak'
        u = t / peak * 0.5 if t < peak else 0.5 + (t - peak) / (1 - peak) * 0.5
        off = bow * math.sin(math.pi * u)
        ctrl.append(add(lerp(p0, p1, t), mul(n, off)))
    ctrl.append(p1)
    return sample_curve(ctrl, 12)


def fraction_at(poly, place, sc):
    """Fraction along a polyline of a mark_at value."""
    if place in (None, "", "along"):
        return 0.5
    if place == "start":
        return 0.12
    if place == "end":
        return 0.92
    try:
        return min(1.0, max(0.0, float(place)))
    except ValueError:
        pass
    p = resolve(sc, place, line_poly=poly)
    best = min(range(len(poly)), key=lambda i: dist(poly[i], p))
    return best / (len(poly) - 1)


# --- drawing primitives (unit: design units per 'point' of the picture) ---------------------

def stroke_poly(svg, poly, color, w, opacity=None, cap="round"):
    svg.path(polyline(poly), stroke=color, stroke_width=w, stroke_linecap=cap,
             stroke_linejoin="round", stroke_opacity=opacity)


def glow_poly(svg, poly, w):
    stroke_poly(svg, poly, GOLD, w * 3.0, opacity=0.18)


def mark_star(svg, c, r, color, w):
    for k in range(4):
        d = rot((0, -r), 45 * k + 22.5)
        svg.line(sub(c, d), add(c, d), stroke=color, stroke_width=w, stroke_linecap="round")


def mark_cross(svg, c, r, color, w, angle=45):
    for k in range(2):
        d = rot((0, -r), angle + 90 * k)
        svg.line(sub(c, d), add(c, d), stroke=color, stroke_width=w, stroke_linecap="round")


def mark_square(svg, c, r, color, w, u=(1, 0)):
    v = perp(u)
    corners = [add(c, add(mul(u, sx * r), mul(v, sy * r))) for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1))]
    svg.path(polyline(corners, True), stroke=color, stroke_width=w, stroke_linejoin="round")


def mark_triangle(svg, c, r, color, w, u=(1, 0)):
    v = perp(u)
    p = [add(c, mul(v, r * 1.1)), add(c, add(mul(u, r), mul(v, -r * 0.7))),
         add(c, add(mul(u, -r), mul(v, -r * 0.7)))]
    svg.path(polyline(p, True), stroke=color, stroke_width=w, stroke_linejoin="round")


def mark_grille(svg, c, r, color, w):
    svg.circle(c, r * 1.15, fill=GOLD, fill_opacity=0.14)
    for k in (-2, -1, 0, 1, 2):
        off = k * r * 0.42
        half = math.sqrt(max(0.0, r * r - off * off))
        svg.line((c[0] + off, c[1] - half), (c[0] + off, c[1] + half), stroke=color, stroke_width=w, stroke_linecap="round")
        svg.line((c[0] - half, c[1] + off), (c[0] + half, c[1] + off), stroke=color, stroke_width=w, stroke_linecap="round")


ISLAND = 20.0   # half the length of an island, in line-width units


def mark_island(svg, poly, f, color, w, size):
    s = arclen(poly)
    part = sub_poly(poly, max(0, f - size / s), min(1, f + size / s))
    up = offset_poly(part, lambda t: math.sin(math.pi * t) * size * 0.55)
    dn = offset_poly(part, lambda t: -math.sin(math.pi * t) * size * 0.55)
    svg.path(smooth(up[::3] + [up[-1]]) , stroke=color, stroke_width=w, stroke_linecap="round")
    svg.path(smooth(dn[::3] + [dn[-1]]), stroke=color, stroke_width=w, stroke_linecap="round")


def dot_end(svg, p, unit):
    svg.circle(p, unit * 7.5, fill=GOLD, fill_opacity=0.25)
    svg.circle(p, unit * 4.2, fill=GOLD_LIGHT)


# --- features ------------------------------------------------------------------------------

def build_line_feature(sc):
    """Palm lines and the other line-like features (girdles, ring of Solomon, ...)."""
    n = sc.notes
    h = sc.hand
    feat = n.get("feature", "")
    cache = {}
    line_key = LINE_NAMES.get(feat)
    p0 = p1 = None
    if "from" in n and "to" in n:
        f_raw, t_raw = n["from"], n["to"]
        # resolve the fixed ends first so that "a point on a line" can look at the other end
        pf = None if f_raw in LINE_NAMES else resolve(sc, f_raw, cache=cache)
        pt = None if t_raw in LINE_NAMES else resolve(sc, t_raw, cache=cache)
        if f_raw.startswith("under_") or t_raw.startswith("under_"):
            base = line_of(h, line_key, cache) if line_key else None
            if f_raw.startswith("under_"):
                pf = resolve(sc, f_raw, line_poly=base, cache=cache)
            if t_raw.startswith("under_"):
                pt = resolve(sc, t_raw, line_poly=base, cache=cache)
        if pf is None:
            pf = resolve(sc, f_raw, other=pt, cache=cache)
        if pt is None and line_key and line_key != LINE_NAMES[t_raw]:
            # a line that stops at another line stops where its usual course meets it
            course = [pf, line_of(h, line_key, cache)[-1]]
            hit = crossings(course, line_of(h, LINE_NAMES[t_raw], cache))
            pt = hit[0][1] if hit else None
        if pt is None:
            pt = resolve(sc, t_raw, other=pf, cache=cache)
        p0, p1 = pf, pt
    elif line_key:
        poly = line_of(h, line_key, cache)
        p0, p1 = poly[0], poly[-1]
    if n.get("gap") in ("small", "wide"):
        # a line "apart from the life line" starts at least this far from the life line's
        # start, moved up along the palm's edge when it is nearer
        want = 12.0 if n["gap"] == "small" else 26.0
        life0 = line_of(h, "life", cache)[0]
        short = want - dist(p0, life0)
        if short > 0:
            p0 = add(p0, (1.0, -short))
    around = resolve(sc, n["around"], cache=cache) if "around" in n else None
    shape = n.get("shape", "straight" if feat in ("opportunity_line", "escape_line", "relationship_line")
                  else "curve")
    if feat == "relationship_line":
        # short lines that enter from the outer edge between heart line and little finger
        p1 = lerp(p0, (p1[0], p0[1] - 2), 0.55)
        shape = "straight"
    if n.get("variant") == "bracelet":
        shape = "bracelet"
    toward = resolve(sc, n["lean"], cache=cache) if "lean" in n else None
    usual = line_of(h, line_key, cache) if line_key in MAIN_LINES else None
    source = n.get("from") if dict.get(n, "from") in LINE_NAMES else None
    join = n.get("join") == "life_line"
    share = 0.1 if n.get("join_length") == "short" else 0.3

    def make_main(bow_scale):
        main = shaped_line(sc, p0, p1, shape, around, toward, bow_scale)
        if shape == "curve_out" and (usual or source):
            # a line that swings out of its usual course follows that course for its first
            # part (a branch, the line it leaves) and turns smoothly toward its end
            if usual:
                part = sub_poly(usual, 0.0, 0.4)
                last, tangent = part[-1], norm(sub(part[-1], part[-2]))
            else:
                # a branch leaves its line where the line already heads most nearly its way
                base = line_of(h, LINE_NAMES[source], cache)

                def turn(f):
                    q, t = at_fraction(base, f)
                    c = norm(sub(p1, q))
                    return -(c[0] * t[0] + c[1] * t[1])
                f = min((0.3 + 0.05 * k for k in range(10)), key=turn)
                last, tangent = at_fraction(base, f)
                part = [last]
            main = part[:-1] + swing(last, tangent, p1)
        if join:
            joined = sub_poly(line_of(h, "life", cache), 0.0, share)
            main = joined + shaped_line(sc, joined[-1], p1, shape, bow_scale=bow_scale)[1:]
        return main

    crossed_lines = {LINE_NAMES.get(c.strip(), c.strip()) for c in n.get("crosses", "").split(",") if c.strip()}
    polys = {}
    if line_key in MAIN_LINES:
        joined_to = LINE_NAMES.get(n.get("join", ""), "")
        polys = {o: line_of(h, o, cache) for o in MAIN_LINES if o != line_key}
        free = [o for o in polys if o not in crossed_lines and o != joined_to]
    # A main line that would cross another (not said to) or pass closer to it than
    # LINE_CLEARANCE gives up its bow until it does not; another main line that it cuts near
    # that line's end loses the stub beyond the feature.
    def apart(o, main):
        if crosses(polys[o], main):
            return trim_stub(polys[o], main) is not None
        return min(dist(p, q) for p in main[::2] for q in polys[o][::2]) >= LINE_CLEARANCE

    for bow_scale in (1.0, 0.6, 0.3, 0.0, -0.3, -0.6):
        main = make_main(bow_scale)
        if not polys or all(apart(o, main) for o in free):
            break
    for o in (free if polys else []):
        polys[o] = trim_stub(polys[o], main) or polys[o]
    sc.context_polys = polys
    count = int(_num(n.get("count"), 1))
    # context lines: the three main lines stay faintly in view, named context lines brighter
    skip = {line_key} if line_key else set()
    context = [c.strip() for c in n.get("context", "").split(",") if c.strip()]
    ctx = [LINE_NAMES[c] for c in context if c in LINE_NAMES]
    sc.context = ctx
    sc.skip_lines = skip
    if line_key in MAIN_LINES:
        sc.drawn[line_key] = main
    sc.focus += main
    sc.feature += main
    if n.get("emphasis") == "start":
        # an origin is read where the line starts; its course runs on out of view
        sc.about = sub_poly(main, 0.0, START_PART)
    if line_key and n.get("length") in ("short", "long"):
        ratio = arclen(main) / arclen(line_of(h, line_key, cache))
        if (n["length"] == "short" and ratio > 0.7) or (n["length"] == "long" and ratio < 0.85):
            sc.problems.append("length=%s, but the line is drawn %.2f of its usual length"
                               % (n["length"], ratio))
    for crossed in [c.strip() for c in n.get("crosses", "").split(",") if c.strip()]:
        sc.crossings.add(LINE_NAMES.get(crossed, crossed))
        if crossed not in LINE_NAMES or not crosses(main, line_of(h, LINE_NAMES[crossed], cache)):
            sc.problems.append("crosses=%s, but the line does not cross it" % crossed)
    # forks and tridents: the line stops at the branching point and the prongs leave from there
    prongs = []
    cut = [0.0, 1.0]
    for which in ("start", "end"):
        kind = n.get(which)
        if kind not in ("fork", "trident"):
            continue
        targets = [n[k] for k in ("branch1", "branch2", "branch3") if k in n]
        targets = targets[:2] if kind == "fork" else targets[:3]
        small = n.get("fork_size") == "small"
        back = (0.14 if small else 0.26) if kind == "fork" else 0.3
        # a fork's arms stay short on a long line, so the fork reads as the line's end
        back = min(back, 40.0 / max(arclen(main), 1.0))
        f = back if which == "start" else 1.0 - back
        cut[0 if which == "start" else 1] = f
        fp, tang = at_fraction(main, f)
        end = main[0] if which == "start" else main[-1]
        ahead = norm(sub(end, fp))
        rest = max(dist(fp, end), 14.0)
        count = 2 if kind == "fork" else 3
        aims = []
        for i in range(count):
            # a prong toward a line drops to it from beside the branching point
            tp = resolve(sc, targets[i], other=lerp(fp, end, 0.5)) if i < len(targets) else None
            if tp is None or dist(tp, fp) < 6:
                aims.append(None)
                continue
            to_line = targets[i] in LINE_NAMES
            if not to_line:
                # a prong toward a place opens from the line as a fork does, at most 50 degrees
                v = sub(tp, fp)
                turn = (math.degrees(math.atan2(v[0], -v[1]) - math.atan2(ahead[0], -ahead[1])) + 180) % 360 - 180
                if abs(turn) > 50:
                    tp = add(fp, rot(v, math.copysign(abs(turn) - 50, -turn)))
            aims.append((tp, to_line))
        if small:
            aims = [None if a is None else (add(fp, mul(norm(sub(a[0], fp)), 16.0)), False) for a in aims]
        prongs += _fan(fp, ahead, aims, 16.0 if small else rest, 34.0 if small else 30.0)
    sc.feature += [p for pr in prongs for p in pr]

    def draw(svg, u):
        w = u * 5.2
        width = n.get("width")
        if width == "thick":
            w *= 1.7
        elif width == "thin":
            w *= 0.45
        polys = []
        if feat in ("escape_line", "opportunity_line", "relationship_line") and count > 1:
            for k in range(count):
                off = (k - (count - 1) / 2.0) * u * 13
                polys.append(_shift(main, off))
            if n.get("length") == "short" and feat == "relationship_line":
                polys = [sub_poly(p, 0, 0.55) for p in polys]
        elif feat == "relationship_line" and n.get("length") == "long":
            polys = [main]
        else:
            polys = [sub_poly(main, cut[0], cut[1]) if cut != [0.0, 1.0] else main]
        for poly in polys + prongs:
            glow_poly(svg, poly, w)
        marks = n.get("mark")
        gaps = []
        if marks == "break":
            k = max(1, int(_num(n.get("count"), 1)))
            if n.get("mark_at") == "along" or k > 1:
                fr = [(i + 1) / (k + 1) for i in range(k)]
            else:
                fr = [fraction_at(main, n.get("mark_at"), sc)]
            gaps = fr
        for poly in polys:
            if width == "varying":
                segs = 10
                for i in range(segs):
                    part = sub_poly(poly, i / segs, (i + 1) / segs)
                    ww = w * (0.4 + 1.3 * abs(math.sin(i * 1.7 + 0.5)))
                    stroke_poly(svg, part, GOLD, ww)
            elif n.get("style") == "wavy":
                wav = offset_poly(poly, lambda t: math.sin(t * math.pi * 9) * u * 4.5)
                stroke_poly(svg, wav, GOLD, w)
            elif n.get("mark") == "chain" or n.get("style") == "chained":
                f = fraction_at(poly, n.get("mark_at"), sc) if n.get("mark_at") else 0.5
                span = 0.42
                a0, a1 = max(0.0, f - span / 2), min(1.0, f + span / 2)
                stroke_poly(svg, sub_poly(poly, 0, a0), GOLD, w)
                stroke_poly(svg, sub_poly(poly, a1, 1), GOLD, w)
                seg = sub_poly(poly, a0, a1)
                k = 4
                for i in range(k):
                    mark_island(svg, seg, (i + 0.5) / k, GOLD, w * 0.7, arclen(seg) / k / 2)
            elif n.get("mark") == "island":
                # the line splits round the island: no stroke through its middle
                f = fraction_at(poly, n.get("mark_at"), sc)
                half = u * ISLAND / max(arclen(poly), 1e-6)
                stroke_poly(svg, sub_poly(poly, 0, max(0.0, f - half)), GOLD, w)
                stroke_poly(svg, sub_poly(poly, min(1.0, f + half), 1), GOLD, w)
            elif gaps:
                edges = [0.0]
                for g in gaps:
                    edges += [g - 0.045, g + 0.045]
                edges.append(1.0)
                for i in range(0, len(edges), 2):
                    part = sub_poly(poly, edges[i], edges[i + 1])
                    if i > 0:
                        # the piece after a break starts slightly displaced
                        part = _shift(part, u * 4)
                    stroke_poly(svg, part, GOLD, w)
            else:
                stroke_poly(svg, poly, GOLD, w)
            if n.get("style") == "double":
                stroke_poly(svg, _shift(sub_poly(poly, 0.1, 0.9), u * 11), GOLD, w * 0.7)
            if n.get("style") == "parallel":
                for k in range(1, max(2, count)):
                    side = 1 if k % 2 else -1
                    off = side * u * 12 * ((k + 1) // 2)
                    stroke_poly(svg, _shift(sub_poly(poly, 0.25, 0.85), off), GOLD, w * 0.65)
            if n.get("style") == "feathered":
                k = int(_num(n.get("count"), 10))
                for i in range(k):
                    f = 0.08 + 0.84 * i / max(1, k - 1)
                    p, t = at_fraction(poly, f)
                    side = 1 if i % 2 else -1
                    d = rot(mul(perp(t), side * u * 11), 35 * side)
                    svg.line(p, add(p, d), stroke=GOLD, stroke_width=w * 0.45, stroke_linecap="round")
        for pr in prongs:
            stroke_poly(svg, pr, GOLD, w * 0.85)
        if "branch" in n:
            f = _num(n.get("branch_at"), 0.6)
            p, _ = at_fraction(main, f)
            tp = resolve(sc, n["branch"], other=p)
            stroke_poly(svg, sample_curve([p, lerp(p, tp, 0.6), tp], 8), GOLD, w * 0.8)
        # marks on the line
        if marks and marks not in ("break", "chain", "none"):
            f = fraction_at(main, n.get("mark_at"), sc)
            p, t = at_fraction(main, f)
            r = u * 10
            if marks == "island":
                mark_island(svg, main, f, GOLD, w * 0.8, u * ISLAND)
            elif marks == "dot":
                svg.circle(p, u * 6.5, fill=RED_LIGHT)
            elif marks == "cross":
                mark_cross(svg, add(p, mul(perp(t), -u * 2)), r * 1.1, RED_LIGHT, w * 0.75)
            elif marks == "star":
                mark_star(svg, p, r * 1.3, RED_LIGHT, w * 0.7)
            elif marks == "square":
                mark_square(svg, p, r, RED_LIGHT, w * 0.6, t)
            elif marks == "triangle":
                mark_triangle(svg, add(p, mul(perp(t), -r * 1.2)), r, RED_LIGHT, w * 0.6, t)
            elif marks == "bars":
                k = int(_num(n.get("count"), 3))
                for i in range(k):
                    q, tt = at_fraction(main, f + (i - (k - 1) / 2) * 0.05)
                    d = mul(perp(tt), u * 10)
                    svg.line(sub(q, d), add(q, d), stroke=RED_LIGHT, stroke_width=w * 0.55, stroke_linecap="round")
            elif marks == "rising_branches":
                k = int(_num(n.get("count"), 3))
                for i in range(k):
                    q, tt = at_fraction(main, f + i * 0.08)
                    d = norm(add(mul(perp(tt), 1), (0, -1.2)))
                    if d[1] > 0:
                        d = mul(d, -1)
                    svg.line(q, add(q, mul(d, u * 22)), stroke=GOLD, stroke_width=w * 0.6, stroke_linecap="round")
        if n.get("emphasis") in ("start", "end"):
            dot_end(svg, main[0] if n["emphasis"] == "start" else main[-1], u)

    sc.op(draw)
    # where the answer's arrow points: the end the answer is about, its mark, its fork
    e = n.get("emphasis")
    mark = n.get("mark")
    if e == "start":
        sc.aim(main[0])
    elif e == "end":
        sc.aim(main[-1])
    elif mark and mark != "none" and n.get("mark_at") != "along":
        p = at_fraction(main, fraction_at(main, n.get("mark_at"), sc))[0]
        sc.aim(p, 12.0)
    elif n.get("end") in ("fork", "trident"):
        sc.aim(main[-1])
    elif n.get("start") in ("fork", "trident"):
        sc.aim(main[0])
    else:
        sc.aim(at_fraction(main, 0.5)[0])


def crossings(a, b):
    """Where two polylines cross: (index of a's segment, point) for each crossing. Lines that
    only touch (a shared start, a line ending on another) do not cross."""
    def side(p, q, r):
        c = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])
        return 0 if abs(c) < 1e-6 * (1.0 + dist(p, q) * dist(p, r)) else (1 if c > 0 else -1)
    # Two segments cross only where their bounding boxes meet: the others are passed over
    # before the exact test (the check runs over every pair of lines of every picture).
    segs = [(r, t, min(r[0], t[0]), max(r[0], t[0]), min(r[1], t[1]), max(r[1], t[1])) for r, t in zip(b, b[1:])]
    out = []
    for i, (p, q) in enumerate(zip(a, a[1:])):
        x0, x1, y0, y1 = min(p[0], q[0]), max(p[0], q[0]), min(p[1], q[1]), max(p[1], q[1])
        for r, t, rx0, rx1, ry0, ry1 in segs:
            if rx1 < x0 or rx0 > x1 or ry1 < y0 or ry0 > y1:
                continue
            if side(p, q, r) * side(p, q, t) < 0 and side(r, t, p) * side(r, t, q) < 0:
                d1, d2 = sub(q, p), sub(t, r)
                den = d1[0] * d2[1] - d1[1] * d2[0]
                k = ((r[0] - p[0]) * d2[1] - (r[1] - p[1]) * d2[0]) / den
                out.append((i, add(p, mul(d1, k))))
    return out


def crosses(a, b):
    """Whether two polylines cross."""
    return bool(crossings(a, b))


def swing(start, tangent, end, steps=20):
    """A smooth line that leaves start along tangent and arrives at end along the chord between
    them: one turn, no corner and no level run."""
    L = dist(start, end)
    c1 = add(start, mul(tangent, L * 0.35))
    c2 = lerp(end, start, 0.3)
    out = []
    for j in range(steps + 1):
        t = j / float(steps)
        mt = 1 - t
        out.append((mt ** 3 * start[0] + 3 * mt * mt * t * c1[0] + 3 * mt * t * t * c2[0] + t ** 3 * end[0],
                    mt ** 3 * start[1] + 3 * mt * mt * t * c1[1] + 3 * mt * t * t * c2[1] + t ** 3 * end[1]))
    return out


def trim_stub(line, other, share=0.3):
    """A context line that the feature crosses near one of its ends stops at the feature (the
    short stub beyond it goes); None when it crosses elsewhere or not at all."""
    hits = crossings(line, other)
    if len(hits) != 1:
        return None
    i, p = hits[0]
    total = max(arclen(line), 1e-6)
    before = arclen(line[:i + 1]) + dist(line[i], p)
    if before < total * share:
        return [p] + line[i + 1:]
    if before > total * (1 - share):
        return line[:i + 1] + [p]
    return None


def _fan(origin, ahead, targets, length, min_gap):
    """Prongs from one point. Each target is (point, reach): a prong runs toward its point and
    stops there, so prongs have lengths of their own (a point much farther than the free length
    is only headed for, unless reach says the prong must get there, as one to a line does); a
    prong without a target (None) takes the free length, spread around 'ahead'. Prongs stay at least
    min_gap degrees apart so that two never read as one. A prong leaves along 'ahead' as far as
    its target lies ahead and bends smoothly toward it: one that goes sideways leans only a little
    forward first, never a hook."""
    def angle(v):
        return math.degrees(math.atan2(v[0], -v[1]))
    base = angle(ahead)
    k = len(targets)
    free = [base + min_gap * (i - (k - 1) / 2.0) for i in range(k)]
    angs, lens = [], []
    for i, target in enumerate(targets):
        if target is None:
            angs.append(free[i])
            lens.append(length)
        else:
            tp, reach = target
            a = angle(sub(tp, origin))
            angs.append(base + ((a - base + 180.0) % 360.0 - 180.0))
            lens.append(dist(tp, origin) if reach else min(dist(tp, origin), length * 1.25))
    order = sorted(range(k), key=lambda i: angs[i])
    srt = [angs[i] for i in order]
    for _ in range(8):
        for i in range(1, k):
            gap = srt[i] - srt[i - 1]
            if gap < min_gap:
                push = (min_gap - gap) / 2.0
                srt[i - 1] -= push
                srt[i] += push
    out = []
    for a, i in zip(srt, order):
        d = dir_from_angle(a)
        tip = add(origin, mul(d, lens[i]))
        lead = (0.06 + 0.14 * max(0.0, d[0] * ahead[0] + d[1] * ahead[1])) * lens[i]
        ctrl = add(origin, mul(ahead, lead))
        out.append([add(add(mul(origin, (1 - t) ** 2), mul(ctrl, 2 * t * (1 - t))), mul(tip, t * t))
                    for t in (j / 10.0 for j in range(11))])
    return out


def _shift(poly, off):
    return offset_poly(poly, lambda t: off)


def build_mark_feature(sc):
    n = sc.notes
    feat = n["feature"]
    p = resolve(sc, n.get("at", "palm_center"))
    # a mark on a mount stays clear of the main lines around it (smaller where the mount is)
    h = sc.hand
    cache = {}
    room = min(dist(p, q) for name in ("heart", "head", "life") for q in line_of(h, name, cache))
    k = min(1.0, max(0.6, (room - 3.0) / 26.0))
    sc.focus += [add(p, (-40, -40)), add(p, (40, 40))]
    sc.aim(p, 27.0 * k)      # the arrow rests on the mark's edge
    sc.feature += [add(p, mul(dir_from_angle(a), 24 * k)) for a in range(0, 360, 30)] + [p]

    def draw(svg, u):
        if feat == "grille":
            mark_grille(svg, p, u * 23 * k, GOLD, u * 3.4)
        else:
            svg.circle(p, u * 26 * k, fill=GOLD, fill_opacity=0.16)
            mark_star(svg, p, u * 21 * k, GOLD, u * 4.6)
    sc.op(draw)


def build_fingers(sc):
    n = sc.notes
    h = sc.hand

    def draw(svg, u):
        for name in FINGERS:
            svg.path(h.finger_open_path(name), stroke=GOLD, stroke_width=u * 4.2, stroke_linejoin="round",
                     stroke_linecap="round")
        if n.get("joints") == "knotty":
            for name in FINGERS:
                f = h.fingers[name]
                for j in f.joints[1:]:
                    svg.circle(j, u * 5, fill=RED_LIGHT)
        if n.get("compare") == "palm":
            # finger length against palm length: two measuring bars beside the hand
            f = h.fingers["saturn"]
            x = h.B[0] + 40
            top = f.tip_point[1]
            mid = f.joints[0][1]
            bot = h.top + h.height
            for y0, y1, c in ((top, mid, GOLD), (mid + 6, bot, DIM)):
                svg.line((x, y0), (x, y1), stroke=c, stroke_width=u * 4, stroke_linecap="round")
                svg.line((x - 9, y0), (x + 9, y0), stroke=c, stroke_width=u * 3, stroke_linecap="round")
                svg.line((x - 9, y1), (x + 9, y1), stroke=c, stroke_width=u * 3, stroke_linecap="round")
    sc.op(draw)
    sc.keep += [_cap_apex(h.fingers[name]) for name in FINGERS]
    if n.get("compare") == "palm":
        f = h.fingers["saturn"]
        sc.keep += [(h.B[0] + 40 + dx, y) for dx in (-9, 9) for y in (f.tip_point[1], h.top + h.height)]
    at = n.get("arrow_at")
    if at:
        for a in at.split(","):
            a = a.strip()
            if a.startswith("between_"):
                pair = {"between_index_middle": ("jupiter", "saturn"),
                        "between_middle_ring": ("saturn", "apollo"),
                        "between_ring_little": ("apollo", "mercury")}.get(a)
                if pair:
                    f1, f2 = h.fingers[pair[0]], h.fingers[pair[1]]
                    sc.aim(lerp(f1.joints[1], f2.joints[1], 0.5))
                    continue
            sc.aim(resolve(sc, a))
    else:
        sc.aim(h.fingers["saturn"].tip_point)
    sc.feature += [p for name in FINGERS for p, _ in h.fingers[name].stations]


def build_thumb(sc):
    n = sc.notes
    h = sc.hand
    t = h.thumb
    view = n.get("view")

    def draw(svg, u):
        w = u * 4.2
        zone = n.get("zone")
        if zone in ("upper", "middle"):
            # the whole thumb outlined, so that it stands apart from the index finger beside it
            svg.path(h.finger_open_path("thumb"), stroke=DIM, stroke_width=u * 2.4, stroke_linejoin="round")
            d, _ = h.zone_path("thumb", "upper" if zone == "upper" else "lower")
            svg.path(d, fill=ZONE_FILL, stroke=GOLD, stroke_width=w, stroke_linejoin="round")
        else:
            svg.path(h.finger_open_path("thumb"), stroke=GOLD, stroke_width=w, stroke_linejoin="round",
                     stroke_linecap="round")
        if "angle" in n:
            # the angle between thumb and index finger
            c = h.thumb.joints[0]
            c = add(c, (18, 0))
            r = 60
            a0 = math.degrees(math.atan2(h.fingers["jupiter"].dirs[0][0], -h.fingers["jupiter"].dirs[0][1]))
            a1 = a0 - thumb_opening(h)
            arc = [add(c, mul(dir_from_angle(a0 + (a1 - a0) * k / 12.0), r)) for k in range(13)]
            stroke_poly(svg, [add(c, mul(dir_from_angle(a0), r * 1.9)), c, add(c, mul(dir_from_angle(a1), r * 1.9))],
                        RED_LIGHT, u * 2.4)
            stroke_poly(svg, arc, RED_LIGHT, u * 3.6)
        if n.get("pose") == "along_index":
            f = h.fingers["jupiter"]
            reach = _num(n.get("reach"), 1.0)
            y = f.joints[0][1] - (f.joints[0][1] - f.joints[1][1]) * reach
            svg.line((f.joints[0][0] - 30, y), (f.joints[1][0] + 34, y), stroke=RED_LIGHT,
                     stroke_width=u * 2.6, stroke_dasharray="%s,%s" % (u * 6, u * 5), stroke_linecap="round")
        if n.get("mark") == "crease_lines":
            k = max(1, int(_num(n.get("count"), 2)))
            for j, dd in creased:
                nn = perp(dd)
                for off in [(i - (k - 1) / 2.0) * 8 for i in range(k)]:
                    q = add(j, mul(dd, off))
                    a, b = add(q, mul(nn, t.W * 0.32)), add(q, mul(nn, -t.W * 0.32))
                    svg.line(a, b, stroke=RED_LIGHT, stroke_width=u * 3, stroke_linecap="round")
        if n.get("mark") == "vertical_lines":
            _zone_lines(svg, h, "thumb", "upper", int(_num(n.get("count"), 3)), True, u)
    # the thumb's joints by name: its upper joint (below the tip zone) and its lower one
    joints = {"joint_upper": (t.joints[1], t.dirs[1]), "joint_lower": (t.joints[0], t.dirs[1])}
    creased = [joints[j.strip()] for j in n.get("mark_at", "joint_upper,joint_lower").split(",")
               if j.strip() in joints]
    if n.get("zone") == "middle":
        # waisted or full second zone
        st = t.stations
        p, hw = st[3]
        st[3] = (p, hw * (0.7 if n.get("shape") == "waisted" else 1.28))
    sc.op(draw)
    if n.get("zone") == "upper":
        sc.aim(lerp(t.joints[1], t.tip_point, 0.5), t.W * 0.5)
    elif n.get("zone") == "middle":
        sc.aim(lerp(t.joints[0], t.joints[1], 0.5), t.W * 0.5)
    elif n.get("mark") == "crease_lines":
        at = [a.strip() for a in n.get("arrow_at", "").split(",") if a.strip() in joints]
        for j in [joints[a][0] for a in at] or [j for j, _ in creased]:
            sc.aim(j, t.W * 0.4)
    elif "angle" in n:
        sc.aim(lerp(t.joints[1], t.tip_point, 0.5))
    else:
        sc.aim(t.tip_point)
    sc.focus += [t.tip_point, t.joints[0], t.joints[1]]
    left, right = h._edges(t)
    sc.feature += [p for p, _ in t.stations] + [t.tip_point]
    sc.focus += left[1:] + right[1:]


def build_throat(sc):
    n = sc.notes
    h = sc.hand
    t = h.thumb
    j, d = {"joint_upper": (t.joints[1], t.dirs[1]),
            "joint_lower": (t.joints[0], t.dirs[0])}[n.get("mark_at", "joint_upper")]
    nn = perp(d)

    def draw(svg, u):
        w = u * 4.2
        style = n.get("style", "single")
        a, b = add(j, mul(nn, t.W * 0.4)), add(j, mul(nn, -t.W * 0.4))
        if style == "double":
            for off in (-5.5, 5.5):
                stroke_poly(svg, [add(a, mul(d, off)), add(b, mul(d, off))], GOLD, w)
        elif style == "chained":
            seg = [lerp(a, b, k / 20.0) for k in range(21)]
            for k in range(4):
                mark_island(svg, seg, (k + 0.5) / 4, GOLD, w * 0.6, arclen(seg) / 8)
        else:
            stroke_poly(svg, [a, b], GOLD, w)
    sc.op(draw)
    sc.aim(j, t.W * 0.45)
    sc.focus += [t.tip_point, t.joints[0]]
    sc.feature += [p for p, _ in t.stations] + [t.tip_point]


def _zone_lines(svg, h, name, zone, count, vertical, u):
    f = h.finger(name)
    if f.name == "thumb":
        j0, j1, d = f.joints[1], f.tip_point, f.dirs[2]
    else:
        i = {"lower": 0, "middle": 1, "upper": 2}[zone]
        pts_ = f.joints + [f.tip_point]
        j0, j1, d = pts_[i], pts_[i + 1], f.dirs[i]
    nn = perp(d)
    if vertical:
        for k in range(count):
            off = (k - (count - 1) / 2) * f.W * 0.2
            a = add(add(j0, mul(d, 6)), mul(nn, off))
            b = add(add(j1, mul(d, -12)), mul(nn, off))
            svg.line(a, b, stroke=RED_LIGHT, stroke_width=u * 3, stroke_linecap="round")
    else:
        for k in range(count):
            q = lerp(j0, j1, 0.35 + 0.3 * k / max(1, count - 1))
            svg.line(add(q, mul(nn, f.W * 0.3)), add(q, mul(nn, -f.W * 0.3)), stroke=RED_LIGHT,
                     stroke_width=u * 3, stroke_linecap="round")


def build_finger(sc):
    n = sc.notes
    h = sc.hand
    name = finger_name(n["feature"][len("finger_"):])
    f = h.fingers[name]
    zone = n.get("zone")

    def draw(svg, u):
        w = u * 4.2
        if getattr(f, "set_low", 0):
            # a finger set low rises from inside the palm's edge: its root covers that edge
            # and the lines under it
            svg.path(h.finger_path(f, from_station=1), fill=h.palm_color)
        if zone:
            d, _ = h.zone_path(name, zone)
            svg.path(h.finger_open_path(name), stroke=DIM, stroke_width=u * 2.4, stroke_linejoin="round")
            svg.path(d, fill=ZONE_FILL, stroke=GOLD, stroke_width=w, stroke_linejoin="round")
        else:
            svg.path(h.finger_open_path(name), stroke=GOLD, stroke_width=w, stroke_linejoin="round",
                     stroke_linecap="round")
        if n.get("mark") == "vertical_lines":
            _zone_lines(svg, h, name, zone or "upper", int(_num(n.get("count"), 3)), True, u)
        if n.get("mark") == "horizontal_lines":
            _zone_lines(svg, h, name, zone or "upper", int(_num(n.get("count"), 2)), False, u)
        if n.get("pad") == "full":
            # the pad sits inside the tip zone, turned with the finger
            c = lerp(f.joints[2], f.tip_point, 0.42)
            svg.ellipse(c, f.W * 0.28, f.W * 0.33, fill=RED_LIGHT, fill_opacity=0.45, stroke=RED_LIGHT,
                        stroke_width=u * 2.4,
                        transform="rotate(%.1f %.1f %.1f)" % (_heading(f.dirs[2]), c[0], c[1]))
        comp = n.get("compare", "")
        for other in [c.strip() for c in comp.split(",") if c.strip().startswith("finger_")]:
            oname = finger_name(other[len("finger_"):])
            if oname == name:
                continue
            svg.path(h.finger_open_path(oname), stroke=RED_LIGHT, stroke_width=u * 3, stroke_linejoin="round")
            if n.get("proportion") or n.get("reach"):
                of = h.fingers[oname]
                y = of.tip_point[1] if n.get("proportion") else of.joints[2][1]
                x0 = min(f.tip_point[0], of.tip_point[0]) - 30
                x1 = max(f.tip_point[0], of.tip_point[0]) + 30
                svg.line((x0, y), (x1, y), stroke=RED_LIGHT, stroke_width=u * 2.6,
                         stroke_dasharray="%s,%s" % (u * 6, u * 5), stroke_linecap="round")
        if n.get("shape") == "twisted":
            # a twist: the creases turn, with a turning arrow beside the finger
            c = lerp(f.joints[1], f.joints[2], 0.5)
            arc = [add(c, mul(dir_from_angle(a), f.W * 0.85)) for a in range(-60, 241, 20)]
            stroke_poly(svg, arc, RED_LIGHT, u * 3)
            tip = arc[-1]
            dd = norm(sub(arc[-1], arc[-2]))
            svg.polygon([add(tip, mul(dd, 9)), add(tip, mul(perp(dd), 6)), add(tip, mul(perp(dd), -6))],
                        fill=RED_LIGHT)
        if n.get("gap") == "wide":
            a = lerp(h.fingers["apollo"].joints[1], h.fingers["apollo"].joints[2], 0.3)
            b = lerp(f.joints[1], f.joints[2], 0.3)
            svg.line(a, b, stroke=RED_LIGHT, stroke_width=u * 2.6, stroke_dasharray="%s,%s" % (u * 5, u * 4))
    # geometry changes that must happen before layout is done in configure; zone width here
    sc.op(draw)
    if zone:
        i = {"lower": 0, "middle": 1, "upper": 2}[zone]
        pts_ = f.joints + [f.tip_point]
        sc.aim(lerp(pts_[i], pts_[i + 1], 0.5), f.W * 0.5)
        sc.feature += h.zone_path(name, zone)[1]
    else:
        sc.aim(f.tip_point)
    sc.focus += [f.tip_point, f.joints[0]]
    sc.feature += [p for p, _ in f.stations] + [f.tip_point, _cap_apex(f)]


def _cap_apex(f):
    """The farthest point of a finger's tip (a pointed tip reaches past the tip point)."""
    p, hw = f.stations[-1]
    return add(p, mul(f.dirs[-1], hw * 1.8))


def build_palm(sc):
    n = sc.notes
    h = sc.hand

    def draw(svg, u):
        if n.get("style") == "mottled" and "color2" in n:
            import random
            rng = random.Random(7)
            for _ in range(26):
                x = rng.uniform(h.A[0] + 20, h.B[0] - 20)
                y = rng.uniform(h.top + 20, h.top + h.height - 20)
                svg.circle((x, y), rng.uniform(7, 15), fill=n["color2"], fill_opacity=0.85)
        if n.get("palm"):
            # measuring bars: palm height and the middle finger
            f = h.fingers["saturn"]
            x = h.C[0] + 26
            top = f.tip_point[1]
            mid = f.joints[0][1]
            bot = h.top + h.height
            for y0, y1, c in ((top, mid, RED_LIGHT), (mid + 6, bot, GOLD)):
                svg.line((x, y0), (x, y1), stroke=c, stroke_width=u * 4, stroke_linecap="round")
                svg.line((x - 9, y0), (x + 9, y0), stroke=c, stroke_width=u * 3, stroke_linecap="round")
                svg.line((x - 9, y1), (x + 9, y1), stroke=c, stroke_width=u * 3, stroke_linecap="round")
            y0, y1 = h.top + 10, h.top + h.height
            x0, x1 = h.A[0], h.C[0]
            svg.line((x0, bot + 22), (x1, bot + 22), stroke=GOLD, stroke_width=u * 4, stroke_linecap="round")
    sc.op(draw)
    sc.aim(h.anchor("palm_center"))
    if n.get("palm"):
        f = h.fingers["saturn"]
        sc.focus += [(h.C[0] + 26, f.tip_point[1]), (h.A[0], h.top + h.height + 22), (h.C[0], h.top + h.height + 22)]
        # the palm's shape is read against the fingers and the bars that measure both
        sc.keep += [_cap_apex(h.fingers[name]) for name in FINGERS]
        sc.keep += [(h.C[0] + 26 + dx, y) for dx in (-9, 9) for y in (f.tip_point[1], h.top + h.height)]


def _heading(v):
    return math.degrees(math.atan2(v[0], -v[1]))


def thumb_opening(h):
    """Degrees between the index finger and the thumb's root-to-tip line."""
    t = h.thumb
    a = _heading(h.fingers["jupiter"].dirs[0]) - _heading(sub(t.tip_point, t.joints[0]))
    return (a + 180.0) % 360.0 - 180.0


def build(notes):
    """Scene of one answer: configured hand plus drawing operations."""
    sc = Scene(notes)
    configure(sc)
    h = sc.hand
    # finger geometry tweaks that need the laid-out hand
    h.layout()
    if notes.get("feature") == "fingers" and "ratio" in notes:
        # finger length against palm length, measured on the middle finger as the card's bars do
        f = h.fingers["saturn"]
        palm = h.top + h.height - f.joints[0][1]
        h.finger_scale *= _num(notes["ratio"], 0.8) * palm / dist(f.tip_point, f.joints[0])
        h.layout()
    for f in h.fingers.values():
        if getattr(f, "set_low", 0):
            f.base = (f.base[0] + 4, f.base[1] + f.set_low)
        lw = getattr(f, "lower_width", None)
        if getattr(f, "set_low", 0) or lw:
            h._build_finger(f, f.length * h.finger_scale, f.W, f.tilt * h.spread)
            if lw:
                st = f.stations
                for i in (0, 1, 2):
                    p, hw = st[i]
                    st[i] = (p, hw * lw)
                p, hw = st[3]
                st[3] = (p, hw * (1 + (lw - 1) * 0.6))
    if getattr(h.fingers["mercury"], "set_low", 0):
        h._anchors()
    if notes.get("feature") == "thumb" and "angle" in notes:
        # the angle asked is the one a user sees: between the index finger and the line from
        # the thumb's root to its tip
        want = _num(notes["angle"], 40)
        for _ in range(4):
            h.thumb_angle -= want - thumb_opening(h)
            h._build_thumb()
        h._anchors()
    # along-index pose: scale the thumb so its tip reaches the asked height
    if notes.get("pose") == "along_index":
        f = h.fingers["jupiter"]
        reach = _num(notes.get("reach"), 1.0)
        target = f.joints[0][1] - (f.joints[0][1] - f.joints[1][1]) * reach
        lo, hi = 0.3, 2.0
        for _ in range(30):
            mid = (lo + hi) / 2
            h.thumb_length = mid
            h._build_thumb()
            if h.thumb.tip_point[1] > target:
                lo = mid
            else:
                hi = mid
        h._anchors()
    feat = notes.get("feature", "")
    view = sc.view
    if view == "button" or feat == "none":
        sc.custom = "button"
        notes.get("symbol")    # the none badge is the one symbol a button carries
        return sc
    if view == "nail" or feat == "nail":
        sc.custom = "nail"
        return sc
    if view == "hand_side":
        sc.custom = "hand_side"
        return sc
    if feat in LINE_NAMES or feat in ("intuition_arc", "ring_of_solomon", "girdle_of_venus",
                                      "girdle_of_saturn", "escape_line", "opportunity_line",
                                      "relationship_line"):
        build_line_feature(sc)
    elif feat in ("grille", "star"):
        build_mark_feature(sc)
    elif feat == "fingers":
        build_fingers(sc)
    elif feat == "thumb":
        build_thumb(sc)
    elif feat == "thumb_throat_line":
        build_throat(sc)
    elif feat.startswith("finger_"):
        build_finger(sc)
    elif feat == "palm":
        build_palm(sc)
    add_references(sc)
    return sc


# --- what an answer is compared against ------------------------------------------------------

# The finger that a place of the notes names, or that stands over it.
MOUNT_FINGERS = {"mount_jupiter": "jupiter", "near_mount_jupiter": "jupiter", "mount_jupiter_low": "jupiter",
                 "mount_saturn": "saturn", "mount_apollo": "apollo", "mount_mercury": "mercury",
                 "percussion_top": "mercury"}
PLACE_NOTES = ("from", "to", "at", "around", "lean", "branch", "branch1", "branch2", "branch3")
NEAR_CONTEXT = 40.0   # design units: the part of a context line this near the feature stays in view
START_PART = 0.4      # of a line whose start the answer is about, the share from its start kept in view
FINGER_ROOT = 0.4     # of a finger a place names, the share of its lower zone kept in view


def named_fingers(place):
    """Fingers that a place of the notes is read against (tip_index, under_ring, mount_saturn,
    between_middle_ring, ...)."""
    place = place.strip()
    if place in MOUNT_FINGERS:
        return [MOUNT_FINGERS[place]]
    for prefix in ("tip_", "base_", "under_", "finger_"):
        if place.startswith(prefix):
            name = finger_name(place[len(prefix):])
            return [name] if name in FINGERS else []
    if place.startswith("between_"):
        return [n for n in (finger_name(x) for x in place[len("between_"):].split("_")) if n in FINGERS]
    return []


def add_references(sc):
    """What a palm picture's answer is compared against stays in view with its feature: the
    root of every finger its places name, among the roots of the others (a line running to the
    ring finger shows which finger that is), and the part of each context line near the feature (a head line's start is read
    against the life line)."""
    if sc.custom or sc.view not in ("palm", "hand", "hand_edge") or not sc.feature:
        return
    h = sc.hand
    for key in PLACE_NOTES:
        value = dict.get(sc.notes, key)
        for name in named_fingers(value) if value else []:
            f = h.fingers[name]
            # the finger's root and lower zone, and the roots of the others to tell which it is
            sc.keep += [lerp(f.joints[0], f.joints[1], FINGER_ROOT)]
            sc.keep += [h.fingers[other].joints[0] for other in FINGERS]
    cache = {}
    near = sc.about or sc.feature
    for name in sc.context:
        poly = getattr(sc, "context_polys", {}).get(name) or line_of(h, name, cache)
        sc.keep += [p for p in poly if min(dist(p, q) for q in near[::2]) <= NEAR_CONTEXT]


# --- crops -------------------------------------------------------------------------------------

def natural_crop(sc):
    """Square crop (x0, y0, size) in design space for the scene's view."""
    h = sc.hand
    view = sc.view
    feat = sc.notes.get("feature", "")
    if view == "palm":
        x0, y0 = h.A[0] - 30, h.top - 46
        x1, y1 = h.C[0] + 30, h.top + h.height + 22
        box = (x0, y0, x1, y1)
        if feat in ("ring_of_solomon", "girdle_of_venus", "girdle_of_saturn"):
            # small features under the fingers: frame the upper palm
            box = (h.A[0] - 24, h.top - 70, h.C[0] + 10, h.top + 110)
    elif view == "hand" or view == "hand_side":
        box = bbox(h.region_points())
        box = (box[0] - 12, box[1] - 10, box[2] + 12, box[3] + 8)
        if sc.notes.get("compare") == "palm" or sc.notes.get("palm"):
            box = (box[0], box[1], max(box[2], h.C[0] + 60), box[3] + 26)
    elif view == "hand_edge":
        c = (h.B[0] - 8, h.top + 42)
        box = (c[0] - 52, c[1] - 44, c[0] + 34, c[1] + 40)
    elif view == "fingertips":
        tips = [h.fingers[n].tip_point for n in FINGERS]
        j = [h.fingers[n].joints[2] for n in FINGERS]
        b = bbox(tips + j)
        box = (b[0] - 30, b[1] - 22, b[2] + 30, b[3] + 30)
    elif view == "finger":
        name = finger_name(feat[len("finger_"):]) if feat.startswith("finger_") else "saturn"
        f = h.fingers[name]
        pts_ = [f.tip_point, f.joints[0]] + [s for s, _ in f.stations]
        comp = sc.notes.get("compare", "")
        for other in comp.split(","):
            other = other.strip()
            if other.startswith("finger_"):
                of = h.fingers[finger_name(other[len("finger_"):])]
                pts_ += [of.tip_point, of.joints[0]]
        b = bbox(pts_)
        box = (b[0] - 30, b[1] - 16, b[2] + 30, b[3] + 10)
    elif view in ("thumb", "thumb_side"):
        t = h.thumb
        pts_ = [t.tip_point, t.joints[0], t.joints[1]]
        b = bbox(pts_)
        box = (b[0] - 36, b[1] - 30, b[2] + 36, b[3] + 26)
    else:
        box = bbox(h.region_points())
    return box


def square(box, min_size=0.0):
    x0, y0, x1, y1 = box
    s = max(x1 - x0, y1 - y0, min_size)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    return (cx - s / 2, cy - s / 2, s)


def union(boxes):
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes))


# --- writing --------------------------------------------------------------------------------

def context_lines(sc):
    """The standard lines a palm or hand picture draws faintly behind its feature: the three
    main lines (less the one the feature redraws) and the named context lines."""
    h = sc.hand
    cache = {}
    names = [n for n in MAIN_LINES if n not in sc.skip_lines]
    names += [n for n in sc.context if n not in MAIN_LINES and n not in sc.skip_lines]
    own = getattr(sc, "context_polys", {})
    return {n: own.get(n) or line_of(h, n, cache) for n in names}


def crossing_problems(sc):
    """Two main lines of a picture never cross, unless the feature's notes say it crosses."""
    if sc.custom or sc.view not in ("palm", "hand_edge", "hand"):
        return []
    lines = dict((n, p) for n, p in context_lines(sc).items() if n in MAIN_LINES)
    lines.update(sc.drawn)
    out = []
    names = [n for n in MAIN_LINES if n in lines]
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            declared = (a in sc.drawn and b in sc.crossings) or (b in sc.drawn and a in sc.crossings)
            if not declared and crosses(lines[a], lines[b]):
                out.append("the %s line crosses the %s line (crosses= declares a crossing)" % (a, b))
    return out


def draw_scene(sc, crop):
    x0, y0, s = crop
    svg = Svg(SIZE, SIZE, (DESIGN_W - x0 - s, y0, s, s))
    u = s / 300.0          # line widths follow the crop, so every picture reads alike
    if sc.custom == "button":
        return draw_none_button()
    if sc.custom == "nail":
        return draw_nail(sc.notes.get("shape", "oval"))
    if sc.custom == "hand_side":
        return draw_hand_side(sc.notes)
    vx = DESIGN_W - x0 - s
    mirror = "matrix(-1 0 0 1 %s 0)" % DESIGN_W
    # the picture is a plate; where the crop cuts the hand, the hand fades into the plate
    svg.rect(vx, y0, s, s, rx=s * PLATE_ROUND, fill=PLATE)
    svg.begin(transform=mirror)
    h = sc.hand
    h.outline_width = 2.0 * u
    h.draw(svg, outline=INK if sc.notes.get("feature") != "palm" else INK, crease_color=FAINT)
    feat = sc.notes.get("feature", "")
    palm_view = sc.view in ("palm", "hand_edge")
    pale = feat == "palm" and "color" in sc.notes
    if palm_view or sc.view == "hand":
        faint = "#8a7470" if pale else "#5f6f9f"
        ctx_col = "#5b4b48" if pale else "#aab6dc"
        for name, poly in context_lines(sc).items():
            col = ctx_col if name in sc.context else faint
            width = 3.0 * u if name in sc.context else 2.0 * u
            if name in MAIN_LINES and sc.view == "hand" and not pale and feat != "palm":
                width = 1.6 * u
            stroke_poly(svg, poly, col, width)
    svg.end()
    fade_cut_edges(svg, h, vx, y0, s)
    svg.begin(transform=mirror)
    for op in sc.ops:
        op(svg, u)
    svg.end()
    plate_rim(svg, vx, y0, s)
    return svg


def plate_rim(svg, x, y, s):
    svg.rect(x + s * 0.012, y + s * 0.012, s * 0.976, s * 0.976, rx=s * (PLATE_ROUND - 0.01),
             fill="none", stroke=PLATE_RIM, stroke_width=s * 0.008)


PLATE = NIGHT2          # behind every hand picture, darker than the hand
PLATE_RIM = "#3a4a80"
PLATE_ROUND = 0.08      # corner radius as a share of the side
PLATE_MARGIN = 0.07     # least room between a feature and its plate's edge, as a share of the side
FADE = 0.16             # how far in from a cut edge the hand fades, as a share of the side


def fade_cut_edges(svg, h, vx, vy, s):
    """Covers each edge of the picture that cuts the hand with a band that goes from the
    plate's colour at the edge to clear, so the cut fingers or thumb fade out."""
    pts_ = [(DESIGN_W - x, y) for x, y in h.region_points()]
    margin = s * 0.01
    cut = {"top": any(y < vy + margin for _, y in pts_),
           "bottom": any(y > vy + s - margin for _, y in pts_),
           "left": any(x < vx + margin for x, _ in pts_),
           "right": any(x > vx + s - margin for x, _ in pts_)}
    band = s * FADE
    for edge, on in cut.items():
        if not on:
            continue
        if edge in ("top", "bottom"):
            down = edge == "top"
            g = svg.gradient_linear([(0, PLATE, 1.0 if down else 0.0), (1, PLATE, 0.0 if down else 1.0)],
                                    0, 0, 0, 1)
            y = vy if down else vy + s - band
            svg.rect(vx, y, s, band, fill=g)
        else:
            right = edge == "left"
            g = svg.gradient_linear([(0, PLATE, 1.0 if right else 0.0), (1, PLATE, 0.0 if right else 1.0)],
                                    0, 0, 1, 0)
            x = vx if right else vx + s - band
            svg.rect(x, vy, band, s, fill=g)


def draw_none_button():
    """The none answer in the dark card style: a night-blue plate with a light slashed circle.

    The question screen multiplies the picture by its button colours, so the plate stays dark
    and the light circle and the gold rim carry the tint and keep it readable."""
    svg = Svg(SIZE, SIZE, (0, 0, 256, 256))
    svg.rect(20, 20, 216, 216, rx=40, fill=NIGHT3, stroke=GOLD, stroke_width=4)
    svg.rect(32, 32, 192, 192, rx=30, fill="none", stroke=GOLD_LIGHT, stroke_width=2, stroke_opacity=0.45)
    svg.circle((128, 128), 62, fill="none", stroke=WHITE, stroke_width=14)
    svg.line((84, 172), (172, 84), stroke=GOLD_LIGHT, stroke_width=14, stroke_linecap="round")
    return svg


# where the side view's arrow points, and from which side: the curled fingertips, from the empty
# space before them (the fingers lie to their right)
HAND_SIDE_POINT = (0.34, 0.36)
HAND_SIDE_DIRECTION = -90


def draw_hand_side(notes):
    """The hand seen from the little finger's side, palm to the left: the thumb stands out on
    the palm's side, the back of the hand runs up the right, and the fingers rise from the
    knuckles and, when curled, bend over toward the palm, each finger in three joints."""
    svg = Svg(SIZE, SIZE, (0, 0, 256, 256))
    svg.rect(0, 0, 256, 256, rx=256 * PLATE_ROUND, fill=PLATE)
    curled = notes.get("shape") == "curled"

    def body(d, fill=NIGHT3, w=6):
        svg.path(d, fill=INK, stroke=INK, stroke_width=w, stroke_linejoin="round")
        svg.path(d, fill=fill)
    # the thumb, on the far side of the palm: from the ball of the thumb up and out to the left
    thumb = "M112,214 C92,200 66,176 52,150 C44,136 60,124 72,134 C88,150 110,168 128,180 Z"
    body(thumb, NIGHT2)
    svg.path("M58,138 Q64,130 72,136", stroke=FAINT, stroke_width=2.5, stroke_linecap="round")
    # the palm's side view: the padded palm on the left, the straight back on the right
    palm = ("M112,262 L110,214 C92,200 82,178 84,152 C86,128 104,116 128,114 L184,110 "
            "C198,112 204,124 202,146 L196,210 L194,262 Z")
    body(palm)
    svg.path("M96,190 Q106,198 118,196", stroke=FAINT, stroke_width=2.5, stroke_linecap="round")
    svg.path("M116,244 Q150,250 190,244", stroke=FAINT, stroke_width=2.5, stroke_linecap="round")
    # fingers from the farthest (index) to the nearest (little), each a tube of three joints
    for i, (x, s, w) in enumerate(((136, 0.92, 22), (152, 1.0, 24), (168, 0.96, 23), (184, 0.8, 21))):
        root = (x, 118)
        if curled:
            heads = (-6, -78, -150)
        else:
            heads = (4, 5, 6)
        p, chain = root, [root]
        for head, seg in zip(heads, (44, 30, 24)):
            p = add(p, mul(dir_from_angle(head), seg * s))
            chain.append(p)
        d = move(chain[0]) + "".join("L" + pts([q]) for q in chain[1:])
        svg.path(d, stroke=GOLD, stroke_width=w + 6, stroke_linecap="round", stroke_linejoin="round")
        svg.path(d, stroke=NIGHT3 if i % 2 else ZONE_FILL, stroke_width=w, stroke_linecap="round",
                 stroke_linejoin="round")
        for q in chain[1:3]:
            svg.circle(q, 2.2, fill=FAINT)
    # the curl's direction: toward the palm
    if curled:
        svg.path("M226,150 C226,76 180,34 112,30", stroke=RED_LIGHT, stroke_width=4, stroke_linecap="round",
                 stroke_dasharray="8,6")
        svg.polygon([(100, 30), (114, 20), (114, 40)], fill=RED_LIGHT)
    plate_rim(svg, 0, 0, 256)
    return svg


NAILS = {
    # half width, half height, corner roundness (0 square .. 1 oval), top pointiness
    "square": (34, 40, 0.22, 0.0),
    "oval": (32, 44, 1.0, 0.0),
    "almond": (28, 48, 1.0, 0.55),
    "wide_short": (40, 28, 0.6, 0.0),
    "long_narrow": (22, 54, 0.9, 0.1),
}


def draw_nail(shape):
    """A fingertip seen from the back with its nail."""
    svg = Svg(SIZE, SIZE, (0, 0, 256, 256))
    svg.rect(0, 0, 256, 256, rx=256 * PLATE_ROUND, fill=PLATE)
    # the finger: a rounded column from the bottom edge, fading into the plate there
    finger = "M70,262 L70,100 C70,40 186,40 186,100 L186,262 Z"
    svg.path(finger, fill=INK, stroke=INK, stroke_width=7)
    svg.path(finger, fill=NIGHT3)
    for y in (214, 222):
        svg.path("M92,%d Q128,%d 164,%d" % (y, y + 6, y), stroke=FAINT, stroke_width=2.5, stroke_linecap="round")
    hw, hh, round_, point = NAILS.get(shape, NAILS["oval"])
    cx, cy = 128, 112
    top = cy - hh
    bot = cy + hh
    l, r = cx - hw, cx + hw
    k = hw * round_
    apex = top - hh * point * 0.5
    d = ("M%s,%s" % (l, bot - k * 0.4) +
         " L%s,%s" % (l, top + k) +
         " C%s,%s %s,%s %s,%s" % (l, top + k * 0.2, cx - hw * 0.5, apex, cx, apex) +
         " C%s,%s %s,%s %s,%s" % (cx + hw * 0.5, apex, r, top + k * 0.2, r, top + k) +
         " L%s,%s" % (r, bot - k * 0.4) +
         " Q%s,%s %s,%s" % (r, bot, cx, bot) +
         " Q%s,%s %s,%s Z" % (l, bot, l, bot - k * 0.4))
    svg.path(d, fill=GOLD, fill_opacity=0.85, stroke=GOLD_LIGHT, stroke_width=4, stroke_linejoin="round")
    # the moon of the nail
    svg.path("M%s,%s Q%s,%s %s,%s" % (cx - hw * 0.55, bot - 4, cx, bot - hh * 0.45, cx + hw * 0.55, bot - 4),
             stroke=NIGHT, stroke_width=3, stroke_opacity=0.5, stroke_linecap="round")
    band = 256 * FADE
    g = svg.gradient_linear([(0, PLATE, 0.0), (1, PLATE, 1.0)], 0, 0, 0, 1)
    svg.rect(0, 256 - band, 256, band, fill=g)
    plate_rim(svg, 0, 0, 256)
    return svg


# Arrow bodies as fractions of the picture's side (the card draws a 54 x 72 arrow over a picture
# of about 330 units) and the directions tried, in order of preference (degrees clockwise from
# "the arrow stands above its point").
ARROW_W, ARROW_L = 0.17, 0.22
ARROW_DIRECTIONS = (0, 45, -45, 90, -90, 135, -135, 180)


def _arrow_body(tip, phi):
    """Corners of the arrow's body with its tip at tip (picture fractions, y down)."""
    r = math.radians(phi)
    d = (math.sin(r), -math.cos(r))          # from the tip toward the tail
    n = (-d[1], d[0])
    hw = ARROW_W / 2
    a = add(tip, mul(d, 0.02))
    b = add(tip, mul(d, ARROW_L))
    return [add(a, mul(n, hw)), add(b, mul(n, hw)), add(b, mul(n, -hw)), add(a, mul(n, -hw))]


def _inside_quad(p, q):
    sign = None
    for i in range(4):
        a, b = q[i], q[(i + 1) % 4]
        c = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])
        if abs(c) < 1e-12:
            continue
        if sign is None:
            sign = c > 0
        elif (c > 0) != sign:
            return False
    return True


def clear_directions(point, radius, feature):
    """Every direction from which an arrow at point covers none of the feature, in order of
    preference after the best one: where the card's crop leaves the best one no room, the
    arrow comes from the next of these."""
    out = []
    for phi in ARROW_DIRECTIONS:
        r = math.radians(phi)
        tip = add(point, mul((math.sin(r), -math.cos(r)), radius))
        if not any(_inside_quad(f, _arrow_body(tip, phi)) for f in feature):
            out.append(phi)
    return out


def arrow_direction(point, radius, feature):
    """The arrow's direction and tip for one point: the body goes where the feature is not (it
    never covers what it points at) and stays on the picture where it can."""
    best = None
    for rank, phi in enumerate(ARROW_DIRECTIONS):
        r = math.radians(phi)
        tip = add(point, mul((math.sin(r), -math.cos(r)), radius))
        body = _arrow_body(tip, phi)
        covered = sum(1 for f in feature if _inside_quad(f, body))
        outside = sum(1 for c in body if not (0.0 <= c[0] <= 1.0 and 0.0 <= c[1] <= 1.0))
        score = (covered * 4 + outside * 3, rank)
        if best is None or score < best[0]:
            best = (score, phi, tip)
    return best[1], best[2]


def render_all(rows):
    """Every answer picture drawn from its notes: ({name: svg}, manifest rows, problems).

    A problem is a note the drawing does not know or did not use, or two rows of one picture
    whose notes differ; the generator refuses to write pictures that leave a note out."""
    seen = {}
    problems = []
    for r in rows:
        key = (r["test"], r["card"], r["answer"])
        where = "answers.tsv %d.%d.%d" % (r["test"], r["question"], r["answer"])
        problems += ["%s: %s" % (where, p) for p in note_problems(r["notes"])]
        if key not in seen:
            seen[key] = r
        elif dict(seen[key]["notes"]) != dict(r["notes"]):
            problems.append("%s: notes differ from the other question of the same picture" % where)
    scenes = {k: build(r["notes"]) for k, r in seen.items()}
    # one crop per card and view
    crops = {}
    for k, sc in scenes.items():
        if sc.custom:
            continue
        ck = (k[0], k[1], sc.view)
        crops.setdefault(ck, []).append(natural_crop(sc))
    # every feature keeps clear of its plate's edge: the card's crop grows until each
    # feature point is at least PLATE_MARGIN of the side inside it
    reach = {}
    for k, sc in scenes.items():
        if not sc.custom and (sc.feature or sc.focus or sc.keep):
            reach.setdefault((k[0], k[1], sc.view), []).append(bbox(sc.feature + sc.focus + sc.keep))
    card_crop = {}
    for ck, b in crops.items():
        crop = square(union(b))
        for _ in range(3):
            m = crop[2] * PLATE_MARGIN
            grown = [(r[0] - m, r[1] - m, r[2] + m, r[3] + m) for r in reach.get(ck, [])]
            crop = square(union(b + grown))
        card_crop[ck] = crop
    pictures = {}
    manifest = []
    for k in sorted(scenes):
        sc = scenes[k]
        r = seen[k]
        name = picture_name(*k)
        if sc.custom:
            crop = (0, 0, 256)
            svg = draw_scene(sc, crop)
            # a nail's arrow rests on the nail's tip; the none plate is pointed at in its middle
            aims = {"nail": [((0.5, 0.16), 0.0)],
                    "hand_side": [(HAND_SIDE_POINT, 0.0)]}.get(sc.custom, [((0.5, 0.5), 0.0)])
            feature = []
            # a drawing of its own is shown whole; the none badge is no drawing to crop
            keep = None if sc.custom == "button" else (0.0, 0.0, 1.0, 1.0)
        else:
            crop = card_crop[(k[0], k[1], sc.view)]
            svg = draw_scene(sc, crop)
            x0, y0, s = crop

            def frac(p):
                # mirrored picture fractions
                return ((DESIGN_W - p[0] - (DESIGN_W - x0 - s)) / s, (p[1] - y0) / s)
            aims = [(frac(p), rad / s) for p, rad in zip(sc.points, sc.point_radius)] or \
                [(frac(sc.hand.anchor("palm_center")), 0.0)]
            feature = [frac(p) for p in sc.feature]
            # what a crop of the picture keeps in view: the feature and what it is compared
            # against (the picture's own plate margin aside)
            kept = [frac(p) for p in (sc.about or sc.feature + sc.focus) + sc.keep + sc.points]
            keep = tuple(min(1.0, max(0.0, v)) for v in (min(p[0] for p in kept), min(p[1] for p in kept),
                                                          max(p[0] for p in kept), max(p[1] for p in kept)))
        pictures[name] = svg
        arrows = int(_num(r["notes"].get("arrows"), 1))
        if arrows > 1:
            aims = aims[:arrows] + [aims[-1]] * max(0, arrows - len(aims))
        else:
            aims = aims[:1]
        points, dirs = [], []
        for p, rad in aims:
            if sc.custom:
                phi, tip = (HAND_SIDE_DIRECTION if sc.custom == "hand_side" else 0), p
            else:
                phi, tip = arrow_direction(p, rad, feature)
            points.append((min(1.0, max(0.0, tip[0])), min(1.0, max(0.0, tip[1]))))
            others = [] if sc.custom else [d for d in clear_directions(p, rad, feature) if d != phi]
            dirs.append([phi] + others)
        problems += ["answers.tsv %d.%d.%d: %s" % (r["test"], r["question"], r["answer"], p)
                     for p in sc.problems + crossing_problems(sc)]
        unused = r["notes"].unused()
        if unused:
            problems.append("answers.tsv %d.%d.%d: notes not used by the drawing: %s"
                            % (r["test"], r["question"], r["answer"], ", ".join(unused)))
        manifest.append((k[0], k[1], k[2], r["suffix"], name, arrows, points, dirs, keep))
    return pictures, manifest, problems


def build_all(rows, out_dir):
    """Writes every answer picture; returns (manifest rows, problems). Nothing is written when
    a note is unknown or unused."""
    pictures, manifest, problems = render_all(rows)
    if problems:
        return manifest, problems
    os.makedirs(out_dir, exist_ok=True)
    for name, svg in pictures.items():
        svg.save(os.path.join(out_dir, name + ".svg"))
    return manifest, problems
