// The on-screen keyboard: key-grid navigation, typing with caps lock and pages, delete, and
// the return to the edited field and its owner with the focus codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/readings/names.h"
#include "src/textentry/input_emails.h"
#include "src/textentry/input_emails_internet.h"
#include "src/textentry/keyboard.h"
#include "src/textentry/keyboard_keys.h"
#include "test/src/textentry/textentry_fixture.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;
using vellmira::keyboard;
namespace keys = vellmira::keys;

TEST(KeyTable, NumbersAndNeighbourGraph) {
  // Every key number is unique on its page and found by name.
  const keys::Key* all = keys::all_keys();
  for (int i = 0; i < keys::kKeyCount; ++i) {
    EXPECT_EQ(keys::find(all[i].name), &all[i]);
    EXPECT_EQ(keys::by_number(all[i].number, all[i].page), &all[i]) << all[i].name;
  }
  struct Edge {
    const char* from;
    int direction;   // 1 up, 2 down, 3 left, 4 right
    const char* to;  // "" none
  };
  const std::vector<Edge> edges = {
      {"q", 1, ""},
      {"q", 3, ""},
      {"q", 2, "a"},
      {"p", 2, "return1"},
      {"back1", 2, "return1"},
      {"back1", 4, ""},
      {"return1", 1, "back1"},
      {"return1", 2, "caps2"},
      {"return1", 4, ""},
      {"l", 2, "papaki"},
      {"l", 4, "return1"},
      {"a", 2, "caps1"},
      {"caps1", 2, "numbers"},
      {"z", 2, "space1"},
      {"m", 2, "space1"},
      {"papaki", 2, "line1a"},
      {"dot1", 1, "return1"},
      {"caps2", 1, "return1"},
      {"caps2", 2, "exit1"},
      {"dot1", 4, "caps2"},
      {"numbers", 1, "caps1"},
      {"numbers", 3, ""},
      {"numbers", 4, "space1"},
      {"space1", 1, "b"},
      {"line1a", 1, "papaki"},
      {"exit1", 1, "caps2"},
      {"exit1", 2, ""},
      {"exit1", 4, ""},
      {"0", 2, "return2"},
      {"back2", 2, "return2"},
      {"return2", 1, "back2"},
      {"return2", 2, "pavlaleft"},
      {"doublequote", 2, "comma"},
      {"thafmastiko", 2, "letters"},
      {"letters", 4, "space2"},
      {"space2", 1, "equal"},
      {"question", 1, "return2"},
      {"pavlaleft", 2, "exit2"},
      {"line2b", 1, "question"},
      {"hash", 2, "space2"},
      {"comma", 2, "line1b"},
      {"quote", 1, "1"},
  };
  for (const Edge& e : edges) {
    const keys::Key* k = keys::find(e.from);
    ASSERT_NE(k, nullptr) << e.from;
    const keys::Key* n = keys::neighbour(*k, e.direction);
    EXPECT_EQ(n ? std::string(n->name) : std::string(), e.to) << e.from << " " << e.direction;
  }
  // The graph never leaves the page.
  for (int i = 0; i < keys::kKeyCount; ++i)
    for (int d = 1; d <= 4; ++d)
      if (const keys::Key* n = keys::neighbour(all[i], d)) {
        EXPECT_EQ(n->page, all[i].page);
      }
}

struct BoardRig {
  vmtest::Harness h;
  engine::InputField* field = nullptr;
  keyboard* kb = nullptr;

  // A keyboard over scene "tests" for a field named `field_name`, opened from focus 7 and
  // highlight 4 with `text` under edit.
  void open(const std::string& field_name, const std::string& text, int input_mode = 0) {
    globals::GL_INPUT = input_mode;
    engine::ui::install_event_system();
    ASSERT_TRUE(h.boot({.scene = "tests"}));
    h.run(2.3);
    engine::Object* canvas = h.find("Canvas");
    ASSERT_NE(canvas, nullptr);
    field = canvas->add_child(field_name)->add<engine::InputField>();
    field->set_text(text);
    globals::dialogue_open = 7;
    globals::joystickno = 4;
    globals::keyboard_input_string = text;
    kb = vellmira::open_keyboard(canvas, engine::Template{"Template_Keyboard"}, field, "Name");
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(globals::dialogue_open, focus::kOverlay);
    h.run(0.5);
  }
  void press(const std::string& key) {
    kb->ClickButton(key);
    h.run(0.25);  // second step 0.1 s later; a page change fades for 0.1 s more
  }
};

