#include "src/readings/names.h"

#include "src/core/globals.h"
#include "src/core/language.h"

namespace vellmira::readings {

bool is_blank_name(std::string_view name) {
  if (name.empty() || name == "no name") return true;
  for (int l = 1; l <= 8; ++l) {
    const LanguageTexts* t = language_texts(l);
    if (t && t->main.size() > 4 && name == t->main[4]) return true;
  }
  return false;
}

}  // namespace vellmira::readings
