// The message box: sizes, joystick / mouse / touch paths, answers and their actions.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/scene.h"
#include "engine/ui/text.h"
#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/popup.h"
#include "src/scenes/game_object.h"
#include "src/scenes/kit.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;
using vellmira::popup;
using Buttons = popup::enumPopupButtons;

// Stands in for the screens that own the answers.
struct FakeOwner : engine::Behaviour {
  int go = 0, cancel = 0;
  int focus_seen = -1, highlight_seen = -1;
  void Go() {
    ++go;
    focus_seen = globals::dialogue_open;
  }
  void Cancel() {
    ++cancel;
    focus_seen = globals::dialogue_open;
    highlight_seen = globals::joystickno;
  }
};

void bind_fakes() {
  using vellmira::popup_actions::bind;
  for (const char* n : {"app_0_main::PressEscapeKeyGo", "app_1_tests::AlreadyDoneGontinue",
                        "app_2_testing::ClickExitChooseLeave", "multiplayer_controller::ClickExitFinishOk"})
    bind<FakeOwner>(n, &FakeOwner::Go);
  for (const char* n : {"app_0_main::PressEscapeKeyCancel", "app_1_tests::AlreadyDoneCancel",
                        "app_2_testing::ClickExitChooseCancel", "app_2_testing::ClickNextCancel",
                        "multiplayer_controller::ClickExitFinishCancel"})
    bind<FakeOwner>(n, &FakeOwner::Cancel);
}

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::register_scene("popup_probe", [](engine::Object& root) {
      vellmira::scenes::build_game_object(root)->add<FakeOwner>();
      root.add_child("testing_card")->add<FakeOwner>();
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

TEST_F(PopupTest, SizeFollowsSizeClassAndLineCount) {
  // hgt: 190 + 42 per further line, or more where the message needs it (its rect is the box
  // less its margin): larger fonts and long wrapped texts grow the box.
  struct {
    int guisize;
    int language;
    std::string code;
    float w, hgt, font;
    bool exact;
  } cases[] = {
      {0, 1, "one line", 600, 190, 32, true},      {0, 1, "first<br>second", 600, 232, 32, true},
      {1, 1, "one", 900, 190, 42, true},           {1, 1, "a<br>b<br>c<br>d", 900, 316, 42, false},
      {2, 1, "a<br>b<br>c", 1000, 274, 50, false}, {2, 3, "204|28", 1000, 258, 50, false},
      {2, 2, "204|28", 1000, 300, 50, false},      {2, 1, "200|9", 1000, 174, 50, false},
  };
  for (auto& c : cases) {
    globals::language = c.language;
    popup* p = open(Buttons::Yes, c.code, "test", c.guisize);
    ASSERT_NE(p, nullptr);
    h.frames(1);
    EXPECT_EQ(box_size().x, c.w) << c.code;
    if (c.exact) EXPECT_EQ(box_size().y, c.hgt) << c.code;
    EXPECT_GE(box_size().y, c.hgt) << c.code;
    EXPECT_TRUE(p->thetext->layout().fits) << c.code << " at class " << c.guisize;
    EXPECT_FLOAT_EQ(p->thetext->font_size(), c.font) << c.code;
    // Half scale in the template, so that the classes' factors enlarge the buttons.
    float s = c.guisize == 0 ? 0.5f : (c.guisize == 1 ? 0.6f : 0.7f);
    EXPECT_FLOAT_EQ(h.find("button_yes_only")->rect().scale.x, s);
    p->ClickBack();
    h.run(0.5);
    EXPECT_FALSE(open_box());
  }
  // A message that wraps: the real line count decides.
  globals::language = 1;
  popup* p = open(Buttons::Yes_No, "201|0\u203B 200|9", "test");
  h.frames(1);
  const int n = p->thetext->line_count();
  EXPECT_GE(n, 2);
  EXPECT_EQ(box_size().y, 190 + 42 * (n - 1));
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
  EXPECT_EQ(game().cancel, 1);
  EXPECT_EQ(game().go, 0);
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
  EXPECT_EQ(game().cancel, 1);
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
  EXPECT_EQ(card().go, 1);
  EXPECT_EQ(card().cancel, 0);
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
  EXPECT_EQ(game().cancel, 1);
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
  EXPECT_EQ(card().cancel, 4);
  EXPECT_EQ(card().go, 0);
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
  EXPECT_EQ(game().go, 1);
  EXPECT_EQ(game().cancel, 0);
  EXPECT_TRUE(h.played("click"));
  EXPECT_TRUE(h.played("ok"));

  // Touches while sliding in are ignored too.
  p = open(Buttons::Yes_No, "200|9", "already_done");
  h.frames(1);
  p->Touch_ClickOk();
  h.run(0.6);
  EXPECT_TRUE(open_box());
  EXPECT_EQ(game().go, 1);
}

TEST_F(PopupTest, NamedActionsWithoutOwners) {
  struct {
    const char* name;
    bool yes;
    int highlight, focus;
  } cases[] = {
      {"karteles_name", false, 5, 10},
      {"karteles_surname", false, 4, 10},
      {"input_text", false, 0, 0},
      {"no_such_name", true, 9, 0},
      {"", false, 9, 0},
      {"multiplayer_exit", true, 9, 0},  // no "multiplayer_controller" object: just closes
      {"ads", true, 9, 0},               // outside "companies": just closes
  };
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
  EXPECT_EQ(game().go + game().cancel + card().go + card().cancel, 0);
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
