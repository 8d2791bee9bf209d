// The message box: sizes, joystick / mouse / touch paths, answers and their actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/scene.h"
#include "engine/ui/text.h"
#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/popup.h"
#include "src/scenes/game_object.h"
#include "src/scenes/kit.h"
#include "src/textentry/keyboard.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;
using vellmira::popup;
using Buttons = popup::enumPopupButtons;

// Stands in for the screens that own the answers: records which method the box called, with
// the focus code and highlight number it saw.
struct FakeOwner : engine::Behaviour {
  std::vector<std::string> calls;
  int focus_seen = -1, highlight_seen = -1;
};

// Every name the box calls, bound on the fakes in place of the real owners' methods (which
// NamedMethods.EveryNameTheBoxAndTheKeyboardCallIsBoundAtStart checks).
void bind_fakes() {
  for (const std::string& n : vellmira::popup_actions::names_in_use())
    vellmira::popup_actions::methods().set(n, [n](engine::Object& owner) {
      auto* f = owner.get<FakeOwner>();
      if (!f) return false;
      f->calls.push_back(n);
      f->focus_seen = globals::dialogue_open;
      f->highlight_seen = globals::joystickno;
      return true;
    });
}

using Calls = std::vector<std::string>;

// The app binds every method name the message box and the on-screen keyboard call (their
// tables name the owners' methods by string, which no compiler checks).
TEST(NamedMethods, EveryNameTheBoxAndTheKeyboardCallIsBoundAtStart) {
  vmtest::Harness h;
  ASSERT_TRUE(h.boot());
  EXPECT_FALSE(vellmira::popup_actions::names_in_use().empty());
  EXPECT_FALSE(vellmira::keyboard_owners::names_in_use().empty());
  EXPECT_EQ(vellmira::popup_actions::unbound(), Calls{});
  EXPECT_EQ(vellmira::keyboard_owners::unbound(), Calls{});
  for (const std::string& line : h.log_lines())
    EXPECT_EQ(line.find("nothing bound"), std::string::npos) << line;
}

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::register_scene("popup_probe", [](engine::Object& root) {
      vellmira::scenes::build_game_object(root)->add<FakeOwner>();
      root.add_child("testing_card")->add<FakeOwner>();
      root.add_child("multiplayer_controller")->add<FakeOwner>();
      root.add_child("Karteles")->add<FakeOwner>();
      vellmira::scenes::kit::canvas(root);
    });
    ASSERT_TRUE(h.boot({.scene = "popup_probe"}));
    engine::ui::install_event_system();  // pointer events for click()
    bind_fakes();
  }
  popup* open(Buttons b, std::string code, std::string name, int guisize = 0) {
    globals::GL_GUISIZE = guisize;
    popup* p = vellmira::open_popup(engine::Template{"Template_Popup"}, h.find("Canvas"), b,
                                    std::move(code), std::move(name));
    return p;
  }
  FakeOwner& game() { return *h.get<FakeOwner>("Game"); }
  FakeOwner& card() { return *h.get<FakeOwner>("testing_card"); }
  bool open_box() { return h.find("Template_Popup(Clone)") != nullptr; }
  engine::Vec2 box_size() { return h.find("thebox")->rect().size_delta; }

  vmtest::Harness h;
};

