#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::ui {

namespace {
Canvas g_canvas;

// Parent's local rect (or the whole canvas for top-level objects).
std::array<float, 4> parent_rect(const Object& o) {
  const Object* p = o.parent();
  if (!p || !p->parent()) return {0, 0, g_canvas.width, g_canvas.height};
  return local_rect(*p);
}

// Position of the pivot in the parent's local space.
Vec2 pivot_in_parent(const Object& o, const std::array<float, 4>& pr) {
  const Rect& r = o.rect();
  float ax0 = pr[0] + r.anchor_min.x * pr[2], ax1 = pr[0] + r.anchor_max.x * pr[2];
  float ay0 = pr[1] + r.anchor_min.y * pr[3], ay1 = pr[1] + r.anchor_max.y * pr[3];
  return {ax0 + (ax1 - ax0) * r.pivot.x + r.anchored_position.x,
          ay0 + (ay1 - ay0) * r.pivot.y + r.anchored_position.y};
}

Affine local_transform(const Object& o) {
  const Rect& r = o.rect();
  Vec2 p = pivot_in_parent(o, parent_rect(o));
  float rad = r.rotation * std::numbers::pi_v<float> / 180.f;
  float cs = std::cos(rad), sn = std::sin(rad);
  Affine t;
  t.a = cs * r.scale.x;
  t.b = sn * r.scale.x;
  t.c = -sn * r.scale.y;
  t.d = cs * r.scale.y;
  t.tx = p.x;
  t.ty = p.y;
  return t;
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
  auto pr = parent_rect(o);
  const Rect& r = o.rect();
  return {(r.anchor_max.x - r.anchor_min.x) * pr[2] + r.size_delta.x,
          (r.anchor_max.y - r.anchor_min.y) * pr[3] + r.size_delta.y};
}

std::array<float, 4> local_rect(const Object& o) {
  Vec2 s = rect_size(o);
  const Rect& r = o.rect();
  return {-r.pivot.x * s.x, -r.pivot.y * s.y, s.x, s.y};
}

Affine local_to_canvas(const Object& o) {
  Affine m = local_transform(o);
  for (const Object* p = o.parent(); p && p->parent(); p = p->parent()) m = local_transform(*p) * m;
  return m;
}

std::array<Vec2, 4> canvas_corners(const Object& o) {
  auto lr = local_rect(o);
  Affine m = local_to_canvas(o);
  return {m.apply({lr[0], lr[1]}), m.apply({lr[0], lr[1] + lr[3]}),
          m.apply({lr[0] + lr[2], lr[1] + lr[3]}), m.apply({lr[0] + lr[2], lr[1]})};
}

Vec2 canvas_center(const Object& o) {
  auto lr = local_rect(o);
  return local_to_canvas(o).apply({lr[0] + lr[2] / 2, lr[1] + lr[3] / 2});
}

Vec2 canvas_to_screen(Vec2 c) {
  return {c.x * g_canvas.scale, g_canvas.screen_h - c.y * g_canvas.scale};
}
Vec2 screen_to_canvas(Vec2 s) {
  return {s.x / g_canvas.scale, (g_canvas.screen_h - s.y) / g_canvas.scale};
}
Vec2 screen_center(const Object& o) { return canvas_to_screen(canvas_center(o)); }

bool contains(const Object& o, Vec2 cp) {
  auto lr = local_rect(o);
  if (!(lr[2] > 0) || !(lr[3] > 0)) return false;
  Affine inv;
  if (!local_to_canvas(o).invert(inv)) return false;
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
