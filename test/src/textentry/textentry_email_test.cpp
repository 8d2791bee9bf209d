// The e-mail export: address check, address screen (history, privacy notice, send decision,
// focus codes), the two web forms and the status panel's roads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/net/http.h"
#include "engine/net/reachability.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings.h"
#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/tests/app_1_tests.h"
#include "src/textentry/input_emails.h"
#include "src/textentry/input_emails_internet.h"
#include "test/support/harness.h"
#include "test/support/loopback_server.h"

namespace {

using vellmira::globals;
namespace focus = vellmira::focus;
namespace input_mode = vellmira::input_mode;
using vellmira::input_emails;
using vellmira::input_emails_internet;
using Fields = engine::net::FormFields;

TEST(EmailAddressCheck, WholeTextAnyCaseAndCapped) {
  EXPECT_EQ(std::strlen(vellmira::kEmailPattern), 133u);
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"anna@example.com", true},
      {"anna.b+x@mail.example.co", true},
      {"a@b.c", true},
      {"Anna@example.com", true},
      {"ANNA@EXAMPLE.COM", true},
      {"anna@Example.com", true},
      {"o'neil!#$%&*+/=?^_`{|}~-@x.io", true},  // every symbol of the local part
      {"anna@example", false},                  // no dot in the domain
      {"anna@-x.com", false},
      {"write to anna@example.com today", false},  // the whole text must be the address
      {"Enter emailx@y.co", false},
      {"anna@example.com ", false},
      {"anna@example.com\n", false},
      {"\u00e4nna@example.com", false},  // letters outside a..z in either case
      {"", false},
      {"no address here", false},
      {std::string("\x01\xff@\x00", 4), false},
      {std::string(300, 'a') + "@example.com", false},  // longer than the cap: not searched
      {std::string(242, 'a') + "@example.com", true},   // 254 bytes
      {std::string(243, 'a') + "@example.com", false},  // 255 bytes
  };
  for (const Case& c : cases)
    EXPECT_EQ(vellmira::is_valid_email_address(c.text), c.valid) << c.text.substr(0, 40);
}

// Scene "tests" with the export reached as the callers reach it.
struct Rig {
  vmtest::Harness h;

  void boot(int input = input_mode::kJoystick) {
    globals::GL_INPUT = input;
    engine::ui::install_event_system();
    ASSERT_TRUE(h.boot({.scene = "tests"}));
    h.run(2.3);
    // The opener's highlight and focus, as the help card holds them.
    globals::dialogue_open = focus::kResults;
    globals::joystickno = 2;
  }
  void open(const std::string& subject = "Subject", const std::string& message = "<p>Body</p>") {
    vellmira::open_input_email(nullptr, subject, message);
  }
  input_emails* screen() const { return h.get<input_emails>("input_emails(Clone)"); }
  input_emails_internet* driver() const {
    return h.get<input_emails_internet>("input_emails_internet");
  }
  void press(engine::Key k) {
    h.key(k);
    h.run(0.35);
  }
  // Sends from history row 1 in joystick mode and waits until the form is posted.
  void send_row1() {
    press(engine::Key::Down);
    press(engine::Key::Return);
    h.run(0.8);
  }
  static std::string field(const Fields& f, const std::string& key) {
    for (auto& [k, v] : f)
      if (k == key) return v;
    return "<missing>";
  }
};

struct Export : testing::Test, Rig {};

TEST_F(Export, OpensTheAddressScreenWithTheHistory) {
  globals::agreed_policy = 1;
  globals::string_email0 = "anna@example.com";
  globals::string_email1 = "bob@example.com";
  boot();
  open();
  h.run(1.6);
  input_emails* s = screen();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->object()->name(), "input_emails(Clone)");
  EXPECT_EQ(s->emails_saved, 2);
  EXPECT_EQ(h.text("email1"), "anna@example.com");
  EXPECT_EQ(h.text("email2"), "bob@example.com");
  EXPECT_EQ(s->input_email->text, "Enter email");
  EXPECT_EQ(globals::dialogue_open, focus::kPanel);
  EXPECT_EQ(globals::joystickno, 1);
  EXPECT_FALSE(s->movingnow);
  EXPECT_EQ(driver()->sync, "working_input");
  // A second call while the export runs opens nothing.
  open("other", "other");
  h.run(0.5);
  EXPECT_EQ(driver()->tsubject, "Subject");
  EXPECT_EQ(driver()->sync, "working_input");
}