// The box holds its message in every size class and language: the message is laid out inside
// it, one-line messages share one height, each further line makes it taller, and a long
// wrapped text grows it as far as the text needs. The buttons grow with the size class and stay
// narrower than the box.
TEST_F(PopupTest, BoxHoldsItsMessageInEverySizeClass) {
  struct Look {
    float width, one_line, step, button;
  };
  Look looks[3];
  for (int guisize = 0; guisize < 3; ++guisize) {
    globals::language = 1;
    auto measure = [&](const std::string& code) {
      popup* p = open(Buttons::Yes, code, "test", guisize);
      h.frames(1);
      EXPECT_TRUE(p->thetext->layout().fits) << code << " at class " << guisize;
      EXPECT_GE(box_size().y, p->thetext->preferred_height()) << code;
      const engine::Vec2 size = box_size();
      const engine::Rect& b = h.find("button_yes_only")->rect();
      looks[guisize].button = b.scale.x;
      EXPECT_LT(b.size_delta.x * b.scale.x, size.x) << code;
      p->ClickBack();
      h.run(0.5);
      EXPECT_FALSE(open_box());
      return size;
    };
    const engine::Vec2 one = measure("one line"), two = measure("first<br>second"),
                       three = measure("a<br>b<br>c");
    EXPECT_EQ(one.x, two.x);
    EXPECT_GT(two.y, one.y);
    EXPECT_GT(three.y, two.y);
    // In the smallest font each line adds the same step; larger fonts may need more.
    if (guisize == 0) EXPECT_EQ(three.y - two.y, two.y - one.y);
    looks[guisize] = {one.x, one.y, two.y - one.y, looks[guisize].button};
    // Texts of every language and the longest message fit, however they wrap.
    for (int language : {1, 2, 3}) {
      globals::language = language;
      for (const char* code : {"204|28", "200|9", "201|0\u203B 200|9"}) measure(code);
    }
  }
  EXPECT_EQ(looks[1].one_line, looks[0].one_line);
  EXPECT_EQ(looks[2].one_line, looks[0].one_line);
  EXPECT_LT(looks[0].width, looks[1].width);
  EXPECT_LT(looks[1].width, looks[2].width);
  EXPECT_LT(looks[0].button, looks[1].button);
  EXPECT_LT(looks[1].button, looks[2].button);
  // A message that wraps: its real line count decides.
  globals::language = 1;
  popup* p = open(Buttons::Yes_No, "201|0\u203B 200|9", "test");
  h.frames(1);
  const int n = p->thetext->line_count();
  EXPECT_GE(n, 2);
  EXPECT_EQ(box_size().y, looks[0].one_line + looks[0].step * static_cast<float>(n - 1));
}

TEST_F(PopupTest, OpeningShowsTheRightButtonsAndTakesFocus) {
  open(Buttons::Yes, "201|57", "tests_next");
  EXPECT_EQ(globals::dialogue_open, focus::kPanel);
  h.frames(1);
  EXPECT_TRUE(h.active("button_yes_only"));
  EXPECT_FALSE(h.active("button_yes"));
  EXPECT_FALSE(h.active("button_no"));
  EXPECT_EQ(h.text("thetext"), "Please give an answer...");
  EXPECT_TRUE(h.played("slide"));
  h.run(0.3);
  EXPECT_EQ(h.find("Template_Popup(Clone)")->rect().anchored_position, (engine::Vec2{0, 0}));
}

TEST_F(PopupTest, JoystickYesNoHighlightAndRestoredNumber) {
  globals::GL_INPUT = input_mode::kJoystick;
  globals::joystickno = 7;
  open(Buttons::Yes_No, "200|0", "escape_key0");
  h.run(0.3);
  EXPECT_EQ(globals::joystickno, 2);  // yes highlighted
  h.axis("Horizontal", -1);
  h.frames(1);
  h.release_axes();
  EXPECT_EQ(globals::joystickno, 3);  // left: no
  h.key("return");                    // confirm on no: the back answer
  h.run(0.4);
  EXPECT_FALSE(open_box());
  EXPECT_EQ(game().calls, Calls{"app_0_main::PressEscapeKeyCancel"});
  EXPECT_EQ(game().highlight_seen, 2);  // the number before the last change
  EXPECT_EQ(game().focus_seen, 0);
  EXPECT_EQ(globals::dialogue_open, focus::kNone);
}

TEST_F(PopupTest, JoystickBackRightAfterOpeningRestoresTheNumberAtOpening) {
  globals::GL_INPUT = input_mode::kJoystick;
  globals::joystickno = 7;
  open(Buttons::Yes_No, "200|0", "escape_key0");
  h.run(0.3);
  h.key("escape");
  h.run(0.4);
  EXPECT_EQ(game().calls, Calls{"app_0_main::PressEscapeKeyCancel"});
  EXPECT_EQ(game().highlight_seen, 7);
}

TEST_F(PopupTest, JoystickConfirmOnYesRunsTheYesAction) {
  globals::GL_INPUT = input_mode::kJoystick;
  open(Buttons::Yes_No, "201|0", "tests_exit");
  h.run(0.3);
  h.axis("Horizontal", 1);  // right on yes: nothing
  h.frames(1);
  h.release_axes();
  EXPECT_EQ(globals::joystickno, 2);
  h.key("return");
  h.run(0.4);
  EXPECT_EQ(card().calls, Calls{"app_2_testing::ClickExitChooseLeave"});
}

