"""Small SVG writer and 2D geometry helpers for the Vellmira art scripts.

The files are kept to what the SVG rasteriser of the image loader draws well:
paths, circles, ellipses, lines, polygons and rectangles with plain fill and
stroke attributes, linear and radial gradients, groups with transforms. No
filters, no text, no CSS.
"""

import math

# --- palette: one visual language for every picture ------------------------------
NIGHT = "#0b1430"      # background
NIGHT2 = "#121d42"     # raised panels
NIGHT3 = "#1b2a5a"     # hand fill, card insides
INK = "#e4eaf7"        # light line work
DIM = "#8290b8"        # secondary lines
FAINT = "#4a5886"      # tertiary lines, creases
GOLD = "#f2c25a"       # emphasis
GOLD_LIGHT = "#ffe29a"
RED = "#e0503c"        # second accent, marks
RED_LIGHT = "#ff866b"
WHITE = "#ffffff"


def fmt(v):
    if isinstance(v, float):
        s = "%.2f" % v
        s = s.rstrip("0").rstrip(".")
        return "0" if s in ("-0", "") else s
    return str(v)


class Svg:
    """Collects elements and writes one SVG document."""

    def __init__(self, width, height, view=None):
        self.width = width
        self.height = height
        self.view = view if view is not None else (0, 0, width, height)
        # The border (left, top, right, bottom, in view units) outside which the picture is the
        # same, or changes evenly, along each axis: the drawing may keep it and stretch the
        # middle (nine-slice). None: the picture is drawn whole.
        self.slice = None
        # How many times its own size the picture is rasterised at most (soft art, such as a
        # backdrop, is enlarged from that); None: at any size it is drawn.
        self.max_scale = None
        self.defs = []
        self.items = []
        self._stack = [self.items]
        self._ids = 0

    # attributes: python names with '_' become '-' (stroke_width -> stroke-width)
    @staticmethod
    def _attrs(attrs):
        out = []
        for k, v in attrs.items():
            if v is None:
                continue
            name = k.rstrip("_").replace("_", "-")
            out.append('%s="%s"' % (name, fmt(v)))
        return (" " + " ".join(out)) if out else ""

    def add(self, tag, **attrs):
        self._stack[-1].append("<%s%s/>" % (tag, self._attrs(attrs)))

    def path(self, d, **attrs):
        if d:
            attrs.setdefault("fill", "none")
            self.add("path", d=d, **attrs)

    def circle(self, c, r, **attrs):
        self.add("circle", cx=float(c[0]), cy=float(c[1]), r=float(r), **attrs)

    def ellipse(self, c, rx, ry, **attrs):
        self.add("ellipse", cx=float(c[0]), cy=float(c[1]), rx=float(rx), ry=float(ry), **attrs)

    def line(self, a, b, **attrs):
        self.add("line", x1=float(a[0]), y1=float(a[1]), x2=float(b[0]), y2=float(b[1]), **attrs)

    def rect(self, x, y, w, h, rx=0, **attrs):
        self.add("rect", x=float(x), y=float(y), width=float(w), height=float(h),
                 rx=float(rx) if rx else None, **attrs)

    def polygon(self, pts, **attrs):
        self.add("polygon", points=" ".join("%s,%s" % (fmt(float(x)), fmt(float(y))) for x, y in pts), **attrs)

    def begin(self, **attrs):
        self._stack[-1].append(("group", attrs, []))
        self._stack.append(self._stack[-1][-1][2])

    def end(self):
        self._stack.pop()

    def gradient_linear(self, stops, x1=0, y1=0, x2=0, y2=1):
        self._ids += 1
        gid = "g%d" % self._ids
        s = "".join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (fmt(float(o)), c, fmt(float(a)))
                    for o, c, a in stops)
        # fractions of the shape's box, written as percentages (the rasteriser reads
        # bare numbers as user units even in bounding-box space)
        self.defs.append('<linearGradient id="%s" x1="%s%%" y1="%s%%" x2="%s%%" y2="%s%%">%s</linearGradient>'
                         % (gid, fmt(x1 * 100.0), fmt(y1 * 100.0), fmt(x2 * 100.0), fmt(y2 * 100.0), s))
        return "url(#%s)" % gid

    def gradient_radial(self, stops, cx=0.5, cy=0.5, r=0.5):
        self._ids += 1
        gid = "g%d" % self._ids
        s = "".join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (fmt(float(o)), c, fmt(float(a)))
                    for o, c, a in stops)
        self.defs.append('<radialGradient id="%s" cx="%s%%" cy="%s%%" r="%s%%">%s</radialGradient>'
                         % (gid, fmt(cx * 100.0), fmt(cy * 100.0), fmt(r * 100.0), s))
        return "url(#%s)" % gid

    def _render(self, items, indent):
        out = []
        for it in items:
            if isinstance(it, tuple):
                _, attrs, children = it
                out.append("%s<g%s>" % (indent, self._attrs(attrs)))
                out.extend(self._render(children, indent + " "))
                out.append("%s</g>" % indent)
            else:
                out.append(indent + it)
        return out

    def text(self):
        vb = " ".join(fmt(float(v)) for v in self.view)
        sl = ' data-slice="%s"' % " ".join(fmt(float(v)) for v in self.slice) if self.slice else ""
        if self.max_scale:
            sl += ' data-max-scale="%s"' % fmt(float(self.max_scale))
        head = ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="%s"%s>'
                % (self.width, self.height, vb, sl))
        body = []
        if self.defs:
            body.append("<defs>" + "".join(self.defs) + "</defs>")
        body.extend(self._render(self.items, ""))
        return head + "\n" + "\n".join(body) + "\n</svg>\n"

    def save(self, path):
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(self.text())


