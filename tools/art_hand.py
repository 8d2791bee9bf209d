"""The parametric hand of the Vellmira pictures.

One palm-and-fingers outline with named anchor points (mounts, finger bases,
joints and tips, the edges of the palm, the starts and ends of the lines).
Every picture is this hand with a few parameters changed (finger lengths and
tilts, tip shapes, thumb angle and setting, palm shape and colour) and one or
more features drawn over it in the emphasis colour.

The picture shows an open palm, fingers up, thumb on the left. Coordinates are
in a 400 x 540 design space; callers choose the crop (viewBox) they show.
"""

import math

from art_svg import (DIM, FAINT, GOLD, GOLD_LIGHT, INK, NIGHT3, RED, add, arclen, at_fraction,
                     at_length, bbox, dir_from_angle, dist, lerp, move, mul, norm, offset_poly,
                     perp, polyline, pts, rot, sample_curve, smooth, sub, sub_poly)

FINGERS = ("jupiter", "saturn", "apollo", "mercury")
# everyday names are accepted too
FINGER_ALIASES = {"index": "jupiter", "middle": "saturn", "ring": "apollo", "little": "mercury",
                  "pinky": "mercury", "thumb": "thumb", "venus": "thumb"}


def finger_name(s):
    s = s.strip().lower()
    return FINGER_ALIASES.get(s, s)


class Finger:
    def __init__(self, name, length, width, tilt):
        self.name = name
        self.length = length
        self.width = width
        self.tilt = tilt          # degrees from vertical, + leans toward the little finger
        self.bend = 0.0           # extra degrees of the top zone (curl or lean of the tip)
        self.tip = "round"        # round, square, spatulate, conic, pointed
        self.zones = [0.38, 0.32, 0.30]   # lower, middle, upper share of the length
        self.knots = 0.0          # joint bulge in design units
        self.base = (0.0, 0.0)
        self.stations = []        # (point, half width) from the root inside the palm to the tip
        self.joints = []          # crease points: base, lower-middle, middle-upper
        self.dirs = []


