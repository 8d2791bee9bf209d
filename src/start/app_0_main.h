#pragma once
// The main menu `app_0_main` on the object "Game" of scene "start": the logo with its neon
// light, five main buttons (1 set players, 2 palm lines, 3 palm fingers, 4 palm extras,
// 5 results), the hanging profile card (6), the trophies button (7, only with
// GL_HAVE_TROPHIES) and the side menu (8); the player-count panel behind set players (counts
// 1..5); the two cursor trails shared with the panels of the scene; the quit question.
//
// The panels of the scene (settings, trophies, profile cards, results) reach it through their
// reference field Capp_0_main, and it reaches them through theirs (Csettings, Ctrophies,
// Ckarteles, Chand_outcome), all set by the builders (a reference that is not set is skipped).
// The results panel, a folder below, calls it through hooks::main_menu, which awake() sets.
#include <array>
#include <functional>
#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/fx/fx.h"
#include "engine/object/object.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/core/screen_util.h"

namespace vellmira {

class functions_testing;
class hand_outcome;
class karteles;
class languageSet;
class settings;
class transitions;
class trophies;

class app_0_main : public engine::Behaviour {
 public:
  template <class T>
  using H = engine::Handle<T>;

  static constexpr const char* kStoragePermission = "android.permission.WRITE_EXTERNAL_STORAGE";

  // ---- Main objects (scene) ----
  H<engine::Object> obj_logo, obj_main_buttons, obj_side_buttons, obj_settings, obj_karteles;
  H<engine::Object> Canvas;
  H<engine::Object> particles_lines_high, particles_lines_low, particles_back_high, particles_back_low;
  H<engine::Object> mouse1, mouse2;
  H<engine::FollowPointer> mousefollow1, mousefollow2;

  // ---- Main buttons: button1_img .. button5_img and their spots at [1..5] ----
  std::array<H<engine::Image>, 6> button_img{};
  std::array<H<engine::Object>, 6> button_spot{};

  // ---- Hanging profile card ----
  H<engine::Object> profile_hanging;
  H<engine::Image> louraki_img, carta_img;
  H<engine::Object> carta_spot;
  H<languageSet> profile_hanging_lang;
  H<engine::Text> profile_hanging_text;

  // ---- Side buttons, parking spot, cover ----
  H<engine::Object> sidemenu, sidetrophies;
  H<engine::Image> sidemenu_img, sidetrophies_img;
  H<engine::Object> sidemenu_spot, sidetrophies_spot;
  H<engine::Object> mouse_out_spot;
  H<engine::Image> Black_back;

  // ---- Labels, neon, animation, sounds ----
  H<languageSet> lastmenu, players_text;
  H<engine::Image> logo_light;
  H<engine::Animator> theanimator;
  H<engine::AudioSource> sound_select, sound_ok, sound_wrong, sound_slide, sound_click,
      sound_neonon, sound_neonoff;

  // ---- Colour sets ----
  engine::Color but_normal{1, 1, 1, 1}, but_selected{1, 0.85f, 0.35f, 1},
      but_pressed{0.85f, 0.35f, 0.2f, 1};
  engine::Color side_normal{1, 1, 1, 1}, side_selected{1, 0.85f, 0.35f, 1},
      side_pressed{0.85f, 0.35f, 0.2f, 1};
  engine::Color carta_normal{1, 1, 1, 1}, carta_selected{1, 0.9f, 0.55f, 1};

  // ---- Player-count panel: player1_* .. player5_* at [1..5] ----
  H<engine::CanvasGroup> buttons_group, player_canvas;
  H<engine::Object> player_rect;
  std::array<H<engine::Object>, 6> player_rects{};
  std::array<H<engine::Image>, 6> player_img{};
  std::array<H<engine::Object>, 6> player_tick{};

  // ---- Screens called ----
  H<settings> Csettings;
  H<trophies> Ctrophies;
  H<karteles> Ckarteles;
  H<hand_outcome> Chand_outcome;
  H<functions_testing> Cfunctions_testing;
  H<transitions> Ctransitions;
  engine::Template Template_Popup{"Template_Popup"};
  engine::Template Template_FindDate{"Template_FindDate"};

