#pragma once
// The export step of a screen with an e-mail button (the reading card, the group results, the
// results panel, the help card).
#include "src/core/hooks.h"

namespace vellmira {

// Shows the screen's export driver (`Cinput_emails_internet`, skipped when missing) and hands
// it the screen's ReturnEmailSubject() and ReturnEmailMessage(), composed only when the
// e-mail export has installed itself.
template <class Screen>
void open_email_export(Screen& screen) {
  if (screen.Cinput_emails_internet) screen.Cinput_emails_internet->set_active(true);
  if (hooks::open_input_email.is_set())
    hooks::open_input_email(screen.Cinput_emails_internet.get(), screen.ReturnEmailSubject(),
                            screen.ReturnEmailMessage());
}

}  // namespace vellmira
