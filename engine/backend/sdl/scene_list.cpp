/*
 * Flattens the object tree into a frame's list of quads in draw order, plus the clip rectangles
 * they point to. list() walks a kept, depth-first copy of the tree and sends each visible part
 * through add_screen_quad(), which drops what cannot show and works out bounds. Labels whose ink
 * is out of date are only noted there; make_labels() must follow with the same list, as it renders
 * them and slips their quads in at the noted places. The output list, the stats and the clip stack
 * are members the steps share, so the walk's order decides both what covers what and which clip
 * applies.
 */
#include "engine/backend/sdl/scene_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/backend/sdl/blend.h"
#include "engine/backend/sdl/rects.h"
#include "engine/fx/fx.h"
#include "engine/transition/wipe.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"

namespace engine::sdl {

SceneList::~SceneList() {
  if (dot_) SDL_DestroyTexture(dot_);
}

void SceneList::attach(SDL_Renderer* renderer) { r_ = renderer; }

// The pointer is cleared so that soft_dot() makes the dot again, under a new serial, when a
// particle next needs it.
void SceneList::drop_textures() {
  if (dot_) SDL_DestroyTexture(dot_);
  dot_ = nullptr;
}

void SceneList::list(const Object& root, long frame, FrameStats& stats, DrawList& out) {
  out_ = &out, stats_ = &stats, frame_ = frame;
  out.quads.clear();
  out.clips.clear();
  clip_stack_.clear();
  wipes_.clear();
  pending_labels_.clear();
  // The walk holds bare pointers to objects and components, so it is used again only for the same
  // root at the same tree version. This also keeps the dynamic casts of list_object() out of most
  // frames.
  if (&root != walk_root_ || Object::tree_version() != walk_version_) list_walk(root);
  // Steps over whole subtrees, since add_object() goes through the descendants itself. With A at
  // 0, its children at 1 and 2, and D at 3, A's subtree_end is 3 and the loop visits 0, then 3.
  for (size_t i = 0; i < walk_.size(); i = walk_[i].subtree_end) add_object(i, 1.f);
  // Screen-wide overlays, over the whole tree.
  for (const ScreenWipe* w : wipes_) add_wipe(*w);
  for (Quad& q : out.quads) place(q, out.clips);
}

void SceneList::list_walk(const Object& root) {
  walk_.clear();
  walk_parts_.clear();
  for (auto& c : root.children())
    if (c->active_self()) list_object(*c);
  walk_root_ = &root, walk_version_ = Object::tree_version();
}

// Writes o and its active descendants depth first. Parts are listed before any child is, so each
// node's parts lie together in walk_parts_. Whether a component is enabled is not looked at here
// but on each frame.
void SceneList::list_object(const Object& o) {
  // An index, not a reference: the recursion below grows walk_ and may move its nodes.
  const size_t at = walk_.size();
  walk_.push_back({&o, static_cast<unsigned>(walk_parts_.size()), 0, 0});
  for (auto& comp : o.components()) {
    const Component* c = comp.get();
    if (dynamic_cast<const CanvasGroup*>(c)) walk_parts_.push_back({c, PartKind::group});
    else if (dynamic_cast<const Image*>(c)) walk_parts_.push_back({c, PartKind::image});
    else if (dynamic_cast<const Text*>(c)) walk_parts_.push_back({c, PartKind::text});
    else if (dynamic_cast<const ScrollView*>(c)) walk_parts_.push_back({c, PartKind::scroll});
    else if (dynamic_cast<const ParticleSystem*>(c))
      walk_parts_.push_back({c, PartKind::particles});
    else if (dynamic_cast<const ScreenWipe*>(c)) walk_parts_.push_back({c, PartKind::wipe});
  }
  walk_[at].parts_end = static_cast<unsigned>(walk_parts_.size());
  for (auto& c : o.children())
    if (c->active_self()) list_object(*c);
  // One past the last descendant; for an object with no active children this is at + 1, which
  // add_object() takes as a leaf.
  walk_[at].subtree_end = static_cast<unsigned>(walk_.size());
}

// Lists one node, then its children over it. alpha is the product of the groups above: 0.5 from a
// parent and 0.5 from a group here give 0.25 to this object's parts and everything below.
void SceneList::add_object(size_t node, float alpha) {
  const WalkNode& n = walk_[node];
  const Object& o = *n.o;
  const WalkPart* parts = walk_parts_.data() + n.parts_begin;
  const WalkPart* parts_end = walk_parts_.data() + n.parts_end;
  // Groups are gathered in a pass of their own, so a group fades its object's image or text even
  // when it comes after them among the components.
  for (const WalkPart* p = parts; p != parts_end; ++p)
    if (p->kind == PartKind::group) {
      const auto* g = static_cast<const CanvasGroup*>(p->c);
      if (g->enabled) alpha *= clamp01(std::isfinite(g->alpha) ? g->alpha : 1.f);
    }
  if (alpha <= 0) return;  // nothing below is visible
  bool clip = false;
  for (const WalkPart* p = parts; p != parts_end; ++p) {
    const Component* c = p->c;
    if (!c->enabled) continue;
    switch (p->kind) {
      case PartKind::group: break;
      case PartKind::image: add_image(o, *static_cast<const Image*>(c), alpha); break;
      case PartKind::text: add_text(o, *static_cast<const Text*>(c), alpha); break;
      // Only noted here: the clip is pushed after the object's own parts are listed, so it cuts
      // the children and not the scroll view's own image.
      case PartKind::scroll: clip = true; break;
      case PartKind::particles: add_particles(*static_cast<const ParticleSystem*>(c), alpha); break;
      // Kept for the end of list(), so that a wipe lies over objects listed later too. A group's
      // partial alpha is not passed on to it.
      case PartKind::wipe: wipes_.push_back(static_cast<const ScreenWipe*>(c)); break;
    }
  }
  if (n.subtree_end == node + 1) return;
  if (clip) {
    int ci = push_clip(o);
    if (out_->clips[static_cast<size_t>(ci)].w <= 0 || out_->clips[static_cast<size_t>(ci)].h <= 0) {
      // push_clip() has already put the clip on the stack, so this early return has to take it off
      // again or later siblings would be cut by it.
      clip_stack_.pop_back();
      return;  // scrolled or sized to nothing: no child shows
    }
  }
  for (size_t i = node + 1; i < n.subtree_end; i = walk_[i].subtree_end) add_object(i, alpha);
  if (clip) clip_stack_.pop_back();
}

// Takes corners in canvas space in the order bottom left, top left, top right, bottom right, which
// the uv mapping and the per-corner colours follow as well.
void SceneList::add_quad(QuadId id, const std::array<Vec2, 4>& cc, const Source& from, Color tint,
                         const float uv[4], const Color* corners) {
  std::array<SDL_FPoint, 4> p;
  for (size_t i = 0; i < 4; ++i) {
    const Vec2 s = ui::canvas_to_screen(cc[i]);
    p[i] = {s.x, s.y};
  }
  add_screen_quad(id, p, from, tint, uv, corners);
}

// The one place where quads join the list. It may add nothing (clear, out of range, or outside its
// clip), so a caller that wants to change its quad afterwards has to check that the list grew.
void SceneList::add_screen_quad(QuadId id, const std::array<SDL_FPoint, 4>& corners_px,
                                const Source& from, Color tint, const float uv[4], const Color* corners) {
  static const float kFull[4] = {0, 0, 1, 1};
  if (!uv) uv = kFull;
  Quad q{};
  q.id = id;
  q.color = sdl_color(tint);
  if (corners) {
    // Compared after conversion to 8-bit colours: corners that differ by less than a step make a
    // plain fill, and a quad clear at all four corners is dropped.
    bool all_clear = true, all_same = true;
    for (int i = 0; i < 4; ++i) {
      q.corner[i] = sdl_color(corners[i]);
      all_clear = all_clear && q.corner[i].a == 0;
      all_same = all_same && std::memcmp(&q.corner[i], &q.corner[0], sizeof(SDL_Color)) == 0;
    }
    if (all_clear) return;
    if (all_same) q.color = q.corner[0];
    else q.shaded = true;
  }
  if (!q.shaded && q.color.a == 0) return;
  for (size_t i = 0; i < 4; ++i) {
    const SDL_FPoint p = corners_px[i];
    // Besides NaN and infinity, this keeps out values too large for the casts to int below; 1e7
    // leaves ample room for the margin and the widths.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e7f || std::fabs(p.y) > 1e7f)
      return;
    q.p[i] = p;
  }
  std::copy(uv, uv + 4, q.uv);
  q.from = from;
  if (!to_visible_part(q)) return;
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (const SDL_FPoint& p : q.p)
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  // Two pixels of margin: edges are filtered, and upright copies snap to whole pixels.
  q.bounds = {static_cast<int>(std::floor(x0)) - 2, static_cast<int>(std::floor(y0)) - 2, 0, 0};
  // The width is taken from the widened left edge: x from 10.3 to 20.2 gives a left of 10 - 2 = 8,
  // a right of 21 + 2 = 23 and a width of 15.
  q.bounds.w = static_cast<int>(std::ceil(x1)) + 2 - q.bounds.x;
  q.bounds.h = static_cast<int>(std::ceil(y1)) + 2 - q.bounds.y;
  q.clip = clip_stack_.empty() ? -1 : clip_stack_.back();
  if (q.clip >= 0) {
    SDL_Rect out;
    // Only the bounds are cut to the clip; the corners stay whole, so the uv mapping is not
    // disturbed, and the clip index goes with the quad.
    if (!SDL_IntersectRect(&q.bounds, &out_->clips[static_cast<size_t>(q.clip)], &out)) return;
    q.bounds = out;
  }
  if (!from.textured()) q.from.serial = 0;
  q.opaque = (!from.textured() || from.opaque) && q.color.a == 255;
  const SDL_FPoint* p = q.p;
  // Compares exactly, with no tolerance, on the two sides that end in the bottom right corner.
  // Shaded quads and those with mirrored uv do not count as upright.
  q.upright = !q.shaded && upright_box(p[0], p[1], p[2]) && p[2].x == p[3].x && p[0].y == p[3].y &&
              q.uv[0] <= q.uv[2] && q.uv[1] <= q.uv[3];
  out_->quads.push_back(q);
}

// Settles what a sprite draws with. A loaded raster goes into from; missing or one-colour art
// leaves from empty and changes tint, so the quad becomes a plain fill. False comes back only
// while the art is pending, and the caller then draws nothing for it.
bool SceneList::sprite_look(const std::string& name, float px_w, float px_h, SpriteStore::Fit fit,
                            Color& tint, Source& from, const float* uv) {
  from = {};
  const SpriteStore::Sprite* s = sprites_.get(name, px_w, px_h, fit, uv);
  if (!s) {
    // A visible placeholder for art that is missing: a magenta box.
    ++stats_->placeholders;
    // The alpha is kept, so the placeholder still fades with its groups.
    tint = Color(1, 0, 1, tint.a);
  } else if (s->flat) {
    tint = Color(tint.r * s->color.r / 255.f, tint.g * s->color.g / 255.f,
                 tint.b * s->color.b / 255.f, tint.a * s->color.a / 255.f);
  } else if (s->pending()) {
    ++stats_->pending;
    return false;
  } else {
    from.sprite = s, from.serial = s->serial, from.opaque = s->opaque;
  }
  return true;
}

namespace {
// The box of that aspect centred in the rect (x0, y0, w, h), as a preserve-aspect image draws.
void fit_aspect(float aspect, float& x0, float& y0, float& w, float& h) {
  // Written this way round so that NaN is turned away as well as zero. In a 200 x 100 rect, art of
  // aspect 1 gets a width of 100 and moves right by 50.
  if (!(aspect > 0)) return;
  if (w / h > aspect) {
    float nw = h * aspect;
    x0 += (w - nw) * 0.5f;
    w = nw;
  } else {
    float nh = w / aspect;
    y0 += (h - nh) * 0.5f;
    h = nh;
  }
}

// The part (uv) of art of that aspect that covers a rect of rect_aspect, as a cover image
// draws, `zoom` times larger still: about `focus` (fractions of the art, top left 0,0) as far
// as the art reaches.
void cover_aspect(float aspect, float rect_aspect, Vec2 focus, float zoom, float uv[4]) {
  // For art of aspect 2 on a square rect, across is 0.5 and down is 1. A focus of 0.9 would start
  // the part at 0.65, but it is held to 0.5, so uv runs from 0.5 to 1 across.
  if (!(aspect > 0) || !(rect_aspect > 0)) return;
  auto part = [](float span, float at, float& lo, float& hi) {
    if (!std::isfinite(at)) at = 0.5f;
    lo = std::clamp(at - span * 0.5f, 0.f, 1 - span), hi = lo + span;
  };
  float across = 1, down = 1;
  if (rect_aspect > aspect) down = aspect / rect_aspect;
  else across = rect_aspect / aspect;
  // A zoom below 1 is passed over: it would make a span larger than 1, and the upper limit of the
  // clamp in part() would fall below its lower one.
  if (std::isfinite(zoom) && zoom > 1) across /= zoom, down /= zoom;
  part(across, focus.x, uv[0], uv[2]);
  part(down, focus.y, uv[1], uv[3]);
}

// The uv part of the art an image draws, when it draws only a part (a cover image's crop).
const float* cropped(const float uv[4]) {
  // Null stands for the whole art. Otherwise this is the caller's own array, which has to outlive
  // the use of the result.
  return uv[0] == 0 && uv[1] == 0 && uv[2] == 1 && uv[3] == 1 ? nullptr : uv;
}

// Pixel size of the box with those canvas corners (bottom-left, top-left, top-right): whole
// pixels when it is upright on screen, as its copy is drawn.
void pixel_size(Vec2 bl, Vec2 tl, Vec2 tr, float& w, float& h, bool& upright) {
  Vec2 a = ui::canvas_to_screen(tl), b = ui::canvas_to_screen(tr), c = ui::canvas_to_screen(bl);
  upright = upright_box(c, a, b);
  if (upright) {
    w = static_cast<float>(round_px(b.x) - round_px(a.x));
    h = static_cast<float>(round_px(c.y) - round_px(a.y));
  } else {
    w = std::hypot(b.x - a.x, b.y - a.y);
    h = std::hypot(c.x - a.x, c.y - a.y);
  }
}
}  // namespace

// On entry the box must be the full rect and uv 0, 0, 1, 1; both are narrowed in place.
// add_image() and prefetch_tree() share it so that art is asked for ahead at the size and crop
// later drawn. A 100-pixel rect showing half the art across asks for a raster 200 pixels wide.
void SceneList::sprite_box(const Image& img, const ui::Affine& m, float& x0, float& y0, float& w,
                           float& h, float uv[4], float& px_w, float& px_h, SpriteStore::Fit& fit) {
  // An unknown sprite gets aspect 0, which both helpers below take as leave the box and uv alone.
  // Where both flags are set, preserve_aspect wins.
  const bool shaped = (img.preserve_aspect || img.cover) && sprites_.known(img.sprite);
  const float aspect = shaped ? sprites_.aspect(img.sprite) : 0.f;
  if (img.preserve_aspect) fit_aspect(aspect, x0, y0, w, h);
  else if (img.cover) cover_aspect(aspect, w / h, img.cover_focus, img.cover_zoom, uv);
  bool upright = false;
  pixel_size(m.apply({x0, y0}), m.apply({x0, y0 + h}), m.apply({x0 + w, y0 + h}), px_w, px_h, upright);
  // The raster holds the whole art, of which the rect shows the uv part.
  px_w /= uv[2] - uv[0], px_h /= uv[3] - uv[1];
  // The whole art drawn upright, not cut by a fill, is drawn in nine slices where it has a
  // border (add_sliced()).
  const bool whole = uv[0] == 0 && uv[1] == 0 && uv[2] == 1 && uv[3] == 1 && !(img.fill < 1);
  fit = !upright ? SpriteStore::Fit::step
        : whole  ? SpriteStore::Fit::sliced
                 : SpriteStore::Fit::exact;
}

// Draws the whole art over the box in up to nine pieces. Places come from the box in pixels and uv
// from the raster, whose middle may have another size. from.sprite must not be null.
void SceneList::add_sliced(const Image& img, const std::array<Vec2, 4>& cc, const Source& from, Color tint) {
  const SpriteStore::Sprite& s = *from.sprite;
  const Slices& sl = s.slices;
  // On the whole pixels the copy of the whole would land on (a raster within a pixel of the
  // box's size is copied 1:1, as copy_rects() copies it); the border 1:1 (or shared out, when
  // a stand-in's is wider than the box), the middle stretched over the rest.
  const Vec2 tl = ui::canvas_to_screen(cc[1]), br = ui::canvas_to_screen(cc[3]);
  // Gives the four cut positions along one axis. From 10 to 41 with size 30 and borders of 8, the
  // end snaps to 40 and the cuts are 10, 18, 32 and 40.
  auto edges = [](float from_px, float to_px, int size, int lo, int hi, float out[4]) {
    const int a = round_px(from_px);
    int b = round_px(to_px);
    if (std::abs(b - a - size) <= 1) b = a + size;
    const int n = b - a;
    // Borders of 10 and 30 in 20 pixels become 5 and 15, so the middle is empty and the cuts never
    // cross. The max keeps the division from zero when both borders are 0 and n is negative.
    if (lo + hi > n) lo = n * lo / std::max(lo + hi, 1), hi = n - lo;
    out[0] = static_cast<float>(a), out[1] = static_cast<float>(a + lo);
    out[2] = static_cast<float>(b - hi), out[3] = static_cast<float>(b);
  };
  float xs[4], ys[4];
  edges(tl.x, br.x, sl.w, sl.l, sl.r, xs);
  edges(tl.y, br.y, sl.h, sl.t, sl.b, ys);
  const float rw = static_cast<float>(s.part.w), rh = static_cast<float>(s.part.h);
  const float us[4] = {0, static_cast<float>(sl.l) / rw, static_cast<float>(sl.l + sl.mid_w) / rw, 1};
  const float vs[4] = {0, static_cast<float>(sl.t) / rh, static_cast<float>(sl.t + sl.mid_h) / rh, 1};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // A border of 0 or a used-up middle makes a strip with no width or height, which is skipped.
      if (!(xs[i + 1] > xs[i]) || !(ys[j + 1] > ys[j]) || !(us[i + 1] > us[i]) || !(vs[j + 1] > vs[j]))
        continue;
      Source piece = from;
      // One bit a piece, row by row from the top left: the centre is bit 4.
      piece.opaque = (sl.opaque >> (3 * j + i)) & 1u;
      const std::array<SDL_FPoint, 4> p = {SDL_FPoint{xs[i], ys[j + 1]}, SDL_FPoint{xs[i], ys[j]},
                                           SDL_FPoint{xs[i + 1], ys[j]},
                                           SDL_FPoint{xs[i + 1], ys[j + 1]}};
      const float uv[4] = {us[i], vs[j], us[i + 1], vs[j + 1]};
      // Pieces are numbered 1 to 9 by position, so one left out does not change the numbers of the
      // others.
      add_screen_quad({&img, static_cast<size_t>(1 + 3 * j + i)}, p, piece, tint, uv);
    }
}

