// The hand-over card, the group results' button panel, and the calls the reading card makes
// to the e-mail export and the interstitial schedule, in scene "tests".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/text/layout.h"
#include "engine/ui/text.h"
#include "engine/ui/event_system.h"
#include "engine/ui/layout.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/language.h"
#include "src/readings/multiplayer.h"
#include "src/readings/multiplayer_controller.h"
#include "src/readings/outcome.h"
#include "src/textentry/keyboard.h"
#include "src/core/hooks.h"
#include "src/core/email_export.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;
namespace nav = vellmira::nav;
using vellmira::multiplayer;
using vellmira::multiplayer_controller;
using vellmira::outcome;

class ReadingScreens : public ::testing::Test {
 protected:
  vmtest::Harness h;
  void boot(int input = input_mode::kTouch, engine::RuntimePlatform p = engine::RuntimePlatform::LinuxPlayer) {
    engine::ui::install_event_system();
    h.platform().set_runtime_platform(p);
    globals::GL_INPUT = input;
    ASSERT_TRUE(h.boot({.scene = "tests"}));
    h.run(2.3);
  }
  multiplayer* card() const { return h.get<multiplayer>("multiplayer"); }
  void show(int player) {
    card()->object()->set_active(true);
    card()->ShowMessage(player);
    h.run(1.0);
  }
};

// The reading card's hand shows a right palm with the thumb on the right: the labels of the
// thumb, index, middle, ring and little fingers (text2..6) stand from right to left, each
// inside the hand's width, so none reaches the card's frame or the reading beside the hand.
TEST_F(ReadingScreens, FingerLabelsStandByTheirFingersInsideTheHand) {
  boot();
  const engine::Object* hand = h.find_any("outcome_hand");
  ASSERT_NE(hand, nullptr);
  auto span = [](const engine::Object& o) {
    const auto c = engine::ui::canvas_corners(o);
    return std::pair{std::min({c[0].x, c[1].x, c[2].x, c[3].x}),
                     std::max({c[0].x, c[1].x, c[2].x, c[3].x})};
  };
  const auto [left, right] = span(*hand);
  float previous = right;
  for (int i = 2; i <= 6; ++i) {
    const engine::Object* label = h.find_any("outcome_text" + std::to_string(i));
    ASSERT_NE(label, nullptr) << i;
    const auto [l, r] = span(*label);
    EXPECT_GE(l, left) << i;
    EXPECT_LE(r, right) << i;
    EXPECT_LT((l + r) / 2, previous) << i;
    previous = (l + r) / 2;
  }
}

// A group card's reading column is narrow: every word of every test's texts, in every language,
// keeps to one line of it at the card's font in every size class (a longer word would be cut).
TEST(GroupCardColumn, HoldsTheLongestWordOfEveryReading) {
  int words = 0;
  for (int size_class : {0, 1, 2}) {
    vmtest::Harness h;
    ASSERT_TRUE(h.boot({.scene = "tests"}));
    globals::GL_GUISIZE = size_class;
    // The card sizes itself as it first shows.
    for (const char* o : {"multiplayer_scroller", "outcomeM1"}) h.find_any(o)->set_active(true);
    const auto* label = h.get<engine::Text>("outcomeM1_reading");
    ASSERT_NE(label, nullptr);
    const auto c = engine::ui::canvas_corners(*label->object());  // the card is drawn at 1
    const float width = std::max({c[0].x, c[1].x, c[2].x, c[3].x}) -
                        std::min({c[0].x, c[1].x, c[2].x, c[3].x});
    engine::TextStyle style = label->style();
    style.wrap = false, style.auto_size = false;
    for (int language = 1; language <= 8; ++language)
      for (const auto& section : vellmira::language_texts(language)->sections)
        for (const std::string& text : section) {
          size_t at = 0;
          while (at < text.size()) {
            const size_t end = std::min(text.find(' ', at), text.size());
            const std::string word = text.substr(at, end - at);
            at = end + 1;
            if (word.empty()) continue;
            const engine::TextLayout l = engine::layout_text(style, word, 1e5f, 1e4f);
            ++words;
            EXPECT_LE(l.width, width) << "\"" << word << "\" at font " << style.font_size
                                      << ", class " << size_class << ", language " << language;
          }
        }
  }
  EXPECT_GT(words, 100000);
}