TEST_F(Export, NewAddressesShiftTheHistoryAndAreSaved) {
  globals::agreed_policy = 1;
  globals::string_email0 = "old@example.com";
  globals::agreed_subscribe0 = 1;
  boot();
  open();
  h.run(1.6);
  input_emails* s = screen();
  ASSERT_NE(s, nullptr);
  const std::vector<std::string> added = {"a@x.io", "b@x.io", "a@x.io", "c@x.io", "d@x.io"};
  for (const std::string& a : added) {
    s->ExportEmailWroteNewEmail(a);
    h.run(0.3);
    EXPECT_EQ(globals::joystickno, 2) << a;  // row 1 highlighted after the slide
    EXPECT_EQ(h.prefs().get_string("string_email0"), a);
  }
  // Newest first, duplicates kept, the oldest entry dropped with its flag.
  EXPECT_EQ(globals::string_email0, "d@x.io");
  EXPECT_EQ(globals::string_email1, "c@x.io");
  EXPECT_EQ(globals::string_email2, "a@x.io");
  EXPECT_EQ(globals::string_email3, "b@x.io");
  EXPECT_EQ(globals::string_email4, "a@x.io");
  EXPECT_EQ(globals::agreed_subscribe4, 0);
  EXPECT_EQ(s->emails_saved, 5);
  EXPECT_EQ(h.text("email5"), "a@x.io");
  EXPECT_EQ(h.play_count("completed"), 5);

  // Rejected texts: message, field text back, nothing stored.
  struct Bad {
    std::string text, message;
  };
  for (const Bad& b : {Bad{"", "Please enter your email."}, Bad{" \t ", "Please enter your email."},
                       Bad{"not an address", "Please enter a valid email."},
                       Bad{"a @x.io", "Please enter a valid email."}}) {
    s->remember_email = "before";
    s->ExportEmailWroteNewEmail(b.text);
    h.run(0.3);
    EXPECT_EQ(globals::dialogue_open, focus::kEmailMessage);
    EXPECT_EQ(h.text("message"), b.message);
    EXPECT_EQ(s->input_email->text, "before");
    h.run(2.0);
    EXPECT_EQ(globals::dialogue_open, focus::kPanel);
    EXPECT_FALSE(s->movingnow);
  }
  EXPECT_EQ(globals::string_email0, "d@x.io");
}

TEST_F(Export, TypedAddressThroughTheSystemKeyboard) {
  globals::agreed_policy = 1;
  boot(input_mode::kJoystick);
  open();
  h.run(1.6);
  input_emails* s = screen();
  ASSERT_NE(s, nullptr);
  press(engine::Key::Return);  // confirm on the input row opens the field
  EXPECT_EQ(s->inputting, 1);
  EXPECT_TRUE(s->movingnow);  // busy while the field is edited
  EXPECT_EQ(s->remember_email, "Enter email");
  EXPECT_EQ(s->input_email->text, "");  // typing replaces the prompt
  h.type(" Zoe@example.org ");          // a phone's completion adds a space
  h.key(engine::Key::Return);
  // The edit's end leaves the flag free while the new address slides into the history.
  EXPECT_FALSE(s->movingnow);
  h.run(0.4);
  EXPECT_FALSE(s->movingnow);
  EXPECT_EQ(globals::string_email0, "Zoe@example.org");  // stored as typed, the spaces trimmed
  EXPECT_EQ(globals::joystickno, 2);
  EXPECT_EQ(s->inputting, 0);  // the same Return cleared the edit state
  EXPECT_EQ(s->input_email->text, "Enter email");
}

