/*
 * Runs a message box from opening to answer. open_popup fills in the buttons, text code and name,
 * start() lays the box out from them and slides it in, and update() then passes stick and key
 * codes to the highlight. An answer goes through three timed steps: the press, the slide-out and
 * the leave. A busy hold is handed from step to step and keeps further input out meanwhile. The
 * leave step gives up the input focus, runs the action that belongs to the box's name and destroys
 * the box. The highlight number in globals is shared with the other screens, so SetButton copies
 * it before changing it.
 */
#include "src/core/popup.h"

#include <utility>
#include <vector>

#include "engine/anim/tween.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene.h"
#include "src/core/companies.h"
#include "src/core/gdpr_consent.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/hooks.h"
#include "src/core/joystick_reader.h"
#include "src/core/screen_util.h"

namespace vellmira {

// ---------------------------------------------------------------- action registry

namespace {

// The answers that call an owner's method, by the box's name. The owner object is found by name
// when the box answers; a name of nullptr only closes the box. `restore` writes the box's copy
// of the highlight number back before the back answer's method.
struct Answers {
  const char* popupname;
  const char* owner;
  const char* yes;
  const char* back;
  bool restore;
};
// The search takes the first entry that matches, so each name may stand here once. The box "ads"
// has no entry because run_action answers it in code.
constexpr Answers kAnswers[] = {
    {"escape_key0", "Game", "app_0_main::PressEscapeKeyGo", "app_0_main::PressEscapeKeyCancel", true},
    {"already_done", "Game", "app_1_tests::AlreadyDoneGontinue", "app_1_tests::AlreadyDoneCancel", false},
    {"tests_exit", "testing_card", "app_2_testing::ClickExitChooseLeave",
     "app_2_testing::ClickExitChooseCancel", false},
    {"tests_next", "testing_card", nullptr, "app_2_testing::ClickNextCancel", false},
    {"multiplayer_exit", "multiplayer_controller", "multiplayer_controller::ClickExitFinishOk",
     "multiplayer_controller::ClickExitFinishCancel", false},
    {"karteles_name", "Karteles", nullptr, "karteles::ShortNameAnswered", false},
    {"karteles_surname", "Karteles", nullptr, "karteles::ShortSurnameAnswered", false},
    // No screen opens these three; their answers are kept as the test list, the question
    // screen and a text box would answer them.
    {"escape_key", "Game", "app_1_tests::PressEscapeKeyGo", "app_1_tests::PressEscapeKeyCancel", true},
    {"escape_key2", "testing_card", "app_2_testing::PressEscapeKeyGo",
     "app_2_testing::PressEscapeKeyCancel", true},
    {"input_text", nullptr, nullptr, nullptr, true},
};

const Answers* answers_of(std::string_view popupname) {
  for (const Answers& a : kAnswers)
    if (popupname == a.popupname) return &a;
  return nullptr;
}

}  // namespace

namespace popup_actions {

// The table is built on first use, so binding names does not depend on the order in which global
// objects are initialised.
NamedMethods<>& methods() {
  static NamedMethods<> m;
  return m;
}

bool call(std::string_view owner_object, std::string_view qualified_name) {
  return methods().call(owner_object, qualified_name);
}

std::vector<std::string> names_in_use() {
  std::vector<std::string> out{gdpr_consent::kReturnToSettings};
  // Null entries are left out, since a std::string cannot be built from a null pointer.
  for (const Answers& a : kAnswers)
    for (const char* n : {a.yes, a.back})
      if (n) out.emplace_back(n);
  return out;
}

std::vector<std::string> unbound() { return methods().unbound(names_in_use()); }

}  // namespace popup_actions

// ---------------------------------------------------------------- opening

popup* open_popup(const engine::Template& tmpl, engine::Object* canvas,
                  popup::enumPopupButtons buttons, std::string code, std::string popupname) {
  engine::Object* o = engine::instantiate(tmpl, canvas);
  if (!o) return nullptr;
  popup* p = o->get<popup>();
  if (p) {
    // These are set before the object is activated below, because start() chooses the buttons and
    // the text from them.
    p->popupButtons = buttons;
    p->code = std::move(code);
    p->popupname = std::move(popupname);
  }
  o->set_active(true);
  return p;
}

// ---------------------------------------------------------------- life

namespace {
// A size outside 0 to 2 counts as 0, which keeps the result a valid index into kWidths and kLooks.
int size_class() {
  int c = globals::GL_GUISIZE;
  return c >= 0 && c <= 2 ? c : 0;
}
struct ClassLook {
  float font;
  float scale;
};
// Entry 0 only fills the index: awake() applies a look for classes 1 and 2 alone, so class 0 keeps
// the template's font size and button scale.
constexpr ClassLook kLooks[3] = {{0, 1}, {42, 0.6f}, {50, 0.7f}};
}  // namespace

// Takes the larger of two estimates, one by line count and one by measured height. Three lines
// that are 200 high give 190 + 2 * 42 = 274 and 200 + 116 = 316, so the box is 316 high; one line
// that is 50 high gives 190 against 166, so it stays at 190. A count of 0 is treated as one line.
float popup::box_height(int lines, float text_height) {
  const float by_lines = kLineHeight + kExtraLine * static_cast<float>(std::max(lines, 1) - 1);
  return std::max(by_lines, std::ceil(text_height) + kTextMargin);
}

void popup::awake() {
  // The hold is taken here, before start() runs, so that update() accepts no input until the
  // slide-in is over.
  coming_in_ = busy_.sequence();
  globals::dialogue_open = focus::kPanel;
  if (engine::active_scene() == "start") {
    if (engine::Object* game = engine::find("Game")) Capp_0_main = hooks::main_menu_of(*game);
  }
  cLayoutRect = &object()->rect();
  const int c = size_class();
  if (c == 1 || c == 2) {
    if (thebox) thebox->rect().set_size(kWidths[c], kLineHeight);
    if (thetext) thetext->set_font_size(kLooks[c].font);
    for (auto* b : {button_yes_only.get(), button_yes.get(), button_no.get()})
      if (b) b->rect().scale = {kLooks[c].scale, kLooks[c].scale, 1};
  }
}

void popup::start() {
  if (popupButtons == enumPopupButtons::Yes) {
    if (button_yes) button_yes->set_active(false);
    if (button_no) button_no->set_active(false);
  } else if (popupButtons == enumPopupButtons::Yes_No) {
    if (button_yes_only) button_yes_only->set_active(false);
  }
  const float width = kWidths[size_class()];
  // The width and then the text must be in place before the height is worked out below, since the
  // line count depends on how the message wraps.
  if (thebox) thebox->rect().set_size(width, kLineHeight);
  if (ClanguageSet) {
    ClanguageSet->code = code;
    ClanguageSet->SetText();
  }
  if (thetext && thebox)
    thebox->rect().set_size(width, box_height(thetext->line_count(), thetext->preferred_height()));
  play(sound_slide);

  if (cgroup) {
    engine::Handle<engine::CanvasGroup> g = cgroup;
    engine::tween_value(this, cgroup->alpha, 1.f, 0.1f, [g](float v) {
      if (g) g->alpha = v;
    }).ease(engine::Ease::OutSine);
  }
  engine::tween_move(object(), {0, 0}, 0.2f)
      .ease(engine::Ease::OutSine)
      .owner(this)
      .on_complete([this, busy = std::exchange(coming_in_, {})]() mutable {
        PopupShown();
        busy.release();
      });
  if (black_back) {
    engine::Handle<engine::Image> bg = black_back;
    engine::tween_color(this, black_back->color, clr_black, 0.2f, [bg](engine::Color c) {
      if (bg) bg->color = c;
    }).ease(engine::Ease::InOutSine);
  }
}

void popup::PopupShown() {
  if (joystick_mode()) {
    if (popupButtons == enumPopupButtons::Yes_No) SetButton(2);
    else if (popupButtons == enumPopupButtons::Yes) SetButton(1);
  }
}

// ---------------------------------------------------------------- highlight

void popup::set_color(const engine::Handle<engine::Object>& button, engine::Color c) {
  if (!button) return;
  if (auto* img = button->get<engine::Image>()) img->color = c;
}

void popup::play(const engine::Handle<engine::AudioSource>& s) { play_unless_muted(s); }

// Highlights a button by number: 1 is the single button, 2 is yes, 3 is no, and 0 clears all
// three. Clearing leaves globals::joystickno as it is and plays no sound; any other number changes
// nothing.
void popup::SetButton(int which) {
  switch (which) {
    case 0:
      set_color(button_yes_only, clr_normal);
      set_color(button_yes, clr_normal);
      set_color(button_no, clr_normal);
      joystickno = globals::joystickno;
      break;
    case 1: set_color(button_yes_only, clr_selected); break;
    case 2:
      set_color(button_yes, clr_selected);
      set_color(button_no, clr_normal);
      break;
    case 3:
      set_color(button_yes, clr_normal);
      set_color(button_no, clr_selected);
      break;
    default: return;
  }
  if (which == 0) return;
  play(sound_select);
  joystickno = globals::joystickno;
  globals::joystickno = which;
}

// ---------------------------------------------------------------- input

void popup::update() {
  if (globals::dialogue_open < focus::kPanel || movingnow) return;
  if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) {
    myTouchJoystick(dir);
    // Handling the stick may have started an answer, and a key read in the same update must not
    // start a second one.
    if (movingnow) return;
  }
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

void popup::myTouchJoystick(int direction) {
  if (joystick_mode()) {
    const int h = globals::joystickno;
    if (popupButtons == enumPopupButtons::Yes_No && h == 2) {
      if (direction == nav::kLeft) SetButton(3);
      else if (direction == nav::kConfirm) ClickOk();
      else if (direction == nav::kBack) ClickBack();
    } else if (popupButtons == enumPopupButtons::Yes_No && h == 3) {
      // With no highlighted, confirm and back mean the same answer.
      if (direction == nav::kRight) SetButton(2);
      else if (direction == nav::kConfirm || direction == nav::kBack) ClickBack();
    } else if (popupButtons == enumPopupButtons::Yes && h == 1) {
      // From the keys a single-button box always answers through ClickBack, so its action is the
      // `back` entry of the answer table, not `yes`.
      if (direction == nav::kConfirm || direction == nav::kBack) ClickBack();
    }
    return;
  }
  // Outside joystick mode no button is highlighted for confirm to press, so it is ignored. Back
  // still answers at once, and any other code tries to bring up the highlight.
  if (direction == nav::kConfirm) return;
  if (direction == nav::kBack) Touch_ClickBack();
  else Activated_Joystick();
}

void popup::Activated_Joystick() {
  if (!joystick_takes_over()) return;
  if (popupButtons == enumPopupButtons::Yes_No) SetButton(2);
  else if (popupButtons == enumPopupButtons::Yes) SetButton(1);
}

// ---------------------------------------------------------------- pointer handlers

void popup::Event_LoseJoystick() {
  if (!pointer_leaves_joystick()) return;
  globals::GL_INPUT = pointer_mode();
  SetButton(0);
  play(sound_click);
}

// The order matters in the Enter handlers: Event_LoseJoystick may put every button back to its
// normal colour, so the button under the pointer is coloured after it.
void popup::Event_Yes_Enter() {
  Event_LoseJoystick();
  set_color(button_yes, clr_selected);
}
void popup::Event_No_Enter() {
  Event_LoseJoystick();
  set_color(button_no, clr_selected);
}
void popup::Event_YesNo_Enter() {
  Event_LoseJoystick();
  set_color(button_yes_only, clr_selected);
}
void popup::Event_Yes_Exit() { set_color(button_yes, clr_normal); }
void popup::Event_No_Exit() { set_color(button_no, clr_normal); }
void popup::Event_YesNo_Exit() { set_color(button_yes_only, clr_normal); }
// The click handlers only give sound and colour; the answer itself comes through Touch_ClickOk or
// Touch_ClickBack.
void popup::Event_Yes_click() {
  play(sound_click);
  set_color(button_yes, clr_pressed);
}
void popup::Event_No_click() {
  play(sound_click);
  set_color(button_no, clr_pressed);
}
void popup::Event_YesNo_click() {
  play(sound_click);
  set_color(button_yes_only, clr_pressed);
}
void popup::Activated_Touch() { Event_LoseJoystick(); }

// ---------------------------------------------------------------- answers

void popup::Touch_ClickOk() {
  if (movingnow) return;
  // A TV build moves the highlight to the chosen button instead of switching to pointer input.
  if (tv_build()) SetButton(2);
  else Event_LoseJoystick();
  ClickOk();
}

void popup::Touch_ClickBack() {
  if (movingnow) return;
  if (tv_build() && joystick_mode()) SetButton(popupButtons == enumPopupButtons::Yes_No ? 3 : 1);
  else Event_LoseJoystick();
  ClickBack();
}

// Takes a hold for the whole answer and passes copies of it through each callback until
// ClickOkLeave releases it. The pressed colour shows for 0.1 seconds and the slide-out takes 0.2,
// so the action runs about 0.3 seconds after the press.
void popup::ClickOk() {
  BusyHold busy = busy_.sequence();
  if (popupButtons == enumPopupButtons::Yes_No) {
    set_color(button_yes, clr_pressed);
    set_color(button_no, clr_normal);
  } else if (popupButtons == enumPopupButtons::Yes) {
    set_color(button_yes_only, clr_pressed);
  }
  play(sound_ok);
  WaitAndDo(0.1f, [this, busy] { ClickOk2(busy); });
}

void popup::ClickBack() {
  BusyHold busy = busy_.sequence();
  if (popupButtons == enumPopupButtons::Yes_No) {
    set_color(button_yes, clr_normal);
    set_color(button_no, clr_pressed);
  } else if (popupButtons == enumPopupButtons::Yes) {
    set_color(button_yes_only, clr_pressed);
  }
  play(sound_ok);
  WaitAndDo(0.1f, [this, busy] { ClickBack2(busy); });
}

namespace {
// `leave` hangs on the move alone, so it runs once; the two fades last the same 0.2 seconds, and
// either is skipped when its part is absent.
void slide_out(popup& p, std::function<void()> leave) {
  if (p.cgroup) {
    engine::Handle<engine::CanvasGroup> g = p.cgroup;
    engine::tween_value(&p, p.cgroup->alpha, 0.f, 0.2f, [g](float v) {
      if (g) g->alpha = v;
    }).ease(engine::Ease::OutSine);
  }
  engine::tween_move(p.object(), {0, 60}, 0.2f).ease(engine::Ease::OutSine).owner(&p).on_complete(std::move(leave));
  if (p.black_back) {
    engine::Handle<engine::Image> bg = p.black_back;
    engine::tween_color(&p, p.black_back->color, engine::Color{0, 0, 0, 0}, 0.2f, [bg](engine::Color c) {
      if (bg) bg->color = c;
    }).ease(engine::Ease::InOutSine);
  }
}
}  // namespace

void popup::ClickOk2(BusyHold busy) {
  // Only buttons still switched on are reset, as start() has switched off those that the box does
  // not use.
  for (auto* b : {&button_yes_only, &button_yes, &button_no})
    if (*b && (*b)->active_self()) set_color(*b, clr_normal);
  play(sound_slide);
  slide_out(*this, [this, busy] { ClickOkLeave(busy); });
}

void popup::ClickBack2(BusyHold busy) {
  for (auto* b : {&button_yes_only, &button_yes, &button_no})
    if (*b && (*b)->active_self()) set_color(*b, clr_normal);
  play(sound_slide);
  slide_out(*this, [this, busy] { ClickBackLeave(busy); });
}

void popup::ClickOkLeave(BusyHold busy) {
  busy.release();
  // The focus is given up before the action runs, so that a focus the action sets, for instance by
  // opening another box, is not overwritten. Destroying comes last because run_action still reads
  // the box's fields.
  globals::dialogue_open = focus::kNone;
  run_action(true);
  engine::destroy(object());
}

void popup::ClickBackLeave(BusyHold busy) {
  busy.release();
  globals::dialogue_open = focus::kNone;
  run_action(false);
  engine::destroy(object());
}

void popup::run_action(bool yes) {
  const std::string& n = popupname;
  // A name found in the table ends here even if it has no method for this answer. The null test
  // also covers "input_text", whose owner is null too: neither pointer reaches the call, which
  // takes string views.
  if (const Answers* a = answers_of(n)) {
    if (!yes && a->restore) globals::joystickno = joystickno;
    if (const char* method = yes ? a->yes : a->back) popup_actions::call(a->owner, method);
    return;
  }
  // Yes on "ads" acts only in scene "companies", through the controller on "Logo". The back answer
  // saves the globals first and then quits the app. A name known neither here nor in the table
  // just closes the box.
  if (n == "ads" && yes) {
    if (engine::active_scene() == "companies")
      if (engine::Object* logo = engine::find("Logo"))
        if (auto* c = logo->get<companies>()) c->Check_Ads_Gdpr();
  } else if (n == "ads") {
    globals::save_globals();
    engine::platform().quit();
  }
}

}  // namespace vellmira