std::string* last_email_subject;
std::string* last_email_message;
void fake_export(engine::Object*, const std::string& subject, const std::string& message) {
  *last_email_subject = subject;
  *last_email_message = message;
}

TEST_F(ReadingScreens, HandOverNamesDefaultAndChecks) {
  boot();
  globals::players = 3;
  show(2);
  EXPECT_EQ(globals::dialogue_open, focus::kHandOver);
  EXPECT_EQ(card()->input_name->text, "Player 2");
  EXPECT_TRUE(h.active("multi_input_no"));
  EXPECT_EQ(h.text("top_message"), "Please enter a name.");
  EXPECT_EQ(h.text("center_message"), "Please give the mouse to: Player 2");
  EXPECT_TRUE(h.active("controller_mouse"));
  EXPECT_FALSE(h.active("controller_phone"));

  card()->remember_name = "Player 2";
  card()->InputNewName("Bo");  // too short
  EXPECT_EQ(globals::multiplayer1_name, "");
  EXPECT_EQ(card()->input_name->text, "Player 2");
  EXPECT_EQ(h.text("top_message"), "Your name must be at least 3 characters long.");
  EXPECT_TRUE(h.played("wrong"));
  card()->InputNewName(" Bo");  // spaces count
  EXPECT_EQ(globals::multiplayer1_name, " Bo");
  EXPECT_FALSE(h.active("cvg_top_message"));
  EXPECT_TRUE(h.active("multi_input_yes"));
  EXPECT_EQ(h.text("center_message"), "Please give the mouse to:  Bo");
  EXPECT_TRUE(h.played("rechnormal"));
  // The name rule of the profiles: a longer name keeps its first 24 characters.
  const std::string long_name = "Ämilia" + std::string(24, 'x');
  card()->InputNewName(long_name);
  EXPECT_EQ(globals::multiplayer1_name, "Ämilia" + std::string(18, 'x'));
  EXPECT_EQ(card()->input_name->text, globals::multiplayer1_name);
  EXPECT_EQ(h.text("center_message"), "Please give the mouse to: " + globals::multiplayer1_name);

  // Gender flips; leaving starts the player's questions.
  EXPECT_TRUE(h.active("multi_gender_male"));
  ASSERT_TRUE(h.touch("multi_gender"));
  h.run(0.3);
  EXPECT_EQ(globals::multiplayer2_gender, 1);
  EXPECT_TRUE(h.active("multi_gender_female"));
  EXPECT_FALSE(h.active("multi_gender_male"));
  ASSERT_TRUE(h.touch("multi_leave"));
  h.run(1.0);
  EXPECT_FALSE(h.active("multiplayer"));
  EXPECT_EQ(globals::dialogue_open, focus::kNone);
}

