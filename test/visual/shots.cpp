// visual_shots: drives the app headless through its main screens and writes a PNG of each,
// drawn by the SDL renderer onto a software surface, for looking at the screens as a person
// would.
//
//   SDL_VIDEODRIVER=dummy ./visual_shots [OUT_DIR] [WIDTH HEIGHT] [ONLY]
//
// OUT_DIR defaults to /tmp/v, the size to 1280 x 720; ONLY keeps the shots whose name holds
// that fragment.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend/sdl/renderer.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene.h"
#include "engine/services/ads.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "src/core/ads.h"
#include "src/core/gdpr_consent.h"
#include "src/core/globals.h"
#include "src/core/prepare_ads.h"
#include "src/readings/multiplayer.h"
#include "test/app/tests_scenario.h"

namespace {

using tests_scenario::Scene;
using tests_scenario::Way;
using vellmira::globals;
namespace cards = vellmira::cards;

int g_w = 1280, g_h = 720;
std::filesystem::path g_out = "/tmp/v";

// Draws the loaded scene and writes OUT_DIR/<name>.png.
void snap(const std::string& name) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, g_w, g_h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
  if (!r) {
    std::fprintf(stderr, "no software renderer: %s\n", SDL_GetError());
    if (s) SDL_FreeSurface(s);
    return;
  }
  {
    engine::sdl::Renderer renderer(r);
    // Twice: the first frame loads the art, and a sprite rasterised again at a larger size
    // part-way through it leaves the quads listed before with the texture it replaced.
    renderer.draw_frame();
    renderer.invalidate();
    renderer.draw_frame();
    SDL_RenderPresent(r);
    if (renderer.stats().placeholders > 0)
      std::printf("%s: %d missing sprite(s)\n", name.c_str(), renderer.stats().placeholders);
  }
  const std::string path = (g_out / (name + ".png")).string();
  if (IMG_SavePNG(s, path.c_str()) != 0) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  else std::printf("%s\n", path.c_str());
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(s);
}

// Answers every question of the test on screen by keys and goes on.
void answer_all(Scene& s, int test) {
  const int n = cards::questions_of(test);
  for (int q = 1; q <= n; ++q) {
    const cards::Card& c = cards::card_table()[cards::card_of(test, q)];
    int a = (q - 1) % c.answers + 1;
    if (c.multiple) a = c.none == 1 ? 2 : 1;
    s.answer(Way::keys, a);
    s.next(Way::keys);
  }
}

// Page (0..2) and button (1..6) of a test on the list.
void place_of(int test, int& page, int& button) {
  page = test <= 6 ? 0 : test <= 12 ? 1 : 2;
  button = page == 0 ? test : page == 1 ? test - 6 : test - 12;
}

void tests_scene(Scene& s, int page, int input = 0) {
  engine::ui::set_screen_size(static_cast<float>(g_w), static_cast<float>(g_h));
  s.boot(input, page);
}

void open_test(Scene& s, int test) {
  int page = 0, button = 1;
  place_of(test, page, button);
  tests_scene(s, page);
  s.start_test(Way::keys, button);
}

void start_scene(vmtest::Harness& h, int input) {
  globals::GL_INPUT = input;
  globals::GL_DETAILS = 3;
  globals::device_has_mouse = 1;
  engine::ui::install_event_system();
  engine::ui::set_screen_size(static_cast<float>(g_w), static_cast<float>(g_h));
  h.boot({.scene = "start"});
  h.run(1.5);
}

struct Shot {
  std::string name;
  std::function<void()> take;
};

