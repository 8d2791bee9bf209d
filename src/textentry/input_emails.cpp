/*
 * Runs the envelope screen, where the user types an e-mail address or picks one of up to five
 * remembered ones, and hands the choice to the export driver. Until a consent is stored, a privacy
 * notice comes between the opening and the address field. Opening, sending and leaving are chains
 * of fades, slides and animator triggers that hold movingnow through busy_, and update ignores
 * input meanwhile. G::joystickno is the current item: 1 the field, 2 to 6 the history rows 1 to 5,
 * 10 the exit; in the notice 1 accepts, 2 declines and 3 is the tick box.
 */
#include "src/textentry/input_emails.h"

#include <cmath>
#include <utility>

#include "engine/anim/tween.h"
#include "engine/input/input.h"
#include "engine/net/regex.h"
#include "engine/time/time.h"
#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/joystick_reader.h"
#include "src/core/language.h"
#include "src/core/nav_graph.h"
#include "src/core/palette.h"
#include "src/core/screen_classes.h"
#include "src/core/screen_util.h"
#include "src/textentry/input_emails_internet.h"
#include "src/textentry/keyboard.h"

namespace vellmira {

using engine::CanvasGroup;
using engine::Color;
using engine::Ease;
using engine::Handle;
using G = globals;

const char* const kEmailPattern =
    R"([a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*@(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)";

// Blanks inside the text stay, and the address pattern then rejects them; a text of blanks alone
// becomes empty.
std::string trimmed_address(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

bool is_valid_email_address(std::string_view s) {
  return engine::regex_matches(kEmailPattern, s, kMaxEmailLength,
                               {.whole_text = true, .ignore_case = true});
}

namespace {

// The privacy notice's row, left to right: the tick box, decline and accept; left and right
// go round it.
constexpr auto kPrivacyGraph = nav::ring({3, 2, 1});

// Entry 0 is the newest address and belongs to row 1. An index outside 0 to 4 gives null, which
// ClickEmail relies on for a row that does not exist.
std::string* history(int k) {
  std::string* e[] = {&G::string_email0, &G::string_email1, &G::string_email2, &G::string_email3,
                      &G::string_email4};
  return k >= 0 && k < 5 ? e[k] : nullptr;
}
int* subscribed(int k) {
  int* s[] = {&G::agreed_subscribe0, &G::agreed_subscribe1, &G::agreed_subscribe2,
              &G::agreed_subscribe3, &G::agreed_subscribe4};
  return k >= 0 && k < 5 ? s[k] : nullptr;
}

// Moves the filled history entries up over empty ones, each with its flag, so that row k
// always shows entry k-1 and no empty row sits above a filled one (a stored history may have
// gaps). Returns the number of filled entries.
int close_history_gaps() {
  int filled = 0;
  // With entries "", a, "", b, "" the a moves to 0 and the b to 1, and the result is 2. The change
  // is made in the globals without saving them.
  for (int k = 0; k < 5; ++k) {
    if (history(k)->empty()) continue;
    // An entry already in its place must be left alone, or the clear() below would erase it.
    if (k != filled) {
      *history(filled) = std::move(*history(k));
      *subscribed(filled) = *subscribed(k);
      // A moved-from string has no guaranteed content, so it is emptied explicitly.
      history(k)->clear();
      *subscribed(k) = 0;
    }
    ++filled;
  }
  return filled;
}

}  // namespace

std::string input_emails::prompt() { return LoadTextNew(2); }

void input_emails::play(const Handle<engine::AudioSource>& s) const { play_if_sound_on(s); }

// ---------------------------------------------------------------------------------------
// Creation

void input_emails::awake() {
  Canvas = engine::find("Canvas");
  const int gs = G::GL_GUISIZE;
  // Other size classes keep the layout of the scene. Here row 1 lands at y 126 and row 5 at -290.
  if (gs == size_class::kMediumScreen || gs == size_class::kSmallScreen) {
    const float box = gs == size_class::kMediumScreen ? 1.3f : 1.4f,
                buttons = gs == size_class::kMediumScreen ? 0.6f : 0.7f;
    if (main_box) main_box->rect().scale = {box, box, 1};
    // The history rows stand 104 apart (92 on a large screen), so that at the box's scale each
    // takes a finger's 7 mm.
    for (int k = 1; k <= 5; ++k)
      if (img_email[k]) img_email[k]->object()->rect().anchored_position.y = 230.0f - 104.0f * k;
    if (message_text) message_text->set_font_size(gs == size_class::kMediumScreen ? 28 : 36);
    if (checkbox_text) checkbox_text->set_font_size(gs == size_class::kMediumScreen ? 36 : 46);
    if (button_ok) button_ok->object()->rect().scale = {buttons, buttons, 1};
    if (button_no) button_no->object()->rect().scale = {buttons, buttons, 1};
  }
  const Handle<engine::Object>* policies[9] = {&policy_en, &policy_en, &policy_gr,
                                               &policy_de, &policy_fr, &policy_sp,
                                               &policy_it, &policy_pr, &policy_ru};
  const int lang = G::language;
  // Languages up to 1, negative ones included, get the English policy; above 8 none is switched
  // on, and the table is not read out of range.
  const Handle<engine::Object>* on = lang <= 1 ? &policy_en : lang <= 8 ? policies[lang] : nullptr;
  if (on && *on) (*on)->set_active(true);
}

void input_emails::start() {
  if (!input_email) return;
  // The callbacks keep a handle instead of `this`, so an event that comes after the screen is
  // destroyed does nothing.
  Handle<input_emails> self = this;
  input_email->on_select = [self](const std::string&) {
    input_emails* s = self.get();
    if (!s) return;
    // With 1 the field gives way to the app's own keyboard; with 0 the edit takes place in the
    // field itself. Other values start no edit.
    if (G::use_mykeyboard == 1) {
      if (s->input_email) s->input_email->deactivate();
      s->MyKeyboard("input_email");
    } else if (G::use_mykeyboard == 0) {
      s->inputting = 1;
      s->address_ = s->busy_.sequence();
      const std::string text = s->input_email ? s->input_email->text : std::string();
      // The text must be remembered before the prompt is cleared, because a rejected address puts
      // the remembered text back.
      s->Touch_RememberEmail(text);
      // The prompt stands in the field until an edit begins: typing replaces it.
      if (s->input_email && text == prompt()) s->input_email->set_text("");
    }
  };
  input_email->on_deselect = [self](const std::string&) {
    input_emails* s = self.get();
    if (!s || G::use_mykeyboard != 0 || s->inputting != 1) return;
    // Set before deactivate(), so that the guard above stops a second pass should the call lead
    // back here; one edit is then checked once.
    s->inputting = 2;
    if (s->input_email) s->input_email->deactivate();
    s->ExportEmailWroteNewEmail(s->input_email ? s->input_email->text : std::string());
    // The edit's end lets the check it started run with the flag free.
    s->address_.release();
    s->WaitAndDo(0.5f, [s] { s->InputLater(); });
  };
  input_email->on_end_edit = [self](const std::string&) {
    // Moves the selection from the field to the screen's own object, except while the event system
    // is already changing it.
    if (!self || G::use_mykeyboard != 0 || engine::ui::selection_changing()) return;
    engine::ui::set_selection(self->object());
  };
}

void input_emails::SetInputEmailsInternet(input_emails_internet* this_input_emails_internet) {
  Cinput_emails_internet = this_input_emails_internet;
}

// ---------------------------------------------------------------------------------------
// Opening

void input_emails::ShowEnvelope() { start_routine(ShowEnvelopeCo()); }

engine::Routine input_emails::ShowEnvelopeCo() {
  G::dialogue_open = focus::kPanel;
  show_privacy_policy = 0;
  // This hold passes through JustCameIn to StartDecision and is released when the field is ready
  // or the notice has appeared.
  coming_ = busy_.sequence();
  if (cvh_envelope) cvh_envelope->alpha = 1;
  if (cvh_privacy) cvh_privacy->alpha = 0;
  if (scr_big_text) scr_big_text->set_value(1);
  if (input_email) input_email->set_text(prompt());
  // Must come before the rows are filled: they rely on the first emails_saved entries being the
  // filled ones.
  emails_saved = close_history_gaps();
  for (int row = 1; row <= 5; ++row)
    if (email[row])
      email[row]->set_text(row <= emails_saved ? engine::plain_run(*history(row - 1)) : std::string());
  if (tanimator) tanimator->set_trigger("comein");
  ShowShadow();
  co_return;
}

// The field fades in first and each row starts 0.1 s after the one before. Just the last fade
// carries the decision: with three saved addresses row 3 starts at 0.3 s and StartDecision runs at
// 0.4 s; with none the field's fade carries it.
void input_emails::JustCameIn() {
  Handle<input_emails> self = this;
  auto decide = engine::call_while_alive(self, &input_emails::StartDecision);
  fade(cvg_input.get(), 1, 0.1f, 0, emails_saved == 0 ? std::function<void()>(decide) : nullptr);
  for (int k = 1; k <= emails_saved; ++k)
    fade(cvg_email[k].get(), tholo, 0.1f, 0.1f * k,
         k == emails_saved ? std::function<void()>(decide) : nullptr);
}

// Takes the hold out of the field and passes it on, so the flag does not drop between the opening
// and the next step.
void input_emails::StartDecision() {
  BusyHold busy = std::move(coming_);
  if (G::agreed_policy > 0) ready_at_address(busy);
  else OpenPrivacy(busy);
}

void input_emails::ready_at_address(BusyHold busy) {
  if (joystick_mode()) {
    SelectButton(1);
  } else {
    // Row 1 becomes current without sound or highlight, because the touch handlers read
    // G::joystickno as well.
    G::joystickno = 1;
    set_field_on(true);
  }
  busy.release();
}

void input_emails::PlaySlide() { play(sound_slide); }

// ---------------------------------------------------------------------------------------
// Tween helpers

CanvasGroup* input_emails::group_of(int h) const {
  if (h == 1) return cvg_input.get();
  if (h >= 2 && h <= 6) return cvg_email[h - 1].get();
  return nullptr;
}

void input_emails::fade(CanvasGroup* g, float to, float seconds, float delay, std::function<void()> done) {
  // A missing group must not break the chain, so the follow-up still runs after the time the fade
  // would have taken.
  if (!g) {
    if (done) WaitAndDo(delay + seconds, std::move(done));
    return;
  }
  auto t = engine::tween_alpha(g, to, seconds).ease(Ease::InOutSine).owner(this);
  if (delay > 0) t.delay(delay);
  if (done) t.on_complete(std::move(done));
}

// Highlight n belongs to place n - 1. The place must be 0 to 5, otherwise neither the slide nor
// `done` happens; with just the box missing, `done` still runs after the same time.
void input_emails::slide_box(int place, float seconds, std::function<void()> done) {
  if (place < 0 || place > 5) return;
  if (!emails_box) {
    if (done) WaitAndDo(seconds, std::move(done));
    return;
  }
  auto t = engine::tween_move(emails_box.get(), boxplace[place], seconds).ease(Ease::InOutSine).owner(this);
  if (done) t.on_complete(std::move(done));
}

// ---------------------------------------------------------------------------------------
// Privacy notice

void input_emails::OpenPrivacy(BusyHold busy) {
  show_privacy_policy = 1;
  if (cvh_envelope) cvh_envelope->alpha = 1;
  if (cvh_privacy) {
    // Made transparent before it is activated, so that it does not flash at full strength ahead of
    // its fade.
    cvh_privacy->alpha = 0;
    cvh_privacy->object()->set_active(true);
  }
  if (scr_big_text) scr_big_text->set_value(1);
  subscribe_checkbox = G::GL_SUBSCRIBE_EMAIL == 1 ? 1 : 0;
  if (checkbox_image)
    checkbox_image->sprite = subscribe_checkbox ? checkbox_sprite_checked : checkbox_sprite_unchecked;
  tint(button_ok, clr_normal);
  tint(button_no, clr_normal);
  tint(checkbox_image, clr_normal);
  tint(checkbox_text, clr_normal);
  // Clears a scroll tint that an earlier reading may have left.
  colorb.a = 0;
  tint(img_big_text, colorb);
  fade(cvh_envelope.get(), 0, 0.2f);
  Handle<input_emails> self = this;
  // The delay equals the envelope's fade, so the notice starts to appear once the envelope is
  // gone.
  fade(cvh_privacy.get(), 1, 0.2f, 0.2f, [self, busy] {
    if (self) self->PrivacyAppeared(busy);
  });
}

void input_emails::PrivacyAppeared(BusyHold busy) {
  // Switched off after the notice is fully visible; ClosePrivacy switches it on again before
  // fading it in.
  if (cvh_envelope) cvh_envelope->object()->set_active(false);
  if (joystick_mode()) SetPrivacyButton(1);
  busy.release();
}

void input_emails::AcceptPrivacyPolicy() {
  play(sound_ok);
  tint(button_ok, clr_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClosePrivacy(true, busy); });
}

void input_emails::DenyPrivacyPolicy() {
  play(sound_ok);
  tint(button_no, clr_pressed);
  WaitAndDo(0.1f, [this, busy = busy_.sequence()] { ClosePrivacy(false, busy); });
}

void input_emails::ClosePrivacy(bool accepted, BusyHold busy) {
  tint(accepted ? button_ok : button_no, clr_normal);
  if (cvh_envelope) cvh_envelope->object()->set_active(true);
  fade(cvh_privacy.get(), 0, 0.2f);
  Handle<input_emails> self = this;
  fade(cvh_envelope.get(), 1, 0.2f, 0.2f, [self, accepted, busy] {
    if (self) self->ClosePrivacy2(accepted, busy);
  });
}

void input_emails::ClosePrivacy2(bool accepted, BusyHold busy) {
  if (cvh_privacy) cvh_privacy->object()->set_active(false);
  show_privacy_policy = 0;
  if (!accepted) {
    // Declining stores nothing, so agreed_policy stays as it was and StartDecision opens the
    // notice again next time. ClickExit takes its own hold before the one from the notice is
    // released, which keeps the flag set without a gap.
    ClickExit();  // which holds the flag until the screen has left
    busy.release();
    return;
  }
  // Either value counts as consent in StartDecision; ClickEmailFinish looks for the 2 when it sets
  // the subscription flag.
  G::agreed_policy = subscribe_checkbox == 1 ? 2 : 1;
  G::save_globals();
  ready_at_address(busy);
}

void input_emails::ChangeSubscription() {
  play(sound_ok);
  tint(checkbox_image, clr_pressed);
  tint(checkbox_text, clr_pressed);
  // The tick changes after the pressed colour has shown, and the hold keeps update from starting a
  // second toggle meanwhile. The choice stays in this object until AcceptPrivacyPolicy leads to
  // its saving.
  WaitAndDo(0.1f, [this, busy = busy_.sequence()]() mutable {
    const Color c = joystick_mode() ? clr_selected : clr_normal;
    tint(checkbox_image, c);
    tint(checkbox_text, c);
    subscribe_checkbox = subscribe_checkbox == 1 ? 0 : 1;
    if (checkbox_image)
      checkbox_image->sprite = subscribe_checkbox ? checkbox_sprite_checked : checkbox_sprite_unchecked;
    busy.release();
  });
}

// ---------------------------------------------------------------------------------------
// A typed address

void input_emails::Touch_RememberEmail(std::string tname) {
  // The red marks a text being edited; ExportEmailWroteNewEmail turns it black again outside
  // joystick mode.
  tint(input_email_txt, kRed);
  remember_email = std::move(tname);
}

// Ends an edit. A bad address brings back the remembered text and a message; a good one becomes
// history entry 0 and row 1 and pushes the others down, so that with five saved the oldest is
// dropped. A repeated address is stored again.
void input_emails::ExportEmailWroteNewEmail(std::string temail) {
  // Spaces around an address (a phone's completion adds one) are no part of it.
  temail = trimmed_address(temail);
  if (!joystick_mode()) tint(input_email_txt, kBlack);
  address_ = busy_.sequence();
  // Has to come before ShowMessage, which puts its own focus code in place of this one.
  G::dialogue_open = focus::kPanel;
  if (temail.empty() || !IsValidEmailAddress(temail)) {
    if (input_email) input_email->set_text(remember_email);
    ShowMessage(temail.empty() ? "204|3" : "204|4");
    return;
  }
  play(sound_completed);
  const int before = emails_saved;
  if (emails_saved <= 4) ++emails_saved;
  tint(img_input, clr_normal);
  tint(img_input_text, inpt_normal);
  // Goes from the bottom up, so that each row is copied before it is overwritten; the history
  // below does the same for the same reason.
  for (int row = 5; row >= 2; --row)
    if (email[row] && email[row - 1]) email[row]->set_text(email[row - 1]->text());
  if (email[1]) email[1]->set_text(engine::plain_run(temail));
  for (int k = 4; k >= 1; --k) {
    *history(k) = *history(k - 1);
    *subscribed(k) = *subscribed(k - 1);
  }
  G::string_email0 = temail;
  // A new entry starts unsubscribed, whatever flag the same address may carry further down.
  G::agreed_subscribe0 = 0;
  G::save_globals();
  if (input_email) input_email->set_text(prompt());

  fade(cvg_input.get(), tholo, 0.1f);
  fade(cvg_email[1].get(), 1, 0.1f);
  // Just a row that was not there before needs to fade in: going from two to three saved shows row
  // 3, while a full list has no new row.
  if (emails_saved > before && emails_saved >= 2) fade(cvg_email[emails_saved].get(), tholo, 0.1f);
  Handle<input_emails> self = this;
  // The box moves to the place of row 1, after which InputtedEmail makes the new address current,
  // ready to be sent.
  slide_box(1, 0.1f, engine::call_while_alive(self, &input_emails::InputtedEmail));
}

void input_emails::InputtedEmail() {
  SelectButton(2);
  address_.release();
}

void input_emails::MyKeyboard(std::string_view whichone) {
  if (whichone != "input_email") return;
  const std::string title = prompt();
  const std::string text = input_email ? input_email->text : std::string();
  // The prompt stands in the field until an edit begins: the keyboard starts empty then, and
  // a cancel puts the prompt back.
  G::keyboard_input_string = text == title ? std::string() : text;
  // Keeps the text exactly as shown, the prompt included, so that a rejected address can be
  // replaced by it.
  remember_email = text;
  if (keyboard* k = open_keyboard(Canvas.get(), Template_Keyboard, input_email.get(), title))
    k->keyboard_input_string = text;
}

// With the field's own editing, a confirm while inputting is 1 or 2 does not activate the field
// but sets the state back to 0, and the next confirm starts an edit.
void input_emails::edit_address() {
  if (G::use_mykeyboard == 1) {
    MyKeyboard("input_email");
  } else if (G::use_mykeyboard == 0 && inputting == 0) {
    if (input_email) input_email->activate();
  }
  if (inputting >= 1) inputting = 0;
}

// ---------------------------------------------------------------------------------------
// Sending and leaving

void input_emails::ClickEmail(int which, bool playsound) {
  // Held until ClickEmailFinish, or until the message has gone if the address fails the check.
  address_ = busy_.sequence();
  // A stored address is checked again before it is sent: the history may hold one that an
  // older check let through.
  const std::string* address = history(which - 1);
  if (!address || !IsValidEmailAddress(*address)) {
    ShowMessage("204|4");
    return;
  }
  if (playsound) play(sound_ok);
  whichemail = which;
  if (which >= 1 && which <= 5) tint(img_email[which], clr_pressed);
  // The chosen row stays visible while the other rows and the field fade, and the field's fade
  // carries the next step.
  for (int k = 1; k <= emails_saved; ++k)
    if (k != which) fade(cvg_email[k].get(), 0, 0.2f);
  Handle<input_emails> self = this;
  fade(cvg_input.get(), 0, 0.2f, 0, engine::call_while_alive(self, &input_emails::ClickEmailB));
}

void input_emails::ClickEmailB() {
  tint(img_input, clr_normal);
  tint(img_input_text, inpt_normal);
  for (int k = 1; k <= 5; ++k) tint(img_email[k], clr_normal);
  if (tanimator) tanimator->set_trigger("send");
  HideShadow();
}

void input_emails::ClickEmailFinish() {
  if (emails_box) emails_box->rect().anchored_position = boxplace[0];
  if (tanimator) tanimator->set_trigger("reset");
  // The address comes from the current highlight, 4 meaning entry 2, while the subscription flag
  // comes from whichemail. ClickEmail therefore has to be called with the highlight on the same
  // row, as its callers do.
  const int h = G::joystickno;
  const std::string address = h >= 2 && h <= 6 ? *history(h - 2) : std::string("none");
  object()->set_active(false);
  // Cleared before the driver is called, since clearing it afterwards would wipe out a focus taken
  // during that call.
  G::dialogue_open = focus::kNone;
  address_.release();
  input_emails_internet* driver = Cinput_emails_internet.get();
  if (!driver) {
    engine::destroy(object());
    return;
  }
  int flag = 0;
  if (int* s = subscribed(whichemail - 1)) {
    // The first sending marks the entry in any case, but passes 1 just when the policy was
    // accepted with the tick. Later sendings of the entry pass 0.
    if (*s == 0) {
      *s = 1;
      G::save_globals();
      flag = G::agreed_policy == 2 ? 1 : 0;
    }
  }
  driver->ReturnFromEnvelope_SendEmail(address, flag);
  engine::destroy(object());
}

void input_emails::ClickExit() {
  // Held over the fades, the slide and the "goback" animation until ClickExitFinish.
  leaving_ = busy_.sequence();
  play(sound_wrong);
  tint(exit, clr_pressed);
  tint(img_input, clr_normal);
  for (int k = 1; k <= 5; ++k) tint(img_email[k], clr_normal);
  fade(cvg_input.get(), 0, 0.2f);
  for (int k = 1; k <= emails_saved; ++k) fade(cvg_email[k].get(), 0, 0.2f);
  Handle<input_emails> self = this;
  slide_box(0, 0.2f, engine::call_while_alive(self, &input_emails::ClickExit2));
}

void input_emails::ClickExit2() {
  tint(exit, clr_normal);
  if (tanimator) tanimator->set_trigger("goback");
  HideShadow();
}

void input_emails::ClickExitFinish() {
  object()->set_active(false);
  G::dialogue_open = focus::kNone;
  leaving_.release();
  if (input_emails_internet* driver = Cinput_emails_internet.get())
    driver->ReturnFromEnvelope_CancelEmail();
  engine::destroy(object());
}

// ---------------------------------------------------------------------------------------
// Highlight and movement

void input_emails::set_field_on(bool on) {
  // The field and the button take the pointer in turn: when the field is not current its image
  // ignores the pointer, so a press reaches the button instead.
  if (input_email) input_email->interactable = on;
  if (img_input_text) img_input_text->raycast_target = on;
  if (email_button) {
    email_button->interactable = !on;
    if (auto* img = email_button->object()->get<engine::Image>()) img->raycast_target = !on;
  }
}

// Redraws the highlight and makes `which` current. 0 clears the colours but keeps the current item
// and the field's state, which a switch to touch needs; 7 to 9 and other unknown numbers change
// nothing.
void input_emails::SelectButton(int which) {
  const bool joystick = joystick_mode();
  // Rows and field are coloured just in joystick mode, unlike the exit.
  const Color row_selected = joystick ? clr_selected : clr_normal;
  if (which < 0 || (which > 6 && which != 10)) return;
  if (which != 0) play(sound_select);
  if (which == 1 && joystick) {
    tint(img_input, clr_selected);
    tint(img_input_text, inpt_selected);
  } else {
    tint(img_input, clr_normal);
    tint(img_input_text, inpt_normal);
  }
  for (int k = 1; k <= 5; ++k) tint(img_email[k], which == k + 1 ? row_selected : clr_normal);
  tint(exit, which == 10 ? clr_selected : clr_normal);
  if (which == 0) return;
  G::joystickno = which;
  set_field_on(which == 1);
}

void input_emails::SetPrivacyButton(int which) {
  if (which < 0 || which > 3) return;
  if (which != 0) play(sound_select);
  tint(button_ok, which == 1 ? clr_selected : clr_normal);
  tint(button_no, which == 2 ? clr_selected : clr_normal);
  tint(checkbox_image, which == 3 ? clr_selected : clr_normal);
  tint(checkbox_text, which == 3 ? clr_selected : clr_normal);
  // 0 clears the colours and leaves accept as the current button.
  G::joystickno = which == 0 ? 1 : which;
}

void input_emails::MovetoButton(int direction) {
  const int h = G::joystickno;
  Handle<input_emails> self = this;
  if (direction == nav::kDown) {
    // Below highlight h lies row h, so at least h saved addresses are needed. With two saved,
    // highlight 2 can go down to 3 and 3 stays.
    if (h < 1 || h > 5 || emails_saved < h) return;
    fade(group_of(h), tholo, 0.1f);
    fade(group_of(h + 1), 1, 0.1f);
    // The highlight follows when the slide ends: from 3, down leads to place 3 and highlight 4, up
    // to place 1 and highlight 2.
    slide_box(h, 0.1f, [self, h] {
      if (self) self->SelectButton(h + 1);
    });
  } else if (direction == nav::kUp) {
    if (h == 1) {
      // Down or right on the exit returns to the item stored here.
      remember_place = 1;
      SelectButton(10);
    } else if (h >= 2 && h <= 6) {
      fade(group_of(h - 1), 1, 0.1f);
      fade(group_of(h), tholo, 0.1f);
      slide_box(h - 2, 0.1f, [self, h] {
        if (self) self->SelectButton(h - 1);
      });
    }
  }
}

void input_emails::myTouchJoystick(int direction) {
  if (!joystick_mode()) {
    if (direction == nav::kBack) ClickExit();
    else if (direction != nav::kConfirm) Activated_Joystick();
    return;
  }
  const int h = G::joystickno;
  if (show_privacy_policy == 1) {
    if (direction == nav::kBack) {
      // Back merely moves to decline, so leaving the notice in joystick mode takes a confirm.
      SetPrivacyButton(2);
    } else if (const int to = nav::Graph(kPrivacyGraph).to(h, direction)) {
      SetPrivacyButton(to);
    } else if (direction == nav::kConfirm) {
      if (h == 1) AcceptPrivacyPolicy();
      else if (h == 2) DenyPrivacyPolicy();
      else if (h == 3) ChangeSubscription();
    }
    return;
  }
  auto to_exit = [this](int from) {
    remember_place = from;
    SelectButton(10);
  };
  if (h == 1 || (h >= 2 && h <= 6)) {
    if (direction == nav::kUp || direction == nav::kDown) MovetoButton(direction);
    else if (direction == nav::kLeft || direction == nav::kBack) to_exit(h);
    else if (direction == nav::kConfirm) {
      if (h == 1) edit_address();
      else ClickEmail(h - 1, true);
    }
  } else if (h == 10) {
    if (direction == nav::kDown || direction == nav::kRight) SelectButton(remember_place);
    else if (direction == nav::kConfirm || direction == nav::kBack) ClickExit();
  }
}

// ---------------------------------------------------------------------------------------
// Message panel and shadow

void input_emails::ShowMessage(const std::string& tcode) {
  // update and the row presses need focus kPanel, so this code shuts them out until ShowMessage4
  // restores it.
  G::dialogue_open = focus::kEmailMessage;
  show(rct_message, true);
  if (message) message->SetCode(tcode);
  play(sound_wrong);
  if (cvg_message) engine::tween_alpha(cvg_message.get(), 1, 0.1f).ease(Ease::OutSine).owner(this);
  if (!rct_message) {
    // Without a panel the wait equals the steps it replaces: 0.2 s up, 1.5 s standing and 0.2 s
    // down.
    WaitAndDo(1.9f, [this] { ShowMessage4(); });
    return;
  }
  engine::tween_move(rct_message.get(), {0, 80}, 0.2f).ease(Ease::OutSine).owner(this).on_complete([this] {
    ShowMessage2();
  });
}

void input_emails::ShowMessage2() {
  WaitAndDo(1.5f, [this] { ShowMessage3(); });
}

void input_emails::ShowMessage3() {
  if (cvg_message) engine::tween_alpha(cvg_message.get(), 0, 0.2f).ease(Ease::OutSine).owner(this);
  if (!rct_message) {
    ShowMessage4();
    return;
  }
  engine::tween_move(rct_message.get(), {0, 40}, 0.2f).ease(Ease::OutSine).owner(this).on_complete([this] {
    ShowMessage4();
  });
}

void input_emails::ShowMessage4() {
  G::dialogue_open = focus::kPanel;
  // Ends the hold that the caller took before showing the message.
  address_.release();
  show(rct_message, false);
}

void input_emails::ShowShadow() {
  // tholo is the tween's duration here and the target alpha in the row fades, so a change to it
  // affects both.
  if (hide_everything)
    engine::tween_color(hide_everything.get(), full_color, tholo).ease(Ease::InOutSine).owner(this);
}

void input_emails::HideShadow() {
  if (hide_everything)
    engine::tween_color(hide_everything.get(), empty_color, tholo).ease(Ease::InOutSine).owner(this);
}

// ---------------------------------------------------------------------------------------
// Input modes

void input_emails::Event_LoseJoystick() {
  if (!pointer_leaves_joystick()) return;
  G::GL_INPUT = input_mode::kTouch;
  if (show_privacy_policy == 1) SetPrivacyButton(0);
  else SelectButton(0);
  play(sound_click);
}

void input_emails::Activated_Joystick() {
  if (!joystick_takes_over()) return;
  if (show_privacy_policy == 1) {
    SetPrivacyButton(1);
  } else {
    const int h = G::joystickno;
    // A history row stays current when the joystick takes over; from the exit or the field it
    // starts at the field.
    SelectButton(h >= 2 && h <= 6 ? h : 1);
  }
}

// ---------------------------------------------------------------------------------------
// Pointer handlers

void input_emails::Event_Leave_Enter() {
  Event_LoseJoystick();
  tint(exit, clr_selected);
}
void input_emails::Event_Leave_Exit() { tint(exit, clr_normal); }
void input_emails::Event_Leave_click() {
  play(sound_click);
  tint(exit, clr_pressed);
}

void input_emails::Event_Email_Enter() {
  // The field receives the pointer while it is current and its button does otherwise, so these
  // handlers and the EmailButton pair divide the cases by the same number.
  if (G::joystickno != 1) return;
  Event_LoseJoystick();
  tint(img_input, inpt_selected);
  tint(img_input_text, inptin_selected);
}
void input_emails::Event_Email_Exit() {
  if (G::joystickno != 1) return;
  tint(img_input, kWhite);
  tint(img_input_text, inpt_normal);
}
void input_emails::Event_EmailButton_Enter() {
  if (G::joystickno == 1) return;
  Event_LoseJoystick();
  tint(img_input, inpt_selected);
}
void input_emails::Event_EmailButton_Exit() {
  if (G::joystickno == 1) return;
  tint(img_input, kWhite);
}
void input_emails::Event_EmailRow_Enter(int row) {
  if (row < 1 || row > 5) return;
  Event_LoseJoystick();
  tint(img_email[row], inpt_selected);
}
void input_emails::Event_EmailRow_Exit(int row) {
  if (row < 1 || row > 5) return;
  tint(img_email[row], kWhite);
  tint(email[row], kBlack);
}

void input_emails::Event_Subscribe_Enter() {
  Event_LoseJoystick();
  tint(button_subscribe, sub_selected);
}
void input_emails::Event_Subscribe_Exit() { tint(button_subscribe, sub_normal); }
void input_emails::Event_Subscribe_Click() {
  play(sound_click);
  tint(button_subscribe, sub_pressed);
}
void input_emails::Event_SubscribeOk_Enter() {
  Event_LoseJoystick();
  tint(button_ok, clr_selected);
}
void input_emails::Event_SubscribeOk_Exit() { tint(button_ok, clr_normal); }
void input_emails::Event_SubscribeOk_click() {
  play(sound_click);
  tint(button_ok, clr_pressed);
}
void input_emails::Event_SubscribeNo_Enter() {
  Event_LoseJoystick();
  tint(button_no, clr_selected);
}
void input_emails::Event_SubscribeNo_Exit() { tint(button_no, clr_normal); }
void input_emails::Event_SubscribeNo_click() {
  play(sound_click);
  tint(button_no, clr_pressed);
}

// ---------------------------------------------------------------------------------------
// Touch handlers

void input_emails::Touch_ClickEmail(int which) {
  if (movingnow || G::dialogue_open != focus::kPanel) return;
  if (which < 1 || which > emails_saved) return;  // an empty row is no target
  if (!tv_build()) Event_LoseJoystick();
  // The first press on a row brings it to the middle and makes it current, the second sends it:
  // row 2 sets highlight 3, and the next press finds 3 == 2 + 1.
  if (G::joystickno == which + 1) {
    ClickEmail(which, true);
    return;
  }
  fade(cvg_input.get(), tholo, 0.1f);
  Handle<input_emails> self = this;
  for (int k = 1; k <= emails_saved; ++k) {
    if (k == which) {
      fade(cvg_email[k].get(), 1, 0.1f);
      slide_box(k, 0.1f, [self, k] {
        if (self) self->SelectButton(k + 1);
      });
    } else {
      fade(cvg_email[k].get(), tholo, 0.1f);
    }
  }
}

void input_emails::Touch_ClickEmailInput() {
  if (movingnow || G::dialogue_open != focus::kPanel) return;
  Event_LoseJoystick();
  // Below 2 the field is already current and nothing has to slide.
  if (G::joystickno < 2) return;
  fade(cvg_input.get(), 1, 0.1f);
  for (int k = 1; k <= emails_saved; ++k) fade(cvg_email[k].get(), tholo, 0.1f);
  Handle<input_emails> self = this;
  slide_box(0, 0.1f, [self] {
    if (self) self->SelectButton(1);
  });
}

void input_emails::Touch_ClickExit() {
  if (movingnow) return;
  if (tv_build()) SelectButton(10);
  else Event_LoseJoystick();
  ClickExit();
}

// Opens the notice's three touch handlers: false drops the press while a step runs. On a TV build
// the pressed button becomes the current one, elsewhere the press ends joystick mode.
bool input_emails::privacy_touch_begin(int tv_button) {
  if (movingnow) return false;
  if (tv_build()) SetPrivacyButton(tv_button);
  else Event_LoseJoystick();
  return true;
}

void input_emails::Touch_AcceptPrivacyPolicy() {
  if (privacy_touch_begin(1)) AcceptPrivacyPolicy();
}

void input_emails::Touch_DenyPrivacyPolicy() {
  if (privacy_touch_begin(2)) DenyPrivacyPolicy();
}

void input_emails::Touch_ChangeSubscription() {
  if (privacy_touch_begin(3)) ChangeSubscription();
}

// ---------------------------------------------------------------------------------------
// Per-frame input

void input_emails::update() {
  if (G::dialogue_open != focus::kPanel || movingnow) return;
  if (show_privacy_policy == 1) {
    // The vertical axis scrolls the privacy text.
    UpDownAxisValue = engine::input().axis("Vertical");
    if (const int dir = joystick::read_horizontal(waituntil, AXIS_FREEZE_DELAY))
      myTouchJoystick(dir);
  } else if (const int dir = joystick::read_axes(waituntil, AXIS_FREEZE_DELAY)) {
    myTouchJoystick(dir);
  }
  if (const int key = joystick::read_keys()) myTouchJoystick(key);
  // Asked again because a key just read may have accepted, declined or toggled the tick box, which
  // sets the flag at once.
  if (show_privacy_policy == 1 && !movingnow) MovingScrollerNow();
}

void input_emails::MovingScrollerNow() {
  if (UpDownAxisValue != 0) {
    // An axis value of 0.5 gives alpha 0.1 and moves the text by -10 in this frame; once the axis
    // rests, the tint is cleared a single time.
    colorb.a = std::fabs(UpDownAxisValue) * 0.2f;
    tint(img_big_text, colorb);
    if (rct_big_text_content)
      rct_big_text_content->rect().anchored_position.y += UpDownAxisValue * -20.f;
  } else if (img_big_text && img_big_text->color.a != 0) {
    colorb.a = 0;
    tint(img_big_text, colorb);
  }
}

}  // namespace vellmira
