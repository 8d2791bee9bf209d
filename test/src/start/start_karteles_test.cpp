// Scenario tests of the profile cards: coming in and filling the card, joystick navigation,
// name and surname entry with the refusal of short names, tabs and their save, gender, the
// birth date through the date picker, the on-screen keyboard hook and leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/app/app_entry.h"
#include "src/core/dates.h"
#include "src/core/input_codes.h"
#include "src/core/language.h"
#include "src/core/popup.h"
#include "src/readings/names.h"
#include "src/core/hooks.h"
#include "src/start/date_picker.h"
#include "src/start/karteles.h"
#include "test/src/start/start_panels_fixture.h"

namespace {
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;

using vellmira::karteles;

class ProfileCards : public vmtest::StartPanels {
 protected:
  karteles* cards() const { return h.get<karteles>("Karteles"); }
  std::string name_text() const { return cards()->input_name->text; }

  void seed_profiles() {
    G::user_name[0] = "Alice";
    G::user_surname[0] = "";
    G::user_birthDay[0] = 5;
    G::user_birthMonth[0] = 3;
    G::user_birthYear[0] = 1990;
    G::user_name[1] = "no name";
  }
  // Brings the cards in through the main menu's hanging card.
  void come_in() {
    if (G::GL_INPUT == input_mode::kJoystick) {
      menu()->ChooseButton(6);
      h.key("return");
    } else {
      ASSERT_TRUE(h.click("Carta"));
    }
    h.run(1.2);
    ASSERT_TRUE(h.active("Karteles"));
    ASSERT_EQ(G::dialogue_open, focus::kProfileCards);
    ASSERT_FALSE(cards()->movingnow);
  }
  void push(const char* axis, float v) {
    h.axis(axis, v);
    h.frames(1);
    h.release_axes();
    h.run(0.35);
  }
  // Mouse mode, the first profile's card in, its name field clicked: the edit is under way.
  void start_mouse_name_edit() {
    seed_profiles();
    boot_start(input_mode::kMouse);
    come_in();
    ASSERT_TRUE(h.click("input_name"));
    h.frames(1);
    ASSERT_EQ(cards()->inputting, 1);
  }
  // Replaces the field's text by typing (the field is being edited).
  // The caret stands where the field was clicked: from the end, everything goes.
  void retype(const std::string& s) {
    h.key("end");
    for (int i = 0; i < 30; ++i) h.key("backspace");
    h.type(s);
  }
  static bool has(const std::vector<std::string>& lines, const std::string& l) {
    return std::find(lines.begin(), lines.end(), l) != lines.end();
  }
};

TEST_F(ProfileCards, ComeInFillsTheSelectedProfileAndHighlightsLeave) {
  seed_profiles();
  boot_start(input_mode::kJoystick);
  come_in();
  EXPECT_EQ(G::joystickno, 1);
  EXPECT_FLOAT_EQ(cards()->thekartela->rect().anchored_position.y, -50);
  EXPECT_EQ(name_text(), "Alice");
  EXPECT_EQ(cards()->input_surname->text, "");  // blank: the placeholder shows "no name"
  EXPECT_EQ(h.text("BirthdateText"), "05/Mar/1990");
  EXPECT_TRUE(h.active("TabSelected1"));
  EXPECT_FALSE(h.active("Tab1"));
  EXPECT_TRUE(h.active("Tab2"));
  EXPECT_TRUE(has(h.log_lines(), "surname1 blank"));
}

TEST_F(ProfileCards, DateTextTable) {
  struct Case {
    int day, month, year;
    std::string text;
  };
  // Unset and impossible dates show as the date the picker steps from.
  const std::string now = std::to_string(vellmira::dates::last_year());
  const Case cases[] = {{5, 3, 1990, "05/Mar/1990"},   {0, 0, 0, "01/Jan/1980"},
                        {32, 1, 1980, "31/Jan/1980"},  {31, 12, 2031, "31/Dec/" + now},
                        {-1, 13, 1950, "01/Jan/1950"}, {10, 10, 1800, "10/Oct/1920"},
                        {31, 2, 1980, "29/Feb/1980"},  {29, 2, 2023, "28/Feb/2023"}};
  for (const Case& c : cases)
    EXPECT_EQ(karteles::return_date_string(c.day, c.month, c.year), c.text);
  // Name lengths are counted in characters (code points).
  using vellmira::readings::name_length;
  EXPECT_EQ(name_length("ab"), 2u);
  EXPECT_EQ(name_length("   "), 3u);
  EXPECT_EQ(name_length("Ωμ"), 2u);
  EXPECT_EQ(name_length("a\xF0\x9F\x98\x80"), 2u);  // one emoji is one character
}

TEST_F(ProfileCards, JoystickNameEditRefusesTwoCharactersAndAcceptsThree) {
  seed_profiles();
  boot_start(input_mode::kJoystick);
  come_in();
  for (int i = 0; i < 4; ++i) push("Vertical", 1);
  ASSERT_EQ(G::joystickno, 5);

  // Confirm starts the edit; Return ends it with two characters: refused.
  h.key("return");
  h.frames(1);
  ASSERT_EQ(cards()->inputting, 1);
  EXPECT_TRUE(cards()->movingnow);
  retype("Bo");
  h.key("return");
  h.frames(1);
  auto* box = h.get<vellmira::popup>("Template_Popup(Clone)");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->code, "204|8");
  EXPECT_EQ(name_text(), "Alice");
  EXPECT_EQ(G::user_name[0], "Alice");
  EXPECT_EQ(G::dialogue_open, focus::kPanel);
  h.run(0.8);
  h.key("return");  // the box's only button
  h.run(0.6);
  EXPECT_EQ(h.find("Template_Popup(Clone)"), nullptr);
  EXPECT_EQ(G::joystickno, 5);
  EXPECT_EQ(G::dialogue_open, focus::kProfileCards);

