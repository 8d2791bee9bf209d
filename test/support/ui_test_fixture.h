#pragma once
// A clean world with the event system installed and a test scene built from a function.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/input/input.h"
#include "engine/scene/frame.h"
#include "engine/runner/drive.h"
#include "engine/scene/scene.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui.h"

namespace uitest {

class UiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::reset_world();
    engine::input().clear();
    engine::feed_queued_input(engine::input());
    engine::input().clear();
    engine::ui::set_screen_size(1920, 1080);
    engine::ui::install_event_system();
  }
  void TearDown() override {
    engine::reset_world();
    engine::input().clear();
  }

  // Builds the scene: `build` fills a full-screen "Canvas" object.
  engine::Object& load(std::function<void(engine::Object& canvas)> build) {
    engine::register_scene("ui_test", [build](engine::Object& root) {
      engine::Object* canvas = root.add_child("Canvas");
      canvas->rect().stretch();
      build(*canvas);
    });
    engine::load_scene_now("ui_test");
    return *engine::find("Canvas");
  }

  std::vector<std::string> log;

  // An object with a raycast image and handlers that write "<name>:<event>" to the log.
  engine::Object* box(engine::Object& parent, const std::string& name, engine::Vec2 pos, engine::Vec2 size) {
    engine::Object* o = parent.add_child(name);
    o->rect().anchored_position = pos;
    o->rect().set_size(size.x, size.y);
    o->add<engine::Image>();
    listen(*o);
    return o;
  }
  void listen(engine::Object& o) {
    auto* h = o.get<engine::PointerHandlers>();
    if (!h) h = o.add<engine::PointerHandlers>();
    std::string n = o.name();
    h->enter = [this, n] { log.push_back(n + ":enter"); };
    h->exit = [this, n] { log.push_back(n + ":exit"); };
    h->down = [this, n] { log.push_back(n + ":down"); };
    h->click = [this, n] { log.push_back(n + ":click"); };
  }
  // Screen pixels of a canvas point (the screen is 1920 x 1080, y down).
  static engine::Vec2 screen(engine::Vec2 canvas) { return engine::ui::canvas_to_screen(canvas); }
  static engine::Vec2 center() { return {960, 540}; }
  std::vector<std::string> take() {
    auto l = std::move(log);
    log.clear();
    return l;
  }
};

}  // namespace uitest
