#pragma once
// Screens of the ad-supported edition: the consent screen "Template_gdpr", the pre-ad box
// "Template_PrepareAds", the interstitial placeholder "Template_Interstitial", and the
// schedule object that the scenes "start" and "tests" carry.
#include "engine/object/object.h"

namespace vellmira {
class demo;
}

namespace vellmira::scenes {

// Registers the three templates, installs the interstitial placeholder's overlay and the
// reading card's hook into the schedule.
void register_ads_templates();

void build_gdpr_template(engine::Object& root);
void build_prepare_ads_template(engine::Object& root);
void build_interstitial_template(engine::Object& root);

// Adds the schedule object "demo" under parent; the pre-ad box opens under canvas.
demo* build_demo(engine::Object& parent, engine::Object* canvas);

}  // namespace vellmira::scenes
