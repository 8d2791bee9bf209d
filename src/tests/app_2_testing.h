#pragma once
// The question screen `app_2_testing` on the object "testing_card" of scene "tests": one
// question card of the selected test at a time, with title, prompt, player tab and the
// buttons exit (20), previous (21) and next (22); answers are numbered 1..n on each card.
// Every answer lands at once in the current answer array (the selected profile's, or the
// group player's whose turn it is).
#include <functional>
#include <array>
#include <string>
#include <vector>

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
class app_1_tests;
class outcome;
class multiplayer_controller;
class transitions;

class app_2_testing : public engine::Behaviour {
 public:
  // ---- Screen parts and controls (scene) ----
  engine::Handle<engine::Object> obj_mask, obj_all_test, obj_question, obj_next, obj_prev, obj_exit, obj_tab;
  engine::Handle<engine::Object> next_rect, previous_rect, exit_rect;
  engine::Handle<engine::Image> next_btn_img, previous_btn_img, exit_btn_img;
  engine::Handle<engine::Object> next_spot, previous_spot, exit_spot;
  engine::Handle<engine::Object> mouse_out_spot;
  engine::Handle<engine::Image> tabname_img;
  engine::Handle<languageSet> question_title_text, question_main_text, bara_players_text;
  engine::Handle<engine::Text> question_title_txt, question_main_txt, bara_players_txt;
  engine::Handle<engine::Animator> card_animator;
  engine::Handle<engine::AudioSource> sound_select, sound_ok, sound_slide, sound_wrong, sound_click,
      sound_choice1, sound_choice2, sound_choice3;
  std::string arrow_gray = "arrow_gray";
  std::string arrow_red = "arrow_red";
  engine::Color but_normal{1, 1, 1, 1};
  engine::Color but_selected{1, 0.85f, 0.35f, 1};
  engine::Color but_pressed{0.85f, 0.35f, 0.2f, 1};
  engine::Color but_deactivated{1, 1, 1, 0.35f};
  engine::Color but_deselected{1, 0.85f, 0.35f, 0.5f};
  engine::Color but_depressed{0.85f, 0.35f, 0.2f, 0.5f};
  engine::Color user0{0.85f, 0.25f, 0.25f, 1}, user1{0.25f, 0.55f, 0.9f, 1},
      user2{0.3f, 0.75f, 0.35f, 1}, user3{0.95f, 0.7f, 0.2f, 1}, user4{0.65f, 0.4f, 0.85f, 1};

  // ---- References (scene) ----
  engine::Handle<app_1_tests> Capp_1_tests;
  engine::Handle<outcome> Coutcome;
  engine::Handle<outcome> outcomeM1, outcomeM2, outcomeM3, outcomeM4, outcomeM5;
  engine::Handle<engine::Animator> multiplayer_scroller;
  engine::Handle<engine::Scrollbar> multi_scrollbar;
  engine::Handle<engine::Object> multi_content;
  engine::Handle<multiplayer_controller> Cmultiplayer_controller;
  engine::Handle<transitions> Ctransitions;
  engine::Handle<engine::Object> Canvas;
  engine::Template Template_Popup{"Template_Popup"};
  engine::Handle<engine::Object> mouse1, mouse2, mouseF1, mouseF2;
  float cursor_speed = -16;
  // Where obj_exit, obj_prev and obj_next stand beside each card (anchored positions, by card
  // index); the card set-up moves them there. A card without places leaves them where they are.
  std::vector<std::array<engine::Vec2, 3>> button_places;

  // ---- State ----
  bool movingnow = false;
  int cursonintheback = 0;
  bool nextOn = false;
  bool previousOn = false;
  bool needtestcardleave = true;
  engine::Vec3 cursor_position{0, 0, 0};
  int test_having = 0;
  int totaltest = 0;
  int testanswered = 0;
  int whichclicked = 0;
  int testing_right_now = 0;
  float waituntil = 0;
  float AXIS_FREEZE_DELAY = 0.3f;

  // ---- Card set-up (cards, titles, prompts, stored marks) ----
  void SetCorrectQuestion();
  void DeactivateAllHands();
  void SetCursorPosition(float x, float y, float z);

  // ---- Answer slots of the current answer array ----
  int ReturnTestStoredResults(int whichtest);
  void SaveTestStoredResults(int whichtest, int saveint);

  // ---- Test start and end ----
  void PrepairTest();
  engine::Routine PrepairTestCo();
  engine::Routine GoToTestConclusionCo();
  void CardJustStarted();
  void ClickNextFinished();
  void ClickPreviousFinished();
  void CardJustUp();
  void CardJustDown();
  void PlaySlide();

