// Every screen of the screen tour, in every language and size class: labels hold their texts,
// buttons and labels stay on the screen, buttons do not overlap, and no button is smaller in
// size class 1 or 2 than in size class 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/ui/text.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"
#include "test/support/screen_tour.h"

namespace {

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
  if (o.get<engine::Button>()) return true;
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

std::string path_of(const engine::Object& o) {
  std::string p = o.name();
  if (o.parent() && o.parent()->parent()) p = o.parent()->name() + "/" + p;
  return p;
}

struct Seen {
  const engine::Object* object;
  std::string name;
  Box box;
};

class Check {
 public:
  // Button sizes at size class 0, by screen and object.
  std::map<std::string, Box> class0_buttons;
  std::vector<std::string> faults;

  void visit(const std::string& screen, const vmtest::TourSetup& setup) {
    const std::string where = " [" + screen + ", language " + std::to_string(setup.language) +
                              ", class " + std::to_string(setup.size_class) + "]";
    const auto& canvas = engine::ui::canvas();
    const Box screen_box{0, 0, canvas.width, canvas.height};
    std::vector<Seen> buttons;
    walk(engine::scene_root(), [&](const engine::Object& o) {
      bool scrolled = false;
      if (group_alpha(o, scrolled) < 0.05f) return;
      const Box b = box_of(o);
      if (b.x1 <= screen_box.x0 || b.x0 >= screen_box.x1 || b.y1 <= screen_box.y0 ||
          b.y0 >= screen_box.y1)
        return;  // parked off the screen, not shown
      const bool outside = b.x0 < -1 || b.y0 < -1 || b.x1 > screen_box.x1 + 1 || b.y1 > screen_box.y1 + 1;
      auto* label = o.get<engine::Text>();
      const bool shows_text = label && label->enabled && label->color().a > 0.05f &&
                              !label->shown_text().empty();
      if (shows_text) {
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
      }
    });
    for (size_t i = 0; i < buttons.size(); ++i)
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        const Box &a = buttons[i].box, &b = buttons[j].box;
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
        if (s.box.w() < it->second.w() - 1 || s.box.h() < it->second.h() - 1)
          faults.push_back("button " + s.name + " is smaller than at class 0 (" + size(s.box) +
                           " against " + size(it->second) + ")" + where);
      }
    }
  }

 private:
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
  for (int size_class : {0, 1, 2}) {
    const vmtest::TourSetup setup{.language = GetParam(), .size_class = size_class};
    for (const vmtest::TourStop& stop : vmtest::screen_tour())
      stop.walk(setup,
                [&](const std::string& screen, vmtest::Harness&) { check.visit(screen, setup); });
  }
  for (const std::string& f : check.faults) ADD_FAILURE() << f;
}

const char* const kLanguages[] = {"",        "English", "Greek",      "German", "French",
                                  "Spanish", "Italian", "Portuguese", "Russian"};

INSTANTIATE_TEST_SUITE_P(Languages, ScreensFit, testing::Range(1, 9),
                         [](const testing::TestParamInfo<int>& i) {
                           return std::string(kLanguages[i.param]);
                         });

}  // namespace
