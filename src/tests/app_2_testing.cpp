/*
 * Runs the screen that asks the questions of one test. G::test_selected and test_having pick a
 * question from the card tables; SetCorrectQuestion fills the screen from it, and ClickResult
 * writes the answer into the slots of the profile or of the group player whose turn it is. Pointer
 * handlers and myTouchJoystick end in the same press methods, which take a busy hold, colour the
 * item and finish in a delayed second step. G::joystickno carries the highlight between selection,
 * navigation and the cursor trails. After the last question GoToTestConclusion leads to a single
 * reading, the next player's turn or the group results.
 */
#include "src/tests/app_2_testing.h"

#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/input/input.h"
#include "engine/platform/platform.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "src/core/card_table.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/joystick_reader.h"
#include "src/core/language.h"
#include "src/core/popup.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"
#include "src/core/transitions.h"
#include "src/readings/names.h"
#include "src/tests/app_1_tests.h"
#include "src/tests/reading_calls.h"

namespace vellmira {

using engine::Color;
using engine::Handle;
using engine::Image;
using engine::Object;
using engine::Vec3;
using G = globals;

// ---------------------------------------------------------------------------------------
// Creation

void app_2_testing::awake() {
  // This hold lasts until CardJustStarted, which also sets testing_right_now to 1; read_input
  // ignores input before that.
  arriving_ = busy_.sequence();
  testing_right_now = 0;
  for (auto* o : {&obj_mask, &obj_all_test, &obj_question, &obj_next, &obj_prev, &obj_exit, &obj_tab})
    show(*o, false);

  float scale = 1, title_max = 0, main_size = 0, label_max = 0;
  if (G::GL_GUISIZE == size_class::kMediumScreen)
    scale = 1.3f, title_max = 65, main_size = 47, label_max = 42;
  if (G::GL_GUISIZE == size_class::kSmallScreen)
    scale = 1.3f, title_max = 70, main_size = 52, label_max = 50;
  // Both size variables and fonts start at zero for the other screen classes, so every write of
  // them stays inside this test; outside it the buttons and texts keep the sizes they were created
  // with.
  if (G::GL_GUISIZE == size_class::kMediumScreen || G::GL_GUISIZE == size_class::kSmallScreen) {
    for (auto* r : {&next_rect, &previous_rect, &exit_rect}) {
      if (!*r) continue;
      (*r)->rect().scale = {scale, scale, 1};
      // On a phone the label under the circle reads (capitals of 1.4 mm) where its text fits
      // the room between the screen's side and the card.
      engine::Object* part = (*r)->parent();
      engine::Object* label = part ? part->child((*r)->name() + "_text") : nullptr;
      if (auto* t = label ? label->get<engine::Text>() : nullptr) {
        // The label hangs below the scaled circle: with scale 1.3 it sits 65 * 1.3 + 28 = 112.5
        // units under the button's own y. place_buttons later moves only the buttons.
        label->rect().anchored_position.y = (*r)->rect().anchored_position.y - 65 * scale - 28;
        label->rect().set_size(190, 48);
        t->set_font_size(40);
        t->set_max_font_size(40);
        t->set_min_font_size(24);
        t->set_auto_size(true);
      }
    }
    if (question_title_txt) question_title_txt->set_max_font_size(title_max);
    if (question_main_txt) {
      question_main_txt->set_font_size(main_size);
      question_main_txt->set_max_font_size(main_size);
    }
    if (bara_players_txt) bara_players_txt->set_max_font_size(label_max);
  }
  find_card_objects();
}

// Fills cards_ in the same order as cards::card_table(), so one card index serves both. A name
// that is not found leaves an empty entry, which is why the users of these entries test for null
// before touching an object.
void app_2_testing::find_card_objects() {
  cards_found_ = true;
  cards_.assign(cards::kCardCount, {});
  // One walk over the screen's subtree collects every name; the card objects are its
  // descendants.
  std::unordered_map<std::string, Object*> names;
  std::vector<Object*> stack = {object()};
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    // emplace keeps the first object met under a name. The stack takes the last child first, so of
    // two siblings with the same name the later one is used.
    names.emplace(o->name(), o);
    for (auto& c : o->children()) stack.push_back(c.get());
  }
  auto get = [&](const std::string& n) -> Object* {
    auto it = names.find(n);
    return it == names.end() ? nullptr : it->second;
  };
  for (int t = 1; t <= cards::kTestCount; ++t)
    test_objects_[t - 1] = get(cards::test_object_name(t));
  const auto& table = cards::card_table();
  for (int i = 0; i < cards::kCardCount; ++i) {
    const cards::Card& c = table[i];
    CardObjects& co = cards_[i];
    co.card = get(cards::card_name(c));
    // Answers are numbered from 1 in the tables, object names and G::joystickno, while the arrays
    // here start at 0, hence a - 1 throughout.
    for (int a = 1; a <= c.answers; ++a) {
      co.mark[a - 1] = get(cards::mark_name(c, a));
      co.spot[a - 1] = get(cards::spot_name(c, a));
      for (int k = 0; k < c.answer[a - 1].arrows; ++k)
        if (Object* o = get(cards::arrow_name(c, a, k)))
          if (Image* img = o->get<Image>()) co.arrows[a - 1].push_back(img);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Answer slots

int* app_2_testing::current_answers() {
  // A single player answers into the selected profile, a group player into the slots of the
  // current turn. Without the test list the turn is unknown and the result is null; reading then
  // gives 0, the same as an unanswered question, and saving does nothing.
  globals::Answers* a = nullptr;
  if (G::players < 2) a = G::profile_answers(G::user_selected);
  else if (Capp_1_tests) a = G::multiplayer_answers(Capp_1_tests->ReturnMultiplayer_playing());
  return a ? a->data() : nullptr;
}

int app_2_testing::ReturnTestStoredResults(int whichtest) {
  int* a = current_answers();
  if (!a || whichtest < 0 || whichtest >= G::MAX_ANSWERS) return 0;
  return a[whichtest];
}

void app_2_testing::SaveTestStoredResults(int whichtest, int saveint) {
  int* a = current_answers();
  if (!a || whichtest < 0 || whichtest >= G::MAX_ANSWERS) return;
  a[whichtest] = saveint;
}

// ---------------------------------------------------------------------------------------
// Card set-up

int app_2_testing::current_question() const {
  return cards::question_index(G::test_selected, test_having);
}
int app_2_testing::current_card() const { return cards::card_of(G::test_selected, test_having); }

// current_card can be negative when no question matches, so this and the next accessors accept a
// card number outside the table and give null or do nothing.
Object* app_2_testing::card_object(int card) {
  return card >= 0 && card < (int)cards_.size() ? cards_[card].card.get() : nullptr;
}
Object* app_2_testing::answer_mark(int card, int answer) {
  if (card < 0 || card >= (int)cards_.size() || answer < 1 || answer > cards::kMaxAnswers)
    return nullptr;
  return cards_[card].mark[answer - 1].get();
}
Object* app_2_testing::answer_spot(int card, int answer) {
  if (card < 0 || card >= (int)cards_.size() || answer < 1 || answer > cards::kMaxAnswers)
    return nullptr;
  return cards_[card].spot[answer - 1].get();
}
void app_2_testing::for_each_arrow(int card, int answer, const std::function<void(Image&)>& fn) {
  if (card < 0 || card >= (int)cards_.size() || answer < 1 || answer > cards::kMaxAnswers) return;
  for (auto& h : cards_[card].arrows[answer - 1])
    if (Image* i = h.get()) fn(*i);
}

void app_2_testing::place_buttons(int card) {
  if (card < 0 || card >= static_cast<int>(button_places.size())) return;
  Handle<Object>* parts[] = {&obj_exit, &obj_prev, &obj_next};
  // The three places stored for a card follow the order of parts: exit, previous, next. Changing
  // one order means changing the other.
  for (int i = 0; i < 3; ++i)
    if (Object* o = parts[i]->get()) o->rect().anchored_position = button_places[card][i];
}

// Rebuilds the screen for test_having from the stored slots, so going back to an answered question
// shows its marks again and opens the next arrow at once. It changes no stored answer.
void app_2_testing::SetCorrectQuestion() {
  if (!cards_found_) find_card_objects();
  testanswered = 0;
  const int t = G::test_selected;
  const bool test_ok = t >= 1 && t <= cards::kTestCount;
  if (test_ok) {
    totaltest = cards::questions_of(t);
    // The question shown before may have used another card of this test, so all of them are hidden
    // before the current one is shown.
    for (int i = 0; i < cards::kCardCount; ++i)
      if (cards::card_table()[i].test == t) show(cards_[i].card, false);

    if (question_title_text) {
      question_title_text->code = "201|" + std::to_string(23 + 2 * t) + "※: ※" +
                                  std::to_string(test_having) + " ※201|56※ " + std::to_string(totaltest);
      question_title_text->SetText();
    }
    const int q = current_question();
    if (question_main_text) {
      if (q >= 0) {
        // Text items count from 0, so question 3 reads item 2. In test 4, question 4 reads item 2
        // as well instead of item 3, sharing its text with question 3.
        int item = (t == 4 && test_having == 4) ? 2 : test_having - 1;
        question_main_text->code = std::to_string(t) + "|" + std::to_string(item);
      }
      question_main_text->SetText();
    }
    if (q >= 0) {
      const cards::Question& qq = cards::question_table()[q];
      const cards::Card& c = cards::card_table()[qq.card];
      show(cards_[qq.card].card, true);
      place_buttons(qq.card);
      // Marks keep their state while a card is hidden, so they are all cleared before the stored
      // answer lights its own.
      for (int a = 1; a <= c.answers; ++a)
        if (Object* m = answer_mark(qq.card, a)) m->set_active(false);
      // On a single-choice card the slot holds the answer number itself. On a multiple-choice card
      // it holds 0 for unanswered, 1 for nothing chosen and 2 for options chosen, and the slots
      // after it hold one 0 or 1 flag per option.
      int v = ReturnTestStoredResults(qq.slot);
      if (!c.multiple) {
        if (v >= 1) {
          testanswered = v;
          if (v <= c.answers)
            if (Object* m = answer_mark(qq.card, v)) m->set_active(true);
        }
      } else {
        if (v > 0) testanswered = 1;
        // A value of 1 lights the none answer, if the card has one. The option flags are all 0 in
        // that state, so the loop below adds no mark.
        if (v == 1 && c.none)
          if (Object* m = answer_mark(qq.card, c.none)) m->set_active(true);
        for (int a = 1; a <= c.answers; ++a) {
          int opt = c.answer[a - 1].option;
          if (opt >= 0 && ReturnTestStoredResults(qq.slot + 1 + opt) == 1)
            if (Object* m = answer_mark(qq.card, a)) m->set_active(true);
        }
      }
    }
  }
  previousOn = test_having >= 2;
  tint(previous_btn_img, previousOn ? but_normal : but_deactivated);
  // Only testanswered >= 1 matters: here it may hold the answer number, while ClickResult2 sets it
  // to 1.
  nextOn = testanswered >= 1;
  tint(next_btn_img, nextOn ? but_normal : but_deactivated);
}

// The objects of all tests are hidden even when test_selected is out of range; cards are hidden
// only for a valid test. The size check covers a call made before cards_ has been filled.
void app_2_testing::DeactivateAllHands() {
  for (auto& o : test_objects_) show(o, false);
  const int t = G::test_selected;
  if (t < 1 || t > cards::kTestCount) return;
  for (int i = 0; i < cards::kCardCount && i < (int)cards_.size(); ++i)
    if (cards::card_table()[i].test == t) show(cards_[i].card, false);
}

// The depth argument is ignored; the cursor stays at depth 10, as everywhere else in this screen.
void app_2_testing::SetCursorPosition(float x, float y, float) { cursor_position = {x, y, 10}; }

// ---------------------------------------------------------------------------------------
// Test start and end

void app_2_testing::PrepairTest() { start_routine(PrepairTestCo()); }

// A typed name goes through literal_part so that it is shown as it stands, while the fallback is a
// text code. An empty name chooses the fallback.
void app_2_testing::set_tab_name(const std::string& name, const std::string& fallback_code) {
  if (!bara_players_text) return;
  bara_players_text->code = name.empty() ? fallback_code : literal_part(name);
  bara_players_text->SetText();
}

// Starts the test at question 1, shows the screen parts, names the tab, fills the first card and
// only then sends it up, so that the card is complete when its animation starts. Answering opens
// later, in CardJustStarted.
engine::Routine app_2_testing::PrepairTestCo() {
  test_having = 1;
  for (auto* o : {&obj_mask, &obj_all_test, &obj_question, &obj_next, &obj_prev, &obj_exit, &obj_tab})
    show(*o, true);
  if (G::GL_INPUT != input_mode::kTouch) MoveCursorBack(1);
  park_cursor();

  const Color colours[5] = {user0, user1, user2, user3, user4};
  if (G::players < 2) {
    const int u = G::user_selected;
    // Five tab colours exist, so a profile number outside 0..4 leaves the tint unchanged and shows
    // the fallback text.
    if (u >= 0 && u <= 4) {
      tint(tabname_img, colours[u]);
      const std::string& n = G::user_name[u];
      set_tab_name(readings::is_blank_name(n) ? std::string() : n, "200|4");
    } else {
      set_tab_name("", "200|4");
    }
  } else {
    const int turn = Capp_1_tests ? Capp_1_tests->ReturnMultiplayer_playing() : 0;
    // Turns count from 1 but colours and names from 0: turn 3 takes user2 and
    // G::multiplayer2_name. A turn outside 1..5 leaves the tab as it was.
    if (turn >= 1 && turn <= 5) {
      tint(tabname_img, colours[turn - 1]);
      const std::string* names[5] = {&G::multiplayer0_name, &G::multiplayer1_name, &G::multiplayer2_name,
                                     &G::multiplayer3_name, &G::multiplayer4_name};
      set_tab_name(*names[turn - 1], readings::default_player_code(turn));
    }
  }
  if (G::test_selected >= 1 && G::test_selected <= cards::kTestCount)
    show(test_objects_[G::test_selected - 1], true);
  SetCorrectQuestion();
  if (card_animator) card_animator->set_trigger("card_up");
  co_await engine::next_frame();
}

// Opens the test for input. testing_right_now is set before SelectButton and the release, so
// cursor_step and read_input both find a running test as soon as the hold is gone.
void app_2_testing::CardJustStarted() {
  testing_right_now = 1;
  if (joystick_mode()) SelectButton(1);
  arriving_.release();
}

// Ends the card turn begun in ClickNextArrow2. The highlight goes back on the next button, where
// the press was made, and turning_ gives back the hold that blocked input during the animation.
void app_2_testing::ClickNextFinished() {
  if (joystick_mode()) SelectButton(22);
  turning_.release();
}
void app_2_testing::ClickNextFinish() { ClickNextFinished(); }

void app_2_testing::ClickPreviousFinished() {
  if (joystick_mode()) SelectButton(21);
  turning_.release();
}
void app_2_testing::ClickPreviousFinish() { ClickPreviousFinished(); }

void app_2_testing::CardJustUp() {
  if (card_animator) card_animator->set_trigger("reset");
  // The hold moves from concluding_ into the delayed call, so it lasts through the 0.2 seconds
  // before CardJustUp2 hides the screen.
  WaitAndDo(0.2f, [this, busy = std::move(concluding_)] { CardJustUp2(busy); });
}

void app_2_testing::CardJustUp2(BusyHold busy) {
  testing_right_now = 0;
  busy.release();
  for (auto* o : {&obj_mask, &obj_all_test, &obj_question, &obj_next, &obj_prev, &obj_exit, &obj_tab})
    show(*o, false);
}

// Ends a test that was left through the exit question: it drops the group and the chosen test,
// starts the transition to "start" and releases the hold kept in asking_ since ClickExit2.
void app_2_testing::CardJustDown() {
  G::players = 1;
  G::test_selected = 0;
  G::joystickno = 0;
  if (Ctransitions) Ctransitions->GotoPistaTransitionOut("start");
  asking_.release();
}

void app_2_testing::PlaySlide() { play(sound_slide); }

// Chooses what follows the last question. One player gets the reading; a group gets the hand-over
// card while players remain, then the results side by side. ClickNextArrow2 has already advanced
// the turn counter when this runs.
engine::Routine app_2_testing::GoToTestConclusionCo() {
  DeactivateAllHands();
  const int players = G::players;
  if (players == 1) {
    FixOutCome(needtestcardleave ? 0.2f : 0.f);
    park_cursor();
  } else if (players >= 2) {
    const int turn = Capp_1_tests ? Capp_1_tests->ReturnMultiplayer_playing() : 0;
    // The counter now names the next player. With three players, finishing turn 2 gives 3 and 3 <=
    // 3 opens the hand-over; finishing turn 3 gives 4 and the results follow.
    if (turn <= players) {
      WaitAndDo(0.2f, [this] { ShowMultiplayer(); });
      if (card_animator) card_animator->set_trigger("card_upleave");
      park_cursor();
    } else {
      if (card_animator) card_animator->set_trigger("card_upleave");
      park_cursor();
      if (players <= 5) {
        // Both tables are indexed by players - 2, so they cover groups of two to five; the check
        // above keeps larger numbers out. Three players use width 1920 with boxes at -640, 0 and
        // 640.
        static const float kWidth[4] = {1350, 1920, 2640, 3300};
        static const float kX[4][5] = {
            {-340, 340}, {-640, 0, 640}, {-990, -330, 330, 990}, {-1320, -660, 0, 660, 1320}};
        if (multiplayer_scroller) multiplayer_scroller->object()->set_active(true);
        if (multi_scrollbar) multi_scrollbar->set_value(1);
        WaitAndDo(0.3f, [this] { MoveBigScrollerUp(); });
        Handle<outcome>* group[5] = {&outcomeM1, &outcomeM2, &outcomeM3, &outcomeM4, &outcomeM5};
        for (int i = 0; i < players; ++i) reading_calls::show_and_prepare(*group[i], 0);
        if (multi_content)
          multi_content->rect().size_delta = {kWidth[players - 2], G::multiplayer_extra_height + 1100};
        for (int i = 0; i < players; ++i)
          if (Object* box = reading_calls::main_box(*group[i]))
            box->rect().anchored_position = {kX[players - 2][i], 0};
        reading_calls::start_group_results(Cmultiplayer_controller);
      }
    }
  }
  co_await engine::next_frame();
}

// ---------------------------------------------------------------------------------------
// Answering

void app_2_testing::Touch_ClickResult(int which) {
  // ClickResult has no check of its own against a press during a running step, so a touch has to
  // be stopped here; read_input makes the same check for keys and axes.
  if (movingnow) return;
  if (tv_build()) SelectButton(which);
  else Event_LoseJoystick();
  ClickResult(which);
}

// Stores the pressed answer at once, while the card still shows the pressed colour, and leaves
// marks, colours and the next arrow to ClickResult2 a tenth of a second later. whichclicked
// carries the number over to that step.
void app_2_testing::ClickResult(int which) {
  play(sound_ok);
  whichclicked = which;
  BusyHold busy = busy_.sequence();
  const int c = current_card();
  for_each_arrow(c, which, [&](Image& i) { i.color = but_pressed; });
  const int q = current_question();
  if (q >= 0) {
    const cards::Question& qq = cards::question_table()[q];
    const cards::Card& card = cards::card_table()[qq.card];
    // An answer number the card does not have (a relay left at 0) stores nothing.
    if (which >= 1 && which <= card.answers) {
      if (!card.multiple) {
        SaveTestStoredResults(qq.slot, which);
      } else {
        // The none answer has no flag of its own, so it is left out of the count. The loops below
        // rely on options being numbered 0 to options - 1.
        const int options = card.answers - (card.none ? 1 : 0);
        const int opt = card.answer[which - 1].option;
        if (opt >= 0) {
          SaveTestStoredResults(qq.slot, 2);
          const int f = qq.slot + 1 + opt;
          // Pressing an option again takes it back. With slot 10 and option 1 the flag is at 10 +
          // 1 + 1 = 12: the first press writes 2 to slot 10 and 1 to slot 12, the second writes 0
          // to slot 12.
          SaveTestStoredResults(f, ReturnTestStoredResults(f) == 1 ? 0 : 1);
          bool any = false;
          for (int k = 0; k < options; ++k) any |= ReturnTestStoredResults(qq.slot + 1 + k) == 1;
          // Taking back the last option counts as choosing none, so the slot falls from 2 to 1.
          // The question stays answered and the next arrow stays open.
          if (!any) {
            SaveTestStoredResults(qq.slot, 1);
            for (int k = 0; k < options; ++k) SaveTestStoredResults(qq.slot + 1 + k, 0);
          }
        } else {
          SaveTestStoredResults(qq.slot, 1);
          for (int k = 0; k < options; ++k) SaveTestStoredResults(qq.slot + 1 + k, 0);
        }
      }
    }
  }
  WaitAndDo(0.1f, [this, busy] { ClickResult2(busy); });
}

// Draws the marks from what ClickResult stored instead of toggling them, so pressing an option
// twice or choosing none always shows the stored state. The hold is released last, when the card
// is ready for another press.
void app_2_testing::ClickResult2(BusyHold busy) {
  if (G::sound_mute != 1) {
    int r = engine::Random::range(1, 4);
    play(r == 1 ? sound_choice1 : r == 2 ? sound_choice2 : sound_choice3);
  }
  const int q = current_question();
  if (q >= 0) {
    const cards::Question& qq = cards::question_table()[q];
    const cards::Card& card = cards::card_table()[qq.card];
    for (int a = 1; a <= card.answers; ++a) {
      if (Object* m = answer_mark(qq.card, a)) m->set_active(false);
      // The none answer is highlighted by its colour: pressed, it keeps the highlight.
      Color col = (a == card.none && whichclicked == card.none) ? but_selected : but_normal;
      for_each_arrow(qq.card, a, [&](Image& i) { i.color = col; });
    }
    if (!card.multiple) {
      if (whichclicked >= 1 && whichclicked <= card.answers)
        if (Object* m = answer_mark(qq.card, whichclicked)) m->set_active(true);
    } else {
      if (ReturnTestStoredResults(qq.slot) == 1 && card.none)
        if (Object* m = answer_mark(qq.card, card.none)) m->set_active(true);
      for (int a = 1; a <= card.answers; ++a) {
        int opt = card.answer[a - 1].option;
        if (opt >= 0 && ReturnTestStoredResults(qq.slot + 1 + opt) == 1)
          if (Object* m = answer_mark(qq.card, a)) m->set_active(true);
      }
    }
    // A number the card does not have stored nothing and so must not open the next arrow;
    // testanswered then keeps its earlier value.
    if (whichclicked >= 1 && whichclicked <= card.answers) testanswered = 1;
  }
  nextOn = testanswered >= 1;
  tint(next_btn_img, nextOn ? but_normal : but_deactivated);
  busy.release();
}

// ---------------------------------------------------------------------------------------
// Next, previous, exit

Color app_2_testing::normal_or_selected() const {
  // After a press the button is still the highlighted item in joystick mode, so it returns to its
  // selected colour there and to the plain one otherwise.
  return joystick_mode() ? but_selected : but_normal;
}
Color app_2_testing::deactivated_or_deselected() const {
  return joystick_mode() ? but_deselected : but_deactivated;
}

void app_2_testing::Touch_ClickExit() {
  touch_item(*this, &app_2_testing::SelectButton, 20, &app_2_testing::ClickExit);
}
void app_2_testing::Touch_ClickPreviousArrow() {
  touch_item(*this, &app_2_testing::SelectButton, 21, &app_2_testing::ClickPreviousArrow);
}
void app_2_testing::Touch_ClickNextArrow() {
  touch_item(*this, &app_2_testing::SelectButton, 22, &app_2_testing::ClickNextArrow);
}

void app_2_testing::ClickNextArrow() {
  if (nextOn) {
    play(sound_ok);
    tint(next_btn_img, but_pressed);
  } else {
    tint(next_btn_img, but_depressed);
  }
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickNextArrow2(busy); });
}

// Has three outcomes: an unanswered question opens a box, an answered one turns to the next card,
// and the last one ends this player's test.
void app_2_testing::ClickNextArrow2(BusyHold busy) {
  if (!nextOn) {
    tint(next_btn_img, deactivated_or_deselected());
    // Clears the highlight while the box is open; ClickNextCancel puts it back on 22.
    G::joystickno = 0;
    play(sound_wrong);
    open_popup(Template_Popup, Canvas.get(), popup::enumPopupButtons::Yes, "201|57", "tests_next");
    busy.release();
    return;
  }
  if (test_having < totaltest) {
    tint(next_btn_img, normal_or_selected());
    ++test_having;
    if (card_animator) card_animator->set_trigger("card_next");
    // turning_ keeps the hold after this method returns, until ClickNextFinished. Only the
    // question number changes here; the new card's content comes from SetCorrectQuestion.
    turning_ = std::move(busy);
    return;
  }
  if (G::players > 1) {
    if (Capp_1_tests) {
      // The counter stops one past the last player, where the group results take over.
      int turn = Capp_1_tests->ReturnMultiplayer_playing();
      Capp_1_tests->SetMultiplayer_playing(std::min(turn + 1, G::players + 1));
    }
  } else {
    // Only a single player's answers are saved at this point, since they belong to a profile.
    G::saveanswers();
    if (Capp_1_tests) Capp_1_tests->SetMultiplayer_playing(0);
  }
  tint(next_btn_img, but_normal);
  GoToTestConclusion(true);
}

// The box of an unanswered card opens once the press has let go of the busy flag.
void app_2_testing::ClickNextCancel() { G::joystickno = 22; }

void app_2_testing::ClickPreviousArrow() {
  if (previousOn) {
    play(sound_ok);
    tint(previous_btn_img, but_pressed);
  } else {
    play(sound_wrong);
    tint(previous_btn_img, but_depressed);
  }
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickPreviousArrow2(busy); });
}