TEST_F(PopupTest, MouseModeOnlyEscapeActs) {
  globals::GL_INPUT = input_mode::kMouse;
  globals::joystickno = 4;
  open(Buttons::Yes_No, "200|0", "escape_key0");
  h.run(0.3);
  h.key("return");
  h.axis("Vertical", 1);
  h.run(0.5);
  h.release_axes();
  EXPECT_TRUE(open_box());
  EXPECT_EQ(globals::GL_INPUT, input_mode::kMouse);
  h.key("escape");
  h.run(0.4);
  EXPECT_FALSE(open_box());
  EXPECT_EQ(game().calls, Calls{"app_0_main::PressEscapeKeyCancel"});
  EXPECT_EQ(game().highlight_seen, 0);  // no highlight change: 0
}

TEST_F(PopupTest, TouchModeArrowBringsTheHighlightBack) {
  for (Buttons b : {Buttons::Yes_No, Buttons::Yes}) {
    globals::GL_INPUT = input_mode::kTouch;
    open(b, "200|0", "test");
    h.run(0.3);
    h.axis("Vertical", -1);
    h.frames(1);
    h.release_axes();
    EXPECT_EQ(globals::GL_INPUT, input_mode::kJoystick);
    EXPECT_EQ(globals::joystickno, b == Buttons::Yes_No ? 2 : 1);
    h.key("escape");
    h.run(0.4);
    EXPECT_FALSE(open_box());
  }
  // Not in a TV build.
  globals::GL_INPUT = input_mode::kTouch;
  globals::is_android_tv = 1;
  open(Buttons::Yes_No, "200|0", "test");
  h.run(0.3);
  h.axis("Vertical", -1);
  h.frames(1);
  h.release_axes();
  EXPECT_EQ(globals::GL_INPUT, input_mode::kTouch);
}

TEST_F(PopupTest, SingleButtonAnswersEveryWayWithTheBackAnswer) {
  enum Way { Confirm, Back, Touch, Click };
  for (Way w : {Confirm, Back, Touch, Click}) {
    globals::GL_INPUT = w == Confirm ? input_mode::kJoystick : input_mode::kMouse;
    popup* p = open(Buttons::Yes, "201|57", "tests_next");
    h.run(0.3);
    if (w == Confirm) h.key("return");
    if (w == Back) h.key("escape");
    if (w == Touch) p->Touch_ClickBack();
    if (w == Click) EXPECT_TRUE(h.click("button_yes_only"));
    h.run(0.4);
    EXPECT_FALSE(open_box()) << w;
  }
  EXPECT_EQ(card().calls, Calls(4, "app_2_testing::ClickNextCancel"));
}

TEST_F(PopupTest, MouseClickOnYesAndOnlyOneAnswerPerBox) {
  globals::GL_INPUT = input_mode::kJoystick;  // the pointer leaves joystick mode
  popup* p = open(Buttons::Yes_No, "200|9", "already_done");
  h.run(0.3);
  EXPECT_TRUE(h.click("button_yes"));
  EXPECT_EQ(globals::GL_INPUT, input_mode::kMouse);
  p->Touch_ClickOk();  // a second press while answering is ignored
  p->Touch_ClickBack();
  h.run(0.5);
  EXPECT_FALSE(open_box());
  EXPECT_EQ(game().calls, Calls{"app_1_tests::AlreadyDoneGontinue"});
  EXPECT_TRUE(h.played("click"));
  EXPECT_TRUE(h.played("ok"));

  // Touches while sliding in are ignored too.
  p = open(Buttons::Yes_No, "200|9", "already_done");
  h.frames(1);
  p->Touch_ClickOk();
  h.run(0.6);
  EXPECT_TRUE(open_box());
  EXPECT_EQ(game().calls.size(), 1u);
}

