#pragma once
// Calls from the reading screens into parts of the app that are built elsewhere and may be
// absent from a build. Each is null until its owner installs it; a null hook is skipped.
#include <functional>
#include <string>

#include "engine/object/object.h"

namespace engine {
class InputField;
}

namespace vellmira::reading_hooks {

// The interstitial schedule step of the ad-supported edition (`Show_Interstitial_Ads` of
// `demo`): counts one finished single-player reading and may open the pre-ad box; the
// reading card ignores the result. `demo` is the card's Cdemo (may be null).
inline std::function<bool(engine::Behaviour* demo)> show_interstitial_ads;

// Opens the on-screen keyboard of TV builds for a text field: created from `tmpl` under
// `canvas`, placed on the left, with a label and the title `title`; the keyboard reports the
// kept text back to the owner found by the field's object name.
inline std::function<void(engine::Object* canvas, const engine::Template& tmpl,
                          engine::InputField* field, const std::string& title)>
    open_keyboard;

}  // namespace vellmira::reading_hooks
