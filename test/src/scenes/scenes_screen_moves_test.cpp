// Every screen that keys drive moves its highlight the way the screen is drawn, at every window
// shape: each screen is opened as a user opens it, each of its items highlighted and each key
// pressed on it, and the moves that result are held against where the items stand. The
// question cards and the test list have checks of their own (tests_cards_layout_test,
// tests_list_test), the privacy notice too (scenes_privacy_notice_test). The moves that a
// screen's graph makes impossible to show are named with their reasons.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "src/core/card_table.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/popup.h"
#include "src/readings/multiplayer.h"
#include "src/readings/multiplayer_controller.h"
#include "src/readings/outcome.h"
#include "src/readings/results.h"
#include "src/start/app_0_main.h"
#include "src/start/date_picker.h"
#include "src/start/karteles.h"
#include "src/start/settings_panel.h"
#include "src/tests/app_1_tests.h"
#include "src/tests/info_box.h"
#include "src/textentry/input_emails.h"
#include "src/textentry/input_emails_internet.h"
#include "src/textentry/keyboard.h"
#include "src/textentry/keyboard_keys.h"
#include "test/src/tests/screen_moves.h"
#include "test/support/harness.h"
#include "test/support/tests_scenario.h"

namespace {

using screen_moves::Excuse;
using vellmira::globals;
namespace nav = vellmira::nav;
namespace input_mode = vellmira::input_mode;

// One screen as keys drive it: how it opens, where its items stand, how one is highlighted and
// what a key does on it (the highlight it leaves).
struct Screen {
  const char* name;
  std::function<bool(tests_scenario::Scene&)> open;
  std::function<std::map<int, engine::Object*>(vmtest::Harness&)> items;
  std::function<void(vmtest::Harness&, int item)> highlight;
  std::function<void(vmtest::Harness&, int key)> press;
  std::vector<int> keys = {nav::kUp, nav::kDown, nav::kLeft, nav::kRight};
  std::vector<Excuse> excuses;
};

// Whether a box keys reach has gone, by the screen's name; back, pressed at most three times,
// leaves each of them.
const std::map<std::string, std::function<bool(vmtest::Harness&)>>& gone() {
  using F = std::function<bool(vmtest::Harness&)>;
  static const std::map<std::string, F> g = {
      {"player panel",
       [](vmtest::Harness& h) { return h.get<vellmira::app_0_main>("Game")->MultiplayerMenu == 0; }},
      {"settings", [](vmtest::Harness&) { return globals::dialogue_open == vellmira::focus::kNone; }},
      {"settings languages",
       [](vmtest::Harness&) { return globals::dialogue_open == vellmira::focus::kNone; }},
      {"profile card",
       [](vmtest::Harness&) { return globals::dialogue_open == vellmira::focus::kNone; }},
      {"date picker",
       [](vmtest::Harness& h) { return h.find("Template_FindDate(Clone)") == nullptr; }},
      {"results panel",
       [](vmtest::Harness&) { return globals::dialogue_open == vellmira::focus::kNone; }},
      {"help card", [](vmtest::Harness& h) { return !h.active("info_box"); }},
      {"e-mail screen", [](vmtest::Harness& h) { return h.find("input_emails(Clone)") == nullptr; }},
      {"keyboard", [](vmtest::Harness& h) { return h.find("Template_Keyboard(Clone)") == nullptr; }},
      {"hand-over keyboard",
       [](vmtest::Harness& h) { return h.find("Template_Keyboard(Clone)") == nullptr; }},
      {"hand-over card",
       [](vmtest::Harness&) { return globals::dialogue_open != vellmira::focus::kHandOver; }},
      {"message box", [](vmtest::Harness& h) { return h.find("Template_Popup(Clone)") == nullptr; }},
  };
  return g;
}

template <class T>
T* get(vmtest::Harness& h, const char* name) {
  return h.find(name) ? h.get<T>(name) : nullptr;
}
engine::Object* of(const engine::Handle<engine::Image>& i) { return i ? i->object() : nullptr; }
engine::Object* of(const engine::Handle<engine::Object>& o) { return o.get(); }

bool start_scene(tests_scenario::Scene& s) {
  vmtest::Harness& h = s.h;
  globals::GL_INPUT = input_mode::kJoystick;
  globals::GL_DETAILS = 3;
  globals::language = 1;
  if (!h.boot({.scene = "start"})) return false;
  h.run(1.6);
  return get<vellmira::app_0_main>(h, "Game") != nullptr;
}
vellmira::app_0_main& menu(vmtest::Harness& h) { return *h.get<vellmira::app_0_main>("Game"); }

bool tests_scene(tests_scenario::Scene& s, int page = 0) {
  globals::language = 1;
  s.boot(input_mode::kJoystick, page, false);
  if (!s.h.boot({.scene = "tests"})) return false;
  s.h.run(2.3);
  return true;
}

void press_key(vmtest::Harness& h, int key) { tests_scenario::press_nav(h, key, 0.6); }

// The main menu's items: the five buttons 1..5, the profile card 6, the settings cog 8.
std::map<int, engine::Object*> main_items(vmtest::Harness& h) {
  auto& m = menu(h);
  std::map<int, engine::Object*> out;
  for (int i = 1; i <= 5; ++i) out[i] = of(m.button_img[i]);
  out[6] = of(m.carta_img);
  out[8] = of(m.sidemenu);
  return out;
}

std::vector<Screen> screens() {
  std::vector<Screen> v;
  // The main menu: the profile card hangs where the menu's layout puts it, above the logo and
  // left of the buttons, and the cog keeps the top left corner.
  const char* kCardAside =
      "the profile card hangs left of the buttons, above the logo: up from the first button and down "
      "from the card go across more than up or down";
  const char* kOverTheCard = "left from the buttons leads to the cog in the corner, past the card between";
  v.push_back({"main menu",
               start_scene,
               main_items,
               [](vmtest::Harness& h, int i) { menu(h).ChooseButton(i); },
               [](vmtest::Harness& h, int k) { menu(h).myTouchJoystick(k); },
               {nav::kUp, nav::kDown, nav::kLeft, nav::kRight},
               {{1, 6, kCardAside, true},
                {6, 1, kCardAside, true},
                {1, 8, kOverTheCard, true},
                {2, 8, kOverTheCard, true},
                {3, 8, kOverTheCard, true},
                {4, 8, kOverTheCard, true},
                {5, 8, kOverTheCard, true},
                {8, 1, "the cog's right and down lead to the first button, past the card", true}}});
  // The player-count panel: a column (left and right close it).
  v.push_back({"player panel",
               [](tests_scenario::Scene& s) {
                 vmtest::Harness& h = s.h;
                 if (!start_scene(s)) return false;
                 menu(h).ChooseButton(1);
                 press_key(h, nav::kConfirm);
                 return menu(h).MultiplayerMenu == 1;
               },
               [](vmtest::Harness& h) {
                 std::map<int, engine::Object*> out;
                 for (int i = 1; i <= 5; ++i) out[i] = of(menu(h).player_rects[i]);
                 return out;
               },
               [](vmtest::Harness& h, int i) { menu(h).ChooseMuliplayerButton(i); },
               [](vmtest::Harness& h, int k) { menu(h).myTouchJoystick(k); },
               {nav::kUp, nav::kDown}});
  // The settings panel's main row, the consent button drawn in it (keys never reach it).
  auto settings = [](vmtest::Harness& h) { return get<vellmira::settings>(h, "Settings"); };
  auto open_settings = [settings](tests_scenario::Scene& s) {
    vmtest::Harness& h = s.h;
    if (!start_scene(s)) return false;
    menu(h).ChooseButton(8);
    press_key(h, nav::kConfirm);
    return settings(h) && globals::dialogue_open == vellmira::focus::kPanel;
  };
  v.push_back({"settings", open_settings,
               [settings](vmtest::Harness& h) {
                 auto* s = settings(h);
                 return std::map<int, engine::Object*>{{1, of(s->img_ok)},    {2, of(s->img_music)},
                                                       {3, of(s->img_sound)}, {4, of(s->img_lang)},
                                                       {5, of(s->img_info)},  {6, of(s->img_gdbr)}};
               },
               [settings](vmtest::Harness& h, int i) {
                 if (i <= 5) settings(h)->SelectButton(i);
               },
               [settings](vmtest::Harness& h, int k) { settings(h)->myTouchJoystick(k); }});
  // Its language list, a column over the language button.
  v.push_back({"settings languages",
               [open_settings, settings](tests_scenario::Scene& s) {
                 vmtest::Harness& h = s.h;
                 if (!open_settings(s)) return false;
                 settings(h)->SelectButton(4);
                 press_key(h, nav::kConfirm);
                 return globals::joystickno == 10;
               },
               [settings](vmtest::Harness& h) {
                 auto* s = settings(h);
                 std::map<int, engine::Object*> out;
                 for (int i = 0; i < 8; ++i)
                   out[10 + i] = s->text[i] ? s->text[i]->object() : nullptr;
                 out[18] = of(s->img_lang);
                 return out;
               },
               [settings](vmtest::Harness& h, int i) { settings(h)->SelectButtonLanguage(i); },
               [settings](vmtest::Harness& h, int k) { settings(h)->myTouchJoystick(k); }});
  // The profile card: a column of the tabs, the fields and OK (left and right change the tab).
  auto cards = [](vmtest::Harness& h) { return get<vellmira::karteles>(h, "Karteles"); };
  const char* kTabs =
      "the profiles' tabs stand in a row over the card: up from the name leads to the selected one's "
      "tab, wherever it stands in the row, and down from it back";
  auto open_cards = [cards](tests_scenario::Scene& s) {
    vmtest::Harness& h = s.h;
    if (!start_scene(s)) return false;
    menu(h).ChooseButton(6);
    press_key(h, nav::kConfirm);
    h.run(1.0);
    return cards(h) && globals::dialogue_open == vellmira::focus::kProfileCards;
  };
  v.push_back({"profile card",
               open_cards,
               [cards](vmtest::Harness& h) {
                 auto* c = cards(h);
                 const int p = std::max(0, globals::selected_profile());
                 return std::map<int, engine::Object*>{
                     {6, of(c->tabdown[p])},        {5, of(c->input_name_img)},
                     {4, of(c->input_surname_img)}, {3, of(c->input_birtdate_img)},
                     {2, of(c->input_male_img)},    {1, of(c->ok_button)}};
               },
               [cards](vmtest::Harness& h, int i) { cards(h)->SelectButtons(i); },
               [cards](vmtest::Harness& h, int k) { cards(h)->myTouchJoystick(k); },
               {nav::kUp, nav::kDown},
               {{5, 6, kTabs, true}, {6, 5, kTabs, true}}});
  // The date picker: its three columns in a row over OK (up and down step a column).
  auto picker = [](vmtest::Harness& h) {
    return get<vellmira::finddate>(h, "Template_FindDate(Clone)");
  };
  v.push_back(
      {"date picker",
       [open_cards, cards, picker](tests_scenario::Scene& s) {
         vmtest::Harness& h = s.h;
         if (!open_cards(s)) return false;
         cards(h)->SelectButtons(3);
         press_key(h, nav::kConfirm);
         h.run(0.6);
         return picker(h) != nullptr;
       },
       [picker](vmtest::Harness& h) {
         auto* f = picker(h);
         return std::map<int, engine::Object*>{
             {1, of(f->ok_button)}, {2, of(f->white[0])}, {3, of(f->white[1])}, {4, of(f->white[2])}};
       },
       [picker](vmtest::Harness& h, int i) { picker(h)->SetButton(i); },
       [picker](vmtest::Harness& h, int k) {
         if (k == nav::kLeft || k == nav::kRight || (k == nav::kUp && globals::joystickno == 1))
           picker(h)->myTouchJoystick(k);
       },
       {nav::kUp, nav::kDown, nav::kLeft, nav::kRight},
       {{2, 1, "left from the first column, the row's start, comes round to OK under the row", false, true},
        {4, 1, "right from the last column, the row's end, comes round to OK under the row", false, true}}});
  // The results panel: the hand's fifteen spots stand where the hand's features are, and left
  // and right walk them in test order, then e-mail and exit, round: every move is a step of
  // that walk, wherever it leads.
  auto results = [](vmtest::Harness& h) { return get<vellmira::hand_outcome>(h, "hand_outcome"); };
  std::vector<Excuse> walk;
  {
    const int ring[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 20, 21};
    for (int i = 0; i < 17; ++i) {
      const int a = ring[i], b = ring[(i + 1) % 17];
      walk.push_back({a, b, "left and right walk the spots in test order, not where they stand", true, true});
      walk.push_back({b, a, "left and right walk the spots in test order, not where they stand", true, true});
    }
  }
  v.push_back({"results panel",
               [results](tests_scenario::Scene& s) {
                 vmtest::Harness& h = s.h;
                 if (!start_scene(s)) return false;
                 menu(h).ChooseButton(5);
                 press_key(h, nav::kConfirm);
                 h.run(1.0);
                 return results(h) && globals::dialogue_open == vellmira::focus::kResults;
               },
               [results](vmtest::Harness& h) {
                 auto* r = results(h);
                 std::map<int, engine::Object*> out;
                 for (int i = 1; i <= 15; ++i) out[i] = of(r->im_no[i - 1]);
                 out[20] = of(r->img_button_email);
                 out[21] = of(r->img_button_exit);
                 return out;
               },
               [results](vmtest::Harness& h, int i) { results(h)->SelectButton(i); },
               [results](vmtest::Harness& h, int k) { results(h)->myTouchJoystick(k); },
               {nav::kLeft, nav::kRight},
               walk});
  // The help card of the first test: e-mail and exit in a row.
  auto help = [](vmtest::Harness& h) { return get<vellmira::info_box>(h, "info_box"); };
  v.push_back({"help card",
               [help](tests_scenario::Scene& s) {
                 if (!tests_scene(s)) return false;
                 s.list()->ClickInfoButton(11);
                 s.h.run(1.0);
                 return help(s.h) != nullptr;
               },
               [help](vmtest::Harness& h) {
                 return std::map<int, engine::Object*>{{1, of(help(h)->img_button_exit)},
                                                       {2, of(help(h)->img_button_email)}};
               },
               [help](vmtest::Harness& h, int i) { help(h)->SelectButton(i); },
               [help](vmtest::Harness& h, int k) { help(h)->myTouchJoystick(k); }});
  // The reading card after the first test: e-mail, more tests and exit in a row.
  auto reading = [](vmtest::Harness& h) { return get<vellmira::outcome>(h, "outcome"); };
  v.push_back({"reading card",
               [reading](tests_scenario::Scene& s) {
                 if (!tests_scene(s)) return false;
                 s.start_test(tests_scenario::Way::keys, 1);
                 for (int q = 1; q <= vellmira::cards::questions_of(1); ++q) {
                   const auto& c = vellmira::cards::card_table()[vellmira::cards::card_of(1, q)];
                   s.answer(tests_scenario::Way::keys, c.multiple && c.none == 1 ? 2 : 1);
                   s.next(tests_scenario::Way::keys);
                 }
                 s.h.run(2.0);
                 return reading(s.h) && s.h.active("outcome");
               },
               [reading](vmtest::Harness& h) {
                 auto* o = reading(h);
                 return std::map<int, engine::Object*>{{1, of(o->img_button_email)},
                                                       {2, of(o->img_button_again)},
                                                       {3, of(o->img_button_exit)}};
               },
               [reading](vmtest::Harness& h, int i) { reading(h)->SelectButton(i); },
               [reading](vmtest::Harness& h, int k) { reading(h)->myTouchJoystick(k); }});
  // The e-mail screen with two addresses kept: the field row, the rows under it and the close
  // button at the list's top left, which left from every row leads to.
  auto email = [](vmtest::Harness& h) {
    return get<vellmira::input_emails>(h, "input_emails(Clone)");
  };
  auto open_email = [email](tests_scenario::Scene& s) {
    if (!tests_scene(s)) return false;
    globals::use_mykeyboard = 1;
    globals::agreed_policy = 1;
    globals::string_email0 = "ann@example.com";
    globals::string_email1 = "bo@example.com";
    vellmira::open_input_email(nullptr, "s", "m");
    s.h.run(2.0);
    return email(s.h) && globals::dialogue_open == vellmira::focus::kPanel;
  };
  v.push_back({"e-mail screen",
               open_email,
               [email](vmtest::Harness& h) {
                 auto* e = email(h);
                 std::map<int, engine::Object*> out = {{1, of(e->img_input)}, {10, of(e->exit)}};
                 for (int k = 1; k <= e->emails_saved; ++k) out[k + 1] = of(e->img_email[k]);
                 return out;
               },
               [email](vmtest::Harness& h, int i) {
                 email(h)->SelectButton(i);
                 if (i != 10) email(h)->remember_place = i;
               },
               [email](vmtest::Harness& h, int k) {
                 email(h)->myTouchJoystick(k);
                 h.run(0.4);
               },
               {nav::kUp, nav::kDown, nav::kLeft, nav::kRight}});
  // The on-screen keyboard over the e-mail screen, its letters page.
  auto board = [](vmtest::Harness& h) {
    return get<vellmira::keyboard>(h, "Template_Keyboard(Clone)");
  };
  auto board_items = [](vmtest::Harness& h) {
    std::map<int, engine::Object*> out;
    for (int i = 0; i < vellmira::keys::kKeyCount; ++i) {
      const vellmira::keys::Key& k = vellmira::keys::all_keys()[i];
      if (k.page == 1) out[k.number] = h.find_any(std::string("but_") + k.name);
    }
    return out;
  };
  auto board_highlight = [board](vmtest::Harness& h, int i) {
    if (const vellmira::keys::Key* k = vellmira::keys::by_number(i, 1))
      board(h)->SelectButtons(k->name);
  };
  auto board_press = [board](vmtest::Harness& h, int k) { board(h)->myTouchJoystick(k); };
  // The space bar stands under z to m, seven keys long: seen from its middle, the keys over its
  // ends lie nearer left and right than the fourth row's keys beside it.
  const char* kLongSpace = "left and right from the space bar lead along the fourth row, past the keys over its ends";
  const std::vector<Excuse> board_excuses = {{33, 100, kLongSpace}, {33, 34, kLongSpace}};
  // The keyboard as a field opens it: `open` shows the field's screen with the field highlighted.
  auto keyboard_over = [&](const char* name, std::function<bool(tests_scenario::Scene&)> open) {
    return Screen{name,
                  [open, board](tests_scenario::Scene& s) {
                    if (!open(s)) return false;
                    press_key(s.h, nav::kConfirm);
                    return board(s.h) != nullptr;
                  },
                  board_items,
                  board_highlight,
                  board_press,
                  {nav::kUp, nav::kDown, nav::kLeft, nav::kRight},
                  board_excuses};
  };
  v.push_back(keyboard_over("keyboard", [open_email, email](tests_scenario::Scene& s) {
    if (!open_email(s)) return false;
    email(s.h)->SelectButton(1);
    return true;
  }));
  // The hand-over card of a group test: the name field, the gender button and start in a row.
  auto handover = [](vmtest::Harness& h) { return get<vellmira::multiplayer>(h, "multiplayer"); };
  auto open_handover = [handover](tests_scenario::Scene& s) {
    globals::players = 2;
    if (!tests_scene(s, 1)) return false;
    globals::players = 2;
    s.start_test(tests_scenario::Way::keys, 6);
    return handover(s.h) && globals::dialogue_open == vellmira::focus::kHandOver;
  };
  v.push_back({"hand-over card", open_handover,
               [handover](vmtest::Harness& h) {
                 auto* m = handover(h);
                 return std::map<int, engine::Object*>{
                     {1, of(m->img_input)},
                     {2, m->gender_male ? m->gender_male->object()->parent() : nullptr},
                     {3, of(m->exit)}};
               },
               [handover](vmtest::Harness& h, int i) { handover(h)->SelectButton(i); },
               [handover](vmtest::Harness& h, int k) {
                 handover(h)->myTouchJoystick(k);
                 h.run(0.2);
               }});
  v.push_back(keyboard_over("hand-over keyboard", [open_handover, handover](tests_scenario::Scene& s) {
    globals::use_mykeyboard = 1;
    if (!open_handover(s)) return false;
    handover(s.h)->SelectButton(1);
    return true;
  }));
  // The group results' panel, come in over the scrolled cards: e-mail and exit in a row.
  auto group = [](vmtest::Harness& h) {
    return get<vellmira::multiplayer_controller>(h, "multiplayer_controller");
  };
  v.push_back(
      {"group results",
       [group](tests_scenario::Scene& s) {
         if (!tests_scene(s)) return false;
         auto* mc = s.h.find_any("multiplayer_controller")
                        ? s.h.find_any("multiplayer_controller")->get<vellmira::multiplayer_controller>()
                        : nullptr;
         if (!mc) return false;
         mc->object()->set_active(true);
         mc->InitController();
         s.h.run(0.5);
         press_key(s.h, nav::kConfirm);
         s.h.run(0.5);
         return group(s.h) && globals::joystickno >= 2;
       },
       [group](vmtest::Harness& h) {
         return std::map<int, engine::Object*>{{2, of(group(h)->img_email)}, {3, of(group(h)->img_exit)}};
       },
       [group](vmtest::Harness& h, int i) { group(h)->SetButtons(i); },
       [group](vmtest::Harness& h, int k) { group(h)->myTouchJoystick(k); },
       {nav::kLeft, nav::kRight}});
  // A message box with two answers.
  auto box = [](vmtest::Harness& h) { return get<vellmira::popup>(h, "Template_Popup(Clone)"); };
  v.push_back({"message box",
               [box](tests_scenario::Scene& s) {
                 if (!tests_scene(s)) return false;
                 vellmira::open_popup(engine::Template{"Template_Popup"}, s.h.find("Canvas"),
                                      vellmira::popup::enumPopupButtons::Yes_No, "201|0", "exit_test");
                 s.h.run(1.0);
                 return box(s.h) != nullptr;
               },
               [box](vmtest::Harness& h) {
                 return std::map<int, engine::Object*>{{2, of(box(h)->button_yes)},
                                                       {3, of(box(h)->button_no)}};
               },
               // The box's own keys: left leads to no, right to yes.
               [](vmtest::Harness& h, int i) {
                 if (globals::joystickno != i) press_key(h, i == 3 ? nav::kLeft : nav::kRight);
               },
               press_key});
  return v;
}

TEST(ScreenMoves, EveryScreenKeysDriveMovesTheWayItIsDrawn) {
  int checked = 0;
  for (const Screen& screen : screens())
    for (const auto& [w, hgt] : screen_moves::kWindows) {
      SCOPED_TRACE(std::string(screen.name) + " " + std::to_string(w) + "x" + std::to_string(hgt));
      tests_scenario::Scene s;
      vmtest::Harness& h = s.h;
      engine::ui::install_event_system();
      screen_moves::use_window(w, hgt);
      ASSERT_TRUE(screen.open(s)) << "did not open";
      std::map<int, screen_moves::Spot> at;
      std::vector<int> items;
      for (const auto& [item, o] : screen.items(h)) {
        ASSERT_NE(o, nullptr) << "item " << item;
        at[item] = screen_moves::spot_of(*o);
        items.push_back(item);
        // Every item stands on the screen, so the highlight is seen wherever it goes.
        const screen_moves::Spot& p = at[item];
        EXPECT_TRUE(p.at.x - p.half.x >= -1 && p.at.x + p.half.x <= w + 1 &&
                    p.at.y - p.half.y >= -1 && p.at.y + p.half.y <= hgt + 1)
            << "item " << item << " leaves the screen";
      }
      const std::vector<nav::Node> nodes = screen_moves::probe(
          items,
          [&](int item) {
            screen.highlight(h, item);
            return globals::joystickno == item;
          },
          [&](int key) {
            screen.press(h, key);
            return globals::joystickno;
          },
          screen.keys);
      const auto moves = screen_moves::moves_of(nodes);
      for (const std::string& f : screen_moves::faults(moves, at, screen.excuses))
        ADD_FAILURE() << f;
      EXPECT_FALSE(moves.empty());
      if (auto it = gone().find(screen.name); it != gone().end()) {
        for (int i = 0; i < 3 && !it->second(h); ++i) press_key(h, nav::kBack);
        h.run(1.0);
        EXPECT_TRUE(it->second(h)) << "back does not leave it";
      }
      checked += static_cast<int>(moves.size());
    }
  EXPECT_GT(checked, 0);
}

}  // namespace