# --- geometry --------------------------------------------------------------------

def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def mul(a, k):
    return (a[0] * k, a[1] * k)


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def length(a):
    return math.hypot(a[0], a[1])


def dist(a, b):
    return length(sub(a, b))


def norm(a):
    l = length(a)
    return (a[0] / l, a[1] / l) if l > 1e-9 else (0.0, -1.0)


def perp(a):
    """Left normal in screen coordinates (y down): rotate by -90 degrees."""
    return (a[1], -a[0])


def rot(a, deg):
    r = math.radians(deg)
    c, s = math.cos(r), math.sin(r)
    return (a[0] * c - a[1] * s, a[0] * s + a[1] * c)


def rot_about(p, c, deg):
    return add(c, rot(sub(p, c), deg))


def dir_from_angle(deg):
    """Unit vector for an angle measured from 'up', clockwise (screen y down)."""
    r = math.radians(deg)
    return (math.sin(r), -math.cos(r))


def pts(points):
    return " ".join("%s,%s" % (fmt(float(x)), fmt(float(y))) for x, y in points)


def move(p):
    return "M%s,%s" % (fmt(float(p[0])), fmt(float(p[1])))


def catmull_segments(points, closed=False, tension=1.0):
    """Bezier control points of a Catmull-Rom curve through points."""
    n = len(points)
    segs = []
    rng = range(n) if closed else range(n - 1)
    for i in rng:
        p0 = points[(i - 1) % n] if (closed or i > 0) else points[i]
        p1 = points[i]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if (closed or i + 2 < n) else p2
        c1 = add(p1, mul(sub(p2, p0), tension / 6.0))
        c2 = sub(p2, mul(sub(p3, p1), tension / 6.0))
        segs.append((c1, c2, p2))
    return segs


def smooth(points, closed=False, tension=1.0):
    """Path data of a smooth curve through points."""
    if len(points) < 2:
        return ""
    if len(points) == 2 and not closed:
        return move(points[0]) + "L" + pts([points[1]])
    d = [move(points[0])]
    for c1, c2, p in catmull_segments(points, closed, tension):
        d.append("C" + pts([c1, c2, p]))
    if closed:
        d.append("Z")
    return "".join(d)


def polyline(points, closed=False):
    if not points:
        return ""
    d = move(points[0]) + "".join("L" + pts([p]) for p in points[1:])
    return d + ("Z" if closed else "")


def sample_curve(points, steps_per_seg=16, closed=False, tension=1.0):
    """Dense point list along the Catmull-Rom curve through points."""
    if len(points) < 2:
        return list(points)
    out = [points[0]]
    p = points[0]
    for c1, c2, p3 in catmull_segments(points, closed, tension):
        p0 = p
        for k in range(1, steps_per_seg + 1):
            t = k / steps_per_seg
            mt = 1 - t
            x = mt ** 3 * p0[0] + 3 * mt * mt * t * c1[0] + 3 * mt * t * t * c2[0] + t ** 3 * p3[0]
            y = mt ** 3 * p0[1] + 3 * mt * mt * t * c1[1] + 3 * mt * t * t * c2[1] + t ** 3 * p3[1]
            out.append((x, y))
        p = p3
    return out


def arclen(poly):
    return sum(dist(poly[i], poly[i + 1]) for i in range(len(poly) - 1))


def at_length(poly, s):
    """Point and unit tangent at arc length s along a polyline."""
    if s <= 0:
        return poly[0], norm(sub(poly[1], poly[0]))
    acc = 0.0
    for i in range(len(poly) - 1):
        seg = dist(poly[i], poly[i + 1])
        if acc + seg >= s and seg > 0:
            t = (s - acc) / seg
            return lerp(poly[i], poly[i + 1], t), norm(sub(poly[i + 1], poly[i]))
        acc += seg
    return poly[-1], norm(sub(poly[-1], poly[-2]))


def at_fraction(poly, f):
    return at_length(poly, arclen(poly) * f)


def sub_poly(poly, f0, f1):
    """The part of a polyline between two fractions of its length."""
    total = arclen(poly)
    s0, s1 = total * f0, total * f1
    out = [at_length(poly, s0)[0]]
    acc = 0.0
    for i in range(len(poly) - 1):
        seg = dist(poly[i], poly[i + 1])
        nxt = acc + seg
        if s0 < nxt < s1:
            out.append(poly[i + 1])
        acc = nxt
    out.append(at_length(poly, s1)[0])
    return out


def offset_poly(poly, fn):
    """Offsets each point of a polyline along its normal by fn(fraction)."""
    total = max(arclen(poly), 1e-6)
    out = []
    acc = 0.0
    for i, p in enumerate(poly):
        if i > 0:
            acc += dist(poly[i - 1], p)
        a = poly[max(0, i - 1)]
        b = poly[min(len(poly) - 1, i + 1)]
        n = perp(norm(sub(b, a)))
        out.append(add(p, mul(n, fn(acc / total))))
    return out


def bbox(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))