TEST(ExportTable, PrivacyNoticeAnswers) {
  struct Case {
    int subscribe_default;
    std::vector<engine::Key> keys;  // on the notice, joystick mode
    int agreed;                     // afterwards
    bool screen_stays;
  };
  using K = engine::Key;
  const std::vector<Case> cases = {
      {1, {K::Return}, 2, true},
      {0, {K::Return}, 1, true},
      {1, {K::Right, K::Return, K::Left, K::Return}, 1, true},  // tick off, then accept
      {1, {K::Left, K::Return}, 0, false},                      // deny
      {1, {K::Escape, K::Return}, 0, false},                    // back highlights deny
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    Rig e;
    globals::GL_SUBSCRIBE_EMAIL = c.subscribe_default;
    e.boot();
    e.open();
    e.h.run(2.0);
    ASSERT_NE(e.screen(), nullptr) << i;
    EXPECT_EQ(e.screen()->show_privacy_policy, 1) << i;
    EXPECT_EQ(globals::joystickno, 1) << i;
    for (K k : c.keys) e.press(k);
    e.h.run(1.0);
    EXPECT_EQ(globals::agreed_policy, c.agreed) << i;
    EXPECT_EQ(e.h.prefs().has_key("agreed_policy"), c.agreed != 0) << i;  // saved only on accept
    if (c.agreed) {
      EXPECT_EQ(e.h.prefs().get_int("agreed_policy"), c.agreed) << i;
    }
    EXPECT_EQ(e.screen() != nullptr, c.screen_stays) << i;
    if (c.screen_stays) {
      EXPECT_EQ(globals::joystickno, 1) << i;
      EXPECT_EQ(globals::dialogue_open, focus::kPanel) << i;
    } else {  // the cancel report gives the opener's highlight and focus back
      EXPECT_EQ(globals::dialogue_open, focus::kResults) << i;
      EXPECT_EQ(globals::joystickno, 2) << i;
      EXPECT_TRUE(e.driver()->sync.empty()) << i;
    }
  }
}

TEST_F(Export, CancelGivesBackHighlightAndFocus) {
  globals::agreed_policy = 1;
  boot();
  open();
  h.run(1.6);
  press(engine::Key::Escape);  // input row: back highlights the exit button
  EXPECT_EQ(globals::joystickno, 10);
  press(engine::Key::Return);
  h.run(1.0);
  EXPECT_EQ(screen(), nullptr);
  EXPECT_EQ(globals::dialogue_open, focus::kResults);
  EXPECT_EQ(globals::joystickno, 2);
  EXPECT_TRUE(driver()->sync.empty());
  EXPECT_TRUE(h.requests().empty());
  EXPECT_TRUE(h.played("wrong"));
}

TEST_F(Export, SendPostsTheFormsAndAsksTheNewsletterOncePerEntry) {
  engine::settings::set_override("email_host", "https://mail.test");
  engine::settings::set_override("newsletter_host", "https://news.test/");
  engine::settings::set_override("newsletter_key", "KEY0123456789ABCDEFG");
  engine::settings::set_override("newsletter_list", "LIST0123456789ABCDEFGH");
  globals::agreed_policy = 2;
  globals::string_email0 = "anna@example.com";
  globals::user_name[0] = "Anna";
  boot();
  h.http_reply(200, "ok |sent| ok");
  open("Vellmira Conclusion Export. Anna: Heart Line.", "<p>a & b = c</p><i>footer</i>");
  h.run(1.6);
  send_row1();
  EXPECT_EQ(globals::dialogue_open, focus::kResults);  // given back at the send report
  EXPECT_EQ(globals::joystickno, 2);
  EXPECT_EQ(globals::agreed_subscribe0, 1);
  EXPECT_EQ(h.prefs().get_int("agreed_subscribe0"), 1);
  ASSERT_EQ(h.requests().size(), 1u);
  const auto& mail = h.requests()[0];
  EXPECT_EQ(mail.url, "https://mail.test/cloud/vellmira/vellmira_email.php");
  const Fields expect_mail = {{"myform_hash", engine::settings::get_string("form_hash")},
                              {"myform_email", "anna@example.com"},
                              {"myform_subject", "Vellmira Conclusion Export. Anna: Heart Line."},
                              {"myform_message", "<p>a & b = c</p><i>footer</i>"}};
  EXPECT_EQ(mail.fields, expect_mail);
  const std::string body = engine::net::encode_form(mail.fields);  // what goes on the wire
  EXPECT_NE(body.find("myform_message=%3Cp%3Ea%20%26%20b%20%3D%20c"), std::string::npos) << body;
  h.run(2.5);  // OK mark, then the newsletter form 1 s later
  ASSERT_EQ(h.requests().size(), 2u);
  EXPECT_EQ(h.requests()[1].url, "https://news.test/email/subscribe");
  const Fields expect_news = {{"api_key", "KEY0123456789ABCDEFG"},
                              {"name", "Anna"},
                              {"email", "anna@example.com"},
                              {"boolean", "true"},
                              {"gdpr", "true"},
                              {"hp", ""},
                              {"list", "LIST0123456789ABCDEFGH"}};
  EXPECT_EQ(h.requests()[1].fields, expect_news);
  EXPECT_TRUE(h.played("rechnormal"));
  h.run(1.0);
  EXPECT_TRUE(driver()->sync.empty());

  // A second send from the same entry asks no newsletter.
  globals::dialogue_open = focus::kResults;
  open();
  h.run(1.6);
  send_row1();
  h.run(3.0);
  EXPECT_EQ(h.requests().size(), 3u);
  EXPECT_TRUE(driver()->sync.empty());
}

