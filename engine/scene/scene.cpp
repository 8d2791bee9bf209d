#include "engine/scene/scene.h"

#include <algorithm>

#include "engine/anim/tween.h"
#include "engine/log/log.h"
#include "engine/object/world.h"

namespace engine {

namespace {
struct Scenes {
  std::map<std::string, Builder, std::less<>> builders;
  std::string active;
  std::string pending;
  std::shared_ptr<AsyncOperation> async_op;
  AssetStepper asset_stepper;
};

Scenes& scenes() {
  // Never destroyed, as the world it loads into.
  static Scenes* s = new Scenes;
  return *s;
}

// The top-level objects go at once and the staging root's children take their place.
void replace_scene_with(std::unique_ptr<Object> staging, const std::string& name) {
  world().drop_scene();
  tweens_drop_dead();
  scenes().active = name;
  world().adopt_scene(std::move(staging));
}
}  // namespace

void register_scene(std::string name, Builder b) {
  scenes().builders[std::move(name)] = std::move(b);
}
bool has_scene(std::string_view n) { return scenes().builders.count(n) > 0; }
const std::map<std::string, Builder, std::less<>>& registered_scenes() { return scenes().builders; }
const std::string& active_scene() { return scenes().active; }
Object& scene_root() { return world().root(); }
void set_asset_stepper(AssetStepper s) { scenes().asset_stepper = std::move(s); }

namespace {
// A scene loaded at once has its assets asked for as soon as its tree is built, before its
// objects wake (a first run's start-up work, a save): they are made meanwhile, as a scene
// loaded in steps has them made while it loads.
void ask_for_assets(Object& staging) {
  if (scenes().asset_stepper) scenes().asset_stepper(staging, 0);
}
}  // namespace

void load_scene(std::string_view name) {
  if (!has_scene(name)) {
    log("load_scene: no scene '" + std::string(name) + "'");
    return;
  }
  scenes().pending = std::string(name);
}

void load_scene_now(std::string_view name) {
  auto it = scenes().builders.find(name);
  if (it == scenes().builders.end()) {
    log("load_scene_now: no scene '" + std::string(name) + "'");
    return;
  }
  auto staging = std::make_unique<Object>("<staging>");
  it->second(*staging);
  ask_for_assets(*staging);
  replace_scene_with(std::move(staging), std::string(name));
}

void ask_for_scene_assets(std::string_view name) {
  auto it = scenes().builders.find(name);
  if (it == scenes().builders.end() || !it->second || !scenes().asset_stepper) return;
  Object staging("<staging>");
  it->second(staging);
  ask_for_assets(staging);
}

std::shared_ptr<AsyncOperation> load_scene_async(std::string_view name) {
  auto op = std::make_shared<AsyncOperation>();
  op->scene = std::string(name);
  if (!has_scene(name)) {
    log("load_scene_async: no scene '" + std::string(name) + "'");
    return op;  // never progresses, as a load that cannot start
  }
  scenes().async_op = op;
  return op;
}

WaitAwaitable wait_for(std::shared_ptr<AsyncOperation> op) {
  return wait_until([op = std::move(op)] { return !op || op->is_done(); });
}

void run_scene_loads() {
  Scenes& s = scenes();
  if (!s.pending.empty()) {
    std::string name = std::move(s.pending);
    s.pending.clear();
    auto it = s.builders.find(name);
    if (it == s.builders.end() || !it->second) return;
    auto staging = std::make_unique<Object>("<staging>");
    it->second(*staging);
    ask_for_assets(*staging);
    replace_scene_with(std::move(staging), name);
    s.async_op.reset();
    return;
  }
  if (!s.async_op) return;
  auto op = s.async_op;
  if (op->step_ == 0) {
    auto it = s.builders.find(op->scene);
    if (it == s.builders.end() || !it->second) {
      s.async_op.reset();  // unregistered meanwhile: the load never completes
      return;
    }
    op->staging = std::make_unique<Object>("<staging>");
    it->second(*op->staging);
    op->step_ = 1;
    op->progress_ = 0.3f;
    return;
  }
  if (op->progress_ < 0.9f) {
    int remaining = s.asset_stepper ? s.asset_stepper(*op->staging, op->step_ - 1) : 0;
    op->step_++;
    if (remaining <= 0) {
      op->progress_ = 0.9f;
    } else {
      float done = static_cast<float>(op->step_ - 1);
      op->progress_ = std::min(0.89f, 0.3f + 0.6f * done / (done + static_cast<float>(remaining)));
    }
    return;
  }
  if (op->allow_scene_activation) {
    s.async_op.reset();
    replace_scene_with(std::move(op->staging), op->scene);
    op->progress_ = 1.f;
    op->done_ = true;
  }
}

void forget_scene() {
  Scenes& s = scenes();
  s.pending.clear();
  s.async_op.reset();
  s.active.clear();
}

}  // namespace engine