  // Three spaces are accepted and stored in the state record, not yet in the store.
  h.run(0.5);
  h.key("return");
  h.frames(1);
  ASSERT_EQ(cards()->inputting, 1);
  retype("   ");
  const int completed = h.play_count("completed");
  h.key("return");
  h.frames(1);
  EXPECT_EQ(h.find("Template_Popup(Clone)"), nullptr);
  EXPECT_EQ(G::user_name[0], "   ");
  EXPECT_EQ(h.play_count("completed"), completed + 1);
  EXPECT_EQ(saved_text("user_name0"), "<none>");
  // The Return that ended the edit did not start a new one; the next confirm edits again.
  EXPECT_FALSE(cards()->input_name->is_focused());
  h.run(0.6);
  h.key("return");
  h.frames(1);
  EXPECT_EQ(cards()->inputting, 1);
  EXPECT_TRUE(cards()->input_name->is_focused());
}

TEST_F(ProfileCards, RefusedSurnameGivesHighlightFourBack) {
  seed_profiles();
  boot_start(input_mode::kJoystick);
  come_in();
  cards()->SelectButtons(4);
  cards()->remember_surname = "Smith";
  cards()->UpdateWroteSurName("Sm");
  h.frames(1);
  auto* box = h.get<vellmira::popup>("Template_Popup(Clone)");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->code, "204|14");
  EXPECT_EQ(cards()->input_surname->text, "Smith");
  EXPECT_EQ(G::joystickno, 1);
  h.run(0.8);
  h.key("escape");
  h.run(0.6);
  EXPECT_EQ(G::joystickno, 4);
  EXPECT_EQ(G::dialogue_open, focus::kProfileCards);
}

