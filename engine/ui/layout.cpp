#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace engine::ui {

namespace {
Canvas g_canvas;

// Position of the pivot in the parent's local space, pr being the parent's local rect.
Vec2 pivot_in_parent(const Object& o, const std::array<float, 4>& pr) {
  const Rect& r = o.rect();
  float ax0 = pr[0] + r.anchor_min.x * pr[2], ax1 = pr[0] + r.anchor_max.x * pr[2];
  float ay0 = pr[1] + r.anchor_min.y * pr[3], ay1 = pr[1] + r.anchor_max.y * pr[3];
  return {ax0 + (ax1 - ax0) * r.pivot.x + r.anchored_position.x,
          ay0 + (ay1 - ay0) * r.pivot.y + r.anchored_position.y};
}

// The object's local rect given its parent's.
std::array<float, 4> rect_in(const Object& o, const std::array<float, 4>& pr) {
  const Rect& r = o.rect();
  const float w = (r.anchor_max.x - r.anchor_min.x) * pr[2] + r.size_delta.x;
  const float h = (r.anchor_max.y - r.anchor_min.y) * pr[3] + r.size_delta.y;
  return {-r.pivot.x * w, -r.pivot.y * h, w, h};
}

Affine local_transform(const Object& o, const std::array<float, 4>& pr) {
  const Rect& r = o.rect();
  Vec2 p = pivot_in_parent(o, pr);
  const float rad = r.rotation * std::numbers::pi_v<float> / 180.f;
  // The cosine of a zero angle is exactly 1 and its sine the angle itself (its sign kept): an
  // unturned rect skips them with the same result.
  float cs = 1, sn = rad;
  if (r.rotation != 0) cs = std::cos(rad), sn = std::sin(rad);
  Affine t;
  t.a = cs * r.scale.x;
  t.b = sn * r.scale.x;
  t.c = -sn * r.scale.y;
  t.d = cs * r.scale.y;
  t.tx = p.x;
  t.ty = p.y;
  return t;
}

// The object and its ancestors below the scene root, the object first. Sizes flow down from
// the canvas, so every query walks this chain once from the top instead of asking each
// ancestor for its parent's rect again.
class Chain {
 public:
  explicit Chain(const Object& o) {
    const Object* x = &o;
    do {
      if (n_ < kInline) small_[n_] = x;
      else {
        if (more_.empty()) more_.assign(small_, small_ + kInline);
        more_.push_back(x);
      }
      ++n_;
      x = x->parent();
    } while (x && x->parent());
  }
  size_t size() const { return n_; }
  const Object& at(size_t i) const { return *(n_ <= kInline ? small_[i] : more_[i]); }

 private:
  static constexpr size_t kInline = 32;
  const Object* small_[kInline];
  std::vector<const Object*> more_;
  size_t n_ = 0;
};

std::array<float, 4> canvas_rect() { return {0, 0, g_canvas.width, g_canvas.height}; }

// The local rect of the object's parent (the whole canvas for a top-level object).
std::array<float, 4> parent_rect(const Chain& c) {
  std::array<float, 4> pr = canvas_rect();
  for (size_t i = c.size(); i-- > 1;) pr = rect_in(c.at(i), pr);
  return pr;
}

// The object's local rect and its local-to-canvas transform, products taken from the object
// upward.
Affine to_canvas(const Chain& c, std::array<float, 4>* own_rect) {
  using Box = std::array<float, 4>;
  Box near[32];  // each level's parent rect (a plain array: nothing is set up until written)
  std::vector<Box> more;
  Box* pr = near;
  if (c.size() > 32) {
    more.resize(c.size());
    pr = more.data();
  }
  Box r = canvas_rect();
  for (size_t i = c.size(); i-- > 0;) {
    pr[i] = r;
    r = rect_in(c.at(i), r);
  }
  if (own_rect) *own_rect = r;
  Affine m = local_transform(c.at(0), pr[0]);
  for (size_t i = 1; i < c.size(); ++i) m = local_transform(c.at(i), pr[i]) * m;
  return m;
}
}  // namespace

