/*
 * Fills two hooks, one with the e-mail export opener itself, the other with an adapter around
 * open_keyboard().
 */
#include "src/textentry/textentry.h"

#include "src/core/hooks.h"
#include "src/textentry/input_emails_internet.h"
#include "src/textentry/keyboard.h"

namespace vellmira {

void install_textentry_hooks() {
  hooks::open_input_email.set(&open_input_email);
  hooks::open_keyboard.set([](engine::Object* canvas, const engine::Template& tmpl, engine::InputField* field,
                              const std::string& title, const std::string& placeholder) {
    // open_keyboard() takes no placeholder, so it is set on the keyboard returned; null skips it.
    if (keyboard* k = open_keyboard(canvas, tmpl, field, title)) k->set_placeholder(placeholder);
  });
}

}  // namespace vellmira
