#include "src/readings/outcome.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/log/log.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "src/core/email_export.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/hooks.h"
#include "src/core/joystick_reader.h"
#include "src/core/language.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"
#include "src/core/transitions.h"
#include "src/readings/card_row.h"
#include "src/readings/functions_testing.h"
#include "src/readings/names.h"
#include "src/readings/scene_lookup.h"

namespace vellmira {

using engine::Color;
using engine::Object;
using engine::Vec3;
using G = globals;

namespace {
engine::Text* label_of(const engine::Handle<languageSet>& l) {
  return l ? l->object()->get<engine::Text>() : nullptr;
}
using readings::scene_object;
}  // namespace

// ---------------------------------------------------------------------------------------
// Creation

void outcome::awake() {
  // The scene's shared front trails and the e-mail export's driver, when the scene has them.
  if (!mouseF1) mouseF1 = scene_object(object(), "mouseF1");
  if (!mouseF2) mouseF2 = scene_object(object(), "mouseF2");
  if (!Cinput_emails_internet)
    Cinput_emails_internet = scene_object(object(), "input_emails_internet");
  moving_ = busy_.sequence();
  leavingtostart = 0;
  MousePositionOut();

  // The reading's capitals stand at least 1.8 mm high on the phones of both classes. A group
  // card's narrow column holds the longest word of every reading at 47 (about 565 units wide),
  // not at 50, so it keeps 47 in both classes.
  float size = 0, reading = 0;
  if (G::GL_GUISIZE == size_class::kMediumScreen) size = 42, reading = 47;
  if (G::GL_GUISIZE == size_class::kSmallScreen) size = 50, reading = updateWorking ? 50 : 47;
  if (size > 0) {
    if (engine::Text* t = label_of(txt_nametag)) t->set_max_font_size(size);
    if (txt_big_text) txt_big_text->set_font_size(reading);
  }
  if (size > 0) widen_hand_labels();
  if (txt_big_text) {
    reading_y_ = txt_big_text->object()->rect().anchored_position.y;
    reading_h_ = txt_big_text->object()->rect().size_delta.y;
  }
  if (!updateWorking) return;
  // On a phone the hand is drawn larger, so that its labels read (capitals of 1.4 mm), and
  // further left and lower, clear of the reading and of the name tag.
  if (size > 0 && main_card)
    if (Object* hand = main_card->child("outcome_hand_holder")) {
      hand->rect().scale = {1.3f, 1.3f, 1};
      hand->rect().anchored_position = {-590, -70};
    }
  auto scale = [](const engine::Handle<Object>& o, float s) {
    if (o) o->rect().scale = {s, s, 1};
  };
  if (G::GL_GUISIZE == size_class::kMediumScreen || G::GL_GUISIZE == size_class::kSmallScreen) {
    // At 0.55 the buttons take a finger's 7 mm and their labels read (capitals of 1.4 mm) on
    // the phones of both classes; a gap of 30 between them (exit 275 wide, the others 385).
    for (auto* o : {&main_exit_butt, &main_again_butt, &main_email_butt}) scale(*o, 0.55f);
    // Lower than on a large screen (72), so that they keep under the reading's text area.
    for (auto* o : {&main_exit_butt, &main_again_butt, &main_email_butt})
      if (*o) (*o)->rect().anchored_position.y = 60;
    if (main_again_butt) main_again_butt->rect().anchored_position.x = -345;
    if (main_email_butt) main_email_butt->rect().anchored_position.x = -760;
    for (auto* o : {&main_again_butt, &main_email_butt})
      if (*o) (*o)->rect().size_delta = {700, 240};
  }
}

// On a phone the hand's labels keep their largest size in every language. On the reading card
// the thumb's widens into the palm and takes two lines, the ring finger's widens toward the
// hand's left edge (clear of its neighbours), the little finger's stands higher, over the ring
// finger's tip and clear of the card's rim, and the extras' stand along the hand's foot, just
// under the wrist, clear of the rim. A group card draws its hand at 0.58 between the name tag
// and the reading: there every label (one shows at a time) is the hand's caption, one line
// across the card in the room between the name tag and the fingertips, drawn 1.4 times larger,
// so that its capitals stand 1.4 mm high. The places are the hand's, the sizes a label's at
// size 1; a hand drawn smaller has its labels built larger (their height tells by how much),
// and so are these.
void outcome::widen_hand_labels() {
  struct Place {
    int text;
    float x, y, w, h;
  };
  constexpr float kKeepY = -1e9f;
  auto place = [&](const Place& d, float scale) {
    if (Object* t = text[d.text].get()) {
      const float grow = t->rect().size_delta.y / 44;
      t->rect().anchored_position.x = d.x;
      if (d.y != kKeepY) t->rect().anchored_position.y = d.y;
      t->rect().set_size(d.w * grow, d.h * grow);
      t->rect().scale = {scale, scale, 1};
    }
  };
  if (!updateWorking) {
    for (int i = 0; i < 9; ++i) place({i, 0, 219, 450, 44}, 1.4f);
    return;
  }
  for (const Place& d :
       {Place{1, 120, kKeepY, 200, 80}, Place{4, -52, kKeepY, 165, 44}, Place{5, -90, 175, 160, 44},
        Place{6, 0, -265, 330, 44}, Place{7, 0, -265, 330, 44}, Place{8, 0, -265, 330, 44}})
    place(d, 1);
}

// ---------------------------------------------------------------------------------------
// Preparation

void outcome::prepare_Outcome(float time) {
  moving_ = busy_.sequence();
  timetostartbringup = time;
  G::joystickno = 0;
  start_routine(prepare_OutcomeCo());
}

engine::Routine outcome::prepare_OutcomeCo() {
  // The app reads players 0 as one player; a group card asked outside group mode has
  // nothing to show and goes away rather than stay on screen busy.
  const int players = std::max(G::players, 1);
  if (players < 2 && !updateWorking) {
    object()->set_active(false);
    moving_.release();
    co_return;
  }
  hide_marks();
  if (players == 1) {
    set_name_tag();
    if (lng_big_text) {
      lng_big_text->code = Cfunctions_testing ? Cfunctions_testing->SetResultsText(G::test_selected)
                                              : std::string();
      lng_big_text->SetText();
    }
    WaitAndDo(0.1f, [this] {
      if (G::players <= 1 && scr_big_text) scr_big_text->set_value(1);
    });
    show_marks(G::test_selected);
    if (timetostartbringup > 0) WaitAndDo(timetostartbringup, [this] { BringUpCard(); });
  } else {
    set_name_tag_multiplayer();
    if (lng_big_text) {
      std::string code;
      if (Cfunctions_testing) {
        Cfunctions_testing->SetMultiUser(user_this);
        code = Cfunctions_testing->SetResultsText(G::test_selected);
      }
      lng_big_text->code = code;
      lng_big_text->SetText();
    }
    const int lines = txt_big_text ? txt_big_text->line_count() : 0;
    const float extra = extra_height(lines, G::GL_GUISIZE);
    if (G::multiplayer_extra_height < extra) G::multiplayer_extra_height = extra;
    if (main_card) main_card->rect().size_delta = {660, extra + 1100};
    keep_inside_rim(extra);
    show_marks(G::test_selected);
  }
  co_await engine::next_frame();
}

// A group card's art stretches with the card, and its rim with it (38 of every 1024 units of
// the card's height): on a taller card the head moves down by as much as the rim has grown, and
// the reading's top with it; the card's height leaves the reading that room below its text.
void outcome::keep_inside_rim(float extra) {
  const float down = std::max(0.f, extra) * 38 / 1024;
  if (card_head) card_head->rect().anchored_position.y = -down;
  if (txt_big_text && card_head) {
    engine::Rect& r = txt_big_text->object()->rect();
    r.anchored_position.y = reading_y_ - down / 2;
    r.size_delta.y = reading_h_ - down;
  }
}

float outcome::extra_height(int lines, int guisize) {
  const float h = guisize == size_class::kMediumScreen  ? 50.4f
                  : guisize == size_class::kSmallScreen ? 60.5f
                                                        : 37.14f;
  return h * static_cast<float>(lines - 2);
}

Color outcome::user_color(int index) const {
  switch (index) {
    case 0: return color_user0;
    case 1: return color_user1;
    case 2: return color_user2;
    case 3: return color_user3;
    default: return color_user4;
  }
}

void outcome::set_name_tag() {
  const int u = G::user_selected;
  if (u >= 0 && u <= 4) tint(img_nametag, user_color(u));
  if (!txt_nametag) return;
  const bool has = u >= 0 && u <= 4 && !readings::is_blank_name(G::user_name[u]);
  if (has) {
    txt_nametag->code = literal_part(G::user_name[u]);
  } else {
    txt_nametag->code = "200|4";
    engine::log("player name blank");
  }
  txt_nametag->SetText();
}

namespace {
const std::string* group_name(int player) {
  switch (player) {
    case 1: return &G::multiplayer0_name;
    case 2: return &G::multiplayer1_name;
    case 3: return &G::multiplayer2_name;
    case 4: return &G::multiplayer3_name;
    case 5: return &G::multiplayer4_name;
    default: return nullptr;
  }
}
}  // namespace

void outcome::set_name_tag_multiplayer() {
  const std::string* name = group_name(user_this);
  if (!name) return;
  tint(img_nametag, user_color(user_this - 1));
  if (txt_nametag) {
    txt_nametag->code = name->empty() ? readings::default_player_code(user_this) : literal_part(*name);
    txt_nametag->SetText();
  }
  // One icon: the player's, the other hidden.
  const bool female = functions_testing::group_gender(user_this) == 1;
  show(gender_female, female);
  show(gender_male, !female);
}

void outcome::hide_marks() {
  for (auto& o : line) show(o, false);
  for (auto& o : mark) show(o, false);
  for (auto& o : text) show(o, false);
  for (auto& o : extra) show(o, false);
}

void outcome::show_marks(int test) {
  if (test >= 1 && test <= 6) {
    show(line[test - 1], true);
  } else if (test == 7) {
    for (auto& o : mark) show(o, true);
    show(text[0], true);
  } else if (test >= 8 && test <= 11) {
    show(mark[test - 8], true);
    show(text[test - 7], true);
  } else if (test == 12) {
    show(mark[4], true);
    show(text[5], true);
  } else if (test >= 13 && test <= 15) {
    show(extra[test - 13], true);
    show(text[test - 7], true);
  }
}

// ---------------------------------------------------------------------------------------
// Texts

std::string outcome::ReturnBigText() const { return txt_big_text ? txt_big_text->text() : ""; }

std::string outcome::ReturnNameTagMultiplayer() const {
  const std::string* name = group_name(user_this);
  if (!name) return {};
  if (!name->empty()) return *name;
  return readings::default_player_name(user_this);
}

std::string outcome::ReturnEmailSubject() const {
  const engine::Text* tag = label_of(txt_nametag);
  const std::string title = LoadTextUniv(23 + 2 * G::test_selected);
  return mail_subject(G::CL_TITLE + " " + (tag ? tag->shown_text() : std::string()) + ": " + title + ".");
}

std::string outcome::ReturnEmailMessage() const {
  return mail_message(ReturnBigText()) + G::CL_FOOTER;
}

// ---------------------------------------------------------------------------------------
// Rise and animation events

void outcome::BringUpCard() {
  trigger("card_up");
  WaitAndDo(0.5f, [this] { StartHand(); });
}

void outcome::FinishComingIn() {
  if (joystick_mode()) SelectButton(3);
  moving_.release();
  if (G::players == 1) hooks::show_interstitial_ads(Cdemo.get());
}

void outcome::StartHand() {
  trigger("buttons_up");
  trigger("hand_start");
}
void outcome::StopHand() { trigger("hand_stop"); }
void outcome::ResetAnimation() { trigger("reset"); }
void outcome::PlaySlide() { play(sound_slide); }

// ---------------------------------------------------------------------------------------
// Per frame

void outcome::update() {
  if (!updateWorking) return;
  read_input();
  if (G::dialogue_open == focus::kNone && !movingnow) MovingScrollerNow();
  cursor_step();
}

void outcome::read_input() {
  if (G::dialogue_open != focus::kNone || movingnow || exit_started_) return;
  UpDownAxisValue = joystick::axis("Vertical");  // scrolls the text
  if (const int dir = joystick::read_horizontal(waituntil, AXIS_FREEZE_DELAY)) myTouchJoystick(dir);
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
}

void outcome::MovingScrollerNow() {
  const float a = UpDownAxisValue;
  if (a != 0) {
    colorb.a = std::fabs(a) * 0.2f;
    tint(img_big_text, colorb);
    engine::scroll_content(rct_big_text_content.get(), {0, a * -20});
  } else if (colorb.a != 0 || (img_big_text && img_big_text->color.a != 0)) {
    colorb.a = 0;
    tint(img_big_text, colorb);
  }
}

void outcome::cursor_step() {
  if (G::dialogue_open != focus::kNone || !joystick_mode()) return;
  const float f = engine::clamp01(1 - std::exp(engine::clock().unscaled_delta * cursor_speed));
  for (Object* o : {mouseF1.get(), mouseF2.get()}) {
    if (!o) continue;
    engine::Vec2 p = engine::ui::world_position(*o);
    engine::ui::set_world_position(
        *o, {p.x + (cursor_position.x - p.x) * f, p.y + (cursor_position.y - p.y) * f});
    o->rect().depth += (0 - o->rect().depth) * f;
  }
}

void outcome::MousePositionOut() {
  if (!mouse_out_spot) return;
  engine::Vec2 p = engine::ui::world_position(*mouse_out_spot);
  cursor_position = {p.x, p.y, 10};
}

void outcome::SetCursorPosition(float theposition_x, float theposition_y, float) {
  cursor_position = {theposition_x, theposition_y, 10};
}

// ---------------------------------------------------------------------------------------
// Highlight and navigation

void outcome::color_buttons(Color email, Color again, Color exit) {
  tint(img_button_email, email);
  tint(img_button_again, again);
  tint(img_button_exit, exit);
}

void outcome::SelectButton(int which) {
  const engine::Handle<Object>* spot = nullptr;
  switch (which) {
    case 0: color_buttons(but_normal, but_normal, but_normal); return;
    case 1:
      spot = &spot_button_email;
      color_buttons(but_selected, but_normal, but_normal);
      break;
    case 2:
      spot = &spot_button_again;
      color_buttons(but_normal, but_selected, but_normal);
      break;
    case 3:
      spot = &spot_button_exit;
      color_buttons(but_normal, but_normal, but_selected);
      break;
    default: return;
  }
  if (*spot) {
    engine::Vec2 p = engine::ui::world_position(**spot);
    cursor_position = {p.x, p.y, 10};
  }
  play(sound_select);
  G::joystickno = which;
}

void outcome::myTouchJoystick(int direction) {
  card_row::move(*this, direction,
                 {&outcome::ClickExportEmail, &outcome::ClickMoreTests, &outcome::ClickExit});
}

void outcome::Event_LoseJoystick() { card_row::lose_joystick(*this); }

void outcome::Activated_Joystick() { card_row::activate_joystick(*this, 3); }

// ---------------------------------------------------------------------------------------
// Pointer and touch handlers

void outcome::Event_Export_Enter() {
  Event_LoseJoystick();
  tint(img_button_email, but_selected);
}
void outcome::Event_Export_Exit() { tint(img_button_email, but_normal); }
void outcome::Event_Export_click() {
  play(sound_click);
  tint(img_button_email, but_pressed);
}
void outcome::Event_Again_Enter() {
  Event_LoseJoystick();
  tint(img_button_again, but_selected);
}
void outcome::Event_Again_Exit() { tint(img_button_again, but_normal); }
void outcome::Event_Again_click() {
  play(sound_click);
  tint(img_button_again, but_pressed);
}
void outcome::Event_Exit_Enter() {
  Event_LoseJoystick();
  tint(img_button_exit, but_selected);
}
void outcome::Event_Exit_Exit() { tint(img_button_exit, but_normal); }
void outcome::Event_Exit_click() {
  play(sound_click);
  tint(img_button_exit, but_pressed);
}

void outcome::Touch_ClickExportEmail() {
  if (movingnow || exit_started_) return;
  if (tv_build()) SelectButton(1);
  else Event_LoseJoystick();
  ClickExportEmail();
}

void outcome::Touch_ClickMoreTests() {
  if (movingnow || exit_started_) return;
  if (tv_build()) SelectButton(2);
  else Event_LoseJoystick();
  ClickMoreTests();
}

void outcome::Touch_ClickExit() {
  if (movingnow || exit_started_) return;
  if (tv_build()) SelectButton(3);
  else Event_LoseJoystick();
  ClickExit();
}

// ---------------------------------------------------------------------------------------
// E-mail

void outcome::ClickExportEmail() {
  if (exit_started_) return;
  play(sound_ok);
  tint(img_button_email, but_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickExportEmail2(busy); });
}