void SceneList::add_image(const Object& o, const Image& img, float alpha) {
  float fill = std::isfinite(img.fill) ? clamp01(img.fill) : 1.f;
  if (fill <= 0) return;
  Color tint = img.color;
  tint.a *= alpha;
  // Also turns away a NaN alpha, before any layout is worked out.
  if (!(tint.a > 0)) return;
  std::array<float, 4> lr;
  const ui::Affine m = ui::local_to_canvas(o, lr);
  if (!(lr[2] > 0) || !(lr[3] > 0)) return;

  Source from;
  float x0 = lr[0], y0 = lr[1], w = lr[2], h = lr[3];
  float uv[4] = {0, 0, 1, 1};
  if (!img.sprite.empty()) {
    float pw = 0, ph = 0;
    SpriteStore::Fit fit{};
    sprite_box(img, m, x0, y0, w, h, uv, pw, ph, fit);
    if (!sprite_look(img.sprite, pw, ph, fit, tint, from, cropped(uv))) return;
  }
  // The fill cuts from the right, and only after the art was asked for, so a moving fill does not
  // change the raster's size. At 0.25, a 200-wide box showing uv 0 to 1 becomes 50 wide, showing 0
  // to 0.25.
  uv[2] = uv[0] + (uv[2] - uv[0]) * fill;
  float fw = w * fill;
  std::array<Vec2, 4> cc = {m.apply({x0, y0}), m.apply({x0, y0 + h}), m.apply({x0 + fw, y0 + h}),
                            m.apply({x0 + fw, y0})};
  if (from.sprite && from.sprite->slices.on()) add_sliced(img, cc, from, tint);
  else add_quad({&img}, cc, from, tint, uv);
  ++stats_->images;
}