TEST_F(Export, AcceptedWithoutTheTickNeverSubscribes) {
  globals::agreed_policy = 1;
  globals::string_email0 = "anna@example.com";
  boot();
  h.http_reply(200, "|sent|");
  open();
  h.run(1.6);
  send_row1();
  h.run(3.0);
  EXPECT_TRUE(h.played("rechnormal"));
  EXPECT_EQ(h.requests().size(), 1u);
  EXPECT_EQ(globals::agreed_subscribe0, 1);  // the entry's first send is used up all the same
}

TEST(ExportTable, BlankProfileNameSendsAnEmptyNameField) {
  for (const std::string name : {"no name", ""}) {
    Rig e;
    globals::agreed_policy = 2;
    globals::string_email0 = "anna@example.com";
    globals::user_name[0] = name;
    e.boot();
    e.h.http_reply(200, "|sent|");
    e.open();
    e.h.run(1.6);
    e.send_row1();
    e.h.run(2.5);
    ASSERT_EQ(e.h.requests().size(), 2u) << name;
    EXPECT_EQ(Rig::field(e.h.requests()[1].fields, "name"), "") << name;
  }
}

// The status panel's roads after a send, by the reply of the reading e-mail form.
TEST(ExportTable, ReplyRoadsOnTheStatusPanel) {
  struct Case {
    const char* what;
    engine::net::HttpResult reply;
    bool sent;
    bool logged;  // "SearchUser Error: ..."
  };
  auto reply = [](bool net, bool http, long status, std::string text) {
    engine::net::HttpResult r;
    r.network_error = net, r.http_error = http, r.status = status, r.text = std::move(text);
    r.error = net ? "could not connect" : http ? "HTTP 500" : "";
    return r;
  };
  std::string binary("\0\x01|sent|\xff", 10);
  const std::vector<Case> cases = {
      {"mark among text", reply(false, false, 200, "<b>|sent|</b>"), true, false},
      {"binary reply with the mark", reply(false, false, 200, binary), true, false},
      {"word without bars", reply(false, false, 200, "sent"), false, false},
      {"empty reply", reply(false, false, 200, ""), false, false},
      {"huge reply", reply(false, false, 200, std::string(4u << 20, 'x')), false, false},
      {"HTTP error with the mark", reply(false, true, 500, "|sent|"), false, true},
      {"redirect with the mark", reply(false, false, 302, "|sent|"), false, true},
      {"other success status", reply(false, false, 201, "|sent|"), true, false},
      {"network error", reply(true, false, 0, ""), false, true},
  };
  for (const Case& c : cases) {
    Rig e;
    globals::agreed_policy = 2;
    globals::string_email0 = "anna@example.com";
    e.boot();
    engine::net::set_transport([&c](const std::string&, const Fields&) { return c.reply; });
    e.open();
    e.h.run(1.6);
    (void)e.h.log_lines();
    e.send_row1();
    e.h.run(1.0);
    const auto log = e.h.log_lines();
    bool error_logged = false;
    for (auto& l : log) error_logged |= l.rfind("SearchUser Error: ", 0) == 0;
    EXPECT_EQ(error_logged, c.logged) << c.what;
    // The panel slid in even though the reply came before its slide-in ended.
    EXPECT_FLOAT_EQ(e.driver()->int_all_cvg->alpha, 1) << c.what;
    if (c.sent) {
      EXPECT_TRUE(e.h.played("rechnormal")) << c.what;
      EXPECT_TRUE(e.h.active("interok")) << c.what;
      // The mark comes with words.
      EXPECT_EQ(e.h.text("int_message"), "Your reading has been sent.") << c.what;
      EXPECT_FLOAT_EQ(e.driver()->int_message_cvg->alpha, 1) << c.what;
    } else {
      EXPECT_TRUE(e.h.active("interno")) << c.what;
      EXPECT_EQ(e.h.text("int_message"), "Our server is experiencing a problem right now. Please try again later.")
          << c.what;
      EXPECT_TRUE(e.h.played("wrong")) << c.what;
    }
    e.h.run(4.0);
    EXPECT_TRUE(e.driver()->sync.empty()) << c.what;
    // Only a success asks the newsletter (the entry's first send, notice accepted with the tick).
    EXPECT_EQ(e.h.requests().size(), c.sent ? 2u : 1u) << c.what;
  }
}

