/*
 * Implements scroll views, their scroll bars and text input fields. A scroll view derives its
 * values from the canvas bounds of its content and viewport; its setters shift the content and
 * then run sync(), which clamps it, updates the bars and reports changed values. A bar's
 * set_value() drives the view, and the view answers through the silent setter, so the two do not
 * call each other endlessly. An input field counts its caret in code points and converts to byte
 * offsets when it cuts the text. Typing and deleting end in edited(), while update() picks up text
 * assigned from outside and redraws label and caret.
 */
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "engine/text/font.h"
#include "engine/ui/text.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"

namespace engine {

void ui_begin_edit(InputField& f);
void ui_end_edit(InputField& f);

namespace {

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool ok = false;
};

// Axis-aligned bounds of an object's rect on the canvas.
Box canvas_box(const Object& o) {
  auto cc = ui::canvas_corners(o);
  Box b{cc[0].x, cc[0].y, cc[0].x, cc[0].y, true};
  for (auto& c : cc) {
    b.x0 = std::min(b.x0, c.x), b.x1 = std::max(b.x1, c.x);
    b.y0 = std::min(b.y0, c.y), b.y1 = std::max(b.y1, c.y);
  }
  // Callers give up when ok is false, so a broken transform cannot write NaN or infinity into a
  // position.
  b.ok = std::isfinite(b.x0) && std::isfinite(b.x1) && std::isfinite(b.y0) && std::isfinite(b.y1);
  return b;
}

// Moves an object by a delta given in canvas units (through its parent's scale/rotation).
void move_on_canvas(Object& o, Vec2 d) {
  if (d.x == 0 && d.y == 0) return;
  ui::Affine parent;
  if (o.parent() && o.parent()->parent()) parent = ui::local_to_canvas(*o.parent());
  // A delta is a direction, not a point, so the parent's translation must not take part. A parent
  // scaled to zero has no inverse and the object stays put.
  parent.tx = parent.ty = 0;
  ui::Affine inv;
  if (!parent.invert(inv)) return;
  Vec2 l = inv.apply(d);
  if (!std::isfinite(l.x) || !std::isfinite(l.y)) return;
  o.rect().anchored_position = o.rect().anchored_position + l;
}

// Scroll range of content against viewport along one axis: how far the content may move.
constexpr float kMinRange = 0.01f;

struct Ranges {
  Box view, content;
  float v = 0, h = 0;  // content size minus viewport size (<= 0: does not scroll)
  bool ok = false;
};

// ok stays false without content, without an owning object or with bounds that are not finite;
// when it is true, callers may use content.get() unchecked. Content 1000 high in a view 400 high
// gives v = 600.
Ranges ranges(const ScrollView& sv) {
  Ranges r;
  Object* c = sv.content.get();
  if (!c || !sv.object()) return r;
  r.view = canvas_box(*sv.object());
  r.content = canvas_box(*c);
  if (!r.view.ok || !r.content.ok) return r;
  r.v = (r.content.y1 - r.content.y0) - (r.view.y1 - r.view.y0);
  r.h = (r.content.x1 - r.content.x0) - (r.view.x1 - r.view.x0);
  r.ok = true;
  return r;
}

// Number of characters (code points) in UTF-8 text, and the byte length of its first n.
size_t utf8_length(const std::string& s) { return code_point_count(s); }

// Counts the bytes that start a character and skips continuation bytes (10xxxxxx). In "aéb" the
// first two characters take 3 bytes, so chars = 2 returns 3. A count past the end returns the
// whole size.
size_t utf8_prefix_bytes(const std::string& s, size_t chars) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == chars) return i;
      ++n;
    }
  }
  return s.size();
}

// Decodes the next well-formed UTF-8 sequence at i; returns its length (0 when malformed).
size_t utf8_next(const std::string& s, size_t i, uint32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The high bits of the first byte give the length; a stray continuation byte matches no pattern
  // and yields 0.
  size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Smallest code point each length may encode. The pair C0 80 decodes to 0, below 0x80, and is
  // refused as overlong; surrogates and values above 0x10FFFF are refused too.
  static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Values within a hair of an end read as the end, so "at the bottom" compares equal to 0.
float snap_ends(float v) {
  v = clamp01(v);
  if (v < 1e-4f) return 0;
  if (v > 1 - 1e-4f) return 1;
  return v;
}

}  // namespace

// ------------------------------------------------------------------ ScrollView

