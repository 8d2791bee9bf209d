#pragma once
// The group results screen `multiplayer_controller` on the object "multiplayer_controller"
// of scene "tests": the players' reading cards side by side in a scroller, and a button panel
// (e-mail 2, exit 3) that peeks in, comes in and leaves by the animator tags "out",
// "playing" and "in". Highlight 1 is scroll mode. Input focus code 20.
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

class outcome;
class app_1_tests;
class transitions;
class languageSet;

class multiplayer_controller : public engine::Behaviour {
 public:
  template <class T>
  using H = engine::Handle<T>;

  // ---- References and values (scene) ----
  H<outcome> CoutcomeM1, CoutcomeM2, CoutcomeM3, CoutcomeM4, CoutcomeM5;
  H<app_1_tests> Capp_1_tests;
  H<transitions> Ctransitions;
  H<engine::Object> Cinput_emails_internet;
  H<engine::Animator> canimator;             // the button panel
  H<engine::Animator> multiplayer_scroller;  // the cards' scrolling area
  H<engine::Object> scroll_content;
  H<engine::Scrollbar> big_scrollbar;
  H<engine::Scrollbar> multi_scrollbar;
  H<engine::Image> img_email, img_exit;
  H<engine::Object> rct_email, rct_exit, card_box;
  H<engine::Text> text_message;
  H<languageSet> lng_message;
  engine::Color clr_normal{1, 1, 1, 1}, clr_selected{1, 0.85f, 0.35f, 1},
      clr_pressed{0.85f, 0.35f, 0.2f, 1};
  H<engine::AudioSource> sound_select, sound_ok, sound_slide, sound_click;

  // ---- Own state ----
  bool movingnow = true;
  float UpDownAxisValue = 0, LeftRightAxisValue = 0;
  float pressure_down = 0;
  float secondsWaiting = 0;
  float secondsWaiting2 = 0;
  float old_scoller_value = 0;
  float moving_scoller = 0;
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  // ---- Services ----
  void InitController();
  engine::Routine InitControllerCo();
  void ClickExitFinishOk();
  void ClickExitFinishCancel();

  // ---- Highlight, navigation, panel ----
  void SetButtons(int which);
  void myTouchJoystick(int direction);
  void ClickController();
  void ClickBackToScoller();

  // ---- Pointer, touch and mode handlers ----
  void Event_Export_Enter();
  void Event_Export_Exit();
  void Event_Export_click();
  void Event_Leave_Enter();
  void Event_Leave_Exit();
  void Event_Leave_click();
  void Touch_ClickExportEmail();
  void Touch_ClickExit();
  void Touch_ClickArrow();
  void Touch_ClickBackToScoller();
  void Event_LoseJoystick();
  void Activated_Joystick();
  void Activated_Touch() { Event_LoseJoystick(); }

  // ---- Animation events ----
  void PlaySlide();
  void JustCameOut() {}
  void JustReturned() {}

  // ---- Actions ----
  void ClickExportEmail();
  void ClickExportEmail2(BusyHold busy);
  void ClickExit();
  void ClickExit2(BusyHold busy);
  std::string ReturnEmailSubject() const;
  std::string ReturnEmailMessage() const;

  void awake() override;
  void update() override;

  // Per-frame parts, public for tests.
  void read_input();
  void joystick_scrolling();
  void touch_scrolling();

 private:
  // The busy flag, held from creation until the results are laid out (InitController), and
  // by the e-mail and exit presses. The leave question opens once the exit press has let go,
  // so its answers find the flag free.
  BusyHolds busy_{movingnow};
  BusyHold arriving_;

  bool panel_is(const char* tag) const;
  void panel_trigger(const char* name) const;
  outcome* card(int player) const;
  void play(const H<engine::AudioSource>& s) const;
};

}  // namespace vellmira
