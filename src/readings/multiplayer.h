#pragma once
// The hand-over card `multiplayer` on the object "multiplayer" of scene "tests": before each
// group player's turn it asks for the player's name (field "input_multiname", at least 3
// characters) and gender, shows the device picture and the hand-over sentence, and its leave
// button starts the player's question cards. Highlights: 1 name field, 2 gender, 3 leave.
// Input focus code 11.
#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/routine/routine.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/screen_util.h"

namespace vellmira {

class app_1_tests;
class languageSet;

class multiplayer : public engine::Behaviour {
 public:
  template <class T>
  using H = engine::Handle<T>;

  // ---- References and values (scene) ----
  H<app_1_tests> Capp_1_tests;
  H<engine::Animator> tanimator;
  H<engine::Object> Canvas;
  engine::Template Template_Keyboard{"Template_Keyboard"};
  H<engine::Image> img_frame;
  engine::Color color_user0{0.85f, 0.25f, 0.25f, 1}, color_user1{0.25f, 0.55f, 0.9f, 1},
      color_user2{0.3f, 0.75f, 0.35f, 1}, color_user3{0.95f, 0.7f, 0.2f, 1},
      color_user4{0.65f, 0.4f, 0.85f, 1};
  H<engine::Object> tab0, tab1, tab2, tab3, tab4;
  H<engine::Object> controller_ps4, controller_xbox, controller_switch, controller_appletv,
      controller_googletv, controller_mouse, controller_phone, controller_tablet;
  H<engine::InputField> input_name;  // object "input_multiname"
  H<engine::Object> input_rect;
  H<engine::Image> img_input;
  H<engine::Text> img_input_text;
  H<engine::Object> input_no, input_yes;
  H<engine::Image> exit;
  H<engine::Image> gender_male, gender_female;
  H<languageSet> top_message_code;
  H<engine::Text> top_message;
  H<engine::Object> cvg_top_message;
  H<languageSet> center_message_code;
  H<engine::Text> center_message;
  engine::Color clr_normal{0.1f, 0.1f, 0.15f, 1}, clr_selected{0.6f, 0.2f, 0.1f, 1};
  engine::Color inpt_normal{1, 1, 1, 1}, inpt_selected{1, 0.85f, 0.35f, 1},
      inpt_pressed{0.85f, 0.35f, 0.2f, 1};
  engine::Color color_man_normal{0.55f, 0.75f, 1, 1}, color_man_selected{1, 0.85f, 0.35f, 1},
      color_man_clicked{0.85f, 0.35f, 0.2f, 1};
  engine::Color color_woman_normal{1, 0.6f, 0.8f, 1}, color_woman_selected{1, 0.85f, 0.35f, 1},
      color_woman_clicked{0.85f, 0.35f, 0.2f, 1};
  H<engine::AudioSource> sound_select, sound_ok, sound_click, sound_slide, sound_wrong, sound_rechnormal;

  // ---- Own state ----
  int player = 1;
  int hasname = 0;
  std::string remember_name;
  int inputting = 0;
  bool movingnow = true;
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  // ---- Services ----
  void ShowMessage(int which_player);
  engine::Routine ShowMessageCo();
  void InputNewName(std::string newname);
  void Touch_UpdateWroteName(std::string newname) { InputNewName(std::move(newname)); }

  // ---- Animation events ----
  void FinishComing();
  void FinishLeaving();
  void PlaySlide();

  // ---- Builders ----
  std::string ReturnPlayer(int no) const;
  void FixText(std::string tname);
  void Blink_InputName();
  void Blink_InputShort();
  void MyKeyboard(std::string whichone);

  // ---- Highlight, navigation, modes ----
  void SelectButton(int which);
  void myTouchJoystick(int direction);
  void Event_LoseJoystick();
  void Activated_Joystick();
  void Activated_Touch() { Event_LoseJoystick(); }

  // ---- Pointer and touch handlers ----
  void Event_Name_Enter();
  void Event_Name_Exit();
  void Event_Gender_Enter();
  void Event_Gender_Exit();
  void Event_Gender_click();
  void Event_Leave_Enter();
  void Event_Leave_Exit();
  void Event_Leave_click();
  void Touch_ClickGender();
  void Touch_ClickExit();
  void Touch_RememberName(std::string text);

  // ---- Actions ----
  void clickGender();
  void clickGender2(BusyHold busy);
  void clickExit();
  void ClickExit2();
  void BringOtherCard();
  void InputLater();

  void awake() override;
  void start() override;
  void update() override;

  void read_input();

 private:
  // The busy flag, held by coming in and by leaving (each until its animation's end), by the
  // gender press, and by an edit with the system keyboard (editing_, from the field's selection
  // to the new name's check, InputNewName, which also ends an edit on the on-screen keyboard).
  BusyHolds busy_{movingnow};
  BusyHold coming_;
  BusyHold leaving_;
  BusyHold editing_;

  std::string* group_name(int n) const;
  int* group_gender(int n) const;
  void show_gender(int g);
  // The current player's tab and the name field's placeholder show the default name.
  void show_default_name();
  void color_gender(bool selected_or_clicked, bool clicked);
  void edit_name();
  void play(const H<engine::AudioSource>& s) const;
};

}  // namespace vellmira