// Goes over the tree with its own stack, in two passes, and does nothing without background
// rasterising. Only images are asked for, disabled or faded ones included; sprites of text and
// particles are not.
void SceneList::prefetch_tree(const Object& root) {
  if (!sprites_.background()) return;
  sprites_.new_prefetch();
  // Active objects first: they are the ones the next frames show.
  std::vector<std::pair<const Object*, bool>> stack;
  // Pushed in reverse, so that they are popped in tree order.
  for (auto it = root.children().rbegin(); it != root.children().rend(); ++it)
    stack.push_back({it->get(), (*it)->active_self()});
  std::vector<std::pair<const Object*, bool>> later;
  auto visit = [&](std::vector<std::pair<const Object*, bool>>& st, bool second) {
    while (!st.empty()) {
      auto [o, active] = st.back();
      st.pop_back();
      if (!active && !second) {
        // Set aside with its whole subtree, whose objects are reached only in the second pass.
        later.push_back({o, false});
        continue;
      }
      for (auto& comp : o->components()) {
        auto* img = dynamic_cast<const Image*>(comp.get());
        if (!img || img->sprite.empty() || !sprites_.known(img->sprite)) continue;
        auto lr = ui::local_rect(*o);
        if (!(lr[2] > 0) || !(lr[3] > 0)) continue;
        float x0 = lr[0], y0 = lr[1], w = lr[2], h = lr[3], uv[4] = {0, 0, 1, 1}, pw = 0, ph = 0;
        SpriteStore::Fit fit{};
        sprite_box(*img, ui::local_to_canvas(*o), x0, y0, w, h, uv, pw, ph, fit);
        sprites_.prefetch(img->sprite, pw, ph, active, fit, cropped(uv));
      }
      // Once an object is inactive, everything below it is passed on as inactive, whatever its own
      // flag says.
      for (auto it = o->children().rbegin(); it != o->children().rend(); ++it)
        st.push_back({it->get(), active && (*it)->active_self()});
    }
  };
  visit(stack, false);
  visit(later, true);
}