std::vector<Shot> shots() {
  std::vector<Shot> v;
  v.push_back({"companies", [] {
                 vmtest::Harness h;
                 engine::ui::set_screen_size(static_cast<float>(g_w), static_cast<float>(g_h));
                 h.boot({.scene = "companies"});
                 h.run(2.0);
                 snap("companies");
               }});
  v.push_back({"menu", [] {
                 vmtest::Harness h;
                 engine::ui::install_event_system();
                 engine::ui::set_screen_size(static_cast<float>(g_w), static_cast<float>(g_h));
                 h.boot();
                 h.run_until([&] { return h.scene() == "start"; }, 20);
                 h.run(4);
                 snap("menu");
               }});
  v.push_back({"menu_hover", [] {
                 vmtest::Harness h;
                 start_scene(h, 1);
                 h.hover("MainButton2");
                 h.run(0.5);
                 snap("menu_hover");
               }});
  for (int page = 0; page < 3; ++page)
    v.push_back({"list_" + std::to_string(page + 1), [page] {
                   Scene s;
                   tests_scene(s, page);
                   snap("list_" + std::to_string(page + 1));
                 }});
  for (int test : {1, 4, 7, 13, 15})
    v.push_back({"card_t" + std::to_string(test), [test] {
                   Scene s;
                   open_test(s, test);
                   snap("card_t" + std::to_string(test));
                 }});
  // Every question card of every test ("qcard_t<test>_<question>"), reached by answering the
  // cards before it.
  for (int test = 1; test <= 15; ++test)
    for (int q = 1; q <= cards::questions_of(test); ++q) {
      const std::string name = "qcard_t" + std::to_string(test) + "_" + std::to_string(q);
      v.push_back({name, [test, q, name] {
                     Scene s;
                     open_test(s, test);
                     for (int k = 1; k < q; ++k) {
                       const cards::Card& c = cards::card_table()[cards::card_of(test, k)];
                       s.answer(Way::keys, c.multiple && c.none == 1 ? 2 : 1);
                       s.next(Way::keys);
                     }
                     s.h.run(0.6);
                     snap(name);
                   }});
    }
  v.push_back({"card_highlight", [] {
                 Scene s;
                 open_test(s, 4);
                 s.go_to(2);
                 s.h.run(0.5);
                 snap("card_highlight");
               }});
  v.push_back({"card_answered", [] {
                 Scene s;
                 open_test(s, 7);
                 s.answer(Way::keys, 1);
                 s.h.run(0.5);
                 snap("card_answered");
               }});
  v.push_back({"card_multi", [] {
                 // The first multiple-choice card found, answered once.
                 for (int test = 1; test <= 15; ++test)
                   for (int q = 1; q <= cards::questions_of(test); ++q)
                     if (cards::card_table()[cards::card_of(test, q)].multiple) {
                       Scene s;
                       open_test(s, test);
                       for (int k = 1; k < q; ++k) {
                         const cards::Card& c = cards::card_table()[cards::card_of(test, k)];
                         s.answer(Way::keys, c.multiple && c.none == 1 ? 2 : 1);
                         s.next(Way::keys);
                       }
                       const cards::Card& c = cards::card_table()[cards::card_of(test, q)];
                       s.answer(Way::keys, c.none == 1 ? 2 : 1);
                       s.h.run(0.5);
                       snap("card_multi");
                       return;
                     }
               }});
  v.push_back({"card_mouse", [] {
                 Scene s;
                 engine::ui::set_screen_size(static_cast<float>(g_w), static_cast<float>(g_h));
                 s.boot(1, 0);
                 s.start_test(Way::mouse, 2);
                 s.h.hover(s.picture(1));
                 s.h.run(0.5);
                 snap("card_mouse");
               }});
  v.push_back({"message_box", [] {
                 Scene s;
                 open_test(s, 1);
                 s.go_to(cards::kNext);
                 s.h.key(engine::Key::Return);
                 s.h.run(1.0);
                 snap("message_box");
               }});
  v.push_back({"reading_t1", [] {
                 Scene s;
                 globals::user_name[0] = "Anna";
                 open_test(s, 1);
                 answer_all(s, 1);
                 s.h.run(2.0);
                 snap("reading_t1");
               }});
  v.push_back({"help_card", [] {
                 Scene s;
                 tests_scene(s, 1);
                 s.press(3);
                 s.press(2);
                 s.press(3);
                 s.press(10);
                 s.h.run(1.0);
                 snap("help_card");
               }});
  v.push_back({"redo_question", [] {
                 Scene s;
                 for (int q = 1; q <= cards::questions_of(1); ++q)
                   globals::user0_answers[cards::question_table()[cards::question_index(1, q)].slot] = 1;
                 tests_scene(s, 0);
                 s.press(10);
                 s.h.run(1.0);
                 snap("redo_question");
               }});
  v.push_back({"player_panel", [] {
                 vmtest::Harness h;
                 start_scene(h, 1);
                 h.click("MainButton1");
                 h.run(1.0);
                 snap("player_panel");
               }});
  v.push_back({"settings", [] {
                 vmtest::Harness h;
                 start_scene(h, 1);
                 h.click("SideMenu");
                 h.run(1.0);
                 snap("settings");
               }});
  v.push_back({"profiles", [] {
                 vmtest::Harness h;
                 globals::user_name[0] = "Alice";
                 start_scene(h, 1);
                 h.click("Carta");
                 h.run(1.5);
                 snap("profiles");
               }});
  v.push_back({"results_panel", [] {
                 vmtest::Harness h;
                 start_scene(h, 1);
                 h.click("MainButton5");
                 h.run(1.5);
                 snap("results_panel");
               }});
  v.push_back({"trophies", [] {
                 vmtest::Harness h;
                 start_scene(h, 1);
                 if (auto* t = h.find_any("SideTrophies")) t->set_active(true);
                 h.click("SideTrophies");
                 h.run(1.5);
                 snap("trophies");
               }});
  // The ad-supported edition's screens over the test list.
  auto ads = [](bool loaded) {
    globals::GL_DEMO = 1;
    globals::language = 1;
    engine::platform().set_runtime_platform(engine::RuntimePlatform::Android);
    if (loaded) {
      engine::ads::sdk().set_load_delay(0);
      engine::ads::sdk().update(engine::real_time());
      engine::ads::sdk().initialise(globals::appKey, true);
    }
  };
  v.push_back({"ads_consent", [ads] {
                 Scene s;
                 tests_scene(s, 0);
                 ads(false);
                 engine::instantiate(vellmira::gdpr_consent::kTemplate, s.h.find("Canvas"));
                 s.h.run(1.0);
                 snap("ads_consent");
               }});
  for (bool loaded : {true, false})
    v.push_back({loaded ? "ads_ready" : "ads_notready", [ads, loaded] {
                   Scene s;
                   tests_scene(s, 0);
                   ads(loaded);
                   s.h.frames(2);
                   globals::dialogue_open = 0;
                   if (loaded) {
                     if (auto* d = s.h.get<vellmira::demo>("demo")) d->Show_Interstitial_Ads();
                   } else {
                     engine::instantiate(vellmira::prepare_ads::kTemplate, s.h.find("Canvas"));
                   }
                   s.h.run(0.8);
                   snap(loaded ? "ads_ready" : "ads_notready");
                   if (!loaded) return;
                   s.h.click("button_watch");
                   s.h.run(0.5);
                   snap("ads_interstitial");
                 }});
  auto group = [](bool to_results) {
    Scene s;
    globals::players = 2;
    engine::ui::set_screen_size(static_cast<float>(g_w), static_cast<float>(g_h));
    s.boot(0, 1, false);
    globals::players = 2;
    s.h.boot({.scene = "tests"});
    s.h.run(2.3);
    s.start_test(Way::keys, 6);  // Mercury, 5 questions
    if (!to_results) {
      snap("group_handover");
      s.press(4);
      s.press(4);
      s.press(10);
      s.h.run(1.6);
      snap("group_card");
      return;
    }
    for (int p = 0; p < 2; ++p) {
      s.press(4);
      s.press(4);
      s.press(10);
      s.h.run(1.6);
      answer_all(s, 12);
      s.h.run(1.0);
    }
    s.h.run(1.5);
    snap("group_results");
    s.press(10);
    s.h.run(0.8);
    snap("group_results_panel");
  };
  v.push_back({"group_list", [] {
                 Scene s;
                 globals::players = 2;
                 engine::ui::set_screen_size(static_cast<float>(g_w), static_cast<float>(g_h));
                 s.boot(0, 1, false);
                 globals::players = 2;
                 s.h.boot({.scene = "tests"});
                 s.h.run(2.3);
                 snap("group_list");
               }});
  v.push_back({"group_handover", [group] { group(false); }});
  v.push_back({"group_results", [group] { group(true); }});
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) g_out = argv[1];
  if (argc > 3) g_w = std::atoi(argv[2]), g_h = std::atoi(argv[3]);
  const std::string only = argc > 4 ? argv[4] : "";
  if (g_w <= 0 || g_h <= 0) g_w = 1280, g_h = 720;
  std::filesystem::create_directories(g_out);
  IMG_Init(IMG_INIT_PNG);
  for (const Shot& s : shots())
    if (only.empty() || s.name.find(only) != std::string::npos) s.take();
  IMG_Quit();
  return 0;
}
