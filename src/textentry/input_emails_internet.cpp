#include "src/textentry/input_emails_internet.h"

#include "engine/anim/tween.h"
#include "engine/log/log.h"
#include "engine/net/pending.h"
#include "engine/net/reachability.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings.h"
#include "engine/time/time.h"
#include "src/core/globals.h"
#include "src/core/language.h"
#include "src/core/screen_util.h"
#include "src/readings/names.h"
#include "src/textentry/input_emails.h"

// States of `sync` and their step (run every 0.3 s of game time):
//   ""                  idle, no step
//   "show_input_email"  create the address screen             -> "working_input"
//   "working_input"     wait for the screen's report           -> "appear_loading" / ""
//   "appear"            slide in (no network)                  -> "lines1_no" at its end
//   "appear_loading"    slide in (request under way)           -> "lines1" at its end
//   "lines1".."lines3"  waiting marks in turn, tick            -> "lines1" after "lines3"
//   "lines1_no".."lines3_no"                                   -> "no_internet" after the third
//   "no_internet", "error", "timeout"  error mark and message  -> "hide_both" 2.5 s later
//   "sent"              OK mark and message                    -> "hide_both" 1.5 s later (+ newsletter)
//   "hide", "hide_both" slide out                              -> "" at its end
//   "working"           a tween or delayed call moves the state on