  // ---- State ----
  bool movingnow = false;
  int neonlight = 0;
  float secondsneon = 0;
  int MultiplayerMenu = 0;
  engine::Vec3 cursor_position{0, 0, 0};
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  // ---- Creation, labels, neon ----
  void awake() override;  // creation step
  void start() override;  // first-frame step
  void update() override;
  void SetKartelaName();
  void UpdatePercentOnMenu();
  std::string GetKartelaName() const;
  void PlaySlide();
  void PlayNeonLight();
  void PlayNeonLightOff();
  void PlayNeonLightOff2();

  // ---- Highlight and cursor services ----
  void ChooseButton(int which);
  void SelectMainChoice();
  void SelectChoiceNow();
  void IntroSelectChoice();
  void SetCursorPosition(engine::Vec3 theposition);
  void MousePositionOut();
  void ActivateJoystick();
  void Event_LoseJoystickTrails();
  void Event_ShowJoystickTrails();
  void Event_LoseJoystick();
  void Activated_Joystick();
  int Activated_Touch(int clickedmultimenu);
  void myTouchJoystick(int direction);

  // ---- Touch handlers of the main items ----
  void Touch_ClickSetPlayers() { touch_item(1, &app_0_main::ClickSetPlayers); }
  void Touch_ClickPalmLines() { touch_item(2, &app_0_main::ClickPalmLines); }
  void Touch_ClickPalmFingers() { touch_item(3, &app_0_main::ClickPalmFingers); }
  void Touch_ClickPalmExtras() { touch_item(4, &app_0_main::ClickPalmExtras); }
  void Touch_ClickResults() { touch_item(5, &app_0_main::ClickResults); }
  void Touch_ClickKarteles() { touch_item(6, &app_0_main::ClickKarteles); }
  void Touch_ClickTrophies() { touch_item(7, &app_0_main::ClickTrophies); }
  void Touch_ClickMenu() { touch_item(8, &app_0_main::ClickMenu); }
  void Touch_PressEscapeKey();

  // ---- Pointer handlers of the main items ----
  void Event_Button_Enter(int which);
  void Event_Button_Exit(int which);
  void Event_Button_click(int which);
  void Event_Button1_Enter() { Event_Button_Enter(1); }
  void Event_Button1_Exit() { Event_Button_Exit(1); }
  void Event_Button1_click() { Event_Button_click(1); }
  void Event_Button2_Enter() { Event_Button_Enter(2); }
  void Event_Button2_Exit() { Event_Button_Exit(2); }
  void Event_Button2_click() { Event_Button_click(2); }
  void Event_Button3_Enter() { Event_Button_Enter(3); }
  void Event_Button3_Exit() { Event_Button_Exit(3); }
  void Event_Button3_click() { Event_Button_click(3); }
  void Event_Button4_Enter() { Event_Button_Enter(4); }
  void Event_Button4_Exit() { Event_Button_Exit(4); }
  void Event_Button4_click() { Event_Button_click(4); }
  void Event_Button5_Enter() { Event_Button_Enter(5); }
  void Event_Button5_Exit() { Event_Button_Exit(5); }
  void Event_Button5_click() { Event_Button_click(5); }
  void Event_Karteles_Enter();
  void Event_Karteles_Exit();
  void Event_Karteles_click();
  void Event_Trophies_Enter();
  void Event_Trophies_Exit();
  void Event_Trophies_click();
  void Event_Menu_Enter();
  void Event_Menu_Exit();
  void Event_Menu_click();