TEST_F(ProfileCards, TabChangesSaveBeforeSwitchingAndStopAtTheEnds) {
  seed_profiles();
  boot_start(input_mode::kJoystick);
  come_in();
  cards()->UpdateWroteName("Carol");
  const int saves = h.prefs().save_count();
  push("Horizontal", -1);  // left on the first profile
  EXPECT_EQ(G::user_selected, 0);
  EXPECT_EQ(h.prefs().save_count(), saves);

  push("Horizontal", 1);
  EXPECT_EQ(G::user_selected, 1);
  EXPECT_EQ(h.prefs().save_count(), saves + 1);
  EXPECT_EQ(saved_int("user_selected"), 0);  // saved before the change
  EXPECT_EQ(saved_text("user_name0"), "Carol");
  EXPECT_EQ(G::joystickno, 6);
  EXPECT_EQ(name_text(), "");  // "no name" is blank
  EXPECT_TRUE(h.active("TabSelected2"));
  EXPECT_EQ(cards()->tabdown[1]->color, cards()->inp_selected);

  for (int i = 0; i < 4; ++i) push("Horizontal", 1);
  EXPECT_EQ(G::user_selected, 4);
  const int at_end = h.prefs().save_count();
  push("Horizontal", 1);
  EXPECT_EQ(G::user_selected, 4);
  EXPECT_EQ(h.prefs().save_count(), at_end);
}

// In every language: a stored blank (English or translated) leaves the field empty with the
// blank text greyed in its place; clicking in and away stores nothing, typing starts from
// empty, a typed blank text is never stored, and the on-screen keyboard starts empty too.
class BlankNames : public ProfileCards, public ::testing::WithParamInterface<int> {};

TEST_P(BlankNames, StartEmptyAndAreNeverStored) {
  const int lang = GetParam();
  const std::string blank = vellmira::language_texts(lang)->main[4];
  const std::string other_blank = vellmira::language_texts(lang % 8 + 1)->main[4];
  G::user_name[0] = other_blank;  // a store that kept another language's blank text
  G::user_surname[0] = "no name";
  boot_start(input_mode::kMouse);
  G::language = lang;
  h.frames(1);
  come_in();
  for (engine::InputField* f : {cards()->input_name.get(), cards()->input_surname.get()}) {
    EXPECT_EQ(f->text, "");
    auto* placeholder = dynamic_cast<engine::Text*>(f->placeholder.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->object()->active_in_hierarchy());
    EXPECT_EQ(placeholder->shown_text(), blank);
    EXPECT_NE(placeholder->color(), engine::Color(0, 0, 0, 1));  // greyed
  }
  // Into the field and away again: nothing stored, no message.
  ASSERT_TRUE(h.click("input_name"));
  h.frames(1);
  EXPECT_EQ(cards()->remember_name, "");
  ASSERT_TRUE(h.click("FaceImage"));
  h.frames(2);
  EXPECT_EQ(G::user_name[0], other_blank);
  EXPECT_EQ(G::dialogue_open, focus::kProfileCards);
  h.run(0.6);
  // A blank text typed is not a name either.
  ASSERT_TRUE(h.click("input_name"));
  h.frames(1);
  h.type(blank);
  ASSERT_TRUE(h.click("FaceImage"));
  h.frames(2);
  EXPECT_EQ(G::user_name[0], other_blank);
  EXPECT_EQ(name_text(), "");
  h.run(0.6);
  // Typing starts from the empty text.
  ASSERT_TRUE(h.click("input_name"));
  h.frames(1);
  h.type("Bob");
  ASSERT_TRUE(h.click("FaceImage"));
  h.frames(2);
  EXPECT_EQ(G::user_name[0], "Bob");
  // The on-screen keyboard starts from the same empty text.
  G::use_mykeyboard = 1;
  const auto open_before = vellmira::hooks::open_keyboard.exchange(
      [](engine::Object*, const engine::Template&, engine::InputField*, const std::string&,
         const std::string&) {});
  cards()->MyKeyboard("input_surname");
  EXPECT_EQ(G::keyboard_input_string, "");
  vellmira::hooks::open_keyboard.set(open_before);
}
INSTANTIATE_TEST_SUITE_P(EveryLanguage, BlankNames, ::testing::Range(1, 9));