struct Board : testing::Test, BoardRig {};

TEST_F(Board, ComesInWithGHighlightedAndTheLabel) {
  open("input_test", "ab");
  EXPECT_FALSE(kb->movingnow);
  EXPECT_EQ(globals::joystickno, 16);
  // The title is the app's markup; the typed text is a plain run.
  EXPECT_EQ(kb->label_text->text(), "<color=#505050>Name:</color> " + engine::plain_run("ab"));
  kb->theTitle = "E-mail: ";
  EXPECT_EQ(kb->label_line(), "<color=#505050>E-mail: </color> " + engine::plain_run("ab"));
  EXPECT_EQ(kb->the_keyboard->rect().scale.x, 0.55f);
  EXPECT_EQ(kb->the_keyboard->rect().anchored_position, (engine::Vec2{-435, -800}));
}

TEST_F(Board, TypingCapsPagesAndDelete) {
  open("input_test", "x");
  struct Step {
    const char* key;
    const char* text;  // text under edit afterwards
  };
  const std::vector<Step> steps = {
      {"a", "xa"},
      {"caps1", "xa"},
      {"a", "xaA"},
      {"papaki", "xaA@"},
      {"numbers", "xaA@"},
      {"7", "xaA@7"},
      {"pavlaleft", "xaA@7\\"},
      {"letters", "xaA@7\\"},
      {"q", "xaA@7\\Q"},
      {"back1", "xaA@7\\"},
      {"space1", "xaA@7\\ "},
      {"line2a", "xaA@7\\ -"},
      {"caps2", "xaA@7\\ -"},
      {"m", "xaA@7\\ -m"},
  };
  for (const Step& s : steps) {
    press(s.key);
    EXPECT_EQ(globals::keyboard_input_string, s.text) << s.key;
    EXPECT_EQ(field->text, s.text) << s.key;  // shown at the second step
    EXPECT_FALSE(kb->movingnow) << s.key;
    if (std::string(s.key) == "caps1") {
      EXPECT_EQ(kb->letter_labels["q"]->text(), "Q");
    }
    if (std::string(s.key) == "numbers") {
      EXPECT_EQ(kb->keyboard_showing, 2);
    }
  }
  EXPECT_EQ(kb->keyboard_showing, 1);
  EXPECT_FALSE(kb->capslock);
  EXPECT_EQ(kb->letter_labels["q"]->text(), "q");
  globals::keyboard_input_string = "";
  press("back2");  // delete on an empty text
  EXPECT_EQ(globals::keyboard_input_string, "");
  EXPECT_EQ(kb->label_text->shown_text(), "Name: ");
}

TEST_F(Board, JoystickMovesAndPressesTheHighlightedKey) {
  open("input_test", "");
  h.axis("Horizontal", 1);  // held: one move at once, then one every 0.2 s
  h.run(0.5);
  h.release_axes();
  EXPECT_EQ(globals::joystickno, 19);  // g -> h -> j -> k
  h.run(0.25);
  h.axis("Vertical", 1);
  h.axis("Horizontal", 1);  // a diagonal moves vertically
  h.frames(1);
  h.release_axes();
  EXPECT_EQ(globals::joystickno, 8);  // k up -> i
  h.run(0.3);
  h.key(engine::Key::Return);
  h.run(0.2);
  EXPECT_EQ(globals::keyboard_input_string, "i");
  // Page key: confirm shows the numbers page, the highlight stays 100, confirm again goes back.
  kb->SelectButtons("numbers");
  EXPECT_EQ(globals::joystickno, 100);
  h.key(engine::Key::Return);
  h.run(0.3);
  EXPECT_EQ(kb->keyboard_showing, 2);
  EXPECT_EQ(globals::joystickno, 100);
  h.key(engine::Key::Return);
  h.run(0.3);
  EXPECT_EQ(kb->keyboard_showing, 1);
  // The empty name clears the highlight silently.
  const int clicks = h.play_count("click");
  kb->SelectButtons("");
  EXPECT_EQ(globals::joystickno, 0);
  EXPECT_EQ(h.play_count("click"), clicks);
}

