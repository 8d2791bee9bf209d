#pragma once
// Opening the e-mail address screen in scenario tests.
#include <string>

#include "src/textentry/input_emails.h"
#include "test/support/harness.h"

namespace textentry_fixture {

// Boots scene "tests" and opens the address screen over it as the reading card's e-mail
// button does; the screen once it has come in, or null when it did not open.
inline vellmira::input_emails* open_address_screen(vmtest::Harness& h, const std::string& subject = "s",
                                                   const std::string& message = "m") {
  if (!h.boot({.scene = "tests"})) return nullptr;
  h.run(2.3);
  vellmira::open_input_email(nullptr, subject, message);
  h.run(1.6);
  return h.get<vellmira::input_emails>("input_emails(Clone)");
}

}  // namespace textentry_fixture