TEST_F(ProfileCards, MouseEditEndsByClickingAwayAndBackWaitsHalfASecond) {
  start_mouse_name_edit();
  EXPECT_EQ(cards()->remember_name, "Alice");
  EXPECT_EQ(cards()->input_name_txt->color(), engine::Color(1, 0, 0, 1));
  retype("Dora");
  // Back is held off while editing.
  h.key("escape");
  EXPECT_TRUE(h.active("Karteles"));
  ASSERT_TRUE(h.click("FaceImage"));  // a press elsewhere ends the edit
  h.frames(1);
  EXPECT_EQ(G::user_name[0], "Dora");
  EXPECT_EQ(cards()->inputting, 2);
  EXPECT_EQ(cards()->input_name_txt->color(), engine::Color(0, 0, 0, 1));
  h.key("escape");  // within 0.5 s of the edit: stays
  h.run(0.8);
  EXPECT_TRUE(h.active("Karteles"));
  EXPECT_EQ(cards()->inputting, 0);
  h.key("escape");
  h.run(0.8);
  EXPECT_FALSE(h.active("Karteles"));
  EXPECT_EQ(saved_text("user_name0"), "Dora");
  EXPECT_EQ(G::dialogue_open, focus::kNone);
}

// Edits that overlap the card's other steps end as any edit does: one begun while the card is
// still coming in keeps it busy past its arrival, one begun within the half second after
// another is not cut short when that half second ends, and each leaves the card free again.
TEST_F(ProfileCards, OverlappingEditsLeaveTheCardFree) {
  seed_profiles();
  boot_start(input_mode::kMouse);
  ASSERT_TRUE(h.click("Carta"));
  for (int i = 0; i < 60 && !h.active("Karteles"); ++i) h.frames(1);
  h.frames(3);
  ASSERT_TRUE(cards()->movingnow);  // coming in
  ASSERT_TRUE(h.touch("input_surname"));
  h.frames(1);
  ASSERT_EQ(cards()->inputting, 1);
  h.run(1.2);
  EXPECT_TRUE(cards()->movingnow);  // in, and still editing
  ASSERT_TRUE(h.click("FaceImage"));
  h.frames(1);
  EXPECT_FALSE(cards()->movingnow);
  ASSERT_EQ(cards()->inputting, 2);
  ASSERT_TRUE(h.click("input_surname"));  // again, within the half second
  h.frames(1);
  ASSERT_EQ(cards()->inputting, 1);
  retype("Berg");
  h.run(0.8);
  EXPECT_EQ(cards()->inputting, 1);  // the first edit's half second is over; this edit goes on
  ASSERT_TRUE(h.click("FaceImage"));
  h.frames(1);
  EXPECT_FALSE(cards()->movingnow);
  EXPECT_EQ(G::user_surname[0], "Berg");
  h.run(0.6);
  ASSERT_TRUE(h.click("KartelesOK"));
  h.run(1.0);
  EXPECT_FALSE(h.active("Karteles"));
  EXPECT_EQ(saved_text("user_surname0"), "Berg");
}

// Closing the app while a name is still being typed keeps it, as leaving the field would.
TEST_F(ProfileCards, ANameStillBeingTypedIsSavedOnTheWayOut) {
  start_mouse_name_edit();
  retype("Dora");
  vellmira::end_of_run();
  EXPECT_EQ(G::user_name[0], "Dora");
  EXPECT_EQ(saved_text("user_name0"), "Dora");
}

TEST_F(ProfileCards, TouchingTheSelectedTabDoesNothingAndAnotherTabSaves) {
  seed_profiles();
  boot_start(input_mode::kTouch);
  come_in();
  const int saves = h.prefs().save_count();
  EXPECT_FALSE(h.touch("Tab1"));  // hidden under the selected look
  ASSERT_TRUE(h.touch("Tab3"));
  EXPECT_EQ(G::user_selected, 2);
  EXPECT_EQ(h.prefs().save_count(), saves + 1);
  EXPECT_EQ(G::joystickno, 0);  // no highlight outside joystick mode
}

TEST_F(ProfileCards, GenderShowsAnyOtherValueAsManAndOneChangeMakesAWoman) {
  seed_profiles();
  G::user_gender[0] = 7;
  boot_start(input_mode::kMouse);
  come_in();
  EXPECT_EQ(cards()->face_image->sprite, "face_man");
  EXPECT_TRUE(h.active("GenderMale"));
  EXPECT_FALSE(h.active("GenderFemale"));
  ASSERT_TRUE(h.click("Gender"));
  EXPECT_EQ(G::user_gender[0], 1);
  EXPECT_EQ(cards()->face_image->sprite, "face_woman");
  EXPECT_TRUE(h.active("GenderFemale"));
  EXPECT_FALSE(h.active("GenderMale"));
}