void SceneList::add_text(const Object& o, const Text& text, float alpha) {
  if (text.text().empty()) return;
  std::array<float, 4> lr;
  const ui::Affine m = ui::local_to_canvas(o, lr);
  const float ps = label_pixel_scale(m);
  if (!(ps > 0)) return;
  text.version();  // brings the layout up to date
  LabelPixels& lt = labels_.entry(text, frame_);
  ++stats_->labels;
  // Rect space (top-left origin, y down) to local space (pivot origin, y up).
  const float left = lr[0], top = lr[1] + lr[3];
  auto local = [&](float x, float y) { return m.apply({left + x, top - y}); };
  // Remembers where in the list the ink belongs and which clip was on top, since both will have
  // moved on by the time it is made. It points at the text and its pixels, which must stay in
  // place until make_labels() has run.
  PendingLabel label{&text,
                     &lt,
                     m,
                     left,
                     top,
                     ps,
                     alpha,
                     out_->quads.size(),
                     clip_stack_.empty() ? -1 : clip_stack_.back()};
  if (!Labels::current(lt, text, ps)) {
    // Its ink is made once the whole frame is listed (make_labels()).
    pending_labels_.push_back(label);
  } else {
    add_label_quad(label);
  }
  // Inline sprites: one em square ending at the baseline.
  const float label_alpha = text.color().a * alpha;
  // Listed after the label's place was noted, so the sprites lie over the ink even when it is made
  // later.
  for (const LaidRun& run : text.layout().runs) {
    if (run.sprite < 0) continue;
    float em = run.font_size;
    if (!(em > 0)) continue;
    float x0 = run.x, x1 = run.x + em, y1 = run.baseline, y0 = run.baseline - em;
    const std::array<Vec2, 4> cc = {local(x0, y1), local(x0, y0), local(x1, y0), local(x1, y1)};
    float pw = 0, ph = 0;
    bool upright = false;
    pixel_size(cc[0], cc[1], cc[2], pw, ph, upright);
    // White, so a sprite keeps its own colours and takes only the text's alpha.
    Color tint(1, 1, 1, label_alpha);
    Source from;
    if (sprite_look(text.sprite_image(run.sprite), pw, ph,
                    upright ? SpriteStore::Fit::exact : SpriteStore::Fit::step, tint, from))
      add_quad({&text, 1 + static_cast<size_t>(&run - text.layout().runs.data())}, cc, from, tint);
  }
}