void outcome::ClickExportEmail2(BusyHold busy) {
  tint(img_button_email, joystick_mode() ? but_selected : but_normal);
  open_email_export(*this);
  busy.release();
}

// ---------------------------------------------------------------------------------------
// More tests

void outcome::ClickMoreTests() {
  if (exit_started_) return;
  play(sound_ok);
  tint(img_button_again, but_pressed);
  moving_ = busy_.sequence();
  WaitAndDo(0.1f, [this] { ClickMoreTests2(); });
}

void outcome::ClickMoreTests2() {
  tint(img_button_again, but_normal);
  if (joystick_mode()) MousePositionOut();
  leavingtostart = 0;
  trigger("card_up");
  trigger("buttons_down");
  trigger("hand_stop");
  WaitAndDo(0.2f, [this] { BringMainHandButtonsIn(); });
}

void outcome::BringMainHandButtonsIn() {
  G::test_selected = 0;
  G::joystickno = 0;
  if (Capp_1_tests) hooks::test_list::ComeBackToHandAndMenu(*Capp_1_tests);
}

void outcome::FinishGoingOut() {
  if (leavingtostart == 0) {
    trigger("reset");
    WaitAndDo(0.2f, [this] { FinishGoingOut2(); });
  }
  leavingtostart = 0;
}