Affine Affine::operator*(const Affine& o) const {
  Affine r;
  r.a = a * o.a + c * o.b;
  r.b = b * o.a + d * o.b;
  r.c = a * o.c + c * o.d;
  r.d = b * o.c + d * o.d;
  r.tx = a * o.tx + c * o.ty + tx;
  r.ty = b * o.tx + d * o.ty + ty;
  return r;
}

bool Affine::invert(Affine& out) const {
  float det = a * d - b * c;
  if (std::fabs(det) < 1e-12f) return false;
  float id = 1.f / det;
  out.a = d * id;
  out.b = -b * id;
  out.c = -c * id;
  out.d = a * id;
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return true;
}

void set_screen_size(float w, float h) {
  if (!(w > 0) || !(h > 0)) return;
  g_canvas.screen_w = w;
  g_canvas.screen_h = h;
  // The whole reference canvas fits: the scale matches the tighter of the two sides and the
  // canvas grows along the other one.
  g_canvas.scale = std::min(w / kReferenceWidth, h / kReferenceHeight);
  g_canvas.width = w / g_canvas.scale;
  g_canvas.height = h / g_canvas.scale;
}

const Canvas& canvas() { return g_canvas; }

Vec2 rect_size(const Object& o) {
  auto lr = local_rect(o);
  return {lr[2], lr[3]};
}

std::array<float, 4> local_rect(const Object& o) { return rect_in(o, parent_rect(Chain(o))); }

Affine local_to_canvas(const Object& o) { return to_canvas(Chain(o), nullptr); }

Affine local_to_canvas(const Object& o, std::array<float, 4>& rect) {
  return to_canvas(Chain(o), &rect);
}

std::array<Vec2, 4> canvas_corners(const Object& o) {
  std::array<float, 4> lr;
  Affine m = to_canvas(Chain(o), &lr);
  return {m.apply({lr[0], lr[1]}), m.apply({lr[0], lr[1] + lr[3]}),
          m.apply({lr[0] + lr[2], lr[1] + lr[3]}), m.apply({lr[0] + lr[2], lr[1]})};
}

Vec2 canvas_center(const Object& o) {
  std::array<float, 4> lr;
  return to_canvas(Chain(o), &lr).apply({lr[0] + lr[2] / 2, lr[1] + lr[3] / 2});
}

Vec2 canvas_to_screen(Vec2 c) {
  return {c.x * g_canvas.scale, g_canvas.screen_h - c.y * g_canvas.scale};
}
Vec2 screen_to_canvas(Vec2 s) {
  return {s.x / g_canvas.scale, (g_canvas.screen_h - s.y) / g_canvas.scale};
}
Vec2 screen_center(const Object& o) { return canvas_to_screen(canvas_center(o)); }

bool contains(const Object& o, Vec2 cp) {
  std::array<float, 4> lr;
  const Affine m = to_canvas(Chain(o), &lr);
  if (!(lr[2] > 0) || !(lr[3] > 0)) return false;
  Affine inv;
  if (!m.invert(inv)) return false;
  Vec2 l = inv.apply(cp);
  return l.x >= lr[0] && l.x <= lr[0] + lr[2] && l.y >= lr[1] && l.y <= lr[1] + lr[3];
}

Vec2 world_position(const Object& o) { return local_to_canvas(o).apply({0, 0}); }

void set_world_position(Object& o, Vec2 cp) {
  Vec2 cur = world_position(o);
  // Move in the parent's space by the difference mapped back through the parent transform.
  Affine parent;
  if (o.parent() && o.parent()->parent()) parent = local_to_canvas(*o.parent());
  Affine inv;
  if (!parent.invert(inv)) return;
  Vec2 a = inv.apply(cur), b = inv.apply(cp);
  o.rect().anchored_position = o.rect().anchored_position + (b - a);
}

}  // namespace engine::ui