void app_2_testing::ClickPreviousArrow2(BusyHold busy) {
  if (previousOn) {
    tint(previous_btn_img, normal_or_selected());
    // The hold goes to turning_ just as for the next arrow and is released in
    // ClickPreviousFinished. When the button is off, the press ends in this step without a box.
    if (test_having >= 2) --test_having;
    if (card_animator) card_animator->set_trigger("card_previous");
    turning_ = std::move(busy);
  } else {
    tint(previous_btn_img, deactivated_or_deselected());
    busy.release();
  }
}

void app_2_testing::ClickExit() {
  // PressEscapeKey and the back key come straight here, so the check has to be in this method; it
  // keeps a second press from opening a second question.
  if (movingnow) return;
  play(sound_ok);
  tint(exit_btn_img, but_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickExit2(busy); });
}

void app_2_testing::ClickExit2(BusyHold busy) {
  tint(exit_btn_img, normal_or_selected());
  G::joystickno = 0;
  // The hold outlives this method while the question is open. Cancel releases it in
  // ClickExitChooseCancel; leaving keeps it until CardJustDown.
  asking_ = std::move(busy);
  open_popup(Template_Popup, Canvas.get(), popup::enumPopupButtons::Yes_No, "201|0", "tests_exit");
}

void app_2_testing::ClickExitChooseCancel() {
  G::joystickno = 20;
  asking_.release();
}