void SceneList::add_label_quad(const PendingLabel& label) {
  const LabelPixels& lt = *label.lt;
  if (!lt.texture && lt.coverage.empty()) return;
  auto local = [&](float x, float y) { return label.m.apply({label.left + x, label.top - y}); };
  float x0 = lt.x0, y0 = lt.y0, x1 = lt.x0 + lt.w, y1 = lt.y0 + lt.h;
  // add_quad() may drop the label; without this count, back() would then be some other object's
  // quad.
  const size_t before = out_->quads.size();
  add_quad({label.text}, {local(x0, y1), local(x0, y0), local(x1, y0), local(x1, y1)},
           {lt.texture, nullptr, lt.serial}, Color(1, 1, 1, label.alpha));
  if (!lt.coverage.empty() && out_->quads.size() > before) {
    // Its texture may be made later, in draw_label(): the quad is known by the label.
    Quad& q = out_->quads.back();
    // The serial is given again because add_screen_quad() sets it to 0 for a source without a
    // texture. For the same reason a label at full alpha would pass as an opaque fill, although
    // its coverage has gaps.
    q.label = label.lt, q.from.tex = nullptr, q.from.serial = lt.serial, q.opaque = false;
  }
}

void SceneList::make_labels(FrameStats& stats, DrawList& out) {
  out_ = &out, stats_ = &stats;
  if (!pending_labels_.empty()) make_pending_labels();
  for (Quad& q : out.quads) {
    // A label drawn other than upright and 1:1 draws from its ARGB texture, made now on this
    // thread, before any band needs it.
    if (q.label && !(q.upright && q.at.w == q.label->tex_w && q.at.h == q.label->tex_h))
      label_texture(r_, *q.label);
  }
}

