#pragma once
// The e-mail export driver `input_emails_internet`: one object in each of the scenes "start"
// and "tests", named "input_emails_internet". A caller composes a subject and an HTML message,
// makes the driver's object active and calls Open_Input_Email. The driver checks reachability,
// opens the e-mail address screen, posts the reading e-mail form when the screen confirms an
// address, reports the outcome on its status panel (three waiting marks, then an OK mark or an
// error mark with a message) and posts the newsletter form after a successful send when the
// user opted in.
//
// The export is one state text, `sync`, advanced by a step every 0.3 s of game time (see the
// table in the .cpp). The object itself is the status panel: it turns, and the panel rectangle
// `inter_rct` slides inside it.
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio.h"
#include "engine/net/http.h"
#include "engine/object/object.h"
#include "engine/routine/routine.h"
#include "engine/ui/ui.h"

namespace vellmira {

class languageSet;

class input_emails_internet : public engine::Behaviour {
 public:
  // Its template, and the name its object bears once placed on the scene's canvas.
  inline static constexpr const char* kTemplate = "Template_Input_Emails_Internet";
  inline static constexpr const char* kObjectName = "input_emails_internet";
  std::string temail, tsubject, tmaintext;
  float BaseX = 0, BaseY = -700, GotoY = -420;
  float BaseRotation = -8, GotoRotation = 0;
  float timeout_sec = 15;
  engine::Handle<engine::CanvasGroup> int_all_cvg;
  engine::Handle<engine::Object> Canvas;
  engine::Handle<engine::Object> inter_rct;
  engine::Handle<engine::Object> inter1, inter2, inter3, interno, interok;
  engine::Handle<languageSet> int_message;
  engine::Handle<engine::CanvasGroup> int_message_cvg;
  engine::Handle<engine::AudioSource> sound_tick, sound_wrong, sound_slide, sound_rechnormal;
  engine::Template Template_Input_Emails{"input_emails"};
  int joystickno = 0;
  int dialogue_open = 0;
  std::string sync;
  float secondsWaiting = 0;
  float expireSecondsWaiting = 0;
  int subscribe_checkbox = 0;
  engine::Handle<engine::Object> created_input_screen;

  void Open_Input_Email(std::string subject, std::string maintext);
  engine::Routine Open_Input_EmailCo();
  void ReturnFromEnvelope_SendEmail(std::string email, int thesubscribe_checkbox);
  void ReturnFromEnvelope_CancelEmail();
  void SendEmail();
  void SubscribeEmail();
  engine::Routine SendEmail_waitForRequest(std::string url, engine::net::FormFields form);
  engine::Routine AddToNewList_waitForRequest(std::string url, engine::net::FormFields form);

  void after_appear() { sync = "lines1_no"; }
  void after_appear_loading();
  void after_hide() { sync.clear(); }
  void no_internet_later() { sync = "hide_both"; }
  void error_later() { sync = "hide_both"; }
  void timeout_later() { sync = "hide_both"; }
  void sent_later();
  void StopBlinkOk();
  void StopBlinkErrorWithMessage();

  // The two forms as they are posted (url and fields in order); the newsletter form is for
  // the address that a reading was sent to.
  engine::net::FormFields email_form() const;
  static engine::net::FormFields newsletter_form(const std::string& email);
  static std::string email_url();
  static std::string newsletter_url();

  void awake() override;
  void update() override;

 private:
  void step();
  void slide_in(bool loading);
  void slide_out(bool with_message);
  void show_message(const char* code, void (input_emails_internet::*later)());
  void show_marks(int waiting, bool error, bool ok);
  void show_address_screen();
  void give_back_focus();
  void play(const engine::Handle<engine::AudioSource>& s) const;

  // Every export that Open_Input_Email starts takes the next number. A reply of the reading
  // e-mail form acts only while its own export is the current one; a late reply of an
  // earlier export is logged and dropped.
  struct SentExport {
    int id = 0;
    std::string email;
    int subscribe = 0;
  };
  int export_id_ = 0;
  // The export whose form succeeded last: the newsletter form is built from its values.
  SentExport sent_;
  // Requests are posted with this owner: a reply after the driver is gone is dropped.
  std::shared_ptr<int> owner_ = std::make_shared<int>(0);
  // A reply that came before the slide-in ended waits here (0 none, 1 sent, 2 failed).
  bool sliding_in_ = false;
  int held_reply_ = 0;
};

// Finds the driver (`driver` itself, else the object "input_emails_internet" of the loaded
// scene, inactive included, else a new one built under the scene's "Canvas"), makes it active
// and opens the export. The help card, the reading card, the results panel and the group
// results reach the export through this.
void open_input_email(engine::Object* driver, const std::string& subject, const std::string& maintext);

}  // namespace vellmira