TEST_F(Export, NoNetworkShowsTheMessageAndPostsNothing) {
  engine::settings::set_override("reachability", "none");
  engine::net::Reachability::reset();
  boot();
  open();
  h.run(0.4);
  EXPECT_EQ(screen(), nullptr);
  h.run(1.2);
  EXPECT_EQ(h.text("int_message"), "It looks like you are not connected to the Internet.");
  EXPECT_GE(h.play_count("tick"), 3);
  h.run(3.5);
  EXPECT_TRUE(driver()->sync.empty());
  EXPECT_TRUE(h.requests().empty());
  EXPECT_EQ(globals::dialogue_open, focus::kResults);  // nothing opened, nothing given back
}

// A build without a reachability checker never shows the offline message: the export goes
// straight to the address screen.
TEST_F(Export, NoCheckerCountsAsNetwork) {
  engine::settings::set_override("reachability", "absent");
  engine::net::Reachability::reset();
  globals::agreed_policy = 1;
  boot();
  open();
  const std::string offline = "It looks like you are not connected to the Internet.";
  bool offline_shown = false;
  h.run_until(
      [&] {
        offline_shown = offline_shown || h.shows(offline);
        return false;
      },
      3.0);
  EXPECT_FALSE(offline_shown);
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(globals::dialogue_open, focus::kPanel);
}

TEST_F(Export, TimeOutThenALateSuccessStillAsksTheNewsletter) {
  globals::agreed_policy = 2;
  globals::string_email0 = "anna@example.com";
  boot();
  h.http_reply(200, "|sent|");
  engine::net::hold_replies(true);
  open();
  h.run(1.6);
  send_row1();
  h.run(14.0);
  EXPECT_NE(driver()->sync, "timeout");
  h.run(1.6);
  EXPECT_EQ(h.text("int_message"), "Our server is experiencing a problem right now. Please try again later.");
  EXPECT_EQ(h.requests().size(), 1u);
  engine::net::hold_replies(false);
  h.run(2.0);
  EXPECT_TRUE(h.played("rechnormal"));
  EXPECT_EQ(h.requests().size(), 2u);
  h.run(4.0);
  EXPECT_TRUE(driver()->sync.empty());
}

TEST_F(Export, ReplyAfterTheSceneIsGoneIsDropped) {
  globals::agreed_policy = 1;
  globals::string_email0 = "anna@example.com";
  boot();
  h.http_reply(200, "|sent|");
  engine::net::hold_replies(true);
  open();
  h.run(1.6);
  send_row1();
  ASSERT_EQ(h.requests().size(), 1u);
  engine::load_scene("start");
  h.run(0.5);
  engine::net::hold_replies(false);
  h.run(0.5);
  EXPECT_EQ(h.scene(), "start");
  EXPECT_EQ(engine::net::pending_requests(), 0u);
  EXPECT_FALSE(h.played("rechnormal"));
}

