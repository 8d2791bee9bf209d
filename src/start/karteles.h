#pragma once
// The profile cards `karteles` on the object "Karteles" of scene "start": one card at a time,
// that of the selected profile (`user_selected` 0..4), with name, surname, gender and birth
// date; five tabs choose the profile. Names are typed in the fields "input_name" and
// "input_surname" (system keyboard) or, when `use_mykeyboard` is 1, on the on-screen
// keyboard; the birth date is chosen in the date picker. Changes land in the state record at
// once and are saved when the tab changes and when the cards are left. Holds input focus
// code 10 while open.
//
// Highlight numbers: 1 leave button, 2 gender, 3 birth date, 4 surname, 5 name, 6 tabs.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/screen_util.h"

namespace vellmira {

class app_0_main;

class karteles : public engine::Behaviour {
 public:
  template <class T>
  using H = engine::Handle<T>;

  // ---- Scene ----
  H<engine::Object> Canvas;
  H<engine::Object> thekartela;
  H<engine::Image> black_back;
  std::array<H<engine::Image>, 5> tabdown{}, tabup{};  // tabdown1..5, tabup1..5
  H<engine::Image> ok_button;
  H<engine::Image> face_image;
  std::string face_man = "face_man", face_woman = "face_woman";
  H<engine::Image> input_male_img, input_female_img;
  H<engine::InputField> input_name, input_surname;
  H<engine::Text> input_name_txt, input_surname_txt, input_birtdate_txt;
  H<engine::Image> input_name_img, input_surname_img, input_birtdate_img;
  H<engine::Text> input_name_text, input_surname_text, input_birtdate_text, input_gender_text;
  engine::Color inp_normal{1, 1, 1, 1}, inp_selected{1, 0.9f, 0.6f, 1},
      inp_pressed{0.85f, 0.35f, 0.2f, 1}, inp_darkred{0.5f, 0, 0, 1};
  engine::Color ttl_normal{0.1f, 0.1f, 0.1f, 1}, ttl_selected{0.75f, 0.1f, 0.1f, 1};
  engine::Color clr_normal{1, 1, 1, 1}, clr_selected{1, 0.85f, 0.35f, 1},
      clr_pressed{0.85f, 0.35f, 0.2f, 1};
  H<engine::AudioSource> sound_select, sound_ok, sound_slide, sound_click, sound_completed;
  engine::Template Template_FindDate{"Template_FindDate"};
  engine::Template Template_Popup{"Template_Popup"};
  engine::Template Template_Keyboard{"Template_Keyboard"};
  H<app_0_main> Capp_0_main;

  // ---- State ----
  bool movingnow = false;  // held through busy_ by the card's step sequences
  std::string remember_name, remember_surname;
  int inputting = 0;  // 0 idle, 1 system-keyboard edit, 2 just ended (0 again after 0.5 s)
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  void awake() override;
  void update() override;

  // ---- Called by other screens ----
  void ComeKarteles();
  // The highlight numbers of the two text fields.
  static constexpr int kNameItem = 5;
  static constexpr int kSurnameItem = 4;

  void UpdateWroteName(std::string newname);
  void UpdateWroteSurName(std::string newname);
  void UpdateBirthdayInput();

  // ---- Internal operations, public for the scene and tests ----
  void SetEverythingOnActiveKartela();
  static std::string return_date_string(int day, int month, int year);
  void SelectButtons(int which);
  void SelectTabs(int which);
  void SelectTabsRight();
  void SelectTabsLeft();
  void ClickGender();
  void ClickBirthDate();
  void MyKeyboard(std::string whichone);
  void myTouchJoystick(int direction);
  void Event_LoseJoystick();
  void Activated_Joystick();
  void LeaveKarteles();

  // ---- Bound in the scene ----
  void Touch_LeaveKarteles();
  void Touch_ClickGender();
  void Touch_ClickBirthDate();
  void Touch_SelectTab(int k);  // k 1..5
  void Touch_SelectTab1() { Touch_SelectTab(1); }
  void Touch_SelectTab2() { Touch_SelectTab(2); }
  void Touch_SelectTab3() { Touch_SelectTab(3); }
  void Touch_SelectTab4() { Touch_SelectTab(4); }
  void Touch_SelectTab5() { Touch_SelectTab(5); }
  void Event_ExitButton_Enter();
  void Event_ExitButton_Exit();
  void Event_ExitButton_click();
  void Event_Tab_Enter(int k);
  void Event_Tab_Exit(int k);
  void Event_Tab_click(int k);
  void Event_Gender_Enter();
  void Event_Gender_Exit();
  void Event_Gender_click();
  void Event_Birthdate_Enter();
  void Event_Birthdate_Exit();
  void Event_Name_Enter();
  void Event_Name_Exit();
  void Event_Surname_Enter();
  void Event_Surname_Exit();
  void Activated_Touch() { Event_LoseJoystick(); }
  // The back answers of the message that a typed name or surname is too short: the highlight
  // goes back to the field.
  void ShortNameAnswered();
  void ShortSurnameAnswered();
  void Touch_UpdateWroteName(std::string t) { UpdateWroteName(std::move(t)); }
  void Touch_UpdateWroteSurName(std::string t) { UpdateWroteSurName(std::move(t)); }
  void Touch_RememberName(std::string tname);
  void Touch_RememberSurName(std::string tsurname);

 private:
  // The parts that differ between the name and the surname field.
  struct Field {
    H<engine::InputField>* input;
    H<engine::Text>* txt;
    H<engine::Image>* img;
    H<engine::Text>* title;
    std::string* remember;
    std::array<std::string, 6>* stored;
    const char* object_name;
    const char* popup_code;
    const char* popup_name;
    int highlight;
    int title_text;  // keyboard title, text 201|n
    const char* title_fallback;
    const char* blank_log;
  };
  Field name_field();
  Field surname_field();
  void register_field(Field f);
  void field_selected(Field f, const std::string& v);
  void field_deselected(Field f, const std::string& v);
  void field_end_edit();
  void field_confirm(Field f);
  void short_text_answered(Field f);
  void remember(Field f, const std::string& v);
  void wrote(Field f, const std::string& newname);
  void ComeKarteles2(BusyHold busy);
  void LeaveKarteles2(BusyHold busy);
  void LeaveKarteles3(BusyHold busy);
  void InputLater();
  void show_gender(int p);
  void apply_size_class();
  void read_input();
  bool touch_begin(int tv_highlight);
  void play(const H<engine::AudioSource>& s) const;

  // What keeps the card busy: its sliding in or out, an edit with the system keyboard, the
  // date picker opened by touch.
  // The holds that are not one timed sequence: an edit and a date picked (sliding in and out
  // hold a sequence each).
  enum Busy : unsigned { kEditing = 2, kPicking = 4 };
  BusyHolds busy_{movingnow};
};

}  // namespace vellmira