TEST_F(ProfileCards, BirthDateThroughThePickerComesBackToHighlightThree) {
  seed_profiles();
  boot_start(input_mode::kMouse);
  come_in();
  ASSERT_TRUE(h.click("input_birthdate"));
  EXPECT_TRUE(cards()->movingnow);
  EXPECT_EQ(G::dialogue_open, focus::kDatePicker);
  ASSERT_NE(h.find("Template_FindDate(Clone)"), nullptr);
  h.run(0.3);
  ASSERT_TRUE(h.click("DayPlus"));
  ASSERT_TRUE(h.click("YearMinus"));
  EXPECT_EQ(G::user_birthDay[0], 6);
  EXPECT_EQ(G::user_birthYear[0], 1989);
  ASSERT_TRUE(h.click("FindDateOK"));
  h.run(0.4);
  EXPECT_EQ(h.find("Template_FindDate(Clone)"), nullptr);
  EXPECT_EQ(G::dialogue_open, focus::kProfileCards);
  EXPECT_EQ(G::joystickno, 3);
  EXPECT_FALSE(cards()->movingnow);
  EXPECT_EQ(h.text("BirthdateText"), "06/Mar/1989");
}

TEST_F(ProfileCards, OutOfRangeProfileLeavesTheCardAndStoresNothing) {
  seed_profiles();
  boot_start(input_mode::kJoystick);
  G::user_selected = 7;
  come_in();
  EXPECT_EQ(name_text(), "");  // unfilled
  cards()->ClickGender();
  cards()->UpdateWroteName("Erin");
  EXPECT_EQ(G::user_name[0], "Alice");
  for (int g : G::user_gender) EXPECT_EQ(g, 0);
  push("Horizontal", 1);  // no tab to go to from an unknown profile
  EXPECT_EQ(G::user_selected, 7);
}

TEST_F(ProfileCards, OnScreenKeyboardOpensThroughItsHookWithTheFieldAndTitle) {
  seed_profiles();
  G::use_mykeyboard = 1;
  G::is_android_tv = 1;
  boot_start(input_mode::kJoystick);
  come_in();
  // Without a keyboard in the build nothing opens and nothing breaks.
  const auto open_before = vellmira::hooks::open_keyboard.exchange(nullptr);
  cards()->SelectButtons(4);
  h.key("return");
  EXPECT_EQ(G::keyboard_input_string, "");  // a blank surname starts empty

  std::string title;
  engine::InputField* field = nullptr;
  vellmira::hooks::open_keyboard.set([&](engine::Object*, const engine::Template& t,
                                         engine::InputField* f, const std::string& s, const std::string&) {
    EXPECT_EQ(t.name, "Template_Keyboard");
    field = f;
    title = s;
  });
  cards()->SelectButtons(5);
  h.key("return");
  EXPECT_EQ(title, "Name:");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->object()->name(), "input_name");
  EXPECT_EQ(G::keyboard_input_string, "Alice");
  EXPECT_EQ(cards()->remember_name, "Alice");
  // The keyboard reports the kept text back on "Karteles".
  h.find("Karteles")->get<karteles>()->UpdateWroteName("Frank");
  EXPECT_EQ(G::user_name[0], "Frank");
  vellmira::hooks::open_keyboard.set(open_before);
}

TEST_F(ProfileCards, LeavePressedTwiceLeavesOnceAndSaves) {
  seed_profiles();
  boot_start(input_mode::kTouch);
  come_in();
  cards()->UpdateWroteName("Gina");
  const int saves = h.prefs().save_count();
  ASSERT_TRUE(h.touch("KartelesOK"));
  ASSERT_TRUE(h.touch("KartelesOK"));
  EXPECT_EQ(h.prefs().save_count(), saves + 1);
  EXPECT_EQ(saved_text("user_name0"), "Gina");
  EXPECT_EQ(h.text("CartaName"), "Gina");  // the hanging card follows at once
  h.run(1.2);
  EXPECT_FALSE(h.active("Karteles"));
  EXPECT_EQ(G::dialogue_open, focus::kNone);
  EXPECT_EQ(G::joystickno, 6);
  EXPECT_TRUE(h.active("ProfileHanging"));
}