// Export A times out and the panel goes idle; export B (another address, newsletter asked) is
// sent; A's late success comes while B waits for its own reply. It belongs to A: B's panel
// shows no success and no newsletter goes out; B's own failure then shows as a failure.
TEST_F(Export, LateReplyOfAnEarlierExportIsDropped) {
  vmtest::LoopbackServer service_a(200, "|sent|"), service_b(500, "");
  service_a.hold();
  service_b.hold();
  globals::agreed_policy = 2;
  globals::string_email0 = "a@example.com";
  globals::agreed_subscribe0 = 1;  // no newsletter for A
  boot();
  engine::net::use_curl_transport();
  engine::settings::set_override("email_host", service_a.url(""));
  open();
  h.run(1.6);
  send_row1();
  ASSERT_EQ(h.requests().size(), 1u);
  h.run(16.0);  // A's time-out, its message and the slide-out
  h.run(4.0);
  ASSERT_TRUE(driver()->sync.empty());

  globals::string_email1 = globals::string_email0;
  globals::agreed_subscribe1 = 1;
  globals::string_email0 = "b@example.com";
  globals::agreed_subscribe0 = 0;  // B's first send: the newsletter is asked
  engine::settings::set_override("email_host", service_b.url(""));
  open();
  h.run(1.6);
  send_row1();
  ASSERT_EQ(h.requests().size(), 2u);
  EXPECT_EQ(Rig::field(h.requests()[1].fields, "myform_email"), "b@example.com");
  (void)h.log_lines();

  service_a.release();
  ASSERT_TRUE(vmtest::frames_until(h, [] { return engine::net::pending_requests() == 1; }));
  h.run(2.0);
  EXPECT_FALSE(h.played("rechnormal"));
  EXPECT_FALSE(h.active("interok"));
  EXPECT_EQ(h.requests().size(), 2u);  // no newsletter form
  bool dropped_logged = false;
  for (const std::string& l : h.log_lines())
    dropped_logged |= l.find("earlier export") != std::string::npos;
  EXPECT_TRUE(dropped_logged);

  service_b.release();
  ASSERT_TRUE(vmtest::frames_until(h, [] { return engine::net::pending_requests() == 0; }));
  h.run(0.4);
  EXPECT_TRUE(h.active("interno"));
  EXPECT_EQ(h.text("int_message"), "Our server is experiencing a problem right now. Please try again later.");
  h.run(4.0);
  EXPECT_TRUE(driver()->sync.empty());
  EXPECT_EQ(h.requests().size(), 2u);
}

// A damaged history (a blank entry above a filled one, or an entry the address check
// refuses): blank rows are neither shown nor reachable, and nothing but a valid address is
// ever posted.
TEST(ExportTable, DamagedHistory) {
  struct Case {
    const char* what;
    std::vector<std::string> stored;  // string_email0..
    int rows;                         // rows shown
    std::string posted;               // sent from row 1; "" = nothing posted
  };
  const std::vector<Case> cases = {
      {"blank entry first", {"", "bob@example.com"}, 1, "bob@example.com"},
      {"blank entries between", {"", "a@x.io", "", "", "b@x.io"}, 2, "a@x.io"},
      {"entry the check refuses", {"Enter emailx@y.co"}, 1, ""},
  };
  for (const Case& c : cases) {
    Rig e;
    globals::agreed_policy = 1;
    std::string* entries[] = {&globals::string_email0, &globals::string_email1, &globals::string_email2,
                              &globals::string_email3, &globals::string_email4};
    for (std::size_t k = 0; k < c.stored.size(); ++k) *entries[k] = c.stored[k];
    e.boot();
    e.h.http_reply(200, "|sent|");
    e.open();
    e.h.run(1.6);
    input_emails* s = e.screen();
    ASSERT_NE(s, nullptr) << c.what;
    EXPECT_EQ(s->emails_saved, c.rows) << c.what;
    for (int row = 1; row <= 5; ++row) {
      const std::string label = e.h.text("email" + std::to_string(row));
      EXPECT_EQ(label.empty(), row > c.rows) << c.what << " row " << row;
    }
    e.send_row1();
    e.h.run(1.0);
    if (c.posted.empty()) {
      EXPECT_TRUE(e.h.requests().empty()) << c.what;
      EXPECT_FALSE(e.h.played("rechnormal")) << c.what;
    } else {
      ASSERT_EQ(e.h.requests().size(), 1u) << c.what;
      EXPECT_EQ(Rig::field(e.h.requests()[0].fields, "myform_email"), c.posted) << c.what;
    }
  }
}

