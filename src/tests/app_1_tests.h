#pragma once
// The test list `app_1_tests` on the object "Game" of scene "tests": three pages of tests
// (palm lines, fingers, extras), each with test buttons 1..6 (1..3 on the extras page), help
// buttons 11..16 (11..13), the exit button 20 and the page arrows 21 (left) and 22 (right).
// It opens the question screen, the help card and the group hand-over card, and keeps the
// group flow's turn counter.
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
class app_2_testing;
class outcome;
class functions_testing;
class info_box;
class multiplayer;
class transitions;

class app_1_tests : public engine::Behaviour {
 public:
  template <class T>
  using H = engine::Handle<T>;

  // ---- Layout (creation) ----
  H<engine::Object> menu_buttons1, menu_buttons2, menu_buttons3;
  H<engine::Object> particles_back_high, particles_back_low, particles_back_low0;
  H<engine::Object> rect_bighand, rect_bigbuttons;
  H<engine::Animator> side_menu_animator;
  H<engine::Object> rect_button_exit, rect_button_left, rect_button_right;
  std::array<H<engine::Image>, 6> img_buttonInfoA{}, img_buttonInfoB{};
  std::array<H<engine::Image>, 3> img_buttonInfoC{};
  H<engine::Animator> menu_hand_animator, menu_buttons_animator;
  H<engine::Object> Canvas;
  H<engine::Object> mouse_out_spot;
  engine::Template Template_Popup{"Template_Popup"};

  // ---- Page items ----
  std::array<H<engine::Image>, 6> img_buttonA{}, img_buttonB{};
  std::array<H<engine::Image>, 3> img_buttonC{};
  std::array<H<engine::Object>, 6> cursor_buttonA{}, cursor_buttonB{};
  std::array<H<engine::Object>, 3> cursor_buttonC{};
  std::array<H<engine::Object>, 6> cursor_buttonInfoA{}, cursor_buttonInfoB{};
  std::array<H<engine::Object>, 3> cursor_buttonInfoC{};
  std::array<H<engine::Text>, 6> textA{}, textB{};
  std::array<H<engine::Text>, 3> textC{};
  std::array<H<engine::Image>, 6> line{};    // line1..line6
  std::array<H<engine::Image>, 5> finger{};  // finger1..finger5
  std::array<H<engine::Image>, 3> extra{};   // extra1..extra3
  std::array<H<engine::Image>, 6> lineCable{}, fingerCable{};
  std::array<H<engine::Image>, 3> extraCable{};
  H<engine::Image> img_button_exit, img_button_left, img_button_right;
  H<engine::Object> cursor_button_exit, cursor_button_left, cursor_button_right;

  // ---- Page groups and overlays ----
  H<engine::Object> obj_menu_buttons;
  H<engine::Object> obj_menu_buttons_lines, obj_menu_buttons_fingers, obj_menu_buttons_extras;
  std::array<H<engine::Object>, 6> obj_line{}, obj_finger{};
  std::array<H<engine::Object>, 3> obj_extra{};
  H<engine::Object> side_multiplayer_obj;
  H<languageSet> side_multiplayer_lang;
  H<engine::Image> side_multiplayer_color;

  // ---- Colours ----
  engine::Color line_normal{1, 1, 1, 0.55f}, line_selected{1, 0.85f, 0.35f, 1};
  engine::Color finger_normal{1, 1, 1, 0.55f}, finger_selected{1, 0.85f, 0.35f, 1};
  engine::Color cable_normal{1, 1, 1, 0.3f}, cable_selected{1, 0.85f, 0.35f, 1};
  engine::Color but_normal{1, 1, 1, 1}, but_selected{1, 0.85f, 0.35f, 1},
      but_pressed{0.85f, 0.35f, 0.2f, 1};
  engine::Color but_deactive_normal{1, 1, 1, 0.3f}, but_deactive_selected{1, 0.85f, 0.35f, 0.4f},
      but_deactive_pressed{0.85f, 0.35f, 0.2f, 0.4f};
  std::string button_ok = "button_ok";
  std::string button_multi = "button_multi";

  // ---- References ----
  H<app_2_testing> Capp_2_testing;
  H<outcome> Coutcome;
  H<engine::Object> obj_outcome1;
  H<functions_testing> Cfunctions_testing;
  H<info_box> Cinfo_box;
  H<multiplayer> Cmultiplayer;
  H<transitions> Ctransitions;
  H<engine::Object> mouse1, mouse2, mouseF1, mouseF2;
  H<engine::Component> mousefollowF1, mousefollowF2, mousefollow1, mousefollow2;
  H<engine::AudioSource> sound_select, sound_click, sound_ok, sound_wrong;

  // ---- State ----
  bool movingnow = false;
  int button_pressed = 0;
  std::array<int, 16> buttoncompleted{};  // buttoncompleted[1..15]
  int testing_rightnow = 0;
  int multiplayer_playing = 0;
  int put_cursor_sides = 0;
  bool sidemenu_right = true;
  bool sidemenu_left = true;
  int cursonintheback = 0;
  engine::Vec3 cursor_position{0, 0, 0};
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  // ---- Services ----
  std::string ReturnBaraText();
  void ClickExitMultiplayer();
  void MousePositionOut();