// Up and down go to a key drawn above or below: one whose width overlaps the key's, and where
// none does, nowhere. Found by pressing the keys on both pages.
TEST_F(Board, UpAndDownGoToAKeyDrawnAboveOrBelow) {
  open("input_test", "");
  auto span = [&](const keys::Key& k) {
    const auto c = engine::ui::canvas_corners(*h.find_any(std::string("but_") + k.name));
    return std::array{c[0].x, c[2].x};
  };
  int checked = 0;
  for (int page = 1; page <= 2; ++page) {
    if (page == 2) press("numbers");
    ASSERT_EQ(kb->keyboard_showing, page);
    for (int i = 0; i < keys::kKeyCount; ++i) {
      const keys::Key& k = keys::all_keys()[i];
      if (k.page != page) continue;
      for (int d : {vellmira::nav::kUp, vellmira::nav::kDown}) {
        const int row = k.row + (d == vellmira::nav::kUp ? -1 : 1);
        std::vector<std::string> drawn;  // the keys of that row over or under this one
        for (int j = 0; j < keys::kKeyCount; ++j) {
          const keys::Key& o = keys::all_keys()[j];
          if (o.page == page && o.row == row &&
              std::min(span(k)[1], span(o)[1]) > std::max(span(k)[0], span(o)[0]))
            drawn.push_back(o.name);
        }
        kb->SelectButtons(k.name);
        kb->myTouchJoystick(d);
        const keys::Key* to = globals::joystickno == k.number
                                  ? nullptr
                                  : keys::by_number(globals::joystickno, page);
        const std::string went = to ? to->name : "";
        if (drawn.empty()) EXPECT_EQ(went, "") << k.name << " " << d;
        else
          EXPECT_NE(std::find(drawn.begin(), drawn.end(), went), drawn.end())
              << k.name << " " << d << " goes to " << went;
        ++checked;
      }
    }
  }
  EXPECT_EQ(checked, 2 * keys::kKeyCount);
}

