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

}  // namespace vellmira