void app_2_testing::ClickExitChooseLeave() {
  // Answers given so far are saved even though the test is unfinished.
  G::saveanswers();
  park_cursor();
  if (card_animator) card_animator->set_trigger("card_exit");
}

void app_2_testing::GoToTestConclusion(bool testcardleave) {
  // The hold, needtestcardleave and the cleared highlight come before the routine starts: the
  // routine reads the flag, and a highlight of 0 keeps cursor_step from pulling the parked cursor
  // back to an answer.
  concluding_ = busy_.sequence();
  needtestcardleave = testcardleave;
  G::joystickno = 0;
  start_routine(GoToTestConclusionCo());
  if (card_animator) card_animator->set_trigger("card_upleave");
}

void app_2_testing::FixOutCome(float time) {
  if (G::players != 1) return;
  reading_calls::show_and_prepare(Coutcome, time);
}

void app_2_testing::MoveBigScrollerUp() {
  if (multiplayer_scroller) multiplayer_scroller->set_trigger("comein");
  play(sound_slide);
}

void app_2_testing::ShowMultiplayer() {
  if (Capp_1_tests) Capp_1_tests->GotoMultiplayerMenu(false);
}

// ---------------------------------------------------------------------------------------
// Navigation

void app_2_testing::myTouchJoystick(int direction) {
  const int d = direction;
  if (!(nav::is_move(d) || d == nav::kConfirm || d == nav::kBack)) return;
  if (!joystick_mode()) {
    if (d == nav::kConfirm) return;
    if (d == nav::kBack) ClickExit();
    else Activated_Joystick();
  }
  const int h = G::joystickno;
  const int c = current_card();
  // Without a card only the two left buttons lead to each other.
  static const cards::Graph kNoCard = cards::Graph::of({}, nav::kNoMove, nav::kNoMove, nav::kNoMove);
  // The card names the graph that links its answers and the three buttons. A result of 0 means
  // nothing lies in that direction, and the highlight stays.
  const cards::Graph& g = c >= 0 ? cards::graphs()[cards::card_table()[c].graph] : kNoCard;
  if (nav::is_move(d)) {
    if (const int to = g.graph().to(h, d)) SelectButton(to);
    return;
  }
  // Confirm presses the highlight; back goes to the exit button, or presses it.
  if (h >= 1 && h <= g.answers) {
    if (d == nav::kConfirm) ClickResult(h);
    else SelectButton(cards::kExit);
  } else if (h == cards::kExit) {
    ClickExit();
  } else if (h == cards::kPrevious || h == cards::kNext) {
    if (d == nav::kBack) SelectButton(cards::kExit);
    else if (h == cards::kPrevious) ClickPreviousArrow();
    else ClickNextArrow();
  }
}

