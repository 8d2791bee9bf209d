#pragma once
// The trophies panel `trophies` of scene "start": sixteen trophy entries lit by the stored
// trophy flags (`SV_ACHIEVEMENTS`), headed by the unlocked share in per cent, and one item,
// the OK button (highlight 1), which closes it. Offered by the main menu only when
// GL_HAVE_TROPHIES is 1. Holds input focus code 1 while open.
#include <array>
#include <functional>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/screen_util.h"

namespace vellmira {

class app_0_main;
class languageSet;

class trophies : public engine::Behaviour {
 public:
  template <class T>
  using H = engine::Handle<T>;

  static constexpr int kTrophies = 16;

  // ---- Scene ----
  H<engine::CanvasGroup> cgroup;
  H<engine::Object> thebox;
  H<app_0_main> Capp_0_main;
  H<engine::Object> button_yes;
  H<engine::Image> black_back;
  std::array<H<engine::Image>, kTrophies> icon{};  // icon1 .. icon16
  H<languageSet> title;
  std::array<H<engine::Text>, kTrophies> text{};  // text1 .. text16
  engine::Color color_active{1, 0.8f, 0.3f, 1};
  engine::Color clr_normal{1, 1, 1, 1}, clr_selected{1, 0.85f, 0.35f, 1},
      clr_pressed{0.85f, 0.35f, 0.2f, 1};
  H<engine::AudioSource> sound_select, sound_ok, sound_slide, sound_click;

  // ---- State ----
  bool movingnow = false;
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  void update() override;

  void AppearTrophies();
  void ClickHideTrophies();
  void UpdateEverything();
  void myTouchJoystick(int direction);
  void Event_LoseJoystick();
  void Activated_Joystick();

  // ---- Bound in the scene ----
  void Touch_ClickHideTrophies();
  void Event_Ok_Enter();
  void Event_Ok_Exit();
  void Event_Ok_click();
  void Activated_Touch() { Event_LoseJoystick(); }

  // The sixteen flags of a stored flags text: item k of the "|"-separated list; an item that
  // is not a number, or is missing, counts 0.
  static std::array<int, kTrophies> parse_flags(const std::string& flags);
  // The unlocked share: (sum x 100) / 16, truncated, held within 0..100.
  static int percent_of(const std::array<int, kTrophies>& flags);

 private:
  void Shown2(BusyHold busy);
  void ClickHideTrophies2(BusyHold busy);
  void Hide3(BusyHold busy);
  void read_input();
  void ok_color(engine::Color c);
  void play(const H<engine::AudioSource>& s) const;

  BusyHolds busy_{movingnow};  // held by sliding in and by closing
};

}  // namespace vellmira