float ScrollView::vertical_value() const {
  // 1 is the top and 0 the bottom. With a range of 600 and the content's top 150 above the view's,
  // the value is 1 - 150/600 = 0.75. Content that fits reads as 1, at the top.
  Ranges r = ranges(*this);
  if (!r.ok || r.v < kMinRange) return 1;
  return snap_ends(1 - (r.content.y1 - r.view.y1) / r.v);
}

float ScrollView::horizontal_value() const {
  Ranges r = ranges(*this);
  if (!r.ok || r.h < kMinRange) return 0;
  return snap_ends((r.view.x0 - r.content.x0) / r.h);
}

void ScrollView::set_vertical_value(float v) {
  if (!std::isfinite(v)) return;
  Ranges r = ranges(*this);
  if (!r.ok || r.v < kMinRange) return;
  // The inverse of vertical_value(): 0.75 with a range of 600 puts the content's top 150 above the
  // view's.
  float top = r.view.y1 + (1 - clamp01(v)) * r.v;
  move_on_canvas(*content.get(), {0, top - r.content.y1});
  sync();
}

void ScrollView::set_horizontal_value(float v) {
  if (!std::isfinite(v)) return;
  Ranges r = ranges(*this);
  if (!r.ok || r.h < kMinRange) return;
  // Scrolling right moves the content left, hence the minus sign.
  float left = r.view.x0 - clamp01(v) * r.h;
  move_on_canvas(*content.get(), {left - r.content.x0, 0});
  sync();
}

void ScrollView::scroll_by(Vec2 d) {
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) return;
  Ranges r = ranges(*this);
  if (!r.ok) return;
  // An axis that is switched off or has nothing to scroll ignores its part of the delta. Overshoot
  // is allowed here, as sync() clamps it afterwards.
  Vec2 m{horizontal && r.h >= kMinRange ? d.x : 0.f, vertical && r.v >= kMinRange ? d.y : 0.f};
  move_on_canvas(*content.get(), m);
  sync();
}

void ScrollView::clamp_content() {
  Ranges r = ranges(*this);
  if (!r.ok) return;
  Vec2 m{0, 0};
  if (vertical && r.v >= kMinRange) {
    float off = r.content.y1 - r.view.y1;  // 0 at the top, r.v at the bottom
    // With a range of 600, an offset of 700 gives -100 and moves the content back down. The range
    // check above also keeps the clamp's bounds in order.
    m.y = std::clamp(off, 0.f, r.v) - off;
  }
  if (horizontal && r.h >= kMinRange) {
    float off = r.view.x0 - r.content.x0;  // 0 at the left, r.h at the right
    // The sign is the reverse of the vertical case, because this offset shrinks as the content
    // moves right: 700 against a range of 600 gives +100.
    m.x = off - std::clamp(off, 0.f, r.h);
  }
  move_on_canvas(*content.get(), m);
  // Along an axis without scrolling the content stays where its anchors put it.
  Vec2& at = content->rect().anchored_position;
  // This overwrites the offset at each sync, so content on a fixed axis has to be placed through
  // its anchors.
  if (!(vertical && r.v >= kMinRange)) at.y = 0;
  if (!(horizontal && r.h >= kMinRange)) at.x = 0;
}

void ScrollView::sync() {
  clamp_content();
  // Measured again because clamp_content() may just have moved the content.
  Ranges r = ranges(*this);
  // The thumbs follow the content's size even while it does not move.
  auto fit = [](Scrollbar* bar, float span, float extent) {
    // A view of 400 over content of 1000 gives a thumb of 0.4; content smaller than the view gives
    // more than 1, which set_size() limits to 1.
    if (bar && extent > 0 && span > 0) bar->set_size(span / extent);
  };
  if (r.ok) {
    fit(vertical_bar.get(), r.view.y1 - r.view.y0, r.content.y1 - r.content.y0);
    fit(horizontal_bar.get(), r.view.x1 - r.view.x0, r.content.x1 - r.content.x0);
  }
  Vec2 vals{horizontal_value(), vertical_value()};
  if (vals == last_values_) return;
  // Stored before any callback runs: a handler that scrolls the view enters sync() again, and that
  // call must compare against the new values.
  last_values_ = vals;
  auto feed = [](Scrollbar* bar, float v) {
    if (!bar) return;
    float old = bar->value;
    // set_value() here would push the value back into the view; the silent setter only moves the
    // thumb, so the bar's own callback is raised separately below.
    bar->set_value_silent(v);
    if (bar->value != old && bar->on_value_changed) bar->on_value_changed(bar->value);
  };
  if (r.ok) {
    feed(vertical_bar.get(), vals.y);
    feed(horizontal_bar.get(), vals.x);
  }
  if (on_value_changed) on_value_changed(vals);
}