  // ---- Pages and flows ----
  void PrepairAll(int which);
  engine::Routine PrepairAllCo();
  void ComeBackToHandAndMenu();
  void Touch_ClickTextButton(int which);
  void ClickTextButton(int which, bool checkalreadydoneit);
  void AlreadyDoneGontinue();
  void AlreadyDoneCancel();
  void GotoQuestions();
  void StartMultiplayerQuestions();
  void GotoMultiplayerMenu(bool resetall);
  void ResetMultiplayerValues();
  int ReturnMultiplayer_playing() const { return multiplayer_playing; }
  void SetMultiplayer_playing(int num) { multiplayer_playing = num; }
  void Touch_ClickInfoButton(int which);
  void ClickInfoButton(int which);
  void Touch_ClickExit();
  void ClickExit();
  void Touch_ClickLeft();
  void ClickLeft();
  void Touch_ClickRight();
  void ClickRight();
  void MoveCursorBack(int goback);
  void SetCursorPosition(engine::Vec3 theposition);
  void GoToExitButton();
  void EnterHandFromLeft();
  void PressEscapeKey();
  void PressEscapeKeyGo();
  void PressEscapeKeyCancel();

  // ---- Highlight and pointer handlers ----
  void Event_Leave_Enter();
  void Event_Leave_Exit();
  void Event_Leave_click();
  void Event_Next_Enter();
  void Event_Next_Exit();
  void Event_Next_click();
  void Event_Previous_Enter();
  void Event_Previous_Exit();
  void Event_Previous_click();
  void Event_Button_Enter(int whichnumber);
  void Event_Button_Exit(int whichnumber);
  void Event_Button_click(int whichnumber);
  void Event_ButtonInfo_Enter(int whichnumber);
  void Event_ButtonInfo_Exit(int whichnumber);
  void Event_ButtonInfo_click(int whichnumber);
  void Event_LoseJoystick();
  void Event_LoseJoystickTrails();
  void Event_ShowJoystickTrails();
  // The same for the trail layer of another screen (the question screen passes its own, so
  // the pair shown is the pair its cursor step moves).
  void Event_LoseJoystickTrails(int layer);
  void Event_ShowJoystickTrails(int layer);

  // ---- Navigation ----
  void myTouchJoystick(int direction);

  void awake() override;
  void start() override;
  void update() override;

  // Per-frame parts, public for the benchmark and tests.
  void read_input();
  void cursor_step();

  // The test number of a test button on the current page (1..15), or 0.
  int test_of_button(int which) const;
  // How many test buttons the page has (6, 6, 3; 0 for a page outside 0..2).
  static int buttons_on_page(int page);

 private:
  friend struct app_1_tests_access;
  // The busy flag. Coming in (from creation), a page change and the way back from a reading
  // hold it until the first highlight is set (ShowFirstMenu); the help buttons' and the dead
  // page arrows' presses for their steps; leaving for as long as the screen lasts. A test
  // button's press holds it to the already-done question's answer (asking_) or to the test's
  // start, and then the test holds it (testing_, taken anew at each turn of a group reading)
  // until the reading card brings the list back (ComeBackToHandAndMenu) or the group results
  // ask whether to leave (ClickExitMultiplayer). The quit question "escape_key" is opened by
  // no screen: its answers let go of a hold nothing takes.
  BusyHolds busy_{movingnow};
  BusyHold arriving_;
  BusyHold asking_;
  BusyHold testing_;
  BusyHold quitting_;
  BusyHold leaving_;

  void ChooseButton(int which);
  void ResetMainColors();
  void Activated_Joystick();
  void Activated_Touch();
  void ClickTextButton2(BusyHold busy);
  void ClickTextButton3(BusyHold busy);
  void ClickTextButton4(BusyHold press);
  void ClickTextButtonDone2(BusyHold busy);
  void ClickInfoButton2(BusyHold busy);
  void ClickExit2(BusyHold busy);
  void ClickExit3(BusyHold busy);
  void ClickExit4(BusyHold busy);
  void ClickLeft2(BusyHold busy);
  void ClickLeft3(BusyHold busy);
  void ClickLeft4(BusyHold busy);
  void ClickRight2(BusyHold busy);
  void ClickRight3(BusyHold busy);
  void ClickRight4(BusyHold busy);
  void BringHandPlusMenusUp(BusyHold busy);
  void BringHandPlusMenusUp2(BusyHold busy);
  void BringHandPlusMenusUp3(BusyHold busy);
  void ShowSideMenus(BusyHold busy);
  void ShowFirstMenu(BusyHold busy);
  void choose_first_button();
  void start_page_change(int step_page, bool left);

  void park_cursor();
  void play(const H<engine::AudioSource>& s) const;
  void trigger(const H<engine::Animator>& a, const char* name) const;
  H<engine::Image> test_button_image(int page, int n) const;
  H<engine::Image> help_button_image(int page, int n) const;
  H<engine::Object> test_button_spot(int page, int n) const;
  H<engine::Object> help_button_spot(int page, int n) const;
  H<engine::Text> test_label(int page, int n) const;
  H<engine::Image> help_cable(int page, int n) const;
  void color_hand_part(int page, int n, bool selected);
  void set_trails(bool normal_pair_shown, bool follow);
  void set_arrow_colors();
};

struct app_1_tests_access {
  static void ChooseButton(app_1_tests& s, int which) { s.ChooseButton(which); }
  static void Activated_Joystick(app_1_tests& s) { s.Activated_Joystick(); }
};

}  // namespace vellmira