// The host setting decides the scheme: none means https; plain http only to loopback.
TEST(ExportTable, ServiceHostScheme) {
  struct Case {
    const char* host;
    std::string posted_url;  // "" = refused: nothing goes out and the error panel shows
  };
  const std::vector<Case> cases = {
      {"mail.test", "https://mail.test/cloud/vellmira/vellmira_email.php"},
      {"https://mail.test/", "https://mail.test/cloud/vellmira/vellmira_email.php"},
      {"http://mail.test", ""},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080/cloud/vellmira/vellmira_email.php"},
  };
  for (const Case& c : cases) {
    Rig e;
    globals::agreed_policy = 1;
    globals::string_email0 = "anna@example.com";
    engine::settings::set_override("email_host", c.host);
    e.boot();
    e.h.http_reply(200, "|sent|");
    e.open();
    e.h.run(1.6);
    e.send_row1();
    e.h.run(1.0);
    if (c.posted_url.empty()) {
      EXPECT_TRUE(e.h.requests().empty()) << c.host;
      EXPECT_TRUE(e.h.active("interno")) << c.host;
    } else {
      ASSERT_EQ(e.h.requests().size(), 1u) << c.host;
      EXPECT_EQ(e.h.requests()[0].url, c.posted_url) << c.host;
      EXPECT_TRUE(e.h.active("interok")) << c.host;
    }
  }
}

// From the help card of a test, by keys: the e-mail button, the privacy notice, a typed
// address, the send, the OK mark and the newsletter; the help card gets its focus back.
TEST(ExportScenario, FromTheHelpCardByKeys) {
  vmtest::Harness h;
  globals::GL_INPUT = input_mode::kJoystick;
  globals::inittest = 0;
  globals::players = 1;
  globals::user_name[0] = "Mira";
  engine::ui::install_event_system();
  ASSERT_TRUE(h.boot({.scene = "tests"}));
  h.run(2.3);
  h.http_reply(200, "|sent|");
  auto press = [&](engine::Key k) {
    h.key(k);
    h.run(0.35);
  };
  engine::Object* game = h.find("Game");
  ASSERT_NE(game, nullptr);
  // Open the help card of the first test from its help button.
  auto* list = game->get<vellmira::app_1_tests>();
  ASSERT_NE(list, nullptr);
  list->ClickInfoButton(11);
  h.run(1.0);
  ASSERT_EQ(globals::dialogue_open, focus::kResults);
  press(engine::Key::Left);  // exit -> e-mail button
  ASSERT_EQ(globals::joystickno, 2);
  press(engine::Key::Return);
  h.run(2.0);
  auto* s = h.get<input_emails>("input_emails(Clone)");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->show_privacy_policy, 1);
  press(engine::Key::Return);  // accept with the tick
  h.run(0.8);
  EXPECT_EQ(globals::agreed_policy, 2);
  press(engine::Key::Return);  // type into the field
  h.type("mira@example.com");
  h.key(engine::Key::Return);
  h.run(0.5);
  EXPECT_EQ(globals::string_email0, "mira@example.com");
  press(engine::Key::Return);  // send row 1
  h.run(1.0);
  ASSERT_GE(h.requests().size(), 1u);
  EXPECT_EQ(h.requests()[0].fields[1].second, "mira@example.com");
  EXPECT_NE(h.requests()[0].fields[2].second.find("Heart"), std::string::npos);
  EXPECT_EQ(globals::dialogue_open, focus::kResults);
  EXPECT_EQ(globals::joystickno, 2);
  h.run(2.5);
  ASSERT_EQ(h.requests().size(), 2u);
  EXPECT_EQ(h.requests()[1].fields[1].second, "Mira");
  EXPECT_TRUE(h.played("rechnormal"));
  // The help card takes input again.
  press(engine::Key::Right);
  EXPECT_EQ(globals::joystickno, 1);
}

}  // namespace