// Climbs to the nearest ancestor view whose content is exactly this object; a view that merely
// encloses it does not count, which matters for nested views.
ScrollView* ScrollView::holding(Object& content) {
  for (Object* p = content.parent(); p; p = p->parent())
    if (auto* v = p->get<ScrollView>(); v && v->content.get() == &content) return v;
  return nullptr;
}

void scroll_content(Object* content, Vec2 delta) {
  if (!content) return;
  // Content held by a view goes through its axis switches and clamping; anything else moves
  // freely.
  if (ScrollView* v = ScrollView::holding(*content)) v->scroll_by(delta);
  else if (std::isfinite(delta.x) && std::isfinite(delta.y)) move_on_canvas(*content, delta);
}

void ScrollView::start() {
  // The bar needs this link back to drive the view. A view already assigned to it is kept.
  if (Scrollbar* b = vertical_bar.get(); b && !b->view) b->view.reset(this);
  if (Scrollbar* b = horizontal_bar.get(); b && !b->view) b->view.reset(this);
  sync();
}

// Polling catches content or viewports that other code has resized or moved.
void ScrollView::update() { sync(); }

// ------------------------------------------------------------------ Scrollbar

void Scrollbar::set_value_silent(float v) {
  if (!std::isfinite(v)) return;
  value = clamp01(v);
  place_handle();
}

void Scrollbar::set_size(float s) {
  if (!std::isfinite(s)) return;
  size = clamp01(s);
  place_handle();
}

void Scrollbar::place_handle() {
  Object* h = handle.get();
  if (!h) return;
  // The thumb covers `size` of the track and travels over the rest. Size 0.4 at value 0.75 starts
  // at 0.6 * 0.75 = 0.45 and ends at 0.85.
  const float share = clamp01(size), start = (1 - share) * clamp01(value);
  Rect& r = h->rect();
  // Value 1 is the top of a vertical bar and the right end of a horizontal one.
  if (is_vertical()) r.anchor_min = {0, start}, r.anchor_max = {1, start + share};
  else r.anchor_min = {start, 0}, r.anchor_max = {start + share, 1};
  // With no offset and no extra size the rect is exactly the span between its anchors.
  r.anchored_position = {0, 0};
  r.size_delta = {0, 0};
}

void Scrollbar::set_value(float v) {
  if (!std::isfinite(v)) return;
  float nv = clamp01(v);
  // The bar's callback needs a real change, but the view is driven even without one. Its sync()
  // may then write the value it measures back into this bar.
  bool changed = nv != value;
  value = nv;
  place_handle();
  if (changed && on_value_changed) on_value_changed(value);
  if (ScrollView* sv = view.get()) {
    if (sv->horizontal_bar.get() == this) sv->set_horizontal_value(value);
    else sv->set_vertical_value(value);
  }
}

bool Scrollbar::is_vertical() const {
  // The bar's role in its view decides first; a bar without such a role goes by its shape, and a
  // square one counts as vertical.
  if (ScrollView* sv = view.get()) {
    if (sv->horizontal_bar.get() == this) return false;
    if (sv->vertical_bar.get() == this) return true;
  }
  if (!object()) return true;
  Vec2 s = ui::rect_size(*object());
  return s.y >= s.x;
}

// ------------------------------------------------------------------ InputField

void InputField::activate() {
  if (focused_ || !enabled || !interactable || !object() || !object()->active_in_hierarchy())
    return;
  // Selecting the object can itself activate this field, so focus is tested again afterwards to
  // avoid starting the edit twice.
  if (ui::current_selection() != object()) ui::set_selection(object());
  // Inside another selection change the selection stays; editing starts all the same.
  if (!focused_) ui_begin_edit(*this);
}

void InputField::deactivate() { ui_end_edit(*this); }

// Does not raise on_value_changed. Text over the limit is cut at a character boundary, and a limit
// of 0 or less means none. The caret goes to the end.
void InputField::set_text(const std::string& t) {
  text = t;
  if (character_limit > 0 && utf8_length(text) > static_cast<size_t>(character_limit))
    text.resize(utf8_prefix_bytes(text, static_cast<size_t>(character_limit)));
  seen_text_ = text;
  caret_ = utf8_length(text);
  all_selected_ = false;
  refresh_label();
}

