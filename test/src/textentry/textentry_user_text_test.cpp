// Names a user enters are data: every label shows them as typed, the e-mail subject carries
// them as plain text and the e-mail message HTML-escaped. No text code or tag in a name is
// ever read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/platform.h"
#include "engine/ui/event_system.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"
#include "src/core/language.h"
#include "src/readings/multiplayer.h"
#include "src/readings/multiplayer_controller.h"
#include "src/readings/outcome.h"
#include "src/readings/results.h"
#include "src/tests/app_2_testing.h"
#include "src/textentry/input_emails.h"
#include "src/textentry/input_emails_internet.h"
#include "test/src/textentry/textentry_fixture.h"
#include "test/support/harness.h"

namespace {

using G = vellmira::globals;
namespace input_mode = vellmira::input_mode;
using vellmira::html_escape;

// Lookups, separators, digits, markup, HTML specials and characters outside ASCII.
const std::vector<std::string> kNames = {
    "Jo|hn",       "200|0",    "ab\u203B200|5\u203B",
    "\u203B",      "|",        "<b>Bo</b>",
    "<size=300>W", "a&b\"c'd", "\u00DCn\u00EFc\u00F8d\u00E9 \U0001F600",
};

bool holds(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The message holds the name escaped, and never raw where escaping changes it.
void expect_escaped_in(const std::string& message, const std::string& before,
                       const std::string& name, const std::string& after) {
  EXPECT_TRUE(holds(message, before + html_escape(name) + after)) << message;
  if (html_escape(name) != name) EXPECT_FALSE(holds(message, name)) << message;
}

TEST(UserText, MainMenuCardAndResultsPanelShowTheProfileNameAsTyped) {
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    vmtest::Harness h;
    engine::ui::install_event_system();
    G::GL_INPUT = input_mode::kTouch;
    G::device_has_mouse = 1;
    G::user_selected = 0;
    G::user_name[0] = name;
    for (int s : {54, 55}) G::user0_answers[s] = 1;  // test 6 finished
    G::user0_answers[56] = 2;
    ASSERT_TRUE(h.boot({.scene = "start"}));
    h.run(2.0);
    EXPECT_EQ(h.text("CartaName"), name);

    auto* panel = h.get<vellmira::hand_outcome>("hand_outcome");
    ASSERT_NE(panel, nullptr);
    G::players = 1;
    panel->object()->set_active(true);
    panel->prepare_Outcome();
    panel->StartComeIn();
    h.run(1.5);
    EXPECT_TRUE(holds(h.text("results_reading_text"), "Player: " + name + ".\n"))
        << h.text("results_reading_text");
    EXPECT_EQ(panel->ReturnEmailSubject(),
              "Vellmira Conclusion Export. " + name + ": Tests completed: 1/15.");
    expect_escaped_in(panel->ReturnEmailMessage(), "Player: ", name, ".<br>");

    // A test's reading names the player the same way.
    ASSERT_TRUE(h.touch("results_spot6"));
    h.run(0.6);
    EXPECT_TRUE(holds(h.text("results_reading_text"), "Player: " + name + "."))
        << h.text("results_reading_text");
    expect_escaped_in(panel->ReturnEmailMessage(), "Player: ", name, ".");
  }
}

TEST(UserText, QuestionTabReadingCardAndGroupScreensShowNamesAsTyped) {
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    vmtest::Harness h;
    engine::ui::install_event_system();
    h.platform().set_runtime_platform(engine::RuntimePlatform::LinuxPlayer);
    G::GL_INPUT = input_mode::kTouch;
    G::players = 1;
    G::user_selected = 0;
    G::user_name[0] = name;
    G::test_selected = 14;
    for (int s : {138, 139, 140}) G::user0_answers[s] = 1;
    ASSERT_TRUE(h.boot({.scene = "tests"}));
    h.run(2.3);

    // The reading card of one player: its name tag, name line and e-mail texts.
    auto* card = h.get<vellmira::outcome>("outcome");
    ASSERT_NE(card, nullptr);
    card->object()->set_active(true);
    card->prepare_Outcome(0.2f);
    h.run(1.5);
    EXPECT_EQ(h.text("outcome_nametag_text"), name);
    EXPECT_TRUE(holds(card->txt_big_text->shown_text(), "Player: " + name + "."))
        << card->txt_big_text->shown_text();
    EXPECT_EQ(card->ReturnEmailSubject(), "Vellmira Conclusion Export. " + name + ": Hand Shapes.");
    expect_escaped_in(card->ReturnEmailMessage(), "Player: ", name, ".");
    card->object()->set_active(false);

    // The question screen's player tab.
    auto* screen = h.get<vellmira::app_2_testing>("testing_card");
    ASSERT_NE(screen, nullptr);
    screen->PrepairTest();
    h.run(0.2);
    EXPECT_EQ(h.text("bara_players"), name);

    // A group of two: the hand-over sentence, the group card's tag and the group e-mail.
    G::players = 2;
    G::multiplayer0_name = name;
    G::multiplayer1_name = "Zed";
    auto* hand_over = h.get<vellmira::multiplayer>("multiplayer");
    ASSERT_NE(hand_over, nullptr);
    hand_over->object()->set_active(true);
    hand_over->ShowMessage(1);
    h.run(1.0);
    EXPECT_EQ(h.text("center_message"), "Please give the mouse to: " + name);
    hand_over->object()->set_active(false);

    auto* group = h.get<vellmira::multiplayer_controller>("multiplayer_controller");
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(group->CoutcomeM1);
    group->object()->set_active(true);
    group->CoutcomeM1->object()->set_active(true);
    group->CoutcomeM1->prepare_Outcome(0);
    h.run(0.2);
    EXPECT_EQ(h.text("outcomeM1_nametag_text"), name);
    EXPECT_EQ(group->ReturnEmailSubject(), "Vellmira Conclusion Export (Multiplayer). " + name + ", Zed");
    expect_escaped_in(group->ReturnEmailMessage(), "<u>", name, ":</u>");
  }
}