// ---------------------------------------------------------------------------------------
// Per-frame input and cursor trails

void app_2_testing::update() {
  read_input();
  cursor_step();
}

void app_2_testing::read_input() {
  // Input counts only between CardJustStarted and CardJustUp2, with no box open and no step
  // running. An axis move and a key can both be handled in one frame.
  if (G::dialogue_open != focus::kNone || movingnow || testing_right_now != 1) return;
  if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

void app_2_testing::glide(Object* o, Vec3 target, float f) const {
  if (!o) return;
  // Clamping keeps the step between staying put and landing on the target, so a long frame cannot
  // overshoot.
  f = engine::clamp01(f);
  engine::Vec2 p = engine::ui::world_position(*o);
  engine::ui::set_world_position(*o, {p.x + (target.x - p.x) * f, p.y + (target.y - p.y) * f});
  o->rect().depth += (target.z - o->rect().depth) * f;
}

Vec3 app_2_testing::trail_target_world(Vec3 p) const {
  // The trails are drawn in canvas space under the orthographic camera, so the camera's
  // screen-to-world conversion of a canvas point keeps x and y and takes the depth.
  return p;
}

void app_2_testing::cursor_step() {
  const float t = engine::clock().unscaled_delta;
  if (G::dialogue_open == focus::kNone && joystick_mode() && testing_right_now == 1) {
    const int h = G::joystickno;
    // Answer spots are read anew each frame because they can move with their card. For the buttons
    // 20 to 22 the position set by SelectButton stays in use.
    if (h >= 1 && h <= 19) {
      Vec3 s = ReturnPointerSpot();
      cursor_position = {s.x, s.y, 10};
    }
    const Vec3 flat{cursor_position.x, cursor_position.y, 0};
    if (cursonintheback == 0) {
      // The exponent must be negative for the trails to move; with zero or more, f is at most 0
      // and glide clamps it to no movement.
      float f = 1 - std::exp(cursor_speed * t);
      glide(mouse1.get(), flat, f), glide(mouse2.get(), flat, f);
    } else if (cursonintheback == 1) {
      float f = 1 - std::exp(cursor_speed * t);
      glide(mouseF1.get(), flat, f), glide(mouseF2.get(), flat, f);
    } else if (cursonintheback == 2) {
      // The exponential makes the speed independent of the frame rate: a frame of 1/60 second
      // covers about 23 percent of the way, and two such frames cover the same 41 percent as one
      // of 1/30.
      float f = 1 - std::exp(-16 * t);
      Vec3 w = trail_target_world(cursor_position);
      glide(mouseF1.get(), w, f), glide(mouseF2.get(), w, f);
    }
  } else if (G::dialogue_open == focus::kGroupResults && joystick_mode()) {
    // On the group results the F pair follows the cursor whatever layer is set, and the highlight
    // number is not consulted.
    const Vec3 flat{cursor_position.x, cursor_position.y, 0};
    float f = 1 - std::exp(cursor_speed * t);
    glide(mouseF1.get(), flat, f), glide(mouseF2.get(), flat, f);
  }
}

Vec3 app_2_testing::ReturnPointerSpot() {
  const int c = current_card();
  const int h = G::joystickno;
  // Without a card, a valid answer or its spot the result is the origin, and cursor_step takes
  // that as the cursor position.
  if (c < 0 || h < 1 || h > cards::card_table()[c].answers) return {0, 0, 0};
  Object* s = answer_spot(c, h);
  if (!s) return {0, 0, 0};
  engine::Vec2 p = engine::ui::world_position(*s);
  return {p.x, p.y, 0};
}

Color app_2_testing::ReturnUserColor() {
  switch (G::user_selected) {
    case 0: return user0;
    case 1: return user1;
    case 2: return user2;
    case 3: return user3;
    case 4: return user4;
    default: return {0, 0, 0, 1};
  }
}

// ---------------------------------------------------------------------------------------
// Input mode switches and pointer handlers

void app_2_testing::Event_LoseJoystick() {
  // Runs its steps only when the pointer really takes over. SelectButton(-1) then clears every
  // highlight, so handlers that colour an item must call this first and colour afterwards.
  if (!pointer_leaves_joystick()) return;
  G::GL_INPUT = input_mode::kTouch;
  Event_LoseJoystickTrails();
  SelectButton(-1);
  play(sound_click);
}
void app_2_testing::Activated_Touch() { Event_LoseJoystick(); }

void app_2_testing::Activated_Joystick() {
  if (!joystick_takes_over()) return;
  SelectButton(1);
  Event_ShowJoystickTrails();
}

void app_2_testing::Event_LoseJoystickTrails() {
  // The layer of this screen is passed along, since the test list keeps a cursonintheback of its
  // own.
  if (Capp_1_tests) Capp_1_tests->Event_LoseJoystickTrails(cursonintheback);
}
void app_2_testing::Event_ShowJoystickTrails() {
  if (Capp_1_tests) Capp_1_tests->Event_ShowJoystickTrails(cursonintheback);
}

void app_2_testing::Event_Leave_Enter() {
  Event_LoseJoystick();
  tint(exit_btn_img, but_selected);
}
void app_2_testing::Event_Leave_Exit() { tint(exit_btn_img, but_normal); }
void app_2_testing::Event_Leave_click() {
  play(sound_click);
  tint(exit_btn_img, but_pressed);
}
void app_2_testing::Event_Next_Enter() {
  Event_LoseJoystick();
  tint(next_btn_img, nextOn ? but_selected : but_deselected);
}
void app_2_testing::Event_Next_Exit() { tint(next_btn_img, nextOn ? but_normal : but_deactivated); }
void app_2_testing::Event_Next_click() {
  play(sound_click);
  tint(next_btn_img, nextOn ? but_pressed : but_depressed);
}
void app_2_testing::Event_Previous_Enter() {
  Event_LoseJoystick();
  tint(previous_btn_img, previousOn ? but_selected : but_deselected);
}
void app_2_testing::Event_Previous_Exit() {
  tint(previous_btn_img, previousOn ? but_normal : but_deactivated);
}
void app_2_testing::Event_Previous_click() {
  play(sound_click);
  tint(previous_btn_img, previousOn ? but_pressed : but_depressed);
}
void app_2_testing::Event_ImageTest_Enter(int which) {
  // In the reverse order the switch to touch would wipe the highlight just set.
  Event_LoseJoystick();
  SelectButton(which);
}
void app_2_testing::Event_ImageTest_Exit(int) {
  Event_LoseJoystick();
  SelectButton(-1);
}

void app_2_testing::PressEscapeKey() { ClickExit(); }
void app_2_testing::PressEscapeKeyGo() {
  // Saving comes before the quit request, so the stored state does not depend on how the program
  // ends.
  G::save_globals();
  engine::platform().quit();
  quitting_.release();
}
void app_2_testing::PressEscapeKeyCancel() { quitting_.release(); }

// ---------------------------------------------------------------------------------------
// Highlight

void app_2_testing::SelectButton(int which) {
  // Returns every item to its resting look, then highlights one. A number that is neither an
  // answer of the card nor 20 to 22, such as -1, only clears: no sound plays and G::joystickno
  // keeps its value.
  tint(exit_btn_img, but_normal);
  tint(previous_btn_img, previousOn ? but_normal : but_deactivated);
  tint(next_btn_img, nextOn ? but_normal : but_deactivated);
  const int c = current_card();
  if (c >= 0) {
    const cards::Card& card = cards::card_table()[c];
    for (int a = 1; a <= card.answers; ++a) {
      // Ordinary answers show the highlight by swapping the arrow sprite, the none answer by its
      // colour, so each kind is reset in its own way.
      if (card.answer[a - 1].none()) for_each_arrow(c, a, [&](Image& i) { i.color = but_normal; });
      else for_each_arrow(c, a, [&](Image& i) { i.sprite = arrow_gray; });
    }
    if (which >= 1 && which <= card.answers) {
      if (Object* s = answer_spot(c, which)) {
        engine::Vec2 p = engine::ui::world_position(*s);
        cursor_position = {p.x, p.y, 10};
      }
      play(sound_select);
      if (card.answer[which - 1].none())
        for_each_arrow(c, which, [&](Image& i) { i.color = but_selected; });
      else for_each_arrow(c, which, [&](Image& i) { i.sprite = arrow_red; });
      G::joystickno = which;
      return;
    }
  }
  if (which < 20 || which > 22) return;
  const Handle<Object>& spot = which == 20 ? exit_spot : which == 21 ? previous_spot : next_spot;
  if (spot) {
    engine::Vec2 p = engine::ui::world_position(*spot);
    cursor_position = {p.x, p.y, 10};
  }
  play(sound_select);
  if (which == 20) tint(exit_btn_img, but_selected);
  if (which == 21) tint(previous_btn_img, previousOn ? but_selected : but_deselected);
  if (which == 22) tint(next_btn_img, nextOn ? but_selected : but_deselected);
  G::joystickno = which;
}

// Layer 0 shows the mouse1 pair, 1 and 2 the mouseF1 pair. Layers 1 and 2 differ in cursor_step: 2
// follows at a fixed rate and keeps the cursor's depth of 10, while 1 is drawn flat at 0.
void app_2_testing::MoveCursorBack(int goback) {
  cursonintheback = goback;
  if (goback == 0) {
    show(mouse1, true), show(mouse2, true), show(mouseF1, false), show(mouseF2, false);
  } else if (goback == 1 || goback == 2) {
    show(mouse1, false), show(mouse2, false), show(mouseF1, true), show(mouseF2, true);
  }
}

// ---------------------------------------------------------------------------------------
// Small helpers

void app_2_testing::park_cursor() {
  // Sends the trails to the spot meant for an idle cursor. Without that object the cursor stays
  // where it was.
  if (!mouse_out_spot) return;
  engine::Vec2 p = engine::ui::world_position(*mouse_out_spot);
  cursor_position = {p.x, p.y, 10};
}

void app_2_testing::play(const Handle<engine::AudioSource>& s) const { play_if_sound_on(s); }

}  // namespace vellmira