class Hand:
    def __init__(self, **kw):
        # palm frame
        self.cx = 215.0
        self.top = 262.0
        self.width_top = 206.0
        self.width_bottom = 196.0
        self.height = 228.0
        self.palm_color = NIGHT3
        self.outline = INK
        self.outline_width = 3.2
        self.spread = 1.0        # multiplies finger tilts (held close < 1 < separated)
        self.finger_scale = 1.0  # long or short fingers
        self.thumb_angle = -40.0  # direction of the thumb, degrees from vertical
        self.thumb_set = 0.62     # where the thumb leaves the palm, 0 top .. 1 wrist
        self.thumb_length = 1.0
        self.thumb_width = 1.0
        self.thumb_tip = "round"
        self.thumb_bend = 0.0     # bend of the end zone (+ bends back, away from the palm)
        self.thumb_zones = [0.5, 0.5]   # lower (second) zone, upper (end) zone
        self.thumb_end_width = 1.0
        self.thumb_knots = 0.0
        self.fingers = {
            "jupiter": Finger("jupiter", 126.0, 45.0, -8.0),
            "saturn": Finger("saturn", 146.0, 48.0, -1.5),
            "apollo": Finger("apollo", 133.0, 44.0, 5.0),
            "mercury": Finger("mercury", 100.0, 37.0, 12.0),
        }
        for k, v in kw.items():
            setattr(self, k, v)
        self.thumb = None

    # --- layout ------------------------------------------------------------------
    def layout(self):
        cx, yt, h = self.cx, self.top, self.height
        wt, wb = self.width_top, self.width_bottom
        self.A = (cx - wt / 2, yt + 10)           # index side, top corner
        self.B = (cx + wt / 2, yt + 26)           # little finger side, top corner
        self.C = (cx + max(wt, wb) / 2 + 7, yt + h * 0.33)
        self.D = (cx + wb / 2 + 2, yt + h * 0.72)
        self.E = (cx + wb / 2 - 22, yt + h)       # wrist, right
        self.F = (cx - wb / 2 + 34, yt + h + 4)   # wrist, left
        self.G = (cx - wb / 2 - 8, yt + h * 0.80)  # ball of the thumb
        self.H = (cx - wb / 2 - 6, yt + h * 0.50)
        self.palm_points = [self.A, self.B, self.C, self.D, self.E, self.F, self.G, self.H]
        # finger bases along the top edge
        fr = [0.13, 0.385, 0.625, 0.875]
        lift = [4.0, -6.0, -2.0, 12.0]
        sc = wt / 206.0
        for i, name in enumerate(FINGERS):
            f = self.fingers[name]
            p = lerp(self.A, self.B, fr[i])
            f.base = (p[0], p[1] - 14 + lift[i])
            self._build_finger(f, f.length * self.finger_scale, f.width * sc, f.tilt * self.spread)
        self._build_thumb()
        self._anchors()
        return self

    def _build_finger(self, f, L, W, tilt):
        lower, middle, upper = f.zones
        total = lower + middle + upper
        seg = [L * lower / total, L * middle / total, L * upper / total]
        d0 = dir_from_angle(tilt)
        d1 = dir_from_angle(tilt + f.bend * 0.35)
        d2 = dir_from_angle(tilt + f.bend)
        root = add(f.base, mul(d0, -26))
        j0 = f.base
        j1 = add(j0, mul(d0, seg[0]))
        j2 = add(j1, mul(d1, seg[1]))
        tip_end = add(j2, mul(d2, seg[2] - W * 0.42))
        hw = W / 2
        k = f.knots
        st = [(root, hw * 1.05), (j0, hw)]
        st.append((lerp(j0, j1, 0.55), hw * 0.96 - k * 0.3))
        st.append((j1, hw * 0.93 + k))
        st.append((lerp(j1, j2, 0.5), hw * 0.88 - k * 0.3))
        st.append((j2, hw * 0.87 + k))
        st.append((tip_end, hw * 0.84))
        f.stations = st
        f.joints = [j0, j1, j2]
        f.dirs = [d0, d1, d2]
        f.tip_point = add(j2, mul(d2, seg[2]))
        f.seg = seg
        f.W = W

    def _build_thumb(self):
        t = Finger("thumb", 0, 0, 0)
        yt, h = self.top, self.height
        set_y = yt + h * self.thumb_set
        base_x = self.cx - self.width_bottom / 2 + 8
        pivot = (base_x + 30, set_y + 40)
        ang = self.thumb_angle
        d0 = dir_from_angle(ang)
        W = 54.0 * self.thumb_width
        Ltot = 128.0 * self.thumb_length
        z = self.thumb_zones
        s1 = Ltot * z[0] / (z[0] + z[1])
        s2 = Ltot * z[1] / (z[0] + z[1])
        j0 = add(pivot, mul(d0, 62))          # where the thumb leaves the palm
        d1 = dir_from_angle(ang + 6)
        j1 = add(j0, mul(d1, s1))
        d2 = dir_from_angle(ang + 6 - self.thumb_bend)
        tip_end = add(j1, mul(d2, s2 - W * 0.45))
        hw = W / 2
        ew = self.thumb_end_width
        k = self.thumb_knots
        t.stations = [(pivot, hw * 1.25), (lerp(pivot, j0, 0.5), hw * 1.1), (j0, hw),
                      (lerp(j0, j1, 0.55), hw * 0.86), (j1, hw * 0.88 + k),
                      (lerp(j1, tip_end, 0.5), hw * 0.92 * ew), (tip_end, hw * 0.86 * ew)]
        t.joints = [j0, j1]
        t.dirs = [d0, d1, d2]
        t.tip = self.thumb_tip
        t.tip_point = add(j1, mul(d2, s2))
        t.base = j0
        t.W = W
        t.seg = [62, s1, s2]
        self.thumb = t

    def _anchors(self):
        A, B = self.A, self.B
        yt, h, cx = self.top, self.height, self.cx
        fj, fs, fa, fm = (self.fingers[n] for n in FINGERS)
        a = {}
        for n in FINGERS:
            f = self.fingers[n]
            a["base_" + n] = f.base
            a["tip_" + n] = f.tip_point
            a["joint1_" + n] = f.joints[1]
            a["joint2_" + n] = f.joints[2]
        a["base_thumb"] = self.thumb.joints[0]
        a["joint1_thumb"] = self.thumb.joints[1]
        a["tip_thumb"] = self.thumb.tip_point
        a["gap_jupiter_saturn"] = lerp(fj.base, fs.base, 0.5)
        a["gap_saturn_apollo"] = lerp(fs.base, fa.base, 0.5)
        a["gap_apollo_mercury"] = lerp(fa.base, fm.base, 0.5)
        a["web"] = (A[0] + 2, A[1] + 58)                  # between thumb and index
        self.anchors = a
        # The mounts and the palm's middle are placed from the lines around them, so that
        # whatever the palm's shape they sit where a chart puts them: the finger mounts between
        # the finger's root and the heart line, the ball of the thumb and lower Mars inside the
        # life line's curve, the palm's middle and the plain of Mars below the head line.
        heart = sample_curve(self.line_points("heart"), 16)
        head = sample_curve(self.line_points("head"), 16)
        life = sample_curve(self.line_points("life"), 16)
        for n in FINGERS:
            b = self.fingers[n].base
            x = b[0]
            y = b[1] + 22
            y_heart = _y_at_x(heart, x)
            if y_heart is not None:
                y = min(y, y_heart - 16)
            a["mount_" + n] = (x, y)
        a["mount_venus"] = _inside(life, yt + h * 0.74, -26)
        a["mount_mars_lower"] = _inside(life, yt + 112, -14)
        a["mount_moon"] = (cx + 62, yt + h * 0.80)
        a["mount_mars_upper"] = (cx + 78, yt + h * 0.42)
        y_head = _y_at_x(head, cx + 8)
        a["plain_mars"] = (cx + 8, y_head + 26)
        a["percussion_top"] = (B[0] + 4, yt + 60)
        a["percussion_mid"] = (self.C[0] - 1, yt + h * 0.48)
        a["percussion_low"] = (self.D[0], yt + h * 0.78)
        a["wrist"] = (cx + 8, yt + h - 2)
        a["wrist_left"] = lerp(self.F, self.E, 0.2)
        a["wrist_right"] = lerp(self.F, self.E, 0.85)
        a["palm_center"] = (cx + 5, _y_at_x(head, cx + 5) + 24)

    def outer_edge(self, y, inset=1.5):
        """The point of the palm's outer edge (the little finger's side) at height y, inset
        into the palm; lines that start or end on the edge use it."""
        outline = sample_curve(self.palm_points, 12, closed=True, tension=0.9)
        xs = []
        for p, q in zip(outline, outline[1:] + outline[:1]):
            if (p[1] - y) * (q[1] - y) <= 0 and p[1] != q[1]:
                xs.append(p[0] + (q[0] - p[0]) * (y - p[1]) / (q[1] - p[1]))
        xs = [x for x in xs if x > self.cx]
        return ((max(xs) if xs else self.B[0]) - inset, y)

    def anchor(self, name):
        return self.anchors[name]

    # --- outlines ----------------------------------------------------------------
    def palm_path(self):
        return smooth(self.palm_points, closed=True, tension=0.9)

    @staticmethod
    def _edges(f):
        """Left and right edge points of a finger from its stations."""
        st = f.stations
        left, right = [], []
        for i, (p, hw) in enumerate(st):
            a = st[max(0, i - 1)][0]
            b = st[min(len(st) - 1, i + 1)][0]
            n = perp(norm(sub(b, a)))
            left.append(add(p, mul(n, hw)))
            right.append(add(p, mul(n, -hw)))
        return left, right

    @staticmethod
    def _cap(f, left_end, right_end):
        """Path data from the left edge end around the tip to the right edge end."""
        u = f.dirs[-1]
        tip_p, hw = f.stations[-1]
        n = perp(u)
        shape = f.tip
        k = 0.5523
        if shape == "square":
            c1 = add(left_end, mul(u, hw * 0.72))
            c2 = add(right_end, mul(u, hw * 0.72))
            r = hw * 0.32
            return ("L" + pts([sub(c1, mul(u, r))]) + "Q" + pts([c1, add(sub(c1, mul(n, 0)), mul(n, -r))])
                    + "L" + pts([add(c2, mul(n, r))]) + "Q" + pts([c2, sub(c2, mul(u, r))])
                    + "L" + pts([right_end]))
        if shape == "spatulate":
            fl = hw * 0.22
            l2 = add(add(left_end, mul(u, hw * 0.45)), mul(n, fl))
            r2 = add(add(right_end, mul(u, hw * 0.45)), mul(n, -fl))
            top_l = add(l2, mul(u, hw * 0.3))
            top_r = add(r2, mul(u, hw * 0.3))
            return ("Q" + pts([add(left_end, mul(u, hw * 0.25)), l2])
                    + "Q" + pts([add(l2, mul(u, hw * 0.32)), lerp(top_l, top_r, 0.18)])
                    + "L" + pts([lerp(top_l, top_r, 0.82)])
                    + "Q" + pts([add(r2, mul(u, hw * 0.32)), r2])
                    + "Q" + pts([add(right_end, mul(u, hw * 0.25)), right_end]))
        if shape in ("conic", "pointed"):
            reach = 1.35 if shape == "conic" else 1.75
            apex = add(tip_p, mul(u, hw * reach))
            return ("C" + pts([add(left_end, mul(u, hw * 0.7)), add(apex, mul(n, hw * 0.45)), apex])
                    + "C" + pts([add(apex, mul(n, -hw * 0.45)), add(right_end, mul(u, hw * 0.7)), right_end]))
        # round
        apex = add(tip_p, mul(u, hw))
        return ("C" + pts([add(left_end, mul(u, hw * k)), add(apex, mul(n, hw * k)), apex])
                + "C" + pts([add(apex, mul(n, -hw * k)), add(right_end, mul(u, hw * k)), right_end]))

    def finger_path(self, f, closed=True, from_station=0):
        left, right = self._edges(f)
        left = left[from_station:]
        right = right[from_station:]
        d = move(left[0])
        for c1, c2, p in _segs(left):
            d += "C" + pts([c1, c2, p])
        d += self._cap(f, left[-1], right[-1])
        rr = list(reversed(right))
        for c1, c2, p in _segs(rr):
            d += "C" + pts([c1, c2, p])
        return d + ("Z" if closed else "")

    def parts(self):
        """Closed outlines of every part, palm last is not needed: order thumb, fingers, palm."""
        out = [self.finger_path(self.thumb)]
        out += [self.finger_path(self.fingers[n]) for n in FINGERS]
        out.append(self.palm_path())
        return out

    def region_points(self):
        """Points that bound the whole hand (for crops)."""
        p = list(self.palm_points)
        for f in list(self.fingers.values()) + [self.thumb]:
            p.append(f.tip_point)
            for s, hw in f.stations:
                p.append(s)
        return p

    # --- drawing -------------------------------------------------------------------
    def draw(self, svg, outline=None, fill=None, ow=None, creases=True, crease_color=FAINT):
        """Draws the hand silhouette: a wide outline pass, then the fills on top,
        so inner seams disappear and one outer contour of width ow remains."""
        outline = outline or self.outline
        fill = fill or self.palm_color
        ow = ow if ow is not None else self.outline_width
        parts = self.parts()
        for d in parts:
            svg.path(d, fill=outline, stroke=outline, stroke_width=ow * 2, stroke_linejoin="round")
        for d in parts:
            svg.path(d, fill=fill)
        if creases:
            self.draw_creases(svg, crease_color)

    def draw_creases(self, svg, color, width=1.6):
        for n in FINGERS:
            f = self.fingers[n]
            for i, j in enumerate(f.joints):
                u = f.dirs[min(i, 2)]
                n_ = perp(u)
                hw = f.W * 0.5 * (0.62 if i else 0.7)
                a = add(j, mul(n_, hw))
                b = add(j, mul(n_, -hw))
                c = add(lerp(a, b, 0.5), mul(u, -2.5))
                svg.path(move(a) + "Q" + pts([c, b]), stroke=color, stroke_width=width,
                         stroke_linecap="round")
        t = self.thumb
        for i, j in enumerate(t.joints):
            u = t.dirs[i + 1]
            n_ = perp(u)
            hw = t.W * 0.5 * 0.62
            a = add(j, mul(n_, hw))
            b = add(j, mul(n_, -hw))
            svg.path(move(a) + "Q" + pts([add(lerp(a, b, 0.5), mul(u, -3)), b]), stroke=color,
                     stroke_width=width, stroke_linecap="round")

    def finger(self, name):
        name = finger_name(name)
        return self.thumb if name == "thumb" else self.fingers[name]

    def finger_open_path(self, name):
        """The finger's outline above the palm (open at its base), for emphasis."""
        f = self.finger(name)
        return self.finger_path(f, closed=False, from_station=2 if name == "thumb" else 1)

    def zone_path(self, name, zone):
        """Closed outline of one zone (phalanx) of a finger: zone 'upper',
        'middle' or 'lower' (thumb: 'upper' end zone, 'lower' second zone)."""
        f = self.finger(name)
        left, right = self._edges(f)
        if f.name == "thumb":
            idx = {"lower": (2, 4), "middle": (2, 4), "upper": (4, 6)}[zone]
        else:
            idx = {"lower": (1, 3), "middle": (3, 5), "upper": (5, 6)}[zone]
        i0, i1 = idx
        L = left[i0:i1 + 1]
        R = right[i0:i1 + 1]
        d = move(L[0])
        for c1, c2, p in _segs(L):
            d += "C" + pts([c1, c2, p])
        if zone == "upper":
            d += self._cap(f, L[-1], R[-1])
        else:
            d += "L" + pts([R[-1]])
        for c1, c2, p in _segs(list(reversed(R))):
            d += "C" + pts([c1, c2, p])
        return d + "Z", L + R

    # --- lines -----------------------------------------------------------------------
    def line_points(self, name):
        """Control points of a palm line by name."""
        a = self.anchors
        A, B = self.A, self.B
        yt, h, cx = self.top, self.height, self.cx
        fj, fs, fa, fm = (self.fingers[n] for n in FINGERS)
        if name == "heart":
            return [self.outer_edge(yt + 62), (fm.base[0] - 4, yt + 60), (fa.base[0], yt + 58),
                    (fs.base[0] + 4, yt + 52), (a["gap_jupiter_saturn"][0], yt + 34)]
        # the head and life lines leave the web between thumb and index from one point
        if name == "head":
            return [(A[0] + 2, yt + 63), (A[0] + 40, yt + 92), (cx + 15, yt + 112),
                    (cx + 70, yt + 124), (B[0] - 4, yt + 132)]
        if name == "life":
            return [(A[0] + 2, yt + 63), (A[0] + 28, yt + 112), (A[0] + 40, yt + 160),
                    (A[0] + 52, yt + 200), (self.F[0] + 16, yt + h - 4)]
        if name == "saturn":
            return [(cx + 10, yt + h - 6), (cx + 4, yt + 150), (cx - 4, yt + 92),
                    (fs.base[0], yt + 30)]
        if name == "apollo":
            return [(fa.base[0] + 8, yt + 150), (fa.base[0] + 4, yt + 96), (fa.base[0], yt + 32)]
        if name == "mercury":
            return [(self.F[0] + 40, yt + h - 12), (cx + 30, yt + 150), (cx + 62, yt + 98),
                    (fm.base[0] - 4, yt + 44)]
        if name == "girdle":
            return [(a["gap_jupiter_saturn"][0] - 2, yt + 6), (fs.base[0] + 8, yt + 30),
                    (fa.base[0] - 2, yt + 32), (a["gap_apollo_mercury"][0] + 2, yt + 10)]
        if name == "solomon":
            return [(A[0] + 6, yt + 26), (fj.base[0] - 2, yt + 40), (a["gap_jupiter_saturn"][0] + 2, yt + 14)]
        if name == "marriage":
            return [(B[0] + 4, yt + 42), (B[0] - 22, yt + 40)]
        if name == "intuition":
            return [(fm.base[0], yt + 66), (B[0] - 30, yt + 120), (self.D[0] - 34, yt + h * 0.8)]
        if name == "bracelet":
            return [lerp(self.F, self.E, 0.05), lerp(self.F, self.E, 0.5), lerp(self.F, self.E, 0.95)]
        if name == "simian":
            return [(A[0] + 1, yt + 72), (cx, yt + 86), (B[0] + 2, yt + 92)]
        raise KeyError(name)

    def line_poly(self, pts_list, steps=14):
        return sample_curve(pts_list, steps)


def _y_at_x(poly, x):
    """Height of a polyline where it passes x (None where it does not reach x)."""
    for p, q in zip(poly, poly[1:]):
        if min(p[0], q[0]) <= x <= max(p[0], q[0]) and p[0] != q[0]:
            t = (x - p[0]) / (q[0] - p[0])
            return p[1] + (q[1] - p[1]) * t
    return None


def _inside(poly, y, dx):
    """The point dx across a (mostly vertical) polyline at height y."""
    best = min(zip(poly, poly[1:]), key=lambda pq: abs((pq[0][1] + pq[1][1]) / 2 - y))
    p, q = best
    t = 0.0 if q[1] == p[1] else min(1.0, max(0.0, (y - p[1]) / (q[1] - p[1])))
    return (p[0] + (q[0] - p[0]) * t + dx, y)


def _segs(points):
    from art_svg import catmull_segments
    return catmull_segments(points, False, 1.0)
