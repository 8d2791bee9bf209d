#include "src/textentry/textentry.h"

#include "src/core/hooks.h"
#include "src/readings/multiplayer.h"
#include "src/start/karteles.h"
#include "src/textentry/input_emails.h"
#include "src/textentry/input_emails_internet.h"
#include "src/textentry/keyboard.h"

namespace vellmira {

void install_textentry_hooks() {
  hooks::open_input_email.set(&open_input_email);
  hooks::open_keyboard.set(
      [](engine::Object* canvas, const engine::Template& tmpl, engine::InputField* field,
         const std::string& title) { open_keyboard(canvas, tmpl, field, title); });
  keyboard_owners::bind<input_emails>("input_emails::ExportEmailWroteNewEmail",
                                      &input_emails::ExportEmailWroteNewEmail);
  keyboard_owners::bind<multiplayer>("multiplayer::InputNewName", &multiplayer::InputNewName);
  keyboard_owners::bind<karteles>("karteles::UpdateWroteName", &karteles::UpdateWroteName);
  keyboard_owners::bind<karteles>("karteles::UpdateWroteSurName", &karteles::UpdateWroteSurName);
}

}  // namespace vellmira
