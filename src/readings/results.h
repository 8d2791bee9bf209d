#pragma once
// The results panel `hand_outcome` of scene "start": a hand with 15 spots (one per test, its
// picture showing whether the selected profile finished it), a scrolling text area with the
// overview or one test's reading, an e-mail button (20) and an exit button (21). Spots are
// highlights 1..15. Input focus code 50 while open.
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

class app_0_main;
class functions_testing;
class languageSet;


class hand_outcome : public engine::Behaviour {
 public:
  template <class T>
  using H = engine::Handle<T>;

  // ---- References and values (scene) ----
  // The main menu, set by the scene builder; the panel calls it through hooks::main_menu.
  // Without it the calls are skipped and the profile label is the selected profile's name
  // (or text 200|4).
  H<app_0_main> Capp_0_main;
  H<functions_testing> Cfunctions_testing;
  H<engine::Object> Cinput_emails_internet;
  H<engine::Animator> CAnimator;
  std::array<H<engine::Image>, 15> im_no{};     // im_no1 .. im_no15
  std::array<H<engine::Object>, 15> spot_no{};  // spot_no1 .. spot_no15
  H<engine::Object> spot_button_email, spot_button_exit;
  H<engine::Image> img_button_email, img_button_exit;
  H<engine::Object> main_email_butt, main_exit_butt;
  std::string button_on = "results_spot_on";
  std::string button_off = "results_spot_off";
  engine::Color but_normal{1, 1, 1, 1}, but_selected{1, 0.85f, 0.35f, 1},
      but_pressed{0.85f, 0.35f, 0.2f, 1};
  H<engine::Object> back_button;
  H<languageSet> lng_big_text;
  H<engine::Text> txt_big_text;
  H<engine::Text> scroller_intext;
  H<engine::Scrollbar> scr_big_text;
  H<engine::Object> rct_big_text_content;
  H<engine::CanvasGroup> canvas_text;
  H<engine::Image> img_big_text;
  H<engine::AudioSource> sound_select, sound_ok, sound_click, sound_slide;

  // ---- Own state ----
  bool movingnow = true;
  int tests_completed = 0;
  std::array<int, 16> buttonactive{};  // buttonactive1 .. buttonactive15 at [1..15]
  int clickedNumber = 0;
  int isatNumber = 0;
  float UpDownAxisValue = 0;
  engine::Color colorb{1, 1, 0, 0};
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  // ---- Opening and leaving ----
  void prepare_Outcome();
  engine::Routine prepare_OutcomeCo();
  void StartComeIn();
  void MiddleComingIn();
  void FinishComingIn();
  void SelectInitialButton();
  void MiddleLeave();
  void FinishLeave();
  void StartLeave();
  void PlaySlide();

  // ---- Pointer and touch handlers ----
  void Event_Number_Enter(int whichnumber);
  void Event_Number_Exit(int whichnumber);
  void Event_Number_click(int whichnumber);
  void Event_Export_Enter();
  void Event_Export_Exit();
  void Event_Export_click();
  void Event_Exit_Enter();
  void Event_Exit_Exit();
  void Event_Exit_click();
  void Touch_ClickButtonNo(int tnumber);
  void Touch_ClickExportEmail();
  void Touch_ClickExit();
  void Activated_Touch() { Event_LoseJoystick(); }

  // ---- Text builders ----
  std::string TextForAll() const;
  std::string ReturnTestCompleted() const;
  std::string ReturnEmailSubject() const;
  std::string ReturnEmailMessage() const;
  void FakeResults();

  // ---- Actions ----
  void ClickButtonNo(int number);
  void ClickButtonNo2(BusyHold busy);
  void ClickButtonNoDissapear(BusyHold busy);
  void ClickButtonNoDissapearLater(BusyHold busy);
  void ClickButtonNoAppeared(BusyHold busy);
  void ClickExportEmail();
  void ClickExportEmail2(BusyHold busy);
  void ClickExit();
  void ClickExit2();

  // ---- Highlight, navigation, modes ----
  void SelectButton(int which);
  void myTouchJoystick(int direction);
  void Event_LoseJoystick();
  void Activated_Joystick();

  void awake() override;
  void update() override;

  void read_input();
  void MovingScrollerNow();

 private:
  // The busy flag, held by each press and its steps; coming in and leaving end at an animation
  // event, so their holds wait in fields.
  BusyHolds busy_{movingnow};
  BusyHold coming_in_, leaving_;

  std::string profile_label() const;
  void lay_out_for_finger();
  void color_spot(int n, engine::Color c);
  void play(const H<engine::AudioSource>& s) const;
  void trigger(const std::string& name) const;
};

}  // namespace vellmira
