/*
 * Builds the list of named stops, each a function that brings the app to one or more screens and
 * hands them to a visitor. A stop creates its own Harness or Scene, which resets everything, so
 * stops share no state and can run alone or in any order. Within a stop the setup is applied after
 * that reset and before the boot, then input or direct calls open the screen and some game time
 * passes. arrive() then checks a condition read from the scene, the focus or a component, and
 * calls the visitor only if it holds.
 */
#include "test/support/screen_tour.h"

#include <gtest/gtest.h>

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
#include "src/readings/multiplayer_controller.h"
#include "src/start/app_0_main.h"
#include "src/start/settings_panel.h"
#include "src/tests/app_2_testing.h"
#include "src/textentry/input_emails.h"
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

// A stop visits its screen only when the screen is what the harness shows: a renamed button or
// a changed road fails the walk instead of handing the visitor the screen it started from.
void arrive(const Visit& at, const std::string& screen, Harness& h, bool reached) {
  if (!reached) {
    // The failure is non-fatal and the return leaves only this function, so the stop goes on to
    // its later screens and each one missed is reported by name.
    ADD_FAILURE() << "the tour did not reach " << screen << " (scene " << h.scene() << ", focus "
                  << globals::dialogue_open << ")";
    return;
  }
  at(screen, h);
}

// The message box shows the message `code`.
bool box_shows(const Harness& h, std::string_view code) {
  // find() sees active objects only, while get() also finds hidden ones. Asking find() first keeps
  // a closed box that is still in the scene from counting as shown.
  auto* p = h.find("Template_Popup(Clone)") ? h.get<vellmira::popup>("Template_Popup(Clone)") : nullptr;
  return p && p->code == code;
}

// Null unless the address screen is active, so callers have to test the pointer before reading its
// fields.
vellmira::input_emails* address_screen(const Harness& h) {
  return h.find("input_emails(Clone)") ? h.get<vellmira::input_emails>("input_emails(Clone)") : nullptr;
}

// The question screen shows card `q` of `test`.
bool shows_card(const Harness& h, int test, int q) {
  auto* c = h.find("testing_card") ? h.get<vellmira::app_2_testing>("testing_card") : nullptr;
  // Cards are numbered through the whole table, not per test, so the test and question are turned
  // into a card index before comparing.
  return c && c->current_card() == cards::card_of(test, q);
}

// The setup's language, size class and screen, set after the harness has reset everything.
void apply(const TourSetup& t) {
  globals::language = t.language;
  globals::GL_GUISIZE = t.size_class;
  // An explicit width wins. Without one, size class 1 gives 2400 and any other class 1920, so with
  // no height either the screen is 2400x1080 or 1920x1080.
  const int w = t.width > 0 ? t.width : t.size_class == 1 ? 2400 : 1920;
  const int h = t.height > 0 ? t.height : 1080;
  engine::ui::set_screen_size(static_cast<float>(w), static_cast<float>(h));
  // Without a dpi in the setup, a size class other than 0 gets 480. Class 0 yields 0, which skips
  // the override and leaves the platform's own value in force.
  if (const float dpi = t.dpi > 0 ? t.dpi : t.size_class != 0 ? 480.f : 0.f; dpi > 0)
    engine::platform().override_dpi(dpi);
  // Only the phone case sets the platform; otherwise the one left by the reset stays.
  if (t.phone) engine::platform().set_runtime_platform(engine::RuntimePlatform::Android);
}

// Answers every question of the test on screen that way and goes on; visits each card first.
void answer_all(Scene& s, int test, const std::function<void(int)>& at_card = {}, Way way = Way::keys) {
  const int n = cards::questions_of(test);
  for (int q = 1; q <= n; ++q) {
    // Called before the answer is given, so the visitor sees the card untouched. The default
    // argument is an empty function, which tests false and is skipped.
    if (at_card) at_card(q);
    const cards::Card& c = cards::card_table()[cards::card_of(test, q)];
    // Walks through the answers in turn and stays within 1..answers: with 4 answers, questions 1
    // to 5 pick 1, 2, 3, 4, 1.
    int a = (q - 1) % c.answers + 1;
    // A card with multiple set gets answer 1, unless that is the one named by none; then answer 2
    // is picked.
    if (c.multiple) a = c.none == 1 ? 2 : 1;
    s.answer(way, a);
    // Must follow each answer, since the next round expects the following card on screen.
    s.next(way);
  }
}

