#pragma once
// Scenes are registered builder functions; one of them is the loaded scene, whose top-level
// objects are the children of the world's root. Screen templates are registered beside them
// (register_template() in engine/object/object.h).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object/object.h"
#include "engine/routine/routine.h"

namespace engine {

// A scene builder fills the scene root with the scene's top-level objects.
void register_scene(std::string name, Builder builder);
bool has_scene(std::string_view name);
// Every registered scene by name.
const std::map<std::string, Builder, std::less<>>& registered_scenes();

class AsyncOperation;
std::shared_ptr<AsyncOperation> load_scene_async(std::string_view name);

// Progress of an asynchronous scene load.
class AsyncOperation {
 public:
  float progress() const { return progress_; }
  bool is_done() const { return done_; }
  bool allow_scene_activation = true;

 private:
  friend void run_scene_loads();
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
// A routine's wait until the asynchronous operation is done.
WaitAwaitable wait_for(std::shared_ptr<AsyncOperation> op);
// Name of the active scene ("" before the first load).
const std::string& active_scene();

// Frame hooks that the asset layer uses while a scene loads: called once per asset step with
// the staging root; returns how many further steps it needs (0 when done). A scene loaded at
// once gets step 0 alone, as soon as its tree is built and before its objects wake.
using AssetStepper = std::function<int(Object& staging_root, int step)>;
void set_asset_stepper(AssetStepper stepper);

// The root of the loaded scene (its children are the scene's top-level objects).
Object& scene_root();

// Replaces the current scene at once (used once at start-up, before the first frame).
void load_scene_now(std::string_view name);
// Asks for a scene's assets as loading it would (step 0 of the asset stepper), without
// loading it: its tree is built, handed over and dropped before anything in it wakes. At
// start-up, before the window opens, so that the first scene's art is made while it opens.
void ask_for_scene_assets(std::string_view name);

// The frame's scene phase (step_frame() in engine/scene/frame.h runs it after the destroys):
// a pending load replaces the scene, or the asynchronous load takes its next step.
void run_scene_loads();
// Forgets the active scene and any pending or asynchronous load (reset_world()).
void forget_scene();

}  // namespace engine
