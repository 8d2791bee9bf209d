#pragma once
// Where the help card hands a text over to the e-mail export. The export screens install
// the function when they exist; until then it is null and the help card skips the call.
#include <string>

namespace engine {
class Object;
}

namespace vellmira {

// Opens the e-mail export with a subject and an HTML message (already followed by the
// footer); `driver` is the export driver's object.
using OpenInputEmailFn = void (*)(engine::Object* driver, const std::string& subject,
                                  const std::string& maintext);
inline OpenInputEmailFn open_input_email_hook = nullptr;

// The export step of a screen with an e-mail button: shows the screen's export driver
// (`Cinput_emails_internet`, skipped when missing) and hands it the screen's
// ReturnEmailSubject() and ReturnEmailMessage(), composed only when the export exists.
template <class Screen>
void open_email_export(Screen& screen) {
  if (screen.Cinput_emails_internet) screen.Cinput_emails_internet->set_active(true);
  if (open_input_email_hook)
    open_input_email_hook(screen.Cinput_emails_internet.get(), screen.ReturnEmailSubject(),
                          screen.ReturnEmailMessage());
}

}  // namespace vellmira