// Merges the new labels into the list in one pass instead of inserting each. Labels were noted in
// walk order, so their places never go down: five quads with labels at 2 and 4 come out as 0, 1,
// label, 2, 3, label, 4.
void SceneList::make_pending_labels() {
  std::vector<Quad> listed;
  listed.swap(out_->quads);
  out_->quads.reserve(listed.size() + pending_labels_.size());
  size_t next = 0;
  for (const PendingLabel& label : pending_labels_) {
    for (; next < label.at; ++next) out_->quads.push_back(listed[next]);
    LabelPixels& lt = *label.lt;
    lt.owner = label.text->life();
    lt.version = label.text->version();
    lt.pixel_scale = label.ps;
    ++stats_->label_renders;
    if (!labels_.render(*label.text, label.ps, lt, stats_->runs_shrunk))
      lt.version = 0;  // try again next frame
    // Has to come before add_label_quad(), which copies the serial into the quad.
    lt.serial = new_texture_serial();
    // The walk's stack is gone by now, but its top is enough: push_clip() already cut each clip to
    // those around it.
    if (label.clip >= 0) clip_stack_.assign(1, label.clip);
    const size_t before = out_->quads.size();
    add_label_quad(label);
    clip_stack_.clear();
    // list() placed its quads before this one existed, so it is placed here; the copied ones
    // already are.
    if (out_->quads.size() > before) place(out_->quads.back(), out_->clips);
  }
  for (; next < listed.size(); ++next) out_->quads.push_back(listed[next]);
  pending_labels_.clear();
}

