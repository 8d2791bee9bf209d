#pragma once
// The message box template, registered as "Template_Popup".
#include "engine/object/object.h"

namespace vellmira::scenes {

inline constexpr const char* kTemplatePopup = "Template_Popup";
void build_popup_template(engine::Object& root);

}  // namespace vellmira::scenes
