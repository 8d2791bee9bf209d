#pragma once
// Scenes and screen templates are registered builder functions.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object/object.h"

namespace engine {

using Builder = std::function<void(Object& root)>;

// A scene builder fills the scene root with the scene's top-level objects.
void register_scene(std::string name, Builder builder);
// A template builder fills the clone root (already named "<template>(Clone)").
void register_template(std::string name, Builder builder);
bool has_scene(std::string_view name);
bool has_template(std::string_view name);

class AsyncOperation;
std::shared_ptr<AsyncOperation> load_scene_async(std::string_view name);

// Progress of an asynchronous scene load.
class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool is_done() const { return done_; }
  bool allow_scene_activation = true;

 private:
  friend class World;
  friend std::shared_ptr<AsyncOperation> load_scene_async(std::string_view name);
  std::string scene;
  float progress_ = 0;
  bool done_ = false;
  int step_ = 0;
  std::unique_ptr<Object> staging;
};

// Replaces the current scene at the end of the frame.
void load_scene(std::string_view name);
// Builds the scene in steps over the next frames; progress holds at 0.9 until
// allow_scene_activation is true, then the scene replaces the current one at the end of a frame.
std::shared_ptr<AsyncOperation> load_scene_async(std::string_view name);
// Name of the active scene ("" before the first load).
const std::string& active_scene();

// Frame hooks that the asset layer uses while a scene loads: called once per asset step with
// the staging root; returns how many further steps it needs (0 when done).
using AssetStepper = std::function<int(Object& staging_root, int step)>;
void set_asset_stepper(AssetStepper stepper);

// The root of the loaded scene (its children are the scene's top-level objects).
Object& scene_root();

}  // namespace engine

namespace engine {
// Replaces the current scene at once (used once at start-up, before the first frame).
void load_scene_now(std::string_view name);
}  // namespace engine