// Made on first use and kept. When it cannot be made, null is returned and the next call tries
// again.
SDL_Texture* SceneList::soft_dot() {
  if (dot_) return dot_;
  constexpr int kSize = 64;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  for (int y = 0; y < kSize; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < kSize; ++x) {
      float dx = (static_cast<float>(x) + 0.5f) / kSize * 2 - 1,
            dy = (static_cast<float>(y) + 0.5f) / kSize * 2 - 1;
      // 1 at the centre, 0 at the rim and, by the clamp, in the corners beyond it. The curve below
      // then turns 0.25 into about 0.16 and leaves 0.5 as it is.
      float a = clamp01(1 - std::sqrt(dx * dx + dy * dy));
      a = a * a * (3 - 2 * a);  // soft towards the rim
      // White even where it is clear, so that linear filtering mixes no dark colour into the rim.
      row[x] = (static_cast<Uint32>(std::lround(a * 255)) << 24) | 0xFFFFFFu;
    }
  }
  dot_ = make_texture(r_, s);
  SDL_FreeSurface(s);
  if (dot_) {
    SDL_SetTextureBlendMode(dot_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(dot_, SDL_ScaleModeLinear);
    dot_serial_ = new_texture_serial();
  }
  return dot_;
}

void SceneList::add_particles(const ParticleSystem& ps, float alpha) {
  const float scale = ui::canvas().scale;
  for (const Particle& p : ps.particles()) {
    float half = p.size * 0.5f;
    if (!(half > 0) || !std::isfinite(half)) continue;
    Color tint = p.color;
    tint.a *= alpha;
    if (!(tint.a > 0)) continue;
    Source from;
    if (!ps.sprite.empty()) {
      // The size is in canvas units, so scale turns it into the pixels the art is asked for at.
      if (!sprite_look(ps.sprite, p.size * scale, p.size * scale, SpriteStore::Fit::step, tint, from))
        continue;
    } else {
      // The order matters: soft_dot() sets dot_serial_ when it makes the texture.
      from.tex = soft_dot(), from.serial = dot_serial_;
    }
    float rad = p.rotation * static_cast<float>(kPi / 180);
    float cs = std::cos(rad) * half, sn = std::sin(rad) * half;
    // A rotation that is not finite draws the particle unturned rather than losing it.
    if (!std::isfinite(cs) || !std::isfinite(sn)) cs = half, sn = 0;
    Vec2 c = p.position;
    // Corners (-1,-1), (-1,1), (1,1), (1,-1) rotated about the centre. A particle is known by
    // its number, so those that die leave the others compared with themselves.
    add_quad({&ps, p.id},
             {Vec2(c.x - cs + sn, c.y - sn - cs), Vec2(c.x - cs - sn, c.y - sn + cs),
              Vec2(c.x + cs - sn, c.y + sn + cs), Vec2(c.x + cs + sn, c.y + sn - cs)},
             from, tint);
  }
}

