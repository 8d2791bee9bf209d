// Every sprite and sound that the scene data names exists under data/.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/object/world.h"
#include "engine/scene/scene.h"
#include "engine/platform/paths.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/app/app_entry.h"
#include "test/support/harness.h"

namespace {

namespace fs = std::filesystem;

// Keeps only the stem of each matching file, so "a/card.svg" and "b/card.png" both become "card":
// the folder and the extension play no part in the later lookup.
std::set<std::string> stems_under(const fs::path& dir, std::initializer_list<const char*> exts) {
  std::set<std::string> out;
  // The directory iterator would throw on a missing folder; an empty set instead makes each name
  // looked up in it fail with its own message.
  if (!fs::exists(dir)) return out;
  for (auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    for (const char* x : exts)
      if (e.path().extension() == x) out.insert(e.path().stem().string());
  }
  return out;
}

// Adds to the caller's sets, so names gather over repeated calls and duplicates collapse. Empty
// sprite names and invalid clips are skipped, as they name no file.
void collect(engine::Object& root, std::set<std::string>& sprites, std::set<std::string>& sounds) {
  std::vector<engine::Image*> images;
  root.get_all_in_children<engine::Image>(images, true);
  for (auto* i : images)
    if (!i->sprite.empty()) sprites.insert(i->sprite);
  std::vector<engine::AudioSource*> sources;
  root.get_all_in_children<engine::AudioSource>(sources, true);
  for (auto* s : sources)
    if (s->clip.valid()) sounds.insert(s->clip.name);
  std::vector<engine::Text*> labels;
  root.get_all_in_children<engine::Text>(labels, true);
  // A label with a sprite sheet needs all eight images, 0 to 7, whether or not its current text
  // shows them.
  for (auto* t : labels)
    if (!t->sprite_sheet().empty())
      for (int n = 0; n < 8; ++n) sprites.insert(t->sprite_image(n));
}

TEST(Assets, EverySpriteAndSoundOfEveryScreenExists) {
  vmtest::Harness h;
  ASSERT_TRUE(h.boot());
  auto& w = engine::world();
  std::set<std::string> sprites, sounds;
  std::vector<std::string> built;
  for (auto& [name, builder] : engine::registered_scenes()) {
    // Each builder gets a fresh root that dies with the iteration; only the collected names
    // outlive it.
    engine::Object staging("<assets>");
    builder(staging);
    collect(staging, sprites, sounds);
    built.push_back(name);
  }
  for (auto& [name, builder] : w.templates) {
    engine::Object staging(name + "(Clone)");
    builder(staging);
    collect(staging, sprites, sounds);
    built.push_back(name);
  }
  // Without enough scenes and templates built, the loops below could pass by checking nothing.
  ASSERT_GE(built.size(), 3u);
  auto data = engine::data_root() / "data";
  auto art = stems_under(data / "art", {".svg", ".png"});
  auto wav = stems_under(data / "sounds", {".wav", ".ogg"});
  for (auto& s : sprites) EXPECT_TRUE(art.count(s)) << "missing sprite: " << s;
  for (auto& s : sounds) EXPECT_TRUE(wav.count(s)) << "missing sound: " << s;
}

}  // namespace