// Page (0..2) and button (1..6) of a test on the list.
void place_of(int test, int& page, int& button) {
  // The first two pages hold six tests each: test 6 is page 0 button 6, test 7 is page 1 button 1,
  // test 14 is page 2 button 2.
  page = test <= 6 ? 0 : test <= 12 ? 1 : 2;
  button = page == 0 ? test : page == 1 ? test - 6 : test - 12;
}

void tests_scene(Scene& s, const TourSetup& t, int page, int input = input_mode::kJoystick) {
  // Applied before the boot, so that the scene is built with the setup's language and screen size.
  apply(t);
  s.boot(input, page);
}

void open_test(Scene& s, const TourSetup& t, int test) {
  int page = 0, button = 1;
  place_of(test, page, button);
  tests_scene(s, t, page);
  // Buttons are counted within a page, so this relies on the scene having been booted on the page
  // that place_of() gave.
  s.start_test(Way::keys, button);
}

void start_scene(Harness& h, const TourSetup& t) {
  apply(t);
  // These are set between the reset and the boot: earlier they would be wiped, later the scene
  // would already have started without them.
  globals::GL_INPUT = input_mode::kMouse;
  globals::GL_DETAILS = 3;
  globals::device_has_mouse = 1;
  engine::ui::install_event_system();
  h.boot({.scene = "start"});
  h.run(1.5);
}

// The ad-supported edition over the test list.
void ads_edition(bool loaded) {
  // Switches a scene that is already running. The platform becomes Android even if the setup is
  // not for a phone.
  globals::GL_DEMO = 1;
  engine::platform().set_runtime_platform(engine::RuntimePlatform::Android);
  if (loaded) {
    vellmira::ads::sdk().set_load_delay(0);
    vellmira::ads::sdk().update(engine::real_time());
    vellmira::ads::sdk().initialise(globals::appKey, true);
  }
}

