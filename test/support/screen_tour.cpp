#include "test/support/screen_tour.h"

#include "engine/platform/platform.h"
#include "engine/scene/scene.h"
#include "src/core/ads_sdk.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "src/core/ads.h"
#include "src/core/gdpr_consent.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/popup.h"
#include "src/core/prepare_ads.h"
#include "src/textentry/input_emails_internet.h"
#include "src/tests/app_1_tests.h"
#include "test/support/tests_scenario.h"

namespace vmtest {

namespace {

using tests_scenario::Scene;
using tests_scenario::Way;
using vellmira::globals;
namespace cards = vellmira::cards;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;
namespace nav = vellmira::nav;

// The setup's language, size class and screen, set after the harness has reset everything.
void apply(const TourSetup& t) {
  globals::language = t.language;
  globals::GL_GUISIZE = t.size_class;
  const int w = t.width > 0 ? t.width : t.size_class == 1 ? 2400 : 1920;
  const int h = t.height > 0 ? t.height : 1080;
  engine::ui::set_screen_size(static_cast<float>(w), static_cast<float>(h));
}

// Answers every question of the test on screen by keys and goes on; visits each card first.
void answer_all(Scene& s, int test, const std::function<void(int)>& at_card = {}) {
  const int n = cards::questions_of(test);
  for (int q = 1; q <= n; ++q) {
    if (at_card) at_card(q);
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

void tests_scene(Scene& s, const TourSetup& t, int page, int input = input_mode::kJoystick) {
  apply(t);
  s.boot(input, page);
}

void open_test(Scene& s, const TourSetup& t, int test) {
  int page = 0, button = 1;
  place_of(test, page, button);
  tests_scene(s, t, page);
  s.start_test(Way::keys, button);
}

void start_scene(Harness& h, const TourSetup& t) {
  apply(t);
  globals::GL_INPUT = input_mode::kMouse;
  globals::GL_DETAILS = 3;
  globals::device_has_mouse = 1;
  engine::ui::install_event_system();
  h.boot({.scene = "start"});
  h.run(1.5);
}

// The ad-supported edition over the test list.
void ads_edition(bool loaded) {
  globals::GL_DEMO = 1;
  engine::platform().set_runtime_platform(engine::RuntimePlatform::Android);
  if (loaded) {
    vellmira::ads::sdk().set_load_delay(0);
    vellmira::ads::sdk().update(engine::real_time());
    vellmira::ads::sdk().initialise(globals::appKey, true);
  }
}

// Scene "tests" with two players, on the second page of the list.
void group_scene(Scene& s, const TourSetup& t) {
  apply(t);
  globals::players = 2;
  s.boot(input_mode::kJoystick, 1, false);
  globals::players = 2;
  s.h.boot({.scene = "tests"});
  s.h.run(2.3);
}

}  // namespace

std::vector<TourStop> screen_tour() {
  std::vector<TourStop> v;
  v.push_back({"companies", [](const TourSetup& t, const Visit& at) {
                 Harness h;
                 apply(t);
                 h.boot({.scene = "companies"});
                 globals::language = t.language;
                 h.run(2.0);
                 at("companies", h);
               }});
  v.push_back({"menu", [](const TourSetup& t, const Visit& at) {
                 Harness h;
                 start_scene(h, t);
                 h.run(2.5);
                 at("menu", h);
                 h.hover("MainButton2");
                 h.run(0.5);
                 at("menu_hover", h);
               }});
  struct Panel {
    const char* name;
    const char* button;
  };
  for (Panel p : {Panel{"player_panel", "MainButton1"}, Panel{"settings", "SideMenu"},
                  Panel{"profiles", "Carta"}, Panel{"results_panel", "MainButton5"},
                  Panel{"trophies", "SideTrophies"}})
    v.push_back({p.name, [p](const TourSetup& t, const Visit& at) {
                   Harness h;
                   globals::user_name[0] = "Alice";
                   start_scene(h, t);
                   if (auto* o = h.find_any(p.button)) o->set_active(true);
                   h.click(p.button);
                   h.run(1.5);
                   at(p.name, h);
                 }});
  for (int page = 0; page < 3; ++page)
    v.push_back({"list_" + std::to_string(page + 1), [page](const TourSetup& t, const Visit& at) {
                   Scene s;
                   tests_scene(s, t, page);
                   at("list_" + std::to_string(page + 1), s.h);
                 }});
  // The help card of every test, opened from its "?" button.
  v.push_back({"help_cards", [](const TourSetup& t, const Visit& at) {
                 for (int test = 1; test <= cards::kTestCount; ++test) {
                   Scene s;
                   int page = 0, button = 1;
                   place_of(test, page, button);
                   tests_scene(s, t, page);
                   s.list()->ClickInfoButton(10 + button);
                   s.h.run(1.0);
                   at("help_card_t" + std::to_string(test), s.h);
                 }
               }});
  v.push_back({"redo_question", [](const TourSetup& t, const Visit& at) {
                 Scene s;
                 for (int q = 1; q <= cards::questions_of(1); ++q)
                   globals::user0_answers[cards::question_table()[cards::question_index(1, q)].slot] = 1;
                 tests_scene(s, t, 0);
                 s.press(nav::kConfirm);
                 s.h.run(1.0);
                 at("redo_question", s.h);
               }});
  // Every card of every test, then its reading.
  v.push_back({"cards", [](const TourSetup& t, const Visit& at) {
                 for (int test = 1; test <= cards::kTestCount; ++test) {
                   Scene s;
                   globals::user_name[0] = "Anna";
                   open_test(s, t, test);
                   const std::string tn = "t" + std::to_string(test);
                   answer_all(s, test,
                              [&](int q) { at("qcard_" + tn + "_" + std::to_string(q), s.h); });
                   s.h.run(2.0);
                   at("reading_" + tn, s.h);
                 }
               }});
  v.push_back({"message_box", [](const TourSetup& t, const Visit& at) {
                 Scene s;
                 open_test(s, t, 1);
                 s.go_to(cards::kNext);
                 s.h.key(engine::Key::Return);
                 s.h.run(1.0);
                 at("message_box", s.h);
                 s.h.key(engine::Key::Return);
                 s.h.run(1.0);
                 s.go_to(cards::kExit);
                 s.h.key(engine::Key::Return);
                 s.h.run(1.0);
                 at("leave_question", s.h);
               }});
  // The e-mail screens: the privacy notice, the address screen and the on-screen keyboard.
  v.push_back({"email", [](const TourSetup& t, const Visit& at) {
                 for (int agreed : {0, 1}) {
                   Harness h;
                   apply(t);
                   globals::GL_INPUT = input_mode::kJoystick;
                   globals::use_mykeyboard = 1;
                   globals::agreed_policy = agreed;
                   engine::ui::install_event_system();
                   h.boot({.scene = "tests"});
                   h.run(2.3);
                   vellmira::open_input_email(nullptr, "s", "m");
                   h.run(2.0);
                   if (!agreed) {
                     at("privacy_notice", h);
                     continue;
                   }
                   at("email", h);
                   h.key(engine::Key::Return);
                   h.run(0.8);
                   at("keyboard", h);
                 }
               }});
  // The ad-supported edition's start-up message without internet access (the longest message).
  v.push_back({"ads_message", [](const TourSetup& t, const Visit& at) {
                 Scene s;
                 tests_scene(s, t, 0);
                 ads_edition(false);
                 vellmira::open_popup(engine::Template{"Template_Popup"}, s.h.find("Canvas"),
                                      vellmira::popup::enumPopupButtons::Yes_No, "204|28", "ads");
                 s.h.run(1.0);
                 at("ads_message", s.h);
               }});
  v.push_back({"ads_consent", [](const TourSetup& t, const Visit& at) {
                 Scene s;
                 tests_scene(s, t, 0);
                 ads_edition(false);
                 engine::instantiate(vellmira::gdpr_consent::kTemplate, s.h.find("Canvas"));
                 s.h.run(1.0);
                 at("ads_consent", s.h);
               }});
  for (bool loaded : {true, false})
    v.push_back({loaded ? "ads_ready" : "ads_notready", [loaded](const TourSetup& t, const Visit& at) {
                   Scene s;
                   tests_scene(s, t, 0);
                   ads_edition(loaded);
                   s.h.frames(2);
                   globals::dialogue_open = focus::kNone;
                   if (loaded) {
                     if (auto* d = s.h.get<vellmira::demo>("demo")) d->Show_Interstitial_Ads();
                   } else {
                     engine::instantiate(vellmira::prepare_ads::kTemplate, s.h.find("Canvas"));
                   }
                   s.h.run(0.8);
                   at(loaded ? "ads_ready" : "ads_notready", s.h);
                   if (!loaded) return;
                   s.h.click("button_watch");
                   s.h.run(0.5);
                   at("ads_interstitial", s.h);
                 }});
  v.push_back({"group", [](const TourSetup& t, const Visit& at) {
                 Scene s;
                 group_scene(s, t);
                 at("group_list", s.h);
                 s.start_test(Way::keys, 6);  // Mercury, 5 questions
                 at("group_handover", s.h);
                 for (int p = 0; p < 2; ++p) {
                   s.press(nav::kRight);
                   s.press(nav::kRight);
                   s.press(nav::kConfirm);
                   s.h.run(1.6);
                   if (p == 0) at("group_card", s.h);
                   answer_all(s, 12);
                   s.h.run(1.0);
                 }
                 s.h.run(1.5);
                 at("group_results", s.h);
                 s.press(nav::kConfirm);
                 s.h.run(0.8);
                 at("group_results_panel", s.h);
               }});
  return v;
}

}  // namespace vmtest
