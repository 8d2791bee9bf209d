#pragma once
// The reading card `outcome` of scene "tests": a name tag (profile colour and name, or in
// group mode the player's colour, name and gender icon), marks over the hand picture for the
// test, the reading text in a scrolling area and three buttons (e-mail 1, more tests 2,
// exit 3). The scene holds one single card (updateWorking true: it takes input while the
// input focus code is 0) and five group cards (user_this 1..5, updateWorking false) that the
// group results screen shows side by side.
#include <array>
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

class languageSet;
class functions_testing;
class app_1_tests;
class transitions;

class outcome : public engine::Behaviour {
 public:
  template <class T>
  using H = engine::Handle<T>;

  // ---- References and values (scene) ----
  H<functions_testing> Cfunctions_testing;
  H<app_1_tests> Capp_1_tests;
  H<transitions> Ctransitions;
  H<engine::Behaviour> Cdemo;                // owner of the interstitial schedule
  H<engine::Object> Cinput_emails_internet;  // the e-mail export driver's object
  H<engine::Animator> canimator;
  H<engine::Object> main_object;  // the main box the question screen positions
  H<engine::Object> main_card;    // resized in group mode
  // A group card's head: what it shows over the reading (name tag, gender icons, hand).
  H<engine::Object> card_head;
  H<languageSet> txt_nametag;  // the name tag's text resolver (its label shows the name)
  H<engine::Image> img_nametag;
  engine::Color color_user0{0.85f, 0.25f, 0.25f, 1}, color_user1{0.25f, 0.55f, 0.9f, 1},
      color_user2{0.3f, 0.75f, 0.35f, 1}, color_user3{0.95f, 0.7f, 0.2f, 1},
      color_user4{0.65f, 0.4f, 0.85f, 1};
  H<engine::Object> gender_male, gender_female;
  H<languageSet> lng_big_text;
  H<engine::Text> txt_big_text;
  H<engine::Scrollbar> scr_big_text;
  H<engine::Object> rct_big_text_content;
  H<engine::Image> img_big_text;             // the scroll indicator
  std::array<H<engine::Object>, 6> line{};   // line1 .. line6
  std::array<H<engine::Object>, 5> mark{};   // mark1 .. mark5
  std::array<H<engine::Object>, 9> text{};   // text1 .. text9
  std::array<H<engine::Object>, 3> extra{};  // extra1 .. extra3
  H<engine::Image> img_button_email, img_button_again, img_button_exit;
  H<engine::Object> main_email_butt;                  // the e-mail button's rect
  H<engine::Object> main_again_butt, main_exit_butt;  // the other two buttons' rects
  H<engine::Object> spot_button_email, spot_button_again, spot_button_exit, mouse_out_spot;
  H<engine::Object> mouseF1, mouseF2;
  float cursor_speed = -16;
  engine::Color but_normal{1, 1, 1, 1}, but_selected{1, 0.85f, 0.35f, 1},
      but_pressed{0.85f, 0.35f, 0.2f, 1};
  H<engine::AudioSource> sound_select, sound_ok, sound_click, sound_slide;

  // ---- Own state ----
  int user_this = 1;
  bool updateWorking = true;
  bool movingnow = true;
  float timetostartbringup = 0;
  int leavingtostart = 0;
  engine::Vec3 cursor_position{0, 0, 0};
  float UpDownAxisValue = 0;
  engine::Color colorb{1, 1, 0, 0};
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  // ---- Services ----
  void prepare_Outcome(float time);
  engine::Routine prepare_OutcomeCo();
  engine::Object* ReturnMainBox() const { return main_object.get(); }
  std::string ReturnBigText() const;
  std::string ReturnNameTagMultiplayer() const;
  std::string ReturnEmailSubject() const;
  std::string ReturnEmailMessage() const;

  // ---- Animation events and delayed steps ----
  void BringUpCard();
  void FinishComingIn();
  void StartHand();
  void StopHand();
  void ResetAnimation();
  void PlaySlide();
  void ShowAchievement(int which) {}

  // ---- Highlight, navigation, modes ----
  void SelectButton(int which);
  void myTouchJoystick(int direction);
  void Event_LoseJoystick();
  void Activated_Joystick();
  void Activated_Touch() { Event_LoseJoystick(); }
  void MousePositionOut();
  void SetCursorPosition(float theposition_x, float theposition_y, float theposition_z);

  // ---- Pointer and touch handlers ----
  void Event_Export_Enter();
  void Event_Export_Exit();
  void Event_Export_click();
  void Event_Again_Enter();
  void Event_Again_Exit();
  void Event_Again_click();
  void Event_Exit_Enter();
  void Event_Exit_Exit();
  void Event_Exit_click();
  void Touch_ClickExportEmail();
  void Touch_ClickMoreTests();
  void Touch_ClickExit();

  // ---- Actions ----
  void ClickExportEmail();
  void ClickExportEmail2(BusyHold busy);
  void ClickMoreTests();
  void ClickMoreTests2();
  void BringMainHandButtonsIn();
  void FinishGoingOut();
  void FinishGoingOut2();
  void ClickExit();
  void ClickExit2(BusyHold busy);
  void ClickExitGo(BusyHold busy);

  void awake() override;
  void update() override;

  // Per-frame parts, public for tests and the benchmark.
  void read_input();
  void MovingScrollerNow();
  void cursor_step();

  // Extra height of a group card for a reading label of `lines` lines by size class.
  static float extra_height(int lines, int guisize);

 private:
  void widen_hand_labels();
  void keep_inside_rim(float extra);
  void set_name_tag();
  void set_name_tag_multiplayer();
  void show_marks(int test);
  void hide_marks();
  engine::Color user_color(int index) const;
  void play(const H<engine::AudioSource>& s) const;
  void trigger(const char* name) const;
  void color_buttons(engine::Color email, engine::Color again, engine::Color exit);
  bool exit_started_ = false;
  // The reading label's place and height on the card as the scene built it.
  float reading_y_ = 0, reading_h_ = 0;

  // The busy flag. The e-mail and exit presses hold it for their steps. The card's own
  // motions share one hold, moving_, which each of them takes anew: coming in (from creation
  // or preparation to the rise's end, FinishComingIn) and going out after more tests (to the
  // card's reset, FinishGoingOut2). A card prepared again while it is still going out is
  // let go by the going out's end, as the flag always was.
  BusyHolds busy_{movingnow};
  BusyHold moving_;
};

}  // namespace vellmira