// Runs after the walk, when the clip stack is empty, so no scroll view cuts a wipe.
void SceneList::add_wipe(const ScreenWipe& wipe) {
  float progress = wipe.progress();
  if (!(progress > 0)) return;
  const auto& cv = ui::canvas();
  Color col = wipe.color;
  // Wholly closed: one quad over the canvas, with no call to coverage().
  if (progress >= 1) {
    add_quad({&wipe}, {Vec2(0, 0), Vec2(0, cv.height), Vec2(cv.width, cv.height), Vec2(cv.width, 0)},
             {}, col);
    return;
  }
  // The cover's opacity is sampled on a grid and shaded across each cell; wholly covered cells
  // of a row are joined into one fill, wholly clear ones are left out.
  constexpr int kCols = 48, kRows = 27;
  float cw = cv.width / kCols, ch = cv.height / kRows;
  // Samples sit on the cells' corners, 49 x 28 of them, so neighbouring cells share values and the
  // shading meets without steps.
  std::array<float, (kCols + 1) * (kRows + 1)> a{};
  for (int j = 0; j <= kRows; ++j)
    for (int i = 0; i <= kCols; ++i)
      a[static_cast<size_t>(j * (kCols + 1) + i)] = clamp01(
          wipe.coverage({static_cast<float>(i) * cw, static_cast<float>(j) * ch}));
  auto at = [&](int i, int j) { return a[static_cast<size_t>(j * (kCols + 1) + i)]; };
  auto with_alpha = [&](float k) { return Color(col.r, col.g, col.b, col.a * k); };
  auto cell = [](int i, int j) { return 1 + static_cast<size_t>(j * kCols + i); };
  for (int j = 0; j < kRows; ++j) {
    float y0 = static_cast<float>(j) * ch, y1 = static_cast<float>(j + 1) * ch;
    for (int i = 0; i < kCols;) {
      float bl = at(i, j), tl = at(i, j + 1), tr = at(i + 1, j + 1), br = at(i + 1, j);
      if (bl >= 1 && tl >= 1 && tr >= 1 && br >= 1) {
        // The next cell's left corners are this one's right corners, already known to be covered,
        // so only its right two are tested. Cells 3 to 10 covered give end = 11 and one fill,
        // known by cell 3.
        int end = i + 1;
        while (end < kCols && at(end + 1, j) >= 1 && at(end + 1, j + 1) >= 1) ++end;
        float x0 = static_cast<float>(i) * cw, x1 = static_cast<float>(end) * cw;
        add_quad({&wipe, cell(i, j)}, {Vec2(x0, y0), Vec2(x0, y1), Vec2(x1, y1), Vec2(x1, y0)}, {}, col);
        // The loop has no step of its own; each way through it must move i on.
        i = end;
        continue;
      }
      if (bl > 0 || tl > 0 || tr > 0 || br > 0) {
        float x0 = static_cast<float>(i) * cw, x1 = static_cast<float>(i + 1) * cw;
        const Color corners[4] = {with_alpha(bl), with_alpha(tl), with_alpha(tr), with_alpha(br)};
        add_quad({&wipe, cell(i, j)}, {Vec2(x0, y0), Vec2(x0, y1), Vec2(x1, y1), Vec2(x1, y0)}, {},
                 col, nullptr, corners);
      }
      ++i;
    }
  }
}

// Clips to the upright box around the corners on screen, so a turned scroll view is cut to its
// bounding box. The result may be empty; the caller checks for that, and pops the stack when its
// children are done.
int SceneList::push_clip(const Object& o) {
  auto cc = ui::canvas_corners(o);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (auto& c : cc) {
    Vec2 p = ui::canvas_to_screen(c);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  const auto& cv = ui::canvas();
  SDL_Rect r{0, 0, 0, 0};
  if (std::isfinite(x0 + x1 + y0 + y1)) {
    // Both edges are held to the screen, so a box wholly to one side ends with equal edges and a
    // width of 0.
    x0 = std::clamp(x0, 0.f, cv.screen_w), x1 = std::clamp(x1, 0.f, cv.screen_w);
    y0 = std::clamp(y0, 0.f, cv.screen_h), y1 = std::clamp(y1, 0.f, cv.screen_h);
    r.x = static_cast<int>(std::lround(x0));
    r.y = static_cast<int>(std::lround(y0));
    // Rounds the edges, not the width: 10.4 to 20.6 becomes 10 to 21, a width of 11.
    r.w = static_cast<int>(std::lround(x1)) - r.x;
    r.h = static_cast<int>(std::lround(y1)) - r.y;
  }
  if (!clip_stack_.empty()) {
    SDL_Rect out;
    // With nothing in common the clip becomes an empty rectangle, which add_object() takes as no
    // child showing.
    if (!SDL_IntersectRect(&out_->clips[static_cast<size_t>(clip_stack_.back())], &r, &out))
      out = {0, 0, 0, 0};
    r = out;
  }
  // Clips are only added during a walk; popping the stack leaves them here, so the indices held by
  // quads and noted labels stay good.
  out_->clips.push_back(r);
  clip_stack_.push_back(static_cast<int>(out_->clips.size()) - 1);
  return clip_stack_.back();
}

}  // namespace engine::sdl