// `text` can be assigned directly and become shorter than the stored caret, so the caret is
// limited on each read.
size_t InputField::caret() const { return std::min(caret_, utf8_length(text)); }

void InputField::set_caret(size_t chars) {
  caret_ = std::min(chars, utf8_length(text));
  all_selected_ = false;
  // Restarting the blink keeps the caret visible right after it moves.
  blink_from_ = clock().real_time;
}

void InputField::move_caret(int chars) {
  const size_t at = caret();
  // The comparison stops the unsigned subtraction from wrapping: moving -5 from place 2 gives 0.
  // Moves past the end are limited by set_caret().
  set_caret(chars < 0 ? (at > static_cast<size_t>(-chars) ? at - static_cast<size_t>(-chars) : 0)
                      : at + static_cast<size_t>(chars));
}

void InputField::select_all() {
  // The selection is all or nothing, and an empty text has none to replace or highlight.
  all_selected_ = !text.empty();
  caret_ = utf8_length(text);
}

void InputField::insert(const std::string& utf8) {
  if (all_selected_) text.clear(), caret_ = 0, all_selected_ = false;
  size_t count = utf8_length(text);
  std::string add;
  size_t added = 0;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp = 0;
    size_t len = utf8_next(utf8, i, cp);
    if (len == 0) {
      ++i;  // a malformed byte is dropped
      continue;
    }
    // Control characters are dropped, except a line feed in a field of several lines, which the
    // test below lets through.
    bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0);
    // A character no font of the system can draw would show as an empty box: it is not taken.
    if ((!control && face_for(cp, false) != kNoFace) || (cp == '\n' && multi_line)) {
      // The limit counts code points, existing text included, and the rest of the input is
      // dropped: with a limit of 5 and 4 characters present, inserting "ab" adds only "a".
      if (character_limit > 0 && count >= static_cast<size_t>(character_limit)) break;
      add.append(utf8, i, len);
      ++count, ++added;
    }
    i += len;
  }
  if (add.empty()) return;
  const size_t at = caret();
  text.insert(utf8_prefix_bytes(text, at), add);
  // The insertion point was a byte offset, but the caret advances by characters.
  caret_ = at + added;
  edited();
}

void InputField::backspace() {
  if (all_selected_) {
    text.clear(), caret_ = 0, all_selected_ = false;
    edited();
    return;
  }
  const size_t at = caret();
  if (at == 0) return;
  // Both ends are character boundaries, so a multi-byte character goes whole: in "aéb" with the
  // caret at 2, bytes 1 and 2 are erased.
  const size_t from = utf8_prefix_bytes(text, at - 1), to = utf8_prefix_bytes(text, at);
  text.erase(from, to - from);
  caret_ = at - 1;
  edited();
}

void InputField::delete_forward() {
  // A full selection is removed the same way in either direction.
  if (all_selected_) {
    backspace();
    return;
  }
  const size_t at = caret();
  if (at >= utf8_length(text)) return;
  const size_t from = utf8_prefix_bytes(text, at), to = utf8_prefix_bytes(text, at + 1);
  text.erase(from, to - from);
  caret_ = at;
  edited();
}

void InputField::edited() {
  // Without this, the next update() would take the edit for an outside assignment and throw the
  // caret to the end.
  seen_text_ = text;
  blink_from_ = clock().real_time;
  refresh_label();
  show_caret();
  // Called last, so a handler that reads or changes the field finds text, label and caret already
  // in step.
  if (on_value_changed) on_value_changed(text);
}

// The composition is kept apart from `text`: it counts towards no limit and raises no
// on_value_changed.
void InputField::set_composition(const std::string& utf8) {
  if (utf8 == composition_) return;
  composition_ = utf8;
  blink_from_ = clock().real_time;
  refresh_label();
}

void InputField::place_caret(Vec2 cp) {
  auto* label = dynamic_cast<Text*>(text_label.get());
  if (!label || !label->object()) return;
  ui::Affine inv;
  if (!ui::local_to_canvas(*label->object()).invert(inv)) return;
  const Vec2 l = inv.apply(cp);
  const auto lr = ui::local_rect(*label->object());
  // Into the layout's space: from the rect's top-left, y down. The composition is not text yet.
  if (!composition_.empty()) set_composition("");
  // For a rect from (-100, -20) sized 200 x 40, the local point (-70, 10) becomes (30, 10). A
  // composition had to be removed from the label first, or its characters would be counted in the
  // index.
  set_caret(caret_index_at(*label, {l.x - lr[0], lr[1] + lr[3] - l.y}));
}