  // ---- Actions ----
  void ClickPalmLines() { ClickFamily(2); }
  void ClickPalmFingers() { ClickFamily(3); }
  void ClickPalmExtras() { ClickFamily(4); }
  void ClickPalmLines2() { ClickFamily2(0); }
  void ClickPalmFingers2() { ClickFamily2(1); }
  void ClickPalmExtras2() { ClickFamily2(2); }
  void ClickResults();
  void ClickResults2();
  void ReturnFromResults();
  void ReturnFromResults2();
  void ClickKarteles();
  void ClickKarteles2(BusyHold busy);
  void ClickKarteles3(BusyHold busy);
  void ReturnKartelaHanging();
  void ReturnKartelaHanging2(BusyHold busy);
  void ClickMenu();
  void ClickMenu2(BusyHold busy);
  void ClickTrophies();
  void ClickTrophies2(BusyHold busy);
  void PressEscapeKey();
  void PressEscapeKeyGo();
  void PressEscapeKeyCancel();
  void ShowPopup();
  void ShowFindDate();

  // ---- Player-count panel ----
  void ClickSetPlayers();
  void ClickSetPlayers2();
  void ClickSetPlayers3(BusyHold busy);
  void ChooseMuliplayerButton(int which);
  void ClickMultiplayerMenu(int which);
  void ClickMultiplayerMenuC(BusyHold busy);
  void ClickMultiplayerMenuD(BusyHold busy);
  void ReturnFromMultiplayerMenu();
  void ReturnFromMultiplayerMenu2(BusyHold busy);
  void Touch_ClickMultiplayerMenu(int which);
  void Event_Multi_Enter(int which);
  void Event_Multi_Exit(int which);
  void Event_Multi_click(int which);
  void Event_Multi1_Enter() { Event_Multi_Enter(1); }
  void Event_Multi1_Exit() { Event_Multi_Exit(1); }
  void Event_Multi1_click() { Event_Multi_click(1); }
  void Event_Multi2_Enter() { Event_Multi_Enter(2); }
  void Event_Multi2_Exit() { Event_Multi_Exit(2); }
  void Event_Multi2_click() { Event_Multi_click(2); }
  void Event_Multi3_Enter() { Event_Multi_Enter(3); }
  void Event_Multi3_Exit() { Event_Multi_Exit(3); }
  void Event_Multi3_click() { Event_Multi_click(3); }
  void Event_Multi4_Enter() { Event_Multi_Enter(4); }
  void Event_Multi4_Exit() { Event_Multi_Exit(4); }
  void Event_Multi4_click() { Event_Multi_click(4); }
  void Event_Multi5_Enter() { Event_Multi_Enter(5); }
  void Event_Multi5_Exit() { Event_Multi_Exit(5); }
  void Event_Multi5_click() { Event_Multi_click(5); }

  // Per-frame parts, public for the benchmark and tests.
  void read_input();
  void cursor_step();

  // Layout of the logo (x) and of the main buttons (anchored x) for a screen shape
  // (width / height).
  struct ShapeLayout {
    float logo_x;
    float buttons_x;
  };
  static ShapeLayout layout_for_shape(float ratio);
  // The results label's percentage for k completed tests of 15 (0..100).
  static int percent_of(int completed);
  // Whether the back key on palm lines asks the quit question (desktop builds).
  static bool is_desktop_build();

 private:
  // The busy flag, held by each action's steps. A press whose next step is an animation event
  // keeps its hold in pressing_ until the event; the quit question keeps its own until it is
  // answered; leaving for the tests scene keeps its hold for as long as the screen lasts.
  BusyHolds busy_{movingnow};
  BusyHold pressing_;
  BusyHold quitting_;
  BusyHold leaving_;

  void touch_item(int item, void (app_0_main::*action)());
  void ClickFamily(int item);
  void ClickFamily2(int page);
  void ClickMultiplayerMenuB(int which, BusyHold busy);
  void apply_detail_level();
  void apply_size_class();
  void apply_screen_shape();
  void start_intro();
  void color_item(int item, bool selected);
  void color_main_buttons(int pressed);
  void color_card(engine::Color c);
  void set_ticks(int shown);
  void show_trails(bool follow);
  void hide_trails();
  void show_background(bool on);
  void fade_cover(engine::Color from, engine::Color to, float seconds, std::function<void()> done = {});
  engine::Vec3 spot_of(int item) const;
  void play(const H<engine::AudioSource>& s) const;
  void trigger(const char* name) const;
};

}  // namespace vellmira