void outcome::FinishGoingOut2() {
  moving_.release();
  object()->set_active(false);
}

// ---------------------------------------------------------------------------------------
// Exit

void outcome::ClickExit() {
  // Once the exit has started, the wipe to the start screen is under way: a second press
  // would start it again.
  if (exit_started_) return;
  exit_started_ = true;
  play(sound_ok);
  tint(img_button_exit, but_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClickExit2(busy); });
}

void outcome::ClickExit2(BusyHold busy) {
  tint(img_button_exit, but_normal);
  if (joystick_mode()) MousePositionOut();
  leavingtostart = 1;
  trigger("card_up");
  trigger("buttons_down");
  trigger("hand_stop");
  WaitAndDo(0.2f, [this, busy] { ClickExitGo(busy); });
}

void outcome::ClickExitGo(BusyHold busy) {
  G::players = 1;
  G::test_selected = 0;
  G::joystickno = 0;
  if (Ctransitions) Ctransitions->GotoPistaTransitionOut("start");
  busy.release();
}

// ---------------------------------------------------------------------------------------

void outcome::play(const H<engine::AudioSource>& s) const { play_unless_muted(s); }

void outcome::trigger(const char* name) const {
  if (canimator) canimator->set_trigger(name);
}

}  // namespace vellmira
