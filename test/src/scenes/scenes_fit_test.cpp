// Every screen of the screen tour, in every language, at size class 0 and on four phones:
// labels hold their texts, buttons and labels stay on the screen, buttons do not overlap, the
// icon beside a button's label stays inside the button, no button is smaller on a phone than in
// size class 0; and on the phones every button takes a finger's touches over at least
// kMinTouchMillimetres on each side (unless the edge of the screen or of its scrolled list cuts
// it), every text is drawn large enough to read (capitals kBodyCapMillimetres high in a scrolled
// text of three lines or more, a reading or a notice, kLabelCapMillimetres elsewhere), no
// text crosses or hides under another text or a picture, and a text on a card keeps inside its
// rim. The touch areas and capital heights are reported in millimetres (English only).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/scene/scene.h"
#include "engine/ui/text.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "test/support/screen_tour.h"

namespace {

// Capital height of the text faces, in em.
constexpr float kCapHeightEm = 0.729f;
constexpr float kBodyCapMillimetres = 1.8f;
constexpr float kLabelCapMillimetres = 1.4f;

struct Box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  float w() const { return x1 - x0; }
  float h() const { return y1 - y0; }
};

Box box_of(const engine::Object& o) {
  auto c = engine::ui::canvas_corners(o);
  Box b{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const engine::Vec2& p : c) {
    b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
    b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

// Opacity of the object from its groups, and whether a scroll view clips it.
float group_alpha(const engine::Object& o, bool& scrolled) {
  float a = 1;
  scrolled = false;
  for (const engine::Object* p = &o; p; p = p->parent()) {
    if (auto* g = p->get<engine::CanvasGroup>()) a *= g->alpha;
    if (p != &o && p->get<engine::ScrollView>()) scrolled = true;
  }
  return a;
}

bool is_button(const engine::Object& o) {
  if (o.get<engine::Button>() || o.get<engine::InputField>()) return true;
  auto* p = o.get<engine::PointerHandlers>();
  auto* img = o.get<engine::Image>();
  if (!p || !img || !img->raycast_target || !(p->click || p->click_i || p->down || p->down_i))
    return false;
  // Full-screen backdrops take taps to close a box; they are not buttons.
  const Box b = box_of(o);
  const auto& c = engine::ui::canvas();
  return b.w() < c.width * 0.9f || b.h() < c.height * 0.9f;
}

bool is_below(const engine::Object* o, const engine::Object& top) {
  for (; o; o = o->parent())
    if (o == &top) return true;
  return false;
}

// A scroll bar, or its handle, of a view that shows t: its content passes under it.
bool bar_over(const engine::Object& e, const engine::Object& t) {
  for (const engine::Object* p = &e; p; p = p->parent())
    if (auto* bar = p->get<engine::Scrollbar>())
      return bar->view && is_below(&t, *bar->view->object());
  return false;
}

// A picture laid over the picture t belongs to, rect on rect (the hand's gold overlays): it is
// part of that picture, which t may stand on.
bool layer_over(const engine::Object& e, const engine::Object& t) {
  const engine::Object* p = e.parent();
  if (!p || !p->get<engine::Image>() || !is_below(&t, *p)) return false;
  const Box a = box_of(e), b = box_of(*p);
  return std::fabs(a.x0 - b.x0) < 1 && std::fabs(a.y0 - b.y0) < 1 && std::fabs(a.x1 - b.x1) < 1 &&
         std::fabs(a.y1 - b.y1) < 1;
}

std::string path_of(const engine::Object& o) {
  std::string p = o.name();
  if (o.parent() && o.parent()->parent()) p = o.parent()->name() + "/" + p;
  return p;
}

// The canvas box a scroll view above o clips it to (the screen's when none does).
Box clip_of(const engine::Object& o, const Box& screen) {
  Box b = screen;
  for (const engine::Object* p = o.parent(); p; p = p->parent())
    if (auto* v = p->get<engine::ScrollView>(); v && v->enabled) {
      const Box c = box_of(*p);
      b = {std::max(b.x0, c.x0), std::max(b.y0, c.y0), std::min(b.x1, c.x1), std::min(b.y1, c.y1)};
    }
  return b;
}

// How far past its rect a finger still touches o, from the middle of one side outward, and
// whether the edge of where o can be touched (the screen's, its scrolled list's) ended it.
struct Reach {
  float length = 0;
  bool at_edge = false;
};

Reach reach(const engine::Object& o, engine::Vec2 from, engine::Vec2 dir, float up_to, const Box& clip) {
  constexpr float kStep = 1;  // canvas units
  Reach r;
  for (float d = kStep; d <= up_to + kStep; d += kStep) {
    const engine::Vec2 p{from.x + dir.x * d, from.y + dir.y * d};
    if (p.x < clip.x0 || p.x > clip.x1 || p.y < clip.y0 || p.y > clip.y1) {
      r.at_edge = true;
      return r;
    }
    if (!is_below(engine::ui::touch_target(p), o)) return r;
    r.length = d;
  }
  return r;
}

struct Seen {
  const engine::Object* object;
  std::string name;
  Box box;
};

// Where a label's lines are drawn on the canvas: from the top of their capitals to below their
// descenders, cut to the scroll view that shows it.
Box ink_of(const engine::Object& o, const engine::Text& label, const Box& clip) {
  std::array<float, 4> r{};
  const engine::ui::Affine m = engine::ui::local_to_canvas(o, r);
  const engine::TextLayout& lay = label.layout();
  Box ink{1e9f, 1e9f, -1e9f, -1e9f};
  for (const engine::TextLine& line : lay.lines) {
    if (!(line.width > 0)) continue;
    float size = 0;
    for (uint32_t k = line.first_run; k < line.first_run + line.run_count && k < lay.runs.size(); ++k)
      size = std::max(size, lay.runs[k].font_size);
    // Local space is y up from the rect's bottom; the layout's y runs down from its top.
    const float top = r[1] + r[3] - (line.baseline - kCapHeightEm * size);
    const float bottom = r[1] + r[3] - (line.baseline + 0.2f * size);
    for (engine::Vec2 p :
         {engine::Vec2{r[0] + line.x, top}, engine::Vec2{r[0] + line.x + line.width, bottom}}) {
      const engine::Vec2 c = m.apply(p);
      ink = {std::min(ink.x0, c.x), std::min(ink.y0, c.y), std::max(ink.x1, c.x), std::max(ink.y1, c.y)};
    }
  }
  return {std::max(ink.x0, clip.x0), std::max(ink.y0, clip.y0), std::min(ink.x1, clip.x1),
          std::min(ink.y1, clip.y1)};
}

// Something drawn: a picture (its rect) or a text (its lines), in drawing order.
struct Drawn {
  const engine::Object* object;
  Box box;
  bool text;
  Box whole;  // a picture's rect, uncut by the screen and by scroll views
};

// A card or a player's frame: art with a rim.
bool rimmed(const Drawn& e) {
  const auto* img = e.object->get<engine::Image>();
  return !e.text && img && (img->sprite == "card" || img->sprite == "frame");
}

// What a picture shows inside its rim (the art's rim and inner line: 38 of its 1024 pixels on
// each side; the art stretches with the picture), or all of a picture without one.
Box inside_rim(const Drawn& e) {
  const float rx = rimmed(e) ? e.whole.w() * 38 / 1024 : 0, ry = rimmed(e) ? e.whole.h() * 38 / 1024 : 0;
  return {std::max(e.box.x0, e.whole.x0 + rx), std::max(e.box.y0, e.whole.y0 + ry),
          std::min(e.box.x1, e.whole.x1 - rx), std::min(e.box.y1, e.whole.y1 - ry)};
}

bool inside(const Box& a, const Box& b) {
  return b.x0 <= a.x0 + 1 && b.y0 <= a.y0 + 1 && b.x1 >= a.x1 - 1 && b.y1 >= a.y1 - 1;
}

class Check {
 public:
  // Button sizes at size class 0, by screen and object.
  std::map<std::string, Box> class0_buttons;
  std::vector<std::string> faults;

  void visit(const std::string& screen, const vmtest::TourSetup& setup, const std::string& device) {
    const std::string where = " [" + screen + ", language " + std::to_string(setup.language) +
                              ", " + device + "]";
    const auto& canvas = engine::ui::canvas();
    const Box screen_box{0, 0, canvas.width, canvas.height};
    std::vector<Seen> buttons;
    std::vector<Drawn> drawn;
    walk(engine::scene_root(), [&](const engine::Object& o) {
      bool scrolled = false;
      const float alpha = group_alpha(o, scrolled);
      if (alpha < 0.05f) return;
      const Box b = box_of(o);
      if (b.x1 <= screen_box.x0 || b.x0 >= screen_box.x1 || b.y1 <= screen_box.y0 ||
          b.y0 >= screen_box.y1)
        return;  // parked off the screen, not shown
      if (auto* img = o.get<engine::Image>(); img && img->enabled && img->color.a * alpha >= 0.05f)
        drawn.push_back({&o, clipped(b, clip_of(o, screen_box)), false, b});
      const bool outside = b.x0 < -1 || b.y0 < -1 || b.x1 > screen_box.x1 + 1 || b.y1 > screen_box.y1 + 1;
      auto* label = o.get<engine::Text>();
      const bool shows_text = label && label->enabled && label->color().a > 0.05f &&
                              !label->shown_text().empty();
      if (shows_text) {
        drawn.push_back({&o, ink_of(o, *label, clip_of(o, screen_box)), true, {}});
        if (setup.phone) cap_height(screen, o, *label, scrolled, setup, device, where);
        if (!label->layout().fits)
          faults.push_back("label " + path_of(o) + " does not hold \"" +
                           label->shown_text().substr(0, 60) + "\"" + where);
        if (outside && !scrolled)
          faults.push_back("label " + path_of(o) + " leaves the screen at " + corners(b) + where);
      }
      if (is_button(o)) {
        if (outside && !scrolled)
          faults.push_back("button " + path_of(o) + " leaves the screen at " + corners(b) + where);
        const engine::Vec2 c{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
        if (is_below(engine::ui::raycast(c), o)) buttons.push_back({&o, path_of(o), b});
        // The icon beside its label stays inside it.
        const engine::Object* label_child = o.child("Text");
        for (auto& ch : o.children()) {
          if (!label_child) break;
          const auto* img = ch->get<engine::Image>();
          if (!ch->active_self() || !img || img->raycast_target || ch->get<engine::Text>())
            continue;
          const Box ib = box_of(*ch);
          if (ib.x0 < b.x0 + 1 || ib.y0 < b.y0 - 1 || ib.x1 > b.x1 - 1 || ib.y1 > b.y1 + 1)
            faults.push_back("picture " + path_of(*ch) + " reaches the edge of its button at " +
                             corners(ib) + " in " + corners(b) + where);
        }
      }
    });
    // Where each can be seen and touched: a scroll view clips its content's hits too.
    for (size_t i = 0; i < buttons.size(); ++i)
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        const Box a = clipped(buttons[i].box, clip_of(*buttons[i].object, screen_box));
        const Box b = clipped(buttons[j].box, clip_of(*buttons[j].object, screen_box));
        const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
        const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        if (w > 2 && h > 2 && !is_below(buttons[i].object, *buttons[j].object) &&
            !is_below(buttons[j].object, *buttons[i].object))
          faults.push_back("buttons " + buttons[i].name + " and " + buttons[j].name + " overlap" + where);
      }
    for (const Seen& s : buttons) {
      const std::string key = screen + "|" + s.name;
      if (setup.size_class == 0) {
        class0_buttons[key] = s.box;
      } else if (auto it = class0_buttons.find(key); it != class0_buttons.end()) {
        // A button may change its shape (rows set in columns), not shrink.
        const Box& a = it->second;
        if (std::min(s.box.w(), s.box.h()) < std::min(a.w(), a.h()) - 1 ||
            s.box.w() * s.box.h() < a.w() * a.h() - 1)
          faults.push_back("button " + s.name + " is smaller than at class 0 (" + size(s.box) +
                           " against " + size(it->second) + ")" + where);
      }
    }
    if (setup.phone) {
      for (const Seen& s : buttons)
        touch_area(screen, s, setup, device, clip_of(*s.object, screen_box), where);
      crossings(drawn, where);
    }
  }

 private:
  static float mm(float pixels) { return pixels / engine::platform().dpi() * 25.4f; }

  static Box clipped(const Box& b, const Box& clip) {
    return {std::max(b.x0, clip.x0), std::max(b.y0, clip.y0), std::min(b.x1, clip.x1),
            std::min(b.y1, clip.y1)};
  }

  // No text crosses or hides under another text or a picture: a text may stand on what holds
  // it whole (its button, plate or card), which hides what was drawn before it, and on what it
  // belongs to. What a full-screen shade dims is not read while the box over it is open, and is
  // left out.
  void crossings(const std::vector<Drawn>& drawn, const std::string& where) {
    const auto& c = engine::ui::canvas();
    size_t front = 0;
    for (size_t i = 0; i < drawn.size(); ++i) {
      const Box& b = drawn[i].box;
      if (!drawn[i].text && b.w() >= c.width * 0.9f && b.h() >= c.height * 0.9f &&
          drawn[i].object->get<engine::Image>()->color.a >= 0.3f)
        front = i + 1;
    }
    for (size_t i = front; i < drawn.size(); ++i) {
      if (!drawn[i].text) continue;
      const Drawn& t = drawn[i];
      if (!(t.box.w() > 0) || !(t.box.h() > 0)) continue;
      ++texts_crossed;
      const Box& a = t.box;
      // A card or a player's frame holds a text only inside its rim.
      auto holds = [&](const Drawn& e) { return !e.text && inside(a, inside_rim(e)); };
      size_t holder = front;
      for (size_t j = front; j < i; ++j)
        if (holds(drawn[j])) holder = j;
      // A text drawn on a card keeps inside its rim too, unless it stands on a plate over it.
      for (size_t j = holder; j < i; ++j)
        if (rimmed(drawn[j]) && is_below(t.object, *drawn[j].object) && !holds(drawn[j]))
          faults.push_back("text " + path_of(*t.object) + " at " + corners(a) + " runs into the rim of " +
                           path_of(*drawn[j].object) + " at " + corners(drawn[j].whole) + where);
      for (size_t j = holder; j < drawn.size(); ++j) {
        const Drawn& e = drawn[j];
        if (i == j || (e.text && j < i) || holds(e)) continue;  // each pair of texts once
        if (is_below(t.object, *e.object) || is_below(e.object, *t.object) ||
            bar_over(*e.object, *t.object) || layer_over(*e.object, *t.object))
          continue;
        const Box& b = e.box;
        const float w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
        const float h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
        if (w <= 1 || h <= 1) continue;
        faults.push_back("text " + path_of(*t.object) + " at " + corners(a) +
                         (e.text ? " crosses text " : " crosses ") + path_of(*e.object) + " at " +
                         corners(b) + where);
      }
    }
  }

  // The height of the capitals of a label's smallest run as drawn, against what a reader needs:
  // more in a scrolled text of three lines or more, which is read at length.
  void cap_height(const std::string& screen, const engine::Object& o, const engine::Text& label,
                  bool scrolled, const vmtest::TourSetup& setup, const std::string& device,
                  const std::string& where) {
    const engine::TextLayout& lay = label.layout();
    float size = lay.font_size;
    for (const engine::LaidRun& r : lay.runs)
      if (r.sprite < 0 && !r.text.empty()) size = std::min(size, r.font_size);
    const engine::ui::Affine m = engine::ui::local_to_canvas(o);
    const float pixels = size * std::sqrt(std::fabs(m.a * m.d - m.b * m.c)) *
                         engine::ui::canvas().scale * kCapHeightEm;
    const float need = scrolled && lay.line_count >= 3 ? kBodyCapMillimetres : kLabelCapMillimetres;
    char line[160];
    std::snprintf(line, sizeof line, "capitals %.2f mm (font %.0f)", mm(pixels), size);
    if (setup.language == 1)
      std::printf("text, %s, %s: %s %s\n", device.c_str(), screen.c_str(), path_of(o).c_str(), line);
    ++texts_measured;
    if (mm(pixels) < need - 0.005f)
      faults.push_back("text " + path_of(o) + " \"" + label.shown_text().substr(0, 40) + "\" has " +
                       line + ", under " + std::to_string(need).substr(0, 3) + " mm" + where);
  }

 public:
  int texts_measured = 0, controls_measured = 0, texts_crossed = 0;

 private:
  // The touch area of a button along the lines through its centre, against the finger's
  // least size.
  void touch_area(const std::string& screen, const Seen& s, const vmtest::TourSetup& setup,
                  const std::string& device, const Box& clip, const std::string& where) {
    const float scale = engine::ui::canvas().scale;
    const float side = engine::ui::kMinTouchMillimetres / 25.4f * engine::platform().dpi() / scale;
    auto mm = [&](float canvas_units) { return Check::mm(canvas_units * scale); };
    const Box& b = s.box;
    const engine::Vec2 c{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
    const float gx = std::max(0.f, (side - b.w()) / 2), gy = std::max(0.f, (side - b.h()) / 2);
    const Reach left = reach(*s.object, {b.x0, c.y}, {-1, 0}, gx, clip);
    const Reach right = reach(*s.object, {b.x1, c.y}, {1, 0}, gx, clip);
    const Reach down = reach(*s.object, {c.x, b.y0}, {0, -1}, gy, clip);
    const Reach up = reach(*s.object, {c.x, b.y1}, {0, 1}, gy, clip);
    const float w = b.w() + left.length + right.length, h = b.h() + down.length + up.length;
    char line[200];
    std::snprintf(line, sizeof line, "%.1f x %.1f mm (drawn %.1f x %.1f mm)", mm(w), mm(h),
                  mm(b.w()), mm(b.h()));
    if (setup.language == 1)
      std::printf("touch area, %s, %s: %s %s\n", device.c_str(), screen.c_str(), s.name.c_str(), line);
    ++controls_measured;
    // Probes go in steps of 1 canvas unit, so a touch area may read a step short on each side.
    const float tolerance = 2;
    const bool narrow = w < side - tolerance && !(left.at_edge || right.at_edge);
    const bool low = h < side - tolerance && !(down.at_edge || up.at_edge);
    if (narrow || low)
      faults.push_back("button " + s.name + " takes touches over only " + line + where);
  }

  template <class F>
  static void walk(const engine::Object& o, const F& f) {
    for (auto& c : o.children()) {
      if (!c->active_self()) continue;
      f(*c);
      walk(*c, f);
    }
  }
  static std::string corners(const Box& b) {
    auto i = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
    return "(" + i(b.x0) + ", " + i(b.y0) + ")-(" + i(b.x1) + ", " + i(b.y1) + ")";
  }
  static std::string size(const Box& b) {
    return std::to_string(static_cast<int>(b.w())) + "x" + std::to_string(static_cast<int>(b.h()));
  }
};

class ScreensFit : public testing::TestWithParam<int> {};

TEST_P(ScreensFit, EveryScreenInEverySizeClass) {
  Check check;
  std::vector<std::pair<std::string, vmtest::TourSetup>> devices = {{"class 0", {.language = GetParam()}}};
  for (const vmtest::Phone& p : vmtest::kPhones) devices.emplace_back(p.name, p.setup(GetParam()));
  for (const auto& [device, setup] : devices)
    for (const vmtest::TourStop& stop : vmtest::screen_tour())
      stop.walk(setup, [&, &device = device, &setup = setup](const std::string& screen, vmtest::Harness&) {
        check.visit(screen, setup, device);
      });
  for (const std::string& f : check.faults) ADD_FAILURE() << f;
  // Every phone measured texts and controls on every screen.
  EXPECT_GT(check.texts_measured, 0);
  EXPECT_GT(check.controls_measured, 0);
  EXPECT_GT(check.texts_crossed, 0);
}

const char* const kLanguages[] = {"",        "English", "Greek",      "German", "French",
                                  "Spanish", "Italian", "Portuguese", "Russian"};

INSTANTIATE_TEST_SUITE_P(Languages, ScreensFit, testing::Range(1, 9),
                         [](const testing::TestParamInfo<int>& i) {
                           return std::string(kLanguages[i.param]);
                         });

}  // namespace