// Scene "tests" with two players, on a page of the list (the second by default).
void group_scene(Scene& s, const TourSetup& t, int page = 1) {
  apply(t);
  globals::players = 2;
  s.boot(input_mode::kJoystick, page, false);
  // Set again so that the second boot sees two players, whatever the first one left in the record.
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
                 // Booting can run the start of a run, which loads the state record, so the
                 // language is put back before the first frame.
                 globals::language = t.language;
                 h.run(2.0);
                 arrive(at, "companies", h, h.scene() == "companies" && h.active("Logo"));
               }});
  v.push_back({"menu", [](const TourSetup& t, const Visit& at) {
                 Harness h;
                 start_scene(h, t);
                 h.run(2.5);
                 arrive(at, "menu", h, h.scene() == "start" && globals::dialogue_open == focus::kNone);
                 // The same menu is visited twice, at rest and with the pointer on a button.
                 // hover() returns false if no active object has that name, and that fails the
                 // second visit.
                 const bool hovered = h.hover("MainButton2");
                 h.run(0.5);
                 arrive(at, "menu_hover", h, hovered);
               }});
  // The panels of the main menu, each opened by its button; `open` tells the panel on screen.
  struct Panel {
    // The names are string literals and the checks are lambdas without captures, so a Panel copied
    // into a stop stays valid after screen_tour() has returned.
    const char* name;
    const char* button;
    bool (*open)(const Harness&);
  };
  for (Panel p : {
           Panel{"player_panel", "MainButton1",
                 [](const Harness& h) {
                   auto* m = h.get<vellmira::app_0_main>("Game");
                   return m && m->MultiplayerMenu == 1;
                 }},
           Panel{"settings", "SideMenu",
                 [](const Harness& h) {
                   // Settings and trophies both give the focus kPanel, so the focus alone cannot
                   // tell them apart and the object is checked too.
                   return h.active("Settings") && globals::dialogue_open == focus::kPanel;
                 }},
           Panel{"profiles", "Carta",
                 [](const Harness& h) {
                   return h.active("Karteles") && globals::dialogue_open == focus::kProfileCards;
                 }},
           Panel{"results_panel", "MainButton5",
                 [](const Harness& h) {
                   return h.active("hand_outcome") && globals::dialogue_open == focus::kResults;
                 }},
           Panel{"trophies", "SideTrophies",
                 [](const Harness& h) {
                   return h.active("Trophies") && globals::dialogue_open == focus::kPanel;
                 }},
       })
    v.push_back({p.name, [p](const TourSetup& t, const Visit& at) {
                   // Phones show no trophies.
                   if (t.phone && std::string_view(p.name) == "trophies") return;
                   Harness h;
                   // Stored after the Harness has reset the state and before the scene starts, so
                   // the menu opens with a named user.
                   globals::user_name[0] = "Alice";
                   start_scene(h, t);
                   // click() finds active objects only, so the button is switched on first in case
                   // the menu keeps it hidden.
                   if (auto* o = h.find_any(p.button)) o->set_active(true);
                   const bool clicked = h.click(p.button);
                   h.run(1.5);
                   // If the click found nothing, open is not asked, and arrive() reports the stop
                   // as not reached.
                   arrive(at, p.name, h, clicked && p.open(h));
                 }});
  // The settings panel's language list and information text.
  struct SettingsView {
    const char* name;
    const char* button;
    vellmira::settings::View view;
  };
  for (SettingsView sv :
       {SettingsView{"languages", "Settings_Language", vellmira::settings::View::Languages},
        SettingsView{"information", "Settings_Info", vellmira::settings::View::Info}})
    v.push_back({sv.name, [sv](const TourSetup& t, const Visit& at) {
                   Harness h;
                   start_scene(h, t);
                   bool clicked = h.click("SideMenu");
                   h.run(1.5);
                   // The result of both clicks is carried along. If the first one failed, the
                   // second is not tried and the stop fails at arrive().
                   clicked = clicked && h.click(sv.button);
                   h.run(1.5);
                   auto* s = h.get<vellmira::settings>("Settings");
                   // Both views belong to the same panel, so open_view decides which of them is on
                   // screen.
                   arrive(at, sv.name, h, clicked && s && s->open_view == sv.view);
                 }});
  // The date picker over the profile card.
  v.push_back({"date_picker", [](const TourSetup& t, const Visit& at) {
                 Harness h;
                 start_scene(h, t);
                 bool clicked = h.click("Carta");
                 h.run(1.5);
                 clicked = clicked && h.click("input_birthdate");
                 h.run(1.5);
                 // The picker has a focus value of its own, which tells it from the profile card
                 // it was opened from.
                 arrive(at, "date_picker", h, clicked && globals::dialogue_open == focus::kDatePicker);
               }});
  for (int page = 0; page < 3; ++page)
    v.push_back({"list_" + std::to_string(page + 1), [page](const TourSetup& t, const Visit& at) {
                   // The page is captured by value, as the loop has long ended when the stop runs.
                   // Names count from 1, so page 0 is visited as list_1.
                   Scene s;
                   tests_scene(s, t, page);
                   arrive(at, "list_" + std::to_string(page + 1), s.h,
                          s.h.scene() == "tests" && globals::inittest == page &&
                              globals::dialogue_open == focus::kNone);
                 }});
  // The help card of every test, opened from its "?" button.
  v.push_back({"help_cards", [](const TourSetup& t, const Visit& at) {
                 for (int test = 1; test <= cards::kTestCount; ++test) {
                   // Declared inside the loop, so each Scene is gone before the next is built and
                   // no help card carries over to the next test.
                   Scene s;
                   int page = 0, button = 1;
                   place_of(test, page, button);
                   tests_scene(s, t, page);
                   // The list's handler is called directly, with the button number plus 10: test 8
                   // is on page 1 as button 2, so it gets 12.
                   s.list()->ClickInfoButton(10 + button);
                   s.h.run(1.0);
                   arrive(at, "help_card_t" + std::to_string(test), s.h,
                          s.h.active("info_box") && globals::dialogue_open == focus::kResults);
                 }
               }});
  v.push_back({"redo_question", [](const TourSetup& t, const Visit& at) {
                 Scene s;
                 // Gives every question of test 1 a stored answer before the scene boots.
                 // Confirming that test on the list then has to bring up the message checked
                 // below.
                 for (int q = 1; q <= cards::questions_of(1); ++q)
                   globals::user0_answers[cards::question_table()[cards::question_index(1, q)].slot] = 1;
                 tests_scene(s, t, 0);
                 s.press(nav::kConfirm);
                 s.h.run(1.0);
                 arrive(at, "redo_question", s.h, box_shows(s.h, "200|9"));
               }});
  // Every card of every test, then its reading.
  v.push_back({"cards", [](const TourSetup& t, const Visit& at) {
                 for (int test = 1; test <= cards::kTestCount; ++test) {
                   Scene s;
                   globals::user_name[0] = "Anna";
                   open_test(s, t, test);
                   const std::string tn = "t" + std::to_string(test);
                   // The lambda captures by reference, which is fine because answer_all() calls it
                   // only before returning. A wrong card fails its own visit, and the walk through
                   // the test continues.
                   answer_all(s, test, [&](int q) {
                     arrive(at, "qcard_" + tn + "_" + std::to_string(q), s.h, shows_card(s.h, test, q));
                   });
                   s.h.run(2.0);
                   arrive(at, "reading_" + tn, s.h, s.h.active("outcome"));
                 }
               }});
  v.push_back({"message_box", [](const TourSetup& t, const Visit& at) {
                 Scene s;
                 open_test(s, t, 1);
                 // Goes on without having answered the first card, which is what brings up the
                 // message.
                 s.go_to(cards::kNext);
                 s.h.key(engine::Key::Return);
                 s.h.run(1.0);
                 arrive(at, "message_box", s.h, box_shows(s.h, "201|57"));
                 // Closes the first message. While it is open, the keys would not reach the exit
                 // button that the next step needs.
                 s.h.key(engine::Key::Return);
                 s.h.run(1.0);
                 s.go_to(cards::kExit);
                 s.h.key(engine::Key::Return);
                 s.h.run(1.0);
                 arrive(at, "leave_question", s.h, box_shows(s.h, "201|0"));
               }});
  // The e-mail screens: the privacy notice, the address screen and the on-screen keyboard.
  v.push_back({"email", [](const TourSetup& t, const Visit& at) {
                 // Two passes with a fresh Harness each: with 0 the privacy notice comes up and
                 // the pass ends there, with 1 the address screen opens and, except on phones, the
                 // keyboard after it.
                 for (int agreed : {0, 1}) {
                   Harness h;
                   apply(t);
                   globals::GL_INPUT = input_mode::kJoystick;
                   // Needed for the last step, where Return is expected to open the on-screen
                   // keyboard.
                   globals::use_mykeyboard = 1;
                   globals::agreed_policy = agreed;
                   globals::string_email0 = "anna@example.org";
                   globals::string_email1 = "bo@example.com";
                   globals::string_email2 = "chris.long.address@example.net";
                   engine::ui::install_event_system();
                   h.boot({.scene = "tests"});
                   h.run(2.3);
                   vellmira::open_input_email(nullptr, "s", "m");
                   h.run(2.0);
                   // Looked up after the screen has had time to open. The pointer is null if it
                   // did not, which the conditions below test first.
                   const vellmira::input_emails* e = address_screen(h);
                   if (!agreed) {
                     arrive(at, "privacy_notice", h, e && e->show_privacy_policy == 1);
                     continue;
                   }
                   arrive(at, "email", h,
                          e && e->show_privacy_policy == 0 && globals::dialogue_open == focus::kPanel);
                   if (t.phone) continue;  // a phone types with its own keyboard
                   h.key(engine::Key::Return);
                   h.run(0.8);
                   arrive(at, "keyboard", h,
                          h.active("Template_Keyboard(Clone)") && globals::dialogue_open == focus::kOverlay);
                 }
               }});
  // The ad-supported edition's start-up message without internet access (the longest message).
  v.push_back({"ads_message", [](const TourSetup& t, const Visit& at) {
                 Scene s;
                 tests_scene(s, t, 0);
                 // Comes after the boot, so the list starts with GL_DEMO as it was, and the
                 // message is then opened by hand.
                 ads_edition(false);
                 vellmira::open_popup(engine::Template{"Template_Popup"}, s.h.find("Canvas"),
                                      vellmira::popup::enumPopupButtons::Yes_No, "204|28", "ads");
                 s.h.run(1.0);
                 arrive(at, "ads_message", s.h, box_shows(s.h, "204|28"));
               }});
  v.push_back({"ads_consent", [](const TourSetup& t, const Visit& at) {
                 Scene s;
                 tests_scene(s, t, 0);
                 ads_edition(false);
                 // The template is put under the canvas directly, so this visit does not depend on
                 // the app deciding to ask for consent. Its instance is found under the template's
                 // name with (Clone) added.
                 engine::instantiate(vellmira::gdpr_consent::kTemplate, s.h.find("Canvas"));
                 s.h.run(1.0);
                 arrive(at, "ads_consent", s.h,
                        s.h.active(std::string(vellmira::gdpr_consent::kTemplate) + "(Clone)"));
               }});
  for (bool loaded : {true, false})
    v.push_back({loaded ? "ads_ready" : "ads_notready", [loaded](const TourSetup& t, const Visit& at) {
                   Scene s;
                   tests_scene(s, t, 0);
                   ads_edition(loaded);
                   s.h.frames(2);
                   // Frees the focus, so that a dialogue opened during those frames does not stand
                   // in the way of the ad screen.
                   globals::dialogue_open = focus::kNone;
                   if (loaded) {
                     // A loaded ad is shown through the demo component, while the other case
                     // creates the screen itself. Both must end with the same template active; if
                     // the component is missing, the check below fails.
                     if (auto* d = s.h.get<vellmira::demo>("demo")) d->Show_Interstitial_Ads();
                   } else {
                     engine::instantiate(vellmira::prepare_ads::kTemplate, s.h.find("Canvas"));
                   }
                   s.h.run(0.8);
                   arrive(at, loaded ? "ads_ready" : "ads_notready", s.h,
                          s.h.active(std::string(vellmira::prepare_ads::kTemplate) + "(Clone)"));
                   // Only a loaded ad can be watched, so the other stop ends here.
                   if (!loaded) return;
                   const bool watched = s.h.click("button_watch");
                   s.h.run(0.5);
                   arrive(at, "ads_interstitial", s.h,
                          watched && s.h.active(std::string(vellmira::kTemplateInterstitial) + "(Clone)"));
                 }});
  v.push_back({"group", [](const TourSetup& t, const Visit& at) {
                 Scene s;
                 group_scene(s, t);
                 arrive(at, "group_list", s.h, s.h.scene() == "tests" && globals::players == 2);
                 s.start_test(Way::keys, 6);  // Mercury, 5 questions
                 arrive(at, "group_handover", s.h, globals::dialogue_open == focus::kHandOver);
                 // The players take turns, and each turn begins at the hand-over screen, which the
                 // three presses leave.
                 for (int p = 0; p < 2; ++p) {
                   s.press(nav::kRight);
                   s.press(nav::kRight);
                   s.press(nav::kConfirm);
                   s.h.run(1.6);
                   // Visited for the first player only, as the second goes through the same cards.
                   if (p == 0) arrive(at, "group_card", s.h, shows_card(s.h, 12, 1));
                   answer_all(s, 12);
                   s.h.run(1.0);
                 }
                 s.h.run(1.5);
                 arrive(at, "group_results", s.h, globals::dialogue_open == focus::kGroupResults);
                 s.press(nav::kConfirm);
                 s.h.run(0.8);
                 // Kept for the rest of the stop. It is null if the controller is not there, so
                 // each later use tests it.
                 auto* results = s.h.get<vellmira::multiplayer_controller>("multiplayer_controller");
                 arrive(at, "group_results_panel", s.h,
                        results && results->canimator && results->canimator->is_tag(0, "in"));
                 // Scrolled to the end by touch, the panel peeks in.
                 s.press(nav::kBack);
                 s.h.run(0.5);
                 // Switches to touch before the scrollbar moves, because the peeking panel is
                 // expected in that input mode only. The value 0 is the end of the list.
                 if (results) results->Activated_Touch();
                 if (results && results->big_scrollbar) results->big_scrollbar->set_value(0);
                 s.h.run(0.6);
                 // The tag tells the two states apart: "in" above is the panel fully opened,
                 // "playing" the panel peeking in.
                 arrive(at, "group_results_peek", s.h,
                        globals::GL_INPUT == input_mode::kTouch && results && results->canimator &&
                            results->canimator->is_tag(0, "playing"));
               }});
  // The group cards of the other tests whose readings label the hand: the fingers as a whole,
  // each finger and the extras, each card showing its own label. Played by touch, as quickly.
  v.push_back({"group_labels", [](const TourSetup& t, const Visit& at) {
                 for (int test = 7; test <= cards::kTestCount; ++test) {
                   if (test == 12) continue;  // the group stop's own test
                   // Each test starts with a new Scene, so answers given by the two players before
                   // do not count in the next results.
                   Scene s;
                   int page = 0, button = 1;
                   place_of(test, page, button);
                   group_scene(s, t, page);
                   s.start_test(Way::keys, button);
                   for (int p = 0; p < 2; ++p) {
                     // Leaves the hand-over screen by touching its button, where the group stop
                     // uses the keys.
                     s.use(Way::touch, "multi_leave");
                     s.h.run(1.6);
                     // The empty function skips the visits to the single cards, since this stop is
                     // only after the results.
                     answer_all(s, test, {}, Way::touch);
                     s.h.run(1.0);
                   }
                   s.h.run(1.5);
                   // test_selected is compared too, so that the results of a different test,
                   // opened by a wrong page or button, do not pass.
                   arrive(at, "group_results_t" + std::to_string(test), s.h,
                          globals::dialogue_open == focus::kGroupResults && globals::test_selected == test);
                 }
               }});
  return v;
}

}  // namespace vmtest