// Stored addresses are user text too: the history rows show them as stored, also after a new
// address pushes them down a row.
TEST(UserText, AddressHistoryRowsShowAddressesAsStored) {
  vmtest::Harness h;
  engine::ui::install_event_system();
  G::GL_INPUT = input_mode::kJoystick;
  G::agreed_policy = 1;
  G::string_email0 = "<b>Bo</b>@x.io";
  G::string_email1 = "<size=300>W|1\u203B@x.io";
  auto* screen = textentry_fixture::open_address_screen(h, "Subject", "Body");
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(h.text("email1"), G::string_email0);
  EXPECT_EQ(h.text("email2"), G::string_email1);
  screen->ExportEmailWroteNewEmail("new@x.io");
  h.run(0.3);
  EXPECT_EQ(h.text("email1"), "new@x.io");
  EXPECT_EQ(h.text("email2"), "<b>Bo</b>@x.io");
  EXPECT_EQ(h.text("email3"), "<size=300>W|1\u203B@x.io");
}

TEST(UserText, EmailSubjectDropsControlCharactersAndMessageEscapesHtml) {
  EXPECT_EQ(vellmira::mail_subject("A\r\nB\tC\x7F"
                                   "D\u0085E \u00E9\U0001F600"),
            "ABCDE \u00E9\U0001F600");
  EXPECT_EQ(html_escape("<img src=x onerror=alert(1)>&\"'"),
            "&lt;img src=x onerror=alert(1)&gt;&amp;&quot;&#39;");
  // Markup of the app's own texts passes; only what users entered is escaped.
  EXPECT_EQ(vellmira::mail_message("<b>Hi</b> " + vellmira::literal_part("<i>x</i>") + "<br>"),
            "<b>Hi</b> &lt;i&gt;x&lt;/i&gt;<br>");
}

}  // namespace