// Each name's answers call their owner's method on the owner's object; the back answers of the
// quit questions first give back the highlight number the box kept. "escape_key" and
// "escape_key2" are opened by no screen but keep their answers.
TEST_F(PopupTest, EachNameAnswersOnItsOwner) {
  struct {
    const char* name;
    bool yes;
    const char* owner;
    const char* method;
    bool restores;
  } cases[] = {
      {"escape_key0", true, "Game", "app_0_main::PressEscapeKeyGo", false},
      {"escape_key0", false, "Game", "app_0_main::PressEscapeKeyCancel", true},
      {"escape_key", true, "Game", "app_1_tests::PressEscapeKeyGo", false},
      {"escape_key", false, "Game", "app_1_tests::PressEscapeKeyCancel", true},
      {"already_done", true, "Game", "app_1_tests::AlreadyDoneGontinue", false},
      {"already_done", false, "Game", "app_1_tests::AlreadyDoneCancel", false},
      {"tests_exit", true, "testing_card", "app_2_testing::ClickExitChooseLeave", false},
      {"tests_exit", false, "testing_card", "app_2_testing::ClickExitChooseCancel", false},
      {"tests_next", false, "testing_card", "app_2_testing::ClickNextCancel", false},
      {"escape_key2", true, "testing_card", "app_2_testing::PressEscapeKeyGo", false},
      {"escape_key2", false, "testing_card", "app_2_testing::PressEscapeKeyCancel", true},
      {"multiplayer_exit", true, "multiplayer_controller", "multiplayer_controller::ClickExitFinishOk", false},
      {"multiplayer_exit", false, "multiplayer_controller",
       "multiplayer_controller::ClickExitFinishCancel", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.yes ? " yes" : " back"));
    globals::GL_INPUT = input_mode::kJoystick;
    globals::joystickno = 7;
    popup* p = open(Buttons::Yes_No, "200|0", c.name);
    h.run(0.3);  // the box highlights yes (2) and keeps 7
    c.yes ? p->ClickOk() : p->ClickBack();
    h.run(0.4);
    FakeOwner& owner = *h.get<FakeOwner>(c.owner);
    EXPECT_EQ(owner.calls, Calls{c.method});
    EXPECT_EQ(owner.highlight_seen, c.restores ? 7 : 2);
    EXPECT_EQ(owner.focus_seen, focus::kNone);
    for (const char* o : {"Game", "testing_card", "multiplayer_controller", "Karteles"})
      h.get<FakeOwner>(o)->calls.clear();
  }
}

TEST_F(PopupTest, NamedActionsWithoutOwners) {
  struct {
    const char* name;
    bool yes;
    int highlight, focus;
  } cases[] = {
      {"input_text", false, 0, 0},
      {"no_such_name", true, 9, 0},
      {"", false, 9, 0},
      {"multiplayer_exit", true, 9, 0},  // its owner object is gone: the box just closes
      {"ads", true, 9, 0},               // outside "companies": just closes
  };
  h.find("multiplayer_controller")->set_active(false);
  for (auto& c : cases) {
    globals::GL_INPUT = input_mode::kMouse;
    globals::joystickno = 9;
    popup* p = open(Buttons::Yes_No, "200|0", c.name);
    h.run(0.3);
    c.yes ? p->Touch_ClickOk() : p->Touch_ClickBack();
    h.run(0.4);
    EXPECT_FALSE(open_box()) << c.name;
    EXPECT_EQ(globals::joystickno, c.highlight) << c.name;
    EXPECT_EQ(globals::dialogue_open, c.focus) << c.name;
  }
  EXPECT_FALSE(h.platform().quit_requested());
  for (const char* o : {"Game", "testing_card", "multiplayer_controller", "Karteles"})
    EXPECT_TRUE(h.get<FakeOwner>(o)->calls.empty()) << o;
}

TEST_F(PopupTest, AdsBackAnswerSavesAndQuits) {
  globals::GL_INPUT = input_mode::kMouse;
  int saves = h.prefs().save_count();
  popup* p = open(Buttons::Yes_No, "204|28", "ads");
  h.run(0.3);
  p->Touch_ClickBack();
  h.run(0.4);
  EXPECT_EQ(h.prefs().save_count(), saves + 1);
  EXPECT_TRUE(h.platform().quit_requested());
}

TEST_F(PopupTest, MutedSoundsAndPointerColours) {
  globals::sound_mute = 1;
  globals::GL_INPUT = input_mode::kMouse;
  popup* p = open(Buttons::Yes_No, "200|0", "test");
  h.run(0.3);
  p->Event_No_Enter();
  EXPECT_EQ(p->button_no->get<engine::Image>()->color, p->clr_selected);
  p->Event_No_Exit();
  EXPECT_EQ(p->button_no->get<engine::Image>()->color, p->clr_normal);
  p->Event_No_click();
  EXPECT_EQ(p->button_no->get<engine::Image>()->color, p->clr_pressed);
  p->Touch_ClickBack();
  h.run(0.4);
  EXPECT_TRUE(h.sounds().empty());
}

}  // namespace