// A card that is leaving takes no more edits: a name typed into it as it slides out opens no
// message box (nor the on-screen keyboard) over the main menu the leaving hands the focus to,
// and the next coming in takes edits again.
class LeavingCard : public ProfileCards, public ::testing::WithParamInterface<int> {};

TEST_P(LeavingCard, TakesNoEdits) {
  {
    const int keyboard = GetParam();  // use_mykeyboard: 0 the system's keyboard, 1 on-screen
    seed_profiles();
    G::use_mykeyboard = keyboard;
    boot_start(input_mode::kMouse);
    int keyboards = 0;
    const auto open_before = vellmira::hooks::open_keyboard.exchange(
        [&](engine::Object*, const engine::Template&, engine::InputField*, const std::string&,
            const std::string&) { ++keyboards; });
    come_in();
    h.key("escape");
    h.frames(2);
    ASSERT_TRUE(cards()->movingnow);  // leaving
    h.click("input_name");
    retype("ab");  // too short: an edit taken would open the message box
    h.key("return");
    h.frames(2);
    EXPECT_EQ(h.find("Template_Popup(Clone)"), nullptr);
    EXPECT_EQ(keyboards, 0);
    h.run(1.2);
    EXPECT_FALSE(h.active("Karteles"));
    EXPECT_EQ(G::dialogue_open, focus::kNone);
    EXPECT_EQ(G::user_name[0], "Alice");
    h.key("escape");  // the main menu has the input: its quit question opens and takes it
    h.frames(2);
    EXPECT_NE(h.find("Template_Popup(Clone)"), nullptr);
    EXPECT_EQ(G::dialogue_open, focus::kPanel);
    h.run(0.6);
    h.key("escape");  // and its back answer gives it back
    h.run(1.0);
    EXPECT_EQ(G::dialogue_open, focus::kNone);

    come_in();
    ASSERT_TRUE(h.click("input_name"));
    h.frames(1);
    EXPECT_EQ(keyboard ? keyboards : cards()->inputting, 1);
    vellmira::hooks::open_keyboard.set(open_before);
  }
}
INSTANTIATE_TEST_SUITE_P(BothKeyboards, LeavingCard, ::testing::Values(0, 1));

}  // namespace

namespace {

TEST(ProfileCardSizes, SmallerScreensEnlargeTheCardAndThePicker) {
  using G = vellmira::globals;
  struct Case {
    int size_class;
    float leave, field_h, font, gender, picker;
  };
  const Case cases[] = {{1, 1.1f, 100, 52, 0.45f, 1.4f}, {2, 1.2f, 100, 60, 0.5f, 1.4f}};
  for (const Case& c : cases) {
    vmtest::Harness h;
    G::GL_GUISIZE = c.size_class;
    ASSERT_TRUE(h.boot({.scene = "start"}));
    auto* k = h.get<karteles>("Karteles");
    EXPECT_FLOAT_EQ(k->ok_button->object()->rect().scale.x, c.leave);
    EXPECT_EQ(k->input_birtdate_img->object()->rect().size_delta, engine::Vec2(385, c.field_h));
    EXPECT_FLOAT_EQ(k->input_gender_text->max_font_size(), c.font);
    EXPECT_FLOAT_EQ(k->input_surname_txt->max_font_size(), c.font);
    EXPECT_FLOAT_EQ(k->input_female_img->object()->rect().scale.x, c.gender);
    auto* picker = vellmira::open_find_date(engine::Template{vellmira::finddate::kTemplate},
                                            h.find("Canvas"), "test");
    ASSERT_NE(picker, nullptr);
    EXPECT_FLOAT_EQ(picker->thebox->rect().scale.x, c.picker);
  }
}

}  // namespace