TEST_F(Board, PointerLeavesJoystickModeAndTypes) {
  open("input_test", "");
  ASSERT_TRUE(h.click("but_w"));
  h.run(0.2);
  EXPECT_EQ(globals::GL_INPUT, input_mode::kTouch);
  EXPECT_EQ(globals::joystickno, 0);
  EXPECT_EQ(globals::keyboard_input_string, "w");
  // In touch mode a direction brings joystick mode back on "g"; back leaves.
  h.key(engine::Key::Down);
  EXPECT_EQ(globals::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(globals::joystickno, 16);
}

// A name field stops at 24 characters: the keyboard refuses a key past it with the wrong
// sound and takes deletes and the way out as ever; a field without a limit takes every key.
TEST_F(Board, StopsAtTheFieldsLimitWithTheRefusalSound) {
  open("input_name", "");
  field->character_limit = vellmira::readings::kLongestName;
  const int ok = h.play_count("ok"), wrong = h.play_count("wrong");
  for (int i = 0; i < 26; ++i) press("g");
  EXPECT_EQ(globals::keyboard_input_string, std::string(24, 'g'));
  EXPECT_EQ(field->text, std::string(24, 'g'));
  EXPECT_EQ(h.play_count("ok") - ok, 24);
  EXPECT_EQ(h.play_count("wrong") - wrong, 2);
  press("back1");
  press("numbers");
  press("7");
  EXPECT_EQ(globals::keyboard_input_string, std::string(23, 'g') + "7");
  EXPECT_EQ(h.play_count("wrong") - wrong, 2);

  field->character_limit = 0;
  for (int i = 0; i < 6; ++i) press("7");
  EXPECT_EQ(vellmira::readings::name_length(globals::keyboard_input_string), 30u);
  EXPECT_EQ(h.play_count("wrong") - wrong, 2);
}

TEST(BoardLeave, ReturnKeepsAndExitRestores) {
  struct Case {
    const char* leave;  // key pressed after typing "z", or "escape"
    std::string field_text;
  };
  for (const Case& c : {Case{"return1", "abz"}, Case{"exit1", "ab"}, Case{"escape", "ab"}}) {
    BoardRig b;
    b.open("input_test", "ab");
    b.press("z");
    if (std::string(c.leave) == "escape") b.h.key(engine::Key::Escape);
    else b.press(c.leave);
    b.h.run(0.6);
    EXPECT_EQ(b.field->text, c.field_text) << c.leave;
    // A field outside the owner table keeps the opener's focus and highlight.
    EXPECT_EQ(globals::dialogue_open, 7) << c.leave;
    EXPECT_EQ(globals::joystickno, 4) << c.leave;
    EXPECT_EQ(b.h.find_any("Template_Keyboard(Clone)"), nullptr) << c.leave;
  }
}

// TV build: the address screen opens the keyboard for its field and takes the typed address
// at the return; a cancel gives the field its text back and the focus code 1.
TEST(BoardOwner, AddressScreenTakesTheTypedAddress) {
  for (bool keep : {true, false}) {
    vmtest::Harness h;
    globals::GL_INPUT = input_mode::kJoystick;
    globals::use_mykeyboard = 1;
    globals::is_android_tv = 1;
    globals::agreed_policy = 1;
    engine::ui::install_event_system();
    auto* screen = textentry_fixture::open_address_screen(h);
    ASSERT_NE(screen, nullptr);
    h.key(engine::Key::Return);
    h.run(0.6);
    auto* kb = h.get<keyboard>("Template_Keyboard(Clone)");
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(globals::dialogue_open, focus::kOverlay);
    // The field shows the prompt, so the keyboard starts empty.
    EXPECT_EQ(globals::keyboard_input_string, "");
    EXPECT_EQ(kb->label_line(), "<color=#505050>Enter email:</color> " + engine::plain_run(""));
    for (const char* k : {"x", "papaki", "y", "dot1", "c", "o", keep ? "return1" : "exit1"}) {
      kb->ClickButton(k);
      h.run(0.15);
    }
    h.run(0.8);
    EXPECT_EQ(h.find_any("Template_Keyboard(Clone)"), nullptr);
    EXPECT_EQ(globals::string_email0, keep ? "x@y.co" : "") << keep;
    EXPECT_EQ(h.play_count("completed"), keep ? 1 : 0) << keep;
    EXPECT_EQ(globals::joystickno, keep ? 2 : 1) << keep;
    EXPECT_EQ(globals::dialogue_open, focus::kPanel) << keep;
    EXPECT_EQ(screen->input_email->text, "Enter email") << keep;
  }
}

// A TV build stays in joystick mode after a touch on a key: the key is highlighted and typed,
// and the remote goes on from there.
TEST(BoardTv, ATouchKeepsJoystickMode) {
  BoardRig b;
  globals::is_android_tv = 1;
  b.open("input_test", "");
  ASSERT_TRUE(b.h.touch("but_w"));
  b.h.run(0.3);
  EXPECT_EQ(globals::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(globals::keyboard_input_string, "w");
  const keys::Key* w = keys::find("w");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(globals::joystickno, w->number);
  const keys::Key* below = keys::neighbour(*w, 2);
  ASSERT_NE(below, nullptr);
  b.h.key(engine::Key::Down);
  b.h.run(0.3);
  EXPECT_EQ(globals::joystickno, below->number);
  b.h.key(engine::Key::Return);
  b.h.run(0.3);
  EXPECT_EQ(globals::keyboard_input_string, std::string("w") + keys::typed_text(*below, false));
}

}  // namespace
