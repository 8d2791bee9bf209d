#pragma once
// Wiring of text entry and e-mail export into the rest of the app: the hooks through which
// the help card and the reading screens open the export and the on-screen keyboard, and the
// owners' report methods of the keyboard.
namespace vellmira {

void install_textentry_hooks();

}  // namespace vellmira