namespace vellmira {

using engine::Ease;
using G = globals;

namespace {

constexpr std::size_t kLoggedErrorChars = 200;

// A service address from its host and path settings, with exactly one "/" between them.
std::string join_url(std::string host, const std::string& path) {
  while (!host.empty() && host.back() == '/') host.pop_back();
  if (!path.empty() && path.front() != '/') host += '/';
  return host + path;
}

// The client's error text, shortened and without control characters, for the log.
std::string loggable(const std::string& error) {
  std::string s;
  for (char c : error.substr(0, kLoggedErrorChars))
    s += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
  return s;
}

}  // namespace

void input_emails_internet::play(const engine::Handle<engine::AudioSource>& s) const {
  play_if_sound_on(s);
}

void input_emails_internet::awake() {
  if (!Canvas) Canvas = engine::find("Canvas");
}

// ---------------------------------------------------------------------------------------
// Opening

void input_emails_internet::Open_Input_Email(std::string subject, std::string maintext) {
  // A call during a running export changes nothing: the running one keeps its texts, its
  // saved focus and its time-out.
  if (!sync.empty()) return;
  ++export_id_;
  secondsWaiting = 0;
  expireSecondsWaiting = 0;
  tsubject = std::move(subject);
  tmaintext = std::move(maintext);
  joystickno = G::joystickno;
  dialogue_open = G::dialogue_open;
  start_routine(Open_Input_EmailCo());
}

engine::Routine input_emails_internet::Open_Input_EmailCo() {
  engine::net::Reachability* r = engine::net::Reachability::instance();
  const bool network = !r || r->verified();
  if (sync.empty()) sync = network ? "show_input_email" : "appear";
  co_await engine::next_frame();
}

void input_emails_internet::give_back_focus() {
  G::joystickno = joystickno;
  G::dialogue_open = dialogue_open;
}

void input_emails_internet::ReturnFromEnvelope_SendEmail(std::string email, int thesubscribe_checkbox) {
  subscribe_checkbox = thesubscribe_checkbox;
  temail = std::move(email);
  give_back_focus();
  sync = "appear_loading";
  sliding_in_ = true;
  held_reply_ = 0;
  SendEmail();
}

void input_emails_internet::ReturnFromEnvelope_CancelEmail() {
  give_back_focus();
  sync.clear();
}

// ---------------------------------------------------------------------------------------
// Per-frame work and steps

void input_emails_internet::update() {
  const float dt = engine::delta_time();
  if (expireSecondsWaiting > 0) {
    expireSecondsWaiting += dt;
    if (expireSecondsWaiting > timeout_sec) {
      expireSecondsWaiting = 0;
      sync = "timeout";
    }
  }
  if (sync.empty()) return;
  secondsWaiting += dt;
  if (!(secondsWaiting > 0.3f)) return;
  step();
  secondsWaiting = 0;
}

void input_emails_internet::step() {
  const std::string s = sync;
  if (s == "appear") slide_in(false);
  else if (s == "appear_loading") slide_in(true);
  else if (s == "hide") slide_out(false);
  else if (s == "hide_both") slide_out(true);
  else if (s == "no_internet") show_message("204|5", &input_emails_internet::no_internet_later);
  else if (s == "error") show_message("204|6", &input_emails_internet::error_later);
  else if (s == "timeout") show_message("204|6", &input_emails_internet::timeout_later);
  else if (s == "show_input_email") show_address_screen();
  else if (s == "sent") {
    sync = "working";
    play(sound_rechnormal);
    show_marks(0, false, true);
    // The mark comes with words, so the outcome reads as sent, not only as a sign.
    if (int_message) int_message->SetCode("204|41");
    if (int_message_cvg)
      engine::tween_alpha(int_message_cvg.get(), 1, 0.2f).ease(Ease::OutSine).owner(this);
    WaitAndDo(1.5f, [this] { sent_later(); });
  } else {
    // Waiting marks: "linesN" and "linesN_no".
    static const struct {
      const char* state;
      int mark;
      const char* next;
    } kMarks[] = {{"lines1", 1, "lines2"},       {"lines2", 2, "lines3"},
                  {"lines3", 3, "lines1"},       {"lines1_no", 1, "lines2_no"},
                  {"lines2_no", 2, "lines3_no"}, {"lines3_no", 3, "no_internet"}};
    for (const auto& m : kMarks) {
      if (s != m.state) continue;
      sync = m.next;
      play(sound_tick);
      show_marks(m.mark, false, false);
      return;
    }
  }
}

void input_emails_internet::show_marks(int waiting, bool error, bool ok) {
  show(inter1, waiting == 1);
  show(inter2, waiting == 2);
  show(inter3, waiting == 3);
  show(interno, error);
  show(interok, ok);
}

void input_emails_internet::slide_in(bool loading) {
  sync = "working";
  if (int_all_cvg) int_all_cvg->alpha = 0;
  if (int_message_cvg) int_message_cvg->alpha = 0;
  show_marks(1, false, false);
  play(sound_slide);
  auto done = [this, loading] { loading ? after_appear_loading() : after_appear(); };
  if (inter_rct) {
    engine::tween_move(inter_rct.get(), {BaseX, GotoY}, 0.2f).ease(Ease::OutSine).owner(this);
  }
  if (int_all_cvg) engine::tween_alpha(int_all_cvg.get(), 1, 0.1f).ease(Ease::OutSine).owner(this);
  engine::tween_rotate(object(), GotoRotation, 0.2f).ease(Ease::OutSine).owner(this).on_complete(done);
}

void input_emails_internet::after_appear_loading() {
  sliding_in_ = false;
  expireSecondsWaiting = 0.1f;
  sync = "lines1";
  const int held = held_reply_;
  held_reply_ = 0;
  if (held == 1) StopBlinkOk();
  else if (held == 2) StopBlinkErrorWithMessage();
  if (held) expireSecondsWaiting = 0;
}

void input_emails_internet::slide_out(bool with_message) {
  sync = "working";
  play(sound_slide);
  if (with_message && int_message_cvg)
    engine::tween_alpha(int_message_cvg.get(), 0, 0.2f).ease(Ease::OutSine).owner(this);
  if (inter_rct)
    engine::tween_move(inter_rct.get(), {BaseX, BaseY}, 0.2f).ease(Ease::OutSine).delay(0.2f).owner(this);
  if (int_all_cvg)
    engine::tween_alpha(int_all_cvg.get(), 0, 0.1f).ease(Ease::OutSine).delay(0.2f).owner(this);
  engine::tween_rotate(object(), BaseRotation, 0.2f).ease(Ease::OutSine).delay(0.2f).owner(this).on_complete([this] {
    after_hide();
  });
}

void input_emails_internet::show_message(const char* code, void (input_emails_internet::*later)()) {
  sync = "working";
  play(sound_wrong);
  show_marks(0, true, false);
  if (int_message) int_message->SetCode(code);
  if (int_message_cvg)
    engine::tween_alpha(int_message_cvg.get(), 1, 0.2f).ease(Ease::OutSine).owner(this);
  WaitAndDo(2.5f, [this, later] { (this->*later)(); });
}

void input_emails_internet::show_address_screen() {
  sync = "working_input";
  engine::Object* screen = Canvas ? engine::instantiate(Template_Input_Emails, Canvas.get()) : nullptr;
  input_emails* s = screen ? screen->get<input_emails>() : nullptr;
  if (!s) {
    // Without its screen the export cannot go on: it ends as if cancelled.
    if (screen) engine::destroy(screen);
    ReturnFromEnvelope_CancelEmail();
    return;
  }
  created_input_screen = screen;
  s->SetInputEmailsInternet(this);
  screen->set_active(true);
  s->ShowEnvelope();
}

void input_emails_internet::sent_later() {
  sync = "hide_both";
  if (sent_.subscribe == 1) SubscribeEmail();
}

void input_emails_internet::StopBlinkOk() {
  if (sliding_in_) {
    held_reply_ = 1;
    return;
  }
  sync = "sent";
}

void input_emails_internet::StopBlinkErrorWithMessage() {
  if (sliding_in_) {
    held_reply_ = 2;
    return;
  }
  sync = "error";
}

// ---------------------------------------------------------------------------------------
// Web forms

std::string input_emails_internet::email_url() {
  return join_url(engine::settings::get_string("email_host"),
                  engine::settings::get_string("email_path", "/cloud/vellmira/vellmira_email.php"));
}

std::string input_emails_internet::newsletter_url() {
  return join_url(engine::settings::get_string("newsletter_host"),
                  engine::settings::get_string("newsletter_path", "/email/subscribe"));
}

engine::net::FormFields input_emails_internet::email_form() const {
  return {{"myform_hash", G::CL_HASHCODE},
          {"myform_email", temail},
          {"myform_subject", tsubject},
          {"myform_message", tmaintext}};
}

engine::net::FormFields input_emails_internet::newsletter_form(const std::string& email) {
  std::string name;
  const int u = G::user_selected;
  if (u >= 0 && u <= 4 && !readings::is_blank_name(G::user_name[u])) name = G::user_name[u];
  return {{"api_key", engine::settings::get_string("newsletter_key")},
          {"name", name},
          {"email", email},
          {"boolean", "true"},
          {"gdpr", "true"},
          {"hp", ""},
          {"list", engine::settings::get_string("newsletter_list")}};
}

void input_emails_internet::SendEmail() {
  // The address is checked again right before it goes out, whoever chose it.
  if (!is_valid_email_address(temail)) {
    engine::log("SearchUser Error: not a valid address");
    StopBlinkErrorWithMessage();
    expireSecondsWaiting = 0;
    return;
  }
  start_routine(SendEmail_waitForRequest(email_url(), email_form()));
}

void input_emails_internet::SubscribeEmail() {
  start_routine(AddToNewList_waitForRequest(newsletter_url(), newsletter_form(sent_.email)));
}

engine::Routine input_emails_internet::SendEmail_waitForRequest(std::string url,
                                                                engine::net::FormFields form) {
  // This runs up to its wait inside SendEmail, so it holds the values of its own export.
  const SentExport mine{export_id_, temail, subscribe_checkbox};
  auto reply = engine::net::post_form_pending(std::move(url), std::move(form), owner_);
  auto arrived = engine::net::wait_reply(reply);
  co_await arrived;
  if (mine.id != export_id_) {
    engine::log("e-mail export: a late reply of an earlier export is dropped");
    co_return;
  }
  const engine::net::HttpResult* result = &reply->result;
  bool failure = false;
  // Only a 2xx reply counts; a redirect is not followed and is no answer.
  const bool success_status = result->status >= 200 && result->status <= 299;
  if (result->network_error || result->http_error || !success_status) {
    engine::log("SearchUser Error: " +
                loggable(result->error.empty() ? "HTTP " + std::to_string(result->status) : result->error));
    failure = true;
  } else if (result->text.find("|sent|") != std::string::npos) {
    engine::log("Ok");
    sent_ = mine;
    StopBlinkOk();
    expireSecondsWaiting = 0;
  } else {
    failure = true;
  }
  if (failure) {
    StopBlinkErrorWithMessage();
    expireSecondsWaiting = 0;
  }
}

engine::Routine input_emails_internet::AddToNewList_waitForRequest(std::string url,
                                                                   engine::net::FormFields form) {
  // The reply is not acted on: a subscription's outcome is not shown.
  auto reply = engine::net::post_form_pending(std::move(url), std::move(form), owner_);
  auto arrived = engine::net::wait_reply(reply);
  co_await arrived;
}

// ---------------------------------------------------------------------------------------
// Reaching the driver

void open_input_email(engine::Object* driver, const std::string& subject, const std::string& maintext) {
  engine::Object* d = driver;
  if (!d) d = engine::scene_root().find_in_subtree(input_emails_internet::kObjectName, true);
  if (!d || !d->get<input_emails_internet>()) {
    engine::Object* canvas = engine::scene_root().find_in_subtree("Canvas", true);
    if (!canvas || !engine::has_template(input_emails_internet::kTemplate)) return;
    d = engine::instantiate(input_emails_internet::kTemplate, canvas);
    if (!d) return;
    d->set_name(input_emails_internet::kObjectName);
    if (auto* e = d->get<input_emails_internet>()) e->Canvas = canvas;
  }
  input_emails_internet* e = d->get<input_emails_internet>();
  if (!e) return;
  d->set_active(true);
  e->Open_Input_Email(subject, maintext);
}

}  // namespace vellmira