  // ---- Answering ----
  void Touch_ClickResult(int which);
  void ClickResult(int which);

  // ---- Next, previous, exit ----
  void Touch_ClickNextArrow();
  void Touch_ClickPreviousArrow();
  void Touch_ClickExit();
  void ClickNextArrow();
  void ClickPreviousArrow();
  void ClickExit();
  void ClickNextFinish();
  void ClickPreviousFinish();
  void ClickNextCancel();
  void ClickExitChooseCancel();
  void ClickExitChooseLeave();
  void GoToTestConclusion(bool testcardleave);

  // ---- Navigation, input and cursor ----
  void myTouchJoystick(int direction);
  engine::Vec3 ReturnPointerSpot();
  engine::Color ReturnUserColor();
  void Event_LoseJoystick();
  void Activated_Touch();
  void Activated_Joystick();
  void Event_LoseJoystickTrails();
  void Event_ShowJoystickTrails();
  void Event_Leave_Enter();
  void Event_Leave_Exit();
  void Event_Leave_click();
  void Event_Next_Enter();
  void Event_Next_Exit();
  void Event_Next_click();
  void Event_Previous_Enter();
  void Event_Previous_Exit();
  void Event_Previous_click();
  void Event_ImageTest_Enter(int which);
  void Event_ImageTest_Exit(int which);
  void PressEscapeKey();
  void PressEscapeKeyGo();
  void PressEscapeKeyCancel();

  // ---- Highlight ----
  void MoveCursorBack(int goback);

  void awake() override;
  void update() override;

  // The current card's index in the card table, or -1 (test or question out of range).
  int current_card() const;
  // The current question's index in the question table, or -1.
  int current_question() const;

  // Per-frame parts, public for the benchmark and tests.
  void read_input();
  void cursor_step();

 private:
  // The busy flag. An answer's press, and a press of next or previous that moves no card,
  // hold it for their steps; the others end at an animation event or a box's answer and keep
  // their hold in a field until then: coming in (from creation to the first card's arrival,
  // CardJustStarted), a move to the next or previous card (to the move's end), the exit
  // question (to its cancel, or to the card's way out, CardJustDown) and the end of a test
  // (to the card's way up, CardJustUp2).
  // The quit question "escape_key2" is opened by no screen: its answers let go of a hold
  // nothing takes.
  BusyHolds busy_{movingnow};
  BusyHold arriving_;
  BusyHold turning_;
  BusyHold asking_;
  BusyHold concluding_;
  BusyHold quitting_;

  void CardJustUp2(BusyHold busy);
  void ClickResult2(BusyHold busy);
  void ClickNextArrow2(BusyHold busy);
  void ClickPreviousArrow2(BusyHold busy);
  void ClickExit2(BusyHold busy);
  void FixOutCome(float time);
  void MoveBigScrollerUp();
  void ShowMultiplayer();
  void SelectButton(int which);
  friend struct app_2_testing_access;

  // The objects of each card, found by name once (card object, marks, arrow images, spots).
  struct CardObjects {
    engine::Handle<engine::Object> card;
    std::array<engine::Handle<engine::Object>, 8> mark{}, spot{};
    std::array<std::vector<engine::Handle<engine::Image>>, 8> arrows{};
  };
  std::vector<CardObjects> cards_;
  std::array<engine::Handle<engine::Object>, 15> test_objects_{};
  bool cards_found_ = false;
  void find_card_objects();
  void place_buttons(int card);

  void park_cursor();
  void play(const engine::Handle<engine::AudioSource>& s) const;
  // Button colour after a press: normal (selected in joystick mode), or deactivated
  // (deselected in joystick mode).
  engine::Color normal_or_selected() const;
  engine::Color deactivated_or_deselected() const;
  int* current_answers();
  engine::Object* card_object(int card);
  engine::Object* answer_mark(int card, int answer);
  void for_each_arrow(int card, int answer, const std::function<void(engine::Image&)>& fn);
  engine::Object* answer_spot(int card, int answer);
  void set_tab_name(const std::string& name, const std::string& fallback_code);
  engine::Vec3 trail_target_world(engine::Vec3 p) const;
  void glide(engine::Object* o, engine::Vec3 target, float f) const;
};

// Test access to the private steps (scenario tests call them as the scene would).
struct app_2_testing_access {
  static void SelectButton(app_2_testing& s, int which) { s.SelectButton(which); }
};

}  // namespace vellmira