// A player who has typed no name goes by the default name in the gender's form: on the tab,
// in the field and its placeholder, in the hand-over sentence and on the reading card's name
// tag. The gender button changes it until a name is typed; leaving the default as it stands
// types none.
TEST_F(ReadingScreens, TheDefaultNameFollowsTheGender) {
  struct Case {
    int language;
    const char *man, *woman;
  };
  const Case cases[] = {{3, "Spieler 2", "Spielerin 2"},
                        {4, "Joueur 2", "Joueuse 2"},
                        {6, "Giocatore 2", "Giocatrice 2"},
                        {2, "\u03A0\u03B1\u03AF\u03BA\u03C4\u03B7\u03C2 2",
                         "\u03A0\u03B1\u03AF\u03BA\u03C4\u03C1\u03B9\u03B1 2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    vmtest::reset_all();
    boot();
    globals::players = 3;
    globals::language = c.language;
    globals::multiplayer2_gender = 1;
    globals::test_selected = 14;
    globals::multiplayer2_answers.fill(1);
    auto* reading = h.get<outcome>("outcomeM2");
    ASSERT_NE(reading, nullptr);
    auto tag = [&] {
      reading->object()->set_active(true);
      reading->prepare_Outcome(0);
      h.run(0.5);
      const std::string shown = h.text("outcomeM2_nametag_text");
      reading->object()->set_active(false);
      return shown;
    };
    auto shows = [&](const std::string& name, const char* what) {
      SCOPED_TRACE(what);
      EXPECT_EQ(card()->input_name->text, name);
      EXPECT_EQ(h.text("multi_tab_text1"), name);
      EXPECT_EQ(h.get<engine::Text>("multi_tab_text1")->line_count(), 1);  // the number not on a line of its own
      EXPECT_EQ(h.get<engine::Text>("input_multiname_placeholder")->shown_text(), name);
      const std::string sentence = h.text("center_message");
      EXPECT_EQ(sentence.substr(sentence.size() - std::min(sentence.size(), name.size())), name);
    };
    auto press_gender = [&] {
      ASSERT_TRUE(h.touch("multi_gender"));
      h.run(0.3);
    };
    show(2);
    shows(c.woman, "a woman");
    EXPECT_EQ(tag(), c.woman);
    EXPECT_EQ(reading->ReturnNameTagMultiplayer(), c.woman);

    press_gender();
    EXPECT_EQ(globals::multiplayer2_gender, 0);
    shows(c.man, "toggled to a man");
    card()->InputNewName(c.man);
    EXPECT_EQ(globals::multiplayer1_name, "");
    press_gender();
    shows(c.woman, "the default left as it stood, toggled back");

    card()->InputNewName("Anna");
    press_gender();
    EXPECT_EQ(card()->input_name->text, "Anna");
    EXPECT_EQ(h.text("multi_tab_text1"), c.man);
    EXPECT_EQ(tag(), "Anna");
  }
}

// A card that is leaving takes no more edits: a name typed as it goes changes nothing, and
// neither its answer nor the on-screen keyboard takes the focus from what follows the card.
class LeavingHandOver : public ReadingScreens, public ::testing::WithParamInterface<int> {};

TEST_P(LeavingHandOver, TakesNoEdits) {
  globals::use_mykeyboard = GetParam();  // 0 the system's keyboard, 1 on-screen
  boot(input_mode::kMouse);
  int keyboards = 0;
  const auto open_before = vellmira::hooks::open_keyboard.exchange(
      [&](engine::Object*, const engine::Template&, engine::InputField*, const std::string&,
          const std::string&) { ++keyboards; });
  globals::players = 3;
  show(2);
  ASSERT_TRUE(h.click("multi_leave"));
  h.frames(2);
  ASSERT_TRUE(card()->movingnow);
  h.click("input_multiname");
  h.type("Bo");
  h.key("return");
  h.run(1.0);
  EXPECT_FALSE(h.active("multiplayer"));
  EXPECT_EQ(globals::dialogue_open, focus::kNone);
  EXPECT_EQ(globals::multiplayer1_name, "");
  EXPECT_EQ(keyboards, 0);
  EXPECT_EQ(card()->inputting, 0);

  show(3);  // the next coming in takes edits again
  ASSERT_TRUE(h.click("input_multiname"));
  h.frames(1);
  EXPECT_EQ(GetParam() ? keyboards : card()->inputting, 1);
  vellmira::hooks::open_keyboard.set(open_before);
}
INSTANTIATE_TEST_SUITE_P(BothKeyboards, LeavingHandOver, ::testing::Values(0, 1));

// The hand-over card and the reading card share their row of three highlights: left and
// right step along it, back goes to the way out (3), select presses the highlight; a move
// in pointer mode hands the card to the joystick at its first highlight.
TEST_F(ReadingScreens, CardsMoveAlongTheirRowOfThree) {
  boot(input_mode::kJoystick);
  globals::players = 3;
  show(2);
  struct Step {
    int direction, highlight;
  };
  using namespace nav;
  const Step steps[] = {{kLeft, 1}, {kRight, 2}, {kRight, 3}, {kRight, 3}, {kLeft, 2}, {kLeft, 1},
                        {kLeft, 1}, {kBack, 3},  {kLeft, 2},  {kBack, 3},  {kUp, 3},   {kDown, 3}};
  card()->SelectButton(1);
  for (const Step& s : steps) {
    card()->myTouchJoystick(s.direction);
    EXPECT_EQ(globals::joystickno, s.highlight) << "direction " << s.direction;
  }
  card()->SelectButton(2);
  const int gender = globals::multiplayer2_gender;
  card()->myTouchJoystick(nav::kConfirm);  // presses the gender highlight
  h.run(0.3);
  EXPECT_EQ(globals::multiplayer2_gender, gender == 1 ? 0 : 1);

  globals::GL_INPUT = input_mode::kTouch;
  card()->myTouchJoystick(nav::kConfirm);  // select does nothing in pointer mode
  EXPECT_EQ(globals::GL_INPUT, input_mode::kTouch);
  card()->myTouchJoystick(nav::kDown);
  EXPECT_EQ(globals::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(globals::joystickno, 1);
  card()->object()->set_active(false);

  auto* c = h.get<outcome>("outcome");
  c->object()->set_active(true);
  c->prepare_Outcome(0.2f);
  h.run(1.5);
  c->SelectButton(1);
  for (const Step& s : steps) {
    c->myTouchJoystick(s.direction);
    EXPECT_EQ(globals::joystickno, s.highlight) << "reading card, direction " << s.direction;
  }
  globals::GL_INPUT = input_mode::kTouch;
  c->myTouchJoystick(nav::kRight);
  EXPECT_EQ(globals::GL_INPUT, input_mode::kJoystick);
  EXPECT_EQ(globals::joystickno, 3);
}

// Typed on the system keyboard, a name replaces the default name the field shows; a name
// the player already has is not selected, so typing edits it.
TEST_F(ReadingScreens, HandOverTypingReplacesTheDefaultName) {
  boot(input_mode::kTouch);
  globals::players = 3;
  for (const char* stored : {"", "Anna"}) {
    globals::multiplayer1_name = stored;
    show(2);
    ASSERT_TRUE(h.touch("input_multiname"));
    h.frames(1);
    EXPECT_EQ(card()->input_name->all_selected(), *stored == 0) << stored;
    if (*stored) continue;
    h.type("Maria");
    h.key(engine::Key::Return);
    h.run(0.3);
    EXPECT_EQ(card()->input_name->text, "Maria");
    EXPECT_EQ(globals::multiplayer1_name, "Maria");
  }
  // The field stops at 24 characters.
  ASSERT_TRUE(h.touch("input_multiname"));
  h.frames(1);
  card()->input_name->select_all();
  h.type(std::string(30, 'k'));
  h.key(engine::Key::Return);
  h.run(0.3);
  EXPECT_EQ(globals::multiplayer1_name, std::string(24, 'k'));
}

// On the TV's own keyboard the default name is no text to delete first: the keyboard, titled
// as the profile card's name field, starts empty with the default as its placeholder, as the
// field shows it; a given name is edited as it is.
TEST_F(ReadingScreens, HandOverKeyboardStartsEmptyOverTheDefaultName) {
  globals::use_mykeyboard = 1;
  boot(input_mode::kJoystick);
  globals::players = 2;
  std::string opened_with = "-", title, placeholder;
  const auto open_before = vellmira::hooks::open_keyboard.exchange(
      [&](engine::Object*, const engine::Template&, engine::InputField*, const std::string& t,
          const std::string& p) {
        opened_with = globals::keyboard_input_string;
        title = t, placeholder = p;
      });
  for (const char* stored : {"", "Anna"}) {
    globals::multiplayer0_name = stored;
    show(1);
    ASSERT_NE(h.get<engine::Text>("input_multiname_placeholder"), nullptr);
    EXPECT_EQ(h.get<engine::Text>("input_multiname_placeholder")->shown_text(), "Player 1");
    card()->MyKeyboard("input_name");
    EXPECT_EQ(opened_with, stored);
    EXPECT_EQ(title, "Name:");
    EXPECT_EQ(placeholder, "Player 1");
    EXPECT_EQ(card()->remember_name, *stored ? stored : "Player 1");
  }
  vellmira::hooks::open_keyboard.set(open_before);
}

// Return with nothing typed over the default is the keyboard's cancel: the field keeps the
// default, nothing is stored and no warning shows; a typed name is taken.
TEST_F(ReadingScreens, HandOverKeyboardReturnWithNothingTypedKeepsTheDefault) {
  globals::use_mykeyboard = 1;
  boot(input_mode::kJoystick);
  globals::players = 2;
  globals::multiplayer0_name = "";
  show(1);
  struct Case {
    const char* typed;
    const char *field, *stored;
    bool warned;
  };
  for (const Case& c : {Case{"", "Player 1", "", false}, Case{"Jo", "Player 1", "", true},
                        Case{"Joan", "Joan", "Joan", false}}) {
    SCOPED_TRACE(c.typed);
    card()->MyKeyboard("input_name");
    h.run(0.6);
    auto* kb = h.get<vellmira::keyboard>("Template_Keyboard(Clone)");
    ASSERT_NE(kb, nullptr);
    EXPECT_EQ(kb->label_text->shown_text(), "Name: Player 1");
    globals::keyboard_input_string = c.typed;
    kb->Update_Selected_Input_Field();
    if (*c.typed) EXPECT_EQ(kb->label_text->shown_text(), std::string("Name: ") + c.typed);
    const int wrong = h.play_count("wrong");
    kb->ClickButton("return1");
    h.run(1.0);
    EXPECT_EQ(h.find("Template_Keyboard(Clone)"), nullptr);
    EXPECT_EQ(card()->input_name->text, c.field);
    EXPECT_EQ(globals::multiplayer0_name, c.stored);
    EXPECT_EQ(h.play_count("wrong") > wrong, c.warned);
    EXPECT_EQ(globals::dialogue_open, vellmira::focus::kHandOver);
    globals::multiplayer0_name = "";
    card()->input_name->set_text("Player 1");
  }
}

TEST_F(ReadingScreens, HandOverDevicePictureByPlatform) {
  struct Case {
    engine::RuntimePlatform platform;
    int tv;
    int dpi;  // a 1080 x 2340 screen: 420 dpi is a phone, 200 dpi a tablet
    const char* picture;
    const char* sentence;
  };
  const Case cases[] = {
      {engine::RuntimePlatform::Android, 0, 420, "controller_phone", "Please give the phone to: Player 1"},
      {engine::RuntimePlatform::Android, 0, 200, "controller_tablet", "Please give the tablet to: Player 1"},
      {engine::RuntimePlatform::Android, 1, 420, "controller_googletv", "Please give the remote to: Player 1"},
      {engine::RuntimePlatform::PS4, 0, 420, "controller_ps4",
       "Please give the DUALSHOCK®4 wireless controller to: Player 1"},
      {engine::RuntimePlatform::WindowsEditor, 0, 420, "controller_phone", "Please give the phone to: Player 1"},
  };
  for (const Case& c : cases) {
    vmtest::reset_all();
    engine::ui::install_event_system();
    h.platform().set_runtime_platform(c.platform);
    h.platform().override_screen(1080, 2340);
    h.platform().override_dpi(static_cast<float>(c.dpi));
    ASSERT_TRUE(h.boot({.scene = "tests"}));
    globals::is_android_tv = c.tv;
    show(1);
    EXPECT_TRUE(h.active(c.picture)) << c.picture;
    EXPECT_EQ(h.text("center_message"), c.sentence);
  }
}

TEST_F(ReadingScreens, GroupPanelPeeksAndComesInByPushingDownAtTheEnd) {
  boot(input_mode::kJoystick);
  auto* mc = h.get<multiplayer_controller>("multiplayer_controller");
  mc->object()->set_active(true);
  mc->InitController();
  h.frames(1);
  ASSERT_EQ(globals::joystickno, 1);
  mc->big_scrollbar->set_value(0);
  h.axis("Vertical", -1);
  h.frames(25);
  EXPECT_EQ(mc->canimator->current_tag(0), "playing");
  h.frames(20);
  EXPECT_EQ(globals::joystickno, 3);
  h.release_axes();
  h.run(0.6);
  EXPECT_EQ(mc->canimator->current_tag(0), "in");
  h.key(engine::Key::Escape);  // back to scroll mode
  h.run(0.6);
  EXPECT_EQ(globals::joystickno, 1);
  EXPECT_EQ(mc->canimator->current_tag(0), "out");
}

// The cards' view ends where the button panel begins, coming in or peeking, and grows back
// when it leaves, the cards staying where they were scrolled to: nothing the cards show lies
// under the panel.
TEST_F(ReadingScreens, TheCardsViewEndsAboveTheButtonPanelAndKeepsItsPlace) {
  boot(input_mode::kJoystick);
  auto* mc = h.get<multiplayer_controller>("multiplayer_controller");
  for (const char* o : {"multiplayer_scroller", "outcomeM1"}) h.find_any(o)->set_active(true);
  mc->multiplayer_scroller->set_trigger("comein");
  mc->scroll_content->rect().size_delta = {1350, 2600};
  mc->object()->set_active(true);
  mc->InitController();
  h.run(0.6);
  auto edge = [&](const char* name, bool top) {
    const auto c = engine::ui::canvas_corners(*h.find_any(name));
    return top ? std::max({c[0].y, c[1].y, c[2].y, c[3].y}) : std::min({c[0].y, c[1].y, c[2].y, c[3].y});
  };
  const float screen_bottom = edge("multiplayer_scroller", false);
  for (float value : {1.f, 0.5f, 0.f}) {
    SCOPED_TRACE(value);
    mc->big_scrollbar->set_value(value);
    h.frames(1);
    mc->ClickController();
    h.run(0.6);
    ASSERT_EQ(mc->canimator->current_tag(0), "in");
    EXPECT_NEAR(edge("multi_view", false), edge("multi_arrow", true), 1);
    EXPECT_GT(edge("multi_view", false), screen_bottom + 400);
    EXPECT_NEAR(mc->big_scrollbar->value, value, 0.01f);
    mc->ClickBackToScoller();
    h.run(0.6);
    EXPECT_NEAR(edge("multi_view", false), screen_bottom, 1);
    EXPECT_NEAR(mc->big_scrollbar->value, value, 0.01f);
  }
}

TEST_F(ReadingScreens, CardHandsItsTextsToTheExportAndCountsTheReading) {
  std::string subject, message;
  last_email_subject = &subject, last_email_message = &message;
  boot(input_mode::kTouch);
  const auto email_before = vellmira::hooks::open_input_email.exchange(fake_export);
  int counted = 0;
  const auto ads_before = vellmira::hooks::show_interstitial_ads.exchange([&](engine::Behaviour*) {
    ++counted;
    return false;
  });
  globals::players = 1;
  globals::user_name[0] = "Anna";
  globals::test_selected = 14;
  for (int s : {138, 139, 140}) globals::user0_answers[s] = 1;
  globals::CL_FOOTER = "<i>footer</i>";
  auto* c = h.get<outcome>("outcome");
  c->object()->set_active(true);
  c->prepare_Outcome(0.2f);
  h.run(1.5);
  EXPECT_EQ(counted, 1);
  ASSERT_TRUE(h.touch("outcome_email"));
  h.run(0.3);
  EXPECT_EQ(subject, "Vellmira Conclusion Export. Anna: Hand Shapes.");
  EXPECT_EQ(message, vellmira::mail_message(c->ReturnBigText()) + "<i>footer</i>");
  vellmira::hooks::open_input_email.set(email_before);
  vellmira::hooks::show_interstitial_ads.set(ads_before);
}

TEST_F(ReadingScreens, GroupPanelPeeksForThreeSecondsAtTheEndOfATouchScroll) {
  boot(input_mode::kTouch);
  auto* mc = h.get<multiplayer_controller>("multiplayer_controller");
  mc->object()->set_active(true);
  mc->InitController();
  h.frames(1);
  mc->big_scrollbar->set_value(0);
  h.run(0.5);
  EXPECT_EQ(mc->canimator->current_tag(0), "playing");
  h.run(2.7);
  EXPECT_NE(mc->canimator->current_tag(0), "playing");
  EXPECT_NEAR(mc->big_scrollbar->value, 0.01f, 1e-4);
  h.run(1.0);
  EXPECT_EQ(mc->canimator->current_tag(0), "out");  // no new peek off the end
}

// The group results open on player 1 and scroll by this frame's stick within the cards'
// limits: cards that fit stand still, wider ones stop at their ends, and nothing moves once
// the stick is released,
// also after pushing down has brought the button panel in (a TV build scrolls at every
// highlight).
TEST(GroupResultsScrolling, ByThisFramesStickWithinTheCardsLimits) {
  struct Case {
    float width;  // of the cards' row: two players fit the screen, five do not
    int tv;
    float x_at_open;      // anchored x as the results open: the row's left end
    float x_after_right;  // after a second of the stick to the right
  } cases[] = {{1350, 0, 0, 0}, {1350, 1, 0, 0}, {3300, 0, 690, -510}, {3300, 1, 690, -510}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << (c.tv ? " tv" : ""));
    vmtest::Harness h;
    engine::ui::install_event_system();
    globals::GL_INPUT = input_mode::kJoystick;
    globals::is_android_tv = c.tv;
    ASSERT_TRUE(h.boot({.scene = "tests"}));
    h.run(2.3);
    auto* mc = h.get<multiplayer_controller>("multiplayer_controller");
    mc->object()->set_active(true);
    mc->scroll_content->rect().size_delta = {c.width, 1100};
    mc->InitController();
    h.frames(1);
    auto x = [&] { return mc->scroll_content->rect().anchored_position.x; };
    EXPECT_NEAR(x(), c.x_at_open, 0.5f);
    h.axis("Horizontal", 1);
    h.frames(60);
    EXPECT_NEAR(x(), c.x_after_right, 0.5f);
    h.axis("Horizontal", -0.05f);  // a resting stick
    h.frames(30);
    EXPECT_NEAR(x(), c.x_after_right, 0.5f);
    h.release_axes();

    // Pushing down at the end brings the panel in with the exit button; the stick, held
    // sideways meanwhile and then released, moves nothing.
    h.axis("Vertical", -1);
    h.axis("Horizontal", -1);
    h.frames(45);
    ASSERT_EQ(globals::joystickno, 3);
    h.release_axes();
    const float at = x();
    const float y = mc->scroll_content->rect().anchored_position.y;
    h.frames(60);
    EXPECT_EQ(x(), at);
    EXPECT_EQ(mc->scroll_content->rect().anchored_position.y, y);
  }
}

}  // namespace
