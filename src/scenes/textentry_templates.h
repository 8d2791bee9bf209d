#pragma once
// Screen templates of text entry and e-mail export: the e-mail address screen
// ("input_emails", created as "input_emails(Clone)"), the on-screen keyboard
// ("Template_Keyboard") and the export driver with its status panel
// ("Template_Input_Emails_Internet", renamed "input_emails_internet" when placed in a scene).
#include "engine/object/object.h"

namespace vellmira::scenes {

// Registers the three templates and installs the hooks of text entry and e-mail export.
void register_textentry_templates();

}  // namespace vellmira::scenes
