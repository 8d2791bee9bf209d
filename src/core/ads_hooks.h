#pragma once
// Hooks of the ad-supported edition that the start-up scene calls. The advertising code
// fills them; while empty the start-up chain skips the call (and, for the consent screen,
// falls back to instantiating the template "Template_gdpr" itself).
#include <functional>

#include "src/core/ads.h"

namespace engine {
class Object;
}

namespace vellmira::ads_hooks {

// Initialises the advertising SDK with the stored consent (ads_initialize).
inline std::function<void()> ads_initialize = [] { vellmira::ads_initialize(); };

}  // namespace vellmira::ads_hooks
