#pragma once
// The help card `info_box` of scene "tests": the explanation of one test in a scrolling text,
// an exit button (highlight 1) and an e-mail button (highlight 2). It holds the input focus
// code 50 while open and gives the opener's highlight number and focus code back on close.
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

class info_box : public engine::Behaviour {
 public:
  engine::Handle<engine::Animator> CAnimator;
  engine::Handle<languageSet> lng_big_text;
  engine::Handle<engine::Text> txt_big_text;
  engine::Handle<engine::Text> scroller_intext;
  engine::Handle<engine::Scrollbar> scr_big_text;
  engine::Handle<engine::Object> rct_big_text_content;
  engine::Handle<engine::Object> rct_big_text, rect_card;
  engine::Handle<engine::Image> img_big_text;
  engine::Handle<engine::Image> img_button_exit, img_button_email;
  engine::Handle<engine::Object> main_email_butt;
  engine::Color but_normal{1, 1, 1, 1}, but_selected{1, 0.85f, 0.35f, 1},
      but_pressed{0.85f, 0.35f, 0.2f, 1};
  engine::Handle<engine::AudioSource> sound_select, sound_ok, sound_slide, sound_click;
  // The e-mail export driver's object (shown before the export opens).
  engine::Handle<engine::Object> Cinput_emails_internet;

  bool movingnow = false;
  int button_pressed = 0;
  int joystickno = 0;
  int dialogue_open = 0;
  float UpDownAxisValue = 0;
  engine::Color colorb{1, 1, 0, 0};
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  void prepare_Info(int which);
  engine::Routine prepare_InfoCo();
  void FinishComingIn();
  void FinishLeave();
  void PlaySlide();
  void Touch_ClickExit();
  void ClickExit();
  void Touch_ClickExportEmail();
  void ClickExportEmail();
  void Event_Exit_Enter();
  void Event_Exit_Exit();
  void Event_Exit_click();
  void Event_Export_Enter();
  void Event_Export_Exit();
  void Event_Export_click();
  void Event_LoseJoystick();
  void Activated_Touch();
  void Activated_Joystick();
  void SelectButton(int which);
  void myTouchJoystick(int direction);
  std::string ReturnEmailSubject();
  std::string ReturnEmailMessage();

  // The help text code and title code of the card's test ("" outside the table).
  std::string help_text_code() const;
  int card_test() const;

  void awake() override;
  void update() override;

 private:
  void ClickExit2();
  void ClickExportEmail2(BusyHold busy);
  void play(const engine::Handle<engine::AudioSource>& s) const;

  // The busy flag, held by the card's step sequences; coming in and leaving end at an
  // animation event, so their holds wait in fields.
  BusyHolds busy_{movingnow};
  BusyHold coming_in_, leaving_;
};

}  // namespace vellmira
