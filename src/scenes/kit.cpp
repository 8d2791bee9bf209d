/*
 * Builds scene objects in layers: small functions make a child with a rect or add one component to
 * it, and the combined ones call these to make labels, buttons, scroll bars and backgrounds. What
 * they return is a plain pointer to the new child or component, which a builder may adjust
 * further. Positions are passed first and anchors may be changed later, so the same numbers then
 * count from another edge. Labels with a text code start empty and carry a languageSet beside the
 * text.
 */
#include "src/scenes/kit.h"

#include <algorithm>
#include <utility>

namespace vellmira::scenes::kit {

engine::Object* node(engine::Object& parent, std::string name, Vec2 pos, Vec2 size) {
  engine::Object* o = parent.add_child(std::move(name));
  o->rect().anchored_position = pos;
  o->rect().set_size(size.x, size.y);
  return o;
}

engine::Object* stretched(engine::Object& parent, std::string name) {
  engine::Object* o = parent.add_child(std::move(name));
  o->rect().stretch();
  return o;
}

engine::Object* canvas(engine::Object& root, std::string name) {
  return stretched(root, std::move(name));
}

engine::Image* image(engine::Object& o, Color c, std::string sprite, bool raycast_target) {
  auto* img = o.add<engine::Image>();
  img->color = c;
  img->sprite = std::move(sprite);
  img->raycast_target = raycast_target;
  return img;
}

engine::Text* label(engine::Object& o, std::string text, float font_size, Color c,
                    engine::TextAlignment align) {
  auto* t = o.add<engine::Text>();
  t->set_font_size(font_size);
  t->set_color(c);
  t->set_alignment(align);
  t->set_text(text);
  return t;
}

languageSet* text_code(engine::Object& o, std::string code, languageSet::enumPopupType kind) {
  auto* ls = o.add<languageSet>();
  ls->type = kind;
  ls->code = std::move(code);
  return ls;
}

engine::PointerHandlers* on_pointer(engine::Object& o, PointerFns fns) {
  // Handlers already on the object are reused and only the functions given here are replaced, so a
  // second call can add a click and keep the earlier enter and exit.
  auto* p = o.get<engine::PointerHandlers>();
  if (!p) p = o.add<engine::PointerHandlers>();
  if (fns.enter) p->enter = std::move(fns.enter);
  if (fns.exit) p->exit = std::move(fns.exit);
  if (fns.click) p->click = std::move(fns.click);
  if (fns.down) p->down = std::move(fns.down);
  return p;
}

engine::AudioSource* sound(engine::Object& parent, std::string name, std::string clip, bool loop,
                           float volume) {
  engine::Object* o = parent.add_child(std::move(name));
  auto* s = o->add<engine::AudioSource>();
  s->clip = engine::AudioClip{std::move(clip)};
  s->loop = loop;
  s->volume = volume;
  return s;
}

void shrink_to_fit(engine::Text& label, float smallest) {
  // The current font size becomes the upper limit, so the size must be set before this call.
  label.set_max_font_size(label.font_size());
  label.set_min_font_size(smallest);
  label.set_auto_size(true);
}

music* scene_music(engine::Object& root, std::string clip) {
  engine::Object* o = root.add_child("Music");
  auto* m = o->add<music>();
  m->ThisMusic = sound(*o, "ThisMusic", std::move(clip), true, 0.8f);
  return m;
}

engine::Object* image_object(engine::Object& parent, std::string name, Vec2 pos, Vec2 size, Color c,
                             std::string sprite) {
  engine::Object* o = node(parent, std::move(name), pos, size);
  image(*o, c, std::move(sprite));
  return o;
}

engine::Object* backdrop(engine::Object& parent, std::string name, Color c) {
  engine::Object* o = stretched(parent, std::move(name));
  // Background art keeps its proportions in a window of any shape.
  image(*o, c, "", true)->cover = true;
  return o;
}

engine::Object* moon(engine::Object& parent, Vec2 pos) {
  engine::Object* o = image_object(parent, "moon", pos, {120, 120}, kArt, "moon");
  o->get<engine::Image>()->raycast_target = false;
  return o;
}

engine::Scrollbar* scrollbar(engine::Object& parent, std::string name, Vec2 pos, Vec2 size,
                             engine::ScrollView& view, bool horizontal) {
  engine::Object* track = image_object(parent, std::move(name), pos, size, kNightLight,
                                       horizontal ? "scroll_track_wide" : "scroll_track");
  auto* bar = track->add<engine::Scrollbar>();
  engine::Object* thumb = node(*track, "Handle");
  image(*thumb, kGold, "scroll_handle");
  bar->handle = thumb;
  // The bar points to the view and the view to the bar; a second bar on the same axis would take
  // the first one's place in the view.
  bar->view = &view;
  (horizontal ? view.horizontal_bar : view.vertical_bar) = bar;
  return bar;
}

void gold_frame(engine::Object& box) {
  // Anchors at two corners make a line follow its edge, so that axis of the size is 0 and the
  // other is the thickness: {0, 6} is the full width and 6 high. The pivot on the edge keeps the
  // thickness inside the box.
  auto line = [&](const char* name, Vec2 amin, Vec2 amax, Vec2 pivot, Vec2 size, float alpha) {
    engine::Object* e = node(box, name);
    e->rect().set_anchors(amin, amax);
    e->rect().pivot = pivot;
    e->rect().anchored_position = {0, 0};
    e->rect().size_delta = size;
    Color c = kGold;
    c.a = alpha;
    image(*e, c, "", false);
  };
  line("edge", {0, 1}, {1, 1}, {0.5f, 1}, {0, 6}, 1);
  line("edge_bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 3}, 0.7f);
  line("edge_left", {0, 0}, {0, 1}, {0, 0.5f}, {3, 0}, 0.7f);
  line("edge_right", {1, 0}, {1, 1}, {1, 0.5f}, {3, 0}, 0.7f);
}

engine::Object* text_object(engine::Object& parent, std::string name, Vec2 pos, Vec2 size,
                            std::string text, float font_size, Color c, engine::TextAlignment align) {
  engine::Object* o = node(parent, std::move(name), pos, size);
  label(*o, std::move(text), font_size, c, align);
  return o;
}

engine::Object* code_label(engine::Object& parent, std::string name, Vec2 pos, Vec2 size,
                           std::string code, float font_size, Color c, engine::TextAlignment align) {
  engine::Object* o = node(parent, std::move(name), pos, size);
  label(*o, "", font_size, c, align);
  text_code(*o, std::move(code));
  return o;
}

engine::Object* button(engine::Object& parent, std::string name, Vec2 pos, Vec2 size,
                       std::string code, float font_size, PointerFns fns, std::string sprite) {
  engine::Object* o = image_object(parent, std::move(name), pos, size, kButtonNormal, std::move(sprite));
  o->add<engine::Button>();
  // icon_button relies on this child's name to find the label, and on its absence when there is no
  // code.
  if (!code.empty()) {
    engine::Object* t = stretched(*o, "Text");
    label(*t, "", font_size, kInk);
    text_code(*t, std::move(code));
  }
  if (fns.enter || fns.exit || fns.click || fns.down) on_pointer(*o, std::move(fns));
  return o;
}

engine::Object* icon_button(engine::Object& parent, std::string name, Vec2 size, std::string code,
                            std::string icon, PointerFns fns, ScaledLook look) {
  engine::Object* o = button(parent, name, {}, size, std::move(code), look.font, std::move(fns), "button");
  o->rect().scale = {look.scale, look.scale, 1};
  // A button 150 high gets an icon of 69; from about 239 up the limit of 110 applies.
  const float icon_size = std::min(size.y * 0.46f, 110.0f);
  // Beside the text the icon keeps its distance from the left edge, whatever width the
  // button is given later.
  Vec2 icon_pos{40 + icon_size / 2, 0};
  if (engine::Object* t = o->child("Text")) {
    if (look.icon_above) {
      // The text takes the lower 45 percent. At a height of 200 it ends 10 below the centre, and
      // the 92 high icon, centred 40 above it, starts 6 below, so they stay 4 apart.
      t->rect().set_anchors({0, 0}, {1, 0.45f});
      t->rect().size_delta = {-16, 0};
    } else {
      // Shrinking by icon_size + 60 and shifting by half of icon_size + 20 starts the text where
      // the icon ends and leaves 20 at the right: with an icon of 69 the text begins 109 from the
      // left.
      t->rect().size_delta = {-(icon_size + 60), -20};
      t->rect().anchored_position = {(icon_size + 20) / 2, 0};
    }
    if (auto* l = t->get<engine::Text>()) shrink_to_fit(*l, look.font * 0.6f);
  }
  if (look.icon_above) icon_pos = {0, size.y * 0.2f};
  engine::Object* i = image_object(*o, name + "_icon", icon_pos, {icon_size, icon_size}, kInk,
                                   std::move(icon));
  // Moves the origin of icon_pos from the button's centre to its left edge.
  if (!look.icon_above) i->rect().set_anchors({0, 0.5f}, {0, 0.5f});
  i->get<engine::Image>()->raycast_target = false;
  return o;
}

}  // namespace vellmira::scenes::kit
