// The state record's save and the text resolver.
// Targets: save_globals with the store's save (file written and renamed) under 2 ms;
// resolving the codes of a screen of 50 labels after a language change under 0.5 ms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/store/store.h"
#include "engine/ui/text.h"
#include "src/core/globals.h"
#include "src/core/language.h"
#include "src/scenes/game_object.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;

void BM_SaveGlobalsToFile(benchmark::State& state) {
  vmtest::Harness h;
  auto dir = std::filesystem::temp_directory_path() / ("vm_core_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  engine::set_prefs(std::make_unique<engine::FileStore>(dir));
  globals::load_globals();  // first run: every key present
  for (int i = 0; i < 5; ++i) {
    (*globals::profile_answers(i)).fill(3);
    *globals::profile_answers_text(i) = globals::answers_to_text(*globals::profile_answers(i));
  }
  for (auto _ : state) {
    globals::user1_answers[5] ^= 1;
    globals::saveanswers();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveGlobalsToFile)->Unit(benchmark::kMicrosecond);

// A screen's worth of labels: titles, composed codes and literal parts.
const char* kCodes[] = {
    "201|0",
    "201|57",
    "200|35\u203B 2",
    "\u203B201|58\u203B: \u203B201|25\u203B",
    "<sprite=4> \u203B200|8\u203B (40%)",
    "201|25\u203B: \u203B1 \u203B201|56\u203B 6",
    "1|7",
    "15|40",
    "204|28",
    "\u203BAnna\u203B",
};

void BM_ResolveScreenAfterLanguageChange(benchmark::State& state) {
  vmtest::Harness h;
  engine::register_scene("bench_labels", [](engine::Object& root) {
    vellmira::scenes::build_game_object(root);
    for (int i = 0; i < 50; ++i) {
      auto* o = root.add_child("Label" + std::to_string(i));
      auto* t = o->add<engine::Text>();
      t->set_font_size(36);
      o->rect().set_size(600, 200);
      o->add<vellmira::languageSet>()->code = kCodes[i % 10];
    }
  });
  h.boot({.scene = "bench_labels", .app = false});
  std::vector<vellmira::languageSet*> labels;
  engine::scene_root().get_all_in_children(labels);
  int lang = 1;
  for (auto _ : state) {
    lang = lang == 1 ? 2 : 1;
    globals::language = lang;
    for (auto* ls : labels) ls->update();  // each label's per-frame check
  }
  state.counters["labels"] = static_cast<double>(labels.size());
}
BENCHMARK(BM_ResolveScreenAfterLanguageChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