void InputField::refresh_label() {
  // What is typed shows as typed: no tag in it is read.
  if (auto* label = dynamic_cast<Text*>(text_label.get())) {
    // A one-line field keeps its text on one line (an auto-sized label shrinks it to fit);
    // one of several lines wraps.
    label->set_wrap(multi_line);
    if (composition_.empty() || !focused_) {
      label->set_text(plain_run(text));
    } else {
      const size_t at = utf8_prefix_bytes(text, caret());
      // The composition is shown underlined at the caret: "abcd" with the caret at 2 and
      // composition "x" shows as "abxcd", while `text` stays "abcd".
      label->set_text(plain_run(text.substr(0, at)) + "<u>" + plain_run(composition_) + "</u>" +
                      plain_run(text.substr(at)));
    }
  }
  if (Component* ph = placeholder.get()) {
    Object* po = ph->object();
    const bool empty = text.empty() && (composition_.empty() || !focused_);
    // A placeholder on the field's own object is left alone, since hiding it would deactivate the
    // field too.
    if (po && po != object() && po->active_self() != empty) po->set_active(empty);
  }
}

void InputField::show_caret() {
  auto* label = dynamic_cast<Text*>(text_label.get());
  Object* lo = label ? label->object() : nullptr;
  if (!lo) return;
  // The caret and selection objects are made on first use as children of the label, pinned to its
  // top-left corner so that layout places apply directly with y negated. They take no raycasts, so
  // presses reach what is underneath.
  auto part = [&](Handle<Object>& h, const char* name) {
    if (!h) {
      Object* o = lo->add_child(name);
      o->rect().set_anchors({0, 1}, {0, 1});
      o->rect().pivot = {0, 1};
      auto* img = o->add<Image>();
      img->raycast_target = false;
      o->set_active(false);
      h.reset(o);
    }
    return h.get();
  };
  Object* bar = part(caret_obj_, "Caret");
  Object* sel = part(selection_obj_, "Selection");
  // On for caret_blink seconds, then off for as long: at 0.5, 1.2 seconds after the restart leaves
  // 0.2 and shows it, 1.7 leaves 0.7 and hides it. Zero or less keeps it on.
  const bool blink_on = caret_blink <= 0 ||
                        std::fmod(clock().real_time - blink_from_, 2.0 * caret_blink) < caret_blink;
  const bool show_caret = focused_ && !all_selected_ && blink_on;
  const bool show_sel = focused_ && all_selected_;
  if (show_caret || show_sel) {
    const std::vector<CaretPlace> places = caret_places(*label);
    Color c = label->color();
    if (show_caret) {
      // The caret stands after the composition. caret_places() returns at least one place, so
      // size() - 1 cannot wrap.
      const size_t k = std::min(caret() + utf8_length(composition_), places.size() - 1);
      const CaretPlace& p = places[k];
      const float scale = ui::canvas().scale > 0 ? ui::canvas().scale : 1.f;
      const float w = std::max(2.f / scale, p.height * 0.05f);
      bar->rect().anchored_position = {p.x - w / 2, -p.y};
      bar->rect().size_delta = {w, p.height};
      bar->get<Image>()->color = c;
    }
    if (show_sel) {
      const CaretPlace &p0 = places.front(), &p1 = places.back();
      sel->rect().anchored_position = {p0.x, -p0.y};
      sel->rect().size_delta = {std::max(0.f, p1.x - p0.x), p1.y + p1.height - p0.y};
      // `c` is a copy, so the label keeps its own opacity while the highlight is see-through.
      c.a *= 0.35f;
      sel->get<Image>()->color = c;
    }
  }
  if (bar->active_self() != show_caret) bar->set_active(show_caret);
  if (sel->active_self() != show_sel) sel->set_active(show_sel);
}

void InputField::update() {
  // A value that came from outside (set_text, or the text assigned): the caret goes to its end.
  if (text != seen_text_) {
    seen_text_ = text;
    caret_ = utf8_length(text);
    all_selected_ = false;
  }
  // An unfinished composition does not outlive the focus; otherwise it would reappear at the next
  // edit.
  if (!focused_ && !composition_.empty()) composition_.clear();
  // The label comes first because the caret's place is read from its layout.
  refresh_label();
  show_caret();
}

void InputField::on_destroy() {
  // The field goes with its object: no events, the edit simply stops.
  focused_ = false;
}

}  // namespace engine
