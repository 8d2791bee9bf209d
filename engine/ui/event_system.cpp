#include "engine/ui/event_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <typeinfo>
#include <utility>

#include "engine/input/input.h"
#include "engine/object/world.h"
#include "engine/platform/platform.h"
#include "engine/ui/text.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace engine {

// Edit state changes of input fields (defined below; InputField calls them).
void ui_begin_edit(InputField& f);
void ui_end_edit(InputField& f);

namespace ui {
namespace {

// ------------------------------------------------------------------ raycast target cache

// One active object of the scene, in draw order (preorder: a parent before its children,
// earlier siblings before later ones).
struct Node {
  Object* obj = nullptr;
  int parent = -1;  // node of the parent, -1 for a top-level object
  int group = -1;   // nearest node (this one included) with a CanvasGroup
  int clip = -1;    // nearest node strictly above with a ScrollView
  Image* image = nullptr;
  Text* text = nullptr;
  CanvasGroup* cgroup = nullptr;
  ScrollView* view = nullptr;
};

// Placement of a node: its rect in local space, local-to-canvas transform and canvas bounds.
// Kept between queries together with the rect it was computed from: a node whose rect and
// whose parent's placement did not change keeps its placement, so a query mostly compares.
struct Geo {
  unsigned stamp = 0;  // query that last brought it up to date
  bool valid = false;
  bool changed = false;                      // recomputed in the current query
  float bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;  // bounds on the canvas
  float x0 = 0, y0 = 0, w = 0, h = 0;
  Affine xf;
  Rect rect;                        // the rect this placement was computed from
  unsigned long serial = 0;         // bumped each time the placement is recomputed
  unsigned long parent_serial = 0;  // the parent's serial this placement was computed from
};

unsigned long g_place_serial = 0;

struct Tree {
  unsigned long version = ~0ul;
  std::vector<Node> nodes;
  std::vector<int> targets;  // nodes with an Image, Text or ScrollView, in draw order
  std::vector<Geo> geo;
  unsigned query = 0;
  float canvas_w = 0, canvas_h = 0;
};

Tree g_tree;

// What a component type is to the cache, worked out once per type (a rebuild visits every
// component of the scene, and most are of a handful of types).
enum Kind : unsigned char { kOther, kImage, kText, kGroup, kView };

Kind kind_of(Component* p) {
  static std::vector<std::pair<const std::type_info*, Kind>> kinds;
  const std::type_info& ty = typeid(*p);
  for (auto& [info, kind] : kinds)
    if (info == &ty) return kind;
  Kind k = dynamic_cast<Image*>(p)         ? kImage
           : dynamic_cast<Text*>(p)        ? kText
           : dynamic_cast<CanvasGroup*>(p) ? kGroup
           : dynamic_cast<ScrollView*>(p)  ? kView
                                           : kOther;
  kinds.emplace_back(&ty, k);
  return k;
}

void collect(Tree& t, Object* o, int parent) {
  int idx = static_cast<int>(t.nodes.size());
  Node n;
  n.obj = o;
  n.parent = parent;
  for (auto& c : o->components()) {
    Component* p = c.get();
    switch (kind_of(p)) {
      case kImage:
        if (!n.image) n.image = static_cast<Image*>(p);
        break;
      case kText:
        if (!n.text) n.text = static_cast<Text*>(p);
        break;
      case kGroup:
        if (!n.cgroup) n.cgroup = static_cast<CanvasGroup*>(p);
        break;
      case kView:
        if (!n.view) n.view = static_cast<ScrollView*>(p);
        break;
      case kOther: break;
    }
  }
  if (parent >= 0) {
    const Node& pn = t.nodes[parent];
    n.clip = pn.view ? parent : pn.clip;
    n.group = pn.group;
  }
  if (n.cgroup) n.group = idx;
  bool target = n.image || n.text || n.view;
  t.nodes.push_back(n);
  if (target) t.targets.push_back(idx);
  for (auto& ch : o->children())
    if (ch->active_self()) collect(t, ch.get(), idx);
}

Tree& tree() {
  Tree& t = g_tree;
  if (t.version == Object::tree_version()) return t;
  t.version = Object::tree_version();
  t.nodes.clear();
  t.targets.clear();
  for (auto& c : world().root().children())
    if (c->active_self()) collect(t, c.get(), -1);
  t.geo.assign(t.nodes.size(), Geo{});
  t.query = 0;
  return t;
}

// Same arithmetic as the rect layout (engine/ui/layout.cpp), computed from the parent's
// result instead of walking up the tree for every object.
[[gnu::noinline]] void place(Tree& t, const Node& n, Geo& g, const Geo* pg) {
  const Rect& r = n.obj->rect();
  float px0 = 0, py0 = 0, pw = t.canvas_w, ph = t.canvas_h;
  Affine pxf;
  if (pg) px0 = pg->x0, py0 = pg->y0, pw = pg->w, ph = pg->h, pxf = pg->xf;
  float w = (r.anchor_max.x - r.anchor_min.x) * pw + r.size_delta.x;
  float h = (r.anchor_max.y - r.anchor_min.y) * ph + r.size_delta.y;
  float ax0 = px0 + r.anchor_min.x * pw, ax1 = px0 + r.anchor_max.x * pw;
  float ay0 = py0 + r.anchor_min.y * ph, ay1 = py0 + r.anchor_max.y * ph;
  Affine local;
  local.tx = ax0 + (ax1 - ax0) * r.pivot.x + r.anchored_position.x;
  local.ty = ay0 + (ay1 - ay0) * r.pivot.y + r.anchored_position.y;
  if (r.rotation != 0) {
    float rad = r.rotation * 3.14159265358979f / 180.f;
    float cs = std::cos(rad), sn = std::sin(rad);
    local.a = cs * r.scale.x, local.b = sn * r.scale.x;
    local.c = -sn * r.scale.y, local.d = cs * r.scale.y;
  } else {
    local.a = r.scale.x, local.d = r.scale.y;
  }
  g.xf = pxf * local;
  g.w = w, g.h = h;
  g.x0 = -r.pivot.x * w, g.y0 = -r.pivot.y * h;
  Vec2 c[4] = {g.xf.apply({g.x0, g.y0}), g.xf.apply({g.x0, g.y0 + h}),
               g.xf.apply({g.x0 + w, g.y0 + h}), g.xf.apply({g.x0 + w, g.y0})};
  g.bx0 = g.bx1 = c[0].x, g.by0 = g.by1 = c[0].y;
  for (const Vec2& q : c) {
    g.bx0 = std::min(g.bx0, q.x), g.bx1 = std::max(g.bx1, q.x);
    g.by0 = std::min(g.by0, q.y), g.by1 = std::max(g.by1, q.y);
  }
  g.rect = r;
  g.valid = true;
  g.changed = true;
  g.serial = ++g_place_serial;
  g.parent_serial = pg ? pg->serial : 0;
}

// A node's placement for the current query: kept from an earlier query when neither its rect
// nor its parent's placement changed since.
const Geo& geometry(Tree& t, int i) {
  Geo& g = t.geo[i];
  if (g.stamp == t.query) return g;
  const Node& n = t.nodes[i];
  const Geo* pg = n.parent >= 0 ? &geometry(t, n.parent) : nullptr;
  g.stamp = t.query;
  // The parent may have moved in a query that did not look at this node: compare serials.
  if (g.valid && (pg ? pg->serial : 0) == g.parent_serial &&
      std::memcmp(&g.rect, &n.obj->rect(), sizeof(Rect)) == 0) {
    g.changed = false;
    return g;
  }
  place(t, n, g, pg);
  return g;
}

bool node_contains(Tree& t, int i, Vec2 p) {
  const Geo& g = geometry(t, i);
  if (!(p.x >= g.bx0 && p.x <= g.bx1 && p.y >= g.by0 && p.y <= g.by1)) return false;
  if (!(g.w > 0) || !(g.h > 0)) return false;
  const Affine& m = g.xf;
  // Without rotation on the way up (the usual case) the bounds are the rect itself.
  if (m.b == 0 && m.c == 0) return m.a != 0 && m.d != 0;
  Affine inv;
  if (!m.invert(inv)) return false;
  Vec2 l = inv.apply(p);
  return l.x >= g.x0 && l.x <= g.x0 + g.w && l.y >= g.y0 && l.y <= g.y0 + g.h;
}

bool groups_allow(const Tree& t, int i) {
  for (int g = t.nodes[i].group; g >= 0;) {
    const Node& gn = t.nodes[g];
    const CanvasGroup* cg = gn.cgroup;
    if (cg->enabled && (!cg->interactable || !cg->blocks_raycasts)) return false;
    g = gn.parent >= 0 ? t.nodes[gn.parent].group : -1;
  }
  return true;
}

bool clips_allow(Tree& t, int i, Vec2 p) {
  for (int c = t.nodes[i].clip; c >= 0; c = t.nodes[c].clip)
    if (t.nodes[c].view->enabled && !node_contains(t, c, p)) return false;
  return true;
}

// ------------------------------------------------------------------ event state

struct PointerState {
  std::vector<Handle<Object>> chain;  // objects that got enter: the hit, then its ancestors
  Handle<Object> hovered;
  bool pressing = false;
  bool click_ok = false;
  bool dragging = false;
  Handle<Object> press_target;
  Handle<Object> drag_target;
  Vec2 press_screen;
  Vec2 last_canvas;
  int touch_id = -1;                   // the finger that acts as the pointer, -1 none
  unsigned long chain_version = ~0ul;  // Object::tree_version() the chain was made at
};

PointerState g_ptr;
Handle<Object> g_selection;
bool g_changing = false;
bool g_delivering_change = false;
Handle<InputField> g_focused;
std::deque<std::pair<bool, std::function<void()>>> g_posted;

template <class Pred>
Object* nearest(Object* o, Pred pred) {
  for (; o && o->parent(); o = o->parent())
    if (pred(*o)) return o;
  return nullptr;
}

bool has_press_handler(const Object& o) {
  if (auto* h = o.get<PointerHandlers>(); h && h->enabled) return true;
  if (auto* b = o.get<Button>(); b && b->enabled) return true;
  return false;
}

bool is_selectable(const Object& o) {
  if (auto* f = o.get<InputField>(); f && f->enabled && f->interactable) return true;
  if (auto* b = o.get<Button>(); b && b->enabled && b->interactable) return true;
  if (auto* s = o.get<Scrollbar>(); s && s->enabled && s->interactable) return true;
  return false;
}

bool is_drag_target(const Object& o) {
  if (auto* v = o.get<ScrollView>(); v && v->enabled) return true;
  if (auto* s = o.get<Scrollbar>(); s && s->enabled && s->interactable) return true;
  if (auto* h = o.get<PointerHandlers>(); h && h->enabled && h->drag) return true;
  return false;
}

void update_hover(Object* hit) {
  // The same hit in the same tree has the same ancestors: nobody enters or leaves.
  if (hit == g_ptr.hovered.get() && g_ptr.chain_version == Object::tree_version()) return;
  g_ptr.chain_version = Object::tree_version();
  std::vector<Handle<Object>> chain;
  for (Object* o = hit; o && o->parent(); o = o->parent()) chain.emplace_back(o);
  auto in = [](const std::vector<Handle<Object>>& v, Object* o) {
    for (auto& h : v)
      if (h.get() == o) return true;
    return false;
  };
  std::vector<Handle<Object>> old = std::move(g_ptr.chain);
  g_ptr.chain = chain;
  g_ptr.hovered.reset(hit);
  for (auto& h : old) {
    Object* o = h.get();
    // An object on its way out (destroyed this frame) gets no more events.
    if (!o || o->pending_destroy() || in(chain, o)) continue;
    if (auto* ph = o->get<PointerHandlers>(); ph && ph->enabled) ph->fire_exit();
  }
  for (auto& h : chain) {
    Object* o = h.get();
    if (!o || in(old, o)) continue;
    if (auto* ph = o->get<PointerHandlers>(); ph && ph->enabled) ph->fire_enter();
  }
}

void press(Object* hit, Vec2 screen, Vec2 cp) {
  Object* target = nearest(hit, has_press_handler);
  Object* sel = nearest(hit, is_selectable);
  if (sel != g_selection.get()) set_selection(sel);
  g_ptr.pressing = true;
  g_ptr.click_ok = true;
  g_ptr.dragging = false;
  g_ptr.press_target.reset(target);
  g_ptr.drag_target.reset(nearest(hit, is_drag_target));
  g_ptr.press_screen = screen;
  g_ptr.last_canvas = cp;
  // A press on the field being edited puts its caret there.
  if (sel)
    if (auto* f = sel->get<InputField>(); f && f->is_focused()) f->place_caret(cp);
  if (target)
    if (auto* ph = target->get<PointerHandlers>(); ph && ph->enabled) ph->fire_down();
}

void drag_scrollbar(Scrollbar& bar, Vec2 delta) {
  auto cc = canvas_corners(*bar.object());
  float x0 = cc[0].x, x1 = cc[0].x, y0 = cc[0].y, y1 = cc[0].y;
  for (auto& c : cc)
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  float room = 1 - clamp01(bar.size);
  if (bar.is_vertical()) {
    float len = (y1 - y0) * room;
    if (len > 0) bar.set_value(bar.value + delta.y / len);
  } else {
    float len = (x1 - x0) * room;
    if (len > 0) bar.set_value(bar.value + delta.x / len);
  }
}

void drag(Vec2 screen, Vec2 cp) {
  Object* d = g_ptr.drag_target.get();
  if (!g_ptr.pressing || !d) return;
  if (!g_ptr.dragging) {
    float dx = screen.x - g_ptr.press_screen.x, dy = screen.y - g_ptr.press_screen.y;
    if (dx * dx + dy * dy < kDragThresholdPixels * kDragThresholdPixels) return;
    g_ptr.dragging = true;
    // A drag takes the press away from a different object under it: no click follows.
    if (g_ptr.press_target.get() != d) g_ptr.click_ok = false;
  }
  Vec2 delta = cp - g_ptr.last_canvas;
  g_ptr.last_canvas = cp;
  if (delta.x == 0 && delta.y == 0) return;
  if (auto* v = d->get<ScrollView>(); v && v->enabled) v->scroll_by(delta);
  else if (auto* s = d->get<Scrollbar>(); s && s->enabled && s->interactable)
    drag_scrollbar(*s, delta);
  else if (auto* h = d->get<PointerHandlers>(); h && h->enabled && h->drag) h->drag(delta);
}

void release(Object* hit) {
  if (!g_ptr.pressing) return;
  Object* target = g_ptr.press_target.get();
  bool click = g_ptr.click_ok && target && nearest(hit, has_press_handler) == target;
  g_ptr.pressing = false;
  g_ptr.dragging = false;
  g_ptr.press_target.reset();
  g_ptr.drag_target.reset();
  if (!click) return;
  Handle<Object> keep(target);
  if (auto* ph = target->get<PointerHandlers>(); ph && ph->enabled) ph->fire_click();
  if (!keep) return;
  if (auto* b = target->get<Button>(); b && b->enabled && b->interactable) {
    auto handlers = b->on_click;  // a handler may change the list
    for (auto& f : handlers)
      if (f) f();
  }
}

// Each way of the wheel scrolls the nearest view under the pointer that scrolls that way; a
// view that scrolls only sideways takes the upright wheel too.
void wheel(Object* hit, Vec2 notches) {
  auto view_for = [hit](bool sideways) {
    Object* o = nearest(hit, [sideways](const Object& x) {
      auto* v = x.get<ScrollView>();
      return v && v->enabled && (sideways ? v->horizontal : v->vertical);
    });
    return o ? o->get<ScrollView>() : nullptr;
  };
  // Turning the wheel toward the user (negative) goes further down; a sideways turn to the
  // right (positive) goes further right.
  if (notches.y != 0) {
    if (ScrollView* v = view_for(false)) v->scroll_by({0, -notches.y * v->wheel_step});
    else if (ScrollView* h = view_for(true)) h->scroll_by({notches.y * h->wheel_step, 0});
  }
  if (notches.x != 0)
    if (ScrollView* v = view_for(true)) v->scroll_by({-notches.x * v->wheel_step, 0});
}

void apply_edit(InputField& f, const Edit& e) {
  switch (e.key) {
    case Key::Count: f.insert(e.text); return;
    case Key::Backspace: f.backspace(); return;
    case Key::Delete: f.delete_forward(); return;
    case Key::SelectAll: f.select_all(); return;
    case Key::Return:
      if (f.multi_line) f.insert("\n");
      else f.deactivate();
      return;
    default: break;
  }
  // The arrows move the caret only where the system keyboard types: elsewhere they move the
  // highlight over the app's own keyboard.
  if (!f.use_system_keyboard) return;
  switch (e.key) {
    case Key::Left: f.move_caret(-1); break;
    case Key::Right: f.move_caret(1); break;
    case Key::Home: f.set_caret(0); break;
    case Key::End: f.set_caret(f.text.size()); break;
    default: break;
  }
}

void typing(const Input& in) {
  InputField* f = g_focused.get();
  if (!f) return;
  if (!f->is_focused()) {
    g_focused.reset();
    return;
  }
  if (!f->enabled || !f->interactable || !f->object()->active_in_hierarchy() ||
      f->object()->pending_destroy()) {
    f->deactivate();
    return;
  }
  if (in.composition() != f->composition()) f->set_composition(in.composition());
  // Every press counts, in the order it came, however many arrive in one frame.
  for (const Edit& e : in.edits()) {
    if (!f->is_focused()) break;  // Return ended the edit: the rest is not for this field
    apply_edit(*f, e);
  }
}

const Touch* find_touch(const Input& in, int id) {
  for (auto& t : in.touches())
    if (t.id == id) return &t;
  return nullptr;
}

void dispatch() {
  const Input& in = input();
  bool present = false, pressed = false, released = false, held = false, touch_done = false;
  Vec2 screen;
  if (g_ptr.touch_id >= 0) {
    if (const Touch* t = find_touch(in, g_ptr.touch_id)) {
      present = true;
      screen = t->position;
      released = t->phase == Touch::Phase::Ended;
      held = !released;
      touch_done = released;
    } else {
      // The finger vanished without an end (input cleared): drop the press quietly.
      g_ptr.pressing = false;
      touch_done = true;
    }
  } else {
    for (auto& t : in.touches())
      if (t.phase == Touch::Phase::Began || t.phase == Touch::Phase::Ended) {
        g_ptr.touch_id = t.id;
        present = pressed = true;
        screen = t.position;
        // Began and ended within one frame: a whole tap.
        released = t.phase == Touch::Phase::Ended;
        held = !released;
        touch_done = released;
        break;
      }
    if (g_ptr.touch_id < 0) {
      present = in.pointer_present();
      screen = in.pointer_position();
      pressed = in.pointer_pressed();
      released = in.pointer_released();
      held = in.pointer_held();
    }
  }
  Vec2 cp = screen_to_canvas(screen);
  // A finger hits what its touch area reaches, the mouse what lies under it.
  auto pick = g_ptr.touch_id >= 0 ? touch_target : raycast;
  // A drag under way moves its content first, so hits below see where things now are.
  if (held || released) drag(screen, cp);
  Object* hit = present ? pick(cp) : nullptr;
  update_hover(hit);
  if (pressed) press(hit, screen, cp);
  if (released) release(present ? pick(cp) : nullptr);
  if (touch_done) {
    g_ptr.touch_id = -1;
    update_hover(nullptr);
  }
  if ((in.scroll_delta() != 0 || in.scroll_delta_x() != 0) && present)
    wheel(raycast(cp), {in.scroll_delta_x(), in.scroll_delta()});
  typing(in);
  flush_posted();
}

void sync_scroll_views() {
  // Clamping and bar updates for every live view, after the frame's code has moved content.
  std::vector<Handle<ScrollView>> views;
  for (const Node& n : tree().nodes)
    if (n.view) views.emplace_back(n.view);
  for (auto& h : views)
    if (ScrollView* v = h.get(); v && v->is_active_and_enabled()) v->sync();
}

}  // namespace

// ------------------------------------------------------------------ public

namespace {

// Starts a hit-test query of the tree (placements are brought up to date lazily within it).
Tree& begin_query() {
  Tree& t = tree();
  if (++t.query == 0) {
    for (Geo& g : t.geo) g.stamp = 0;
    t.query = 1;
  }
  if (t.canvas_w != canvas().width || t.canvas_h != canvas().height) {
    t.canvas_w = canvas().width, t.canvas_h = canvas().height;
    for (Geo& g : t.geo) g.valid = false;
  }
  return t;
}

// Whether node i takes a hit at p, given that its rect contains p (or, for a touch area, lies
// near it).
bool takes_hit(Tree& t, int i, Vec2 p) {
  const Node& n = t.nodes[i];
  // A scroll view's viewport takes the hits that nothing in front of it takes, so the wheel
  // and a drag reach it from anywhere over it (over text that takes no hits, too).
  bool target = (n.image && n.image->enabled && n.image->raycast_target) ||
                (n.text && n.text->enabled && n.text->raycast_target) || (n.view && n.view->enabled);
  return target && !n.obj->pending_destroy() && groups_allow(t, i) && clips_allow(t, i, p);
}

// Position in t.targets of the topmost target that takes a hit at p, or -1.
int hit_index(Tree& t, Vec2 p) {
  // Most targets miss the point, so the rect test comes first: it reads only the rects, and
  // the flags of the components are read for the few that contain the point.
  for (size_t k = t.targets.size(); k-- > 0;)
    if (node_contains(t, t.targets[k], p) && takes_hit(t, t.targets[k], p))
      return static_cast<int>(k);
  return -1;
}

// Whether a control that was hit holds another one (as a row holds its buttons, or a backdrop
// that closes a box holds the box's buttons), so that one's touch area may reach over it;
// otherwise the two are neighbours.
bool holds(const Object& holder, const Object& o, const Geo& og) {
  for (const Object* p = o.parent(); p; p = p->parent())
    if (p == &holder) return true;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool first = true;
  for (Vec2 c : canvas_corners(holder)) {
    if (first) x0 = x1 = c.x, y0 = y1 = c.y, first = false;
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  return x0 <= og.bx0 && y0 <= og.by0 && x1 >= og.bx1 && y1 >= og.by1;
}

// The side a finger's touch area has at least, in canvas units (0 when the screen's density
// is unknown).
float min_touch_side() {
  const float dpi = platform().dpi();
  const float scale = canvas().scale;
  if (!(dpi > 0) || !(scale > 0)) return 0;
  return kMinTouchMillimetres / 25.4f * dpi / scale;
}

}  // namespace

Object* raycast(Vec2 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
  Tree& t = begin_query();
  const int k = hit_index(t, p);
  return k >= 0 ? t.nodes[t.targets[k]].obj : nullptr;
}

Object* touch_target(Vec2 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return nullptr;
  Tree& t = begin_query();
  const int exact = hit_index(t, p);
  const float side = min_touch_side();
  // The control hit (what takes presses or drags there), if any.
  Object* under = exact >= 0 ? t.nodes[t.targets[exact]].obj : nullptr;
  while (under && under->parent() && !has_press_handler(*under) && !is_drag_target(*under))
    under = under->parent();
  if (under && !under->parent()) under = nullptr;
  // Controls drawn over the hit (so not covered by it) that are smaller than a finger reach
  // out to it; the nearest one takes the touch.
  int best = -1;
  float best_d = 0;
  for (size_t k = t.targets.size(); side > 0 && k-- > static_cast<size_t>(exact + 1);) {
    const int i = t.targets[k];
    if (!has_press_handler(*t.nodes[i].obj)) continue;
    const Geo& g = geometry(t, i);
    const float w = g.bx1 - g.bx0, h = g.by1 - g.by0;
    if (!(w > 0) || !(h > 0) || (w >= side && h >= side)) continue;
    const float gx = std::max(0.f, (side - w) / 2), gy = std::max(0.f, (side - h) / 2);
    const float dx = std::max({g.bx0 - p.x, 0.f, p.x - g.bx1});
    const float dy = std::max({g.by0 - p.y, 0.f, p.y - g.by1});
    if (dx > gx || dy > gy) continue;
    const float d = dx * dx + dy * dy;
    if (best >= 0 && d >= best_d) continue;
    if (!takes_hit(t, i, p) || (under && !holds(*under, *t.nodes[i].obj, g))) continue;
    best = i, best_d = d;
  }
  if (best >= 0) return t.nodes[best].obj;
  return exact >= 0 ? t.nodes[t.targets[exact]].obj : nullptr;
}

size_t raycast_target_count() { return tree().targets.size(); }

Object* hovered() { return g_ptr.hovered.get(); }

void hover_again() {
  g_ptr.chain.clear();
  g_ptr.hovered.reset();
  g_ptr.chain_version = ~0ul;
}
Object* pressed() { return g_ptr.pressing ? g_ptr.press_target.get() : nullptr; }

Object* current_selection() { return g_selection.get(); }

void set_selection(Object* o) {
  if (g_changing) return;  // a change started inside another change is ignored
  Object* cur = g_selection.get();
  if (o == cur) return;
  g_changing = true;
  g_selection.reset(o);
  if (InputField* f = g_focused.get(); f && f->is_focused() && f->object() != o) ui_end_edit(*f);
  if (o && o->active_in_hierarchy())
    if (auto* f = o->get<InputField>(); f && f->enabled && f->interactable && !f->is_focused())
      ui_begin_edit(*f);
  g_changing = false;
}

bool selection_changing() { return g_changing || g_delivering_change; }

bool text_input_wanted() {
  InputField* f = g_focused.get();
  return f && f->is_focused() && f->use_system_keyboard;
}

InputField* focused_field() {
  InputField* f = g_focused.get();
  return f && f->is_focused() ? f : nullptr;
}

void post(std::function<void()> fn) {
  if (fn) g_posted.emplace_back(selection_changing(), std::move(fn));
}

void flush_posted() {
  // Callbacks queued by these callbacks run in the same flush, after the one that queued
  // them has returned; a runaway chain is cut off and resumes at the next flush.
  for (int budget = 10000; budget > 0 && !g_posted.empty(); --budget) {
    auto item = std::move(g_posted.front());
    g_posted.pop_front();
    bool was = g_delivering_change;
    g_delivering_change = item.first;
    item.second();
    g_delivering_change = was;
  }
}

void reset_posted() {
  g_posted.clear();
  g_ptr = PointerState{};
  g_selection.reset();
  g_changing = false;
  g_delivering_change = false;
  if (InputField* f = g_focused.get()) f->deactivate();
  g_posted.clear();
  g_focused.reset();
}

void install_event_system() {
  reset_posted();
  world().set_event_dispatch(dispatch);
  world().add_late_system("ui", [] {
    flush_posted();
    sync_scroll_views();
    flush_posted();
  });
}

}  // namespace ui

// ------------------------------------------------------------------ edit state

namespace {
// A field whose object is being destroyed this frame gets no more events.
bool live(InputField* f) { return f && f->object() && !f->object()->pending_destroy(); }
}  // namespace

void ui_begin_edit(InputField& f) {
  if (f.focused_) return;
  if (InputField* other = ui::g_focused.get(); other && other != &f && other->focused_)
    ui_end_edit(*other);
  f.focused_ = true;
  f.set_caret(f.text.size());  // at the end (clamped to the characters)
  ui::g_focused.reset(&f);
  Handle<InputField> h(&f);
  std::string text = f.text;
  ui::post([h, text] {
    if (InputField* p = h.get(); live(p) && p->on_select) p->on_select(text);
  });
}

void ui_end_edit(InputField& f) {
  if (!f.focused_) return;
  f.focused_ = false;
  if (ui::g_focused.get() == &f) ui::g_focused.reset();
  // Outside a selection change the field gives the selection up, so selecting it again
  // starts a new edit.
  if (!ui::g_changing && ui::g_selection.get() == f.object()) ui::g_selection.reset();
  Handle<InputField> h(&f);
  std::string text = f.text;
  ui::post([h, text] {
    if (InputField* p = h.get(); live(p) && p->on_end_edit) p->on_end_edit(text);
  });
  ui::post([h, text] {
    if (InputField* p = h.get(); live(p) && p->on_deselect) p->on_deselect(text);
  });
}

}  // namespace engine
