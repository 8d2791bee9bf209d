/*
 * Runs the interstitial side of the ad-supported edition on top of the SDK object. The schedule
 * counts calls and, when one is due, opens a box under Canvas; it does not show the ad itself. A
 * late system separately watches whether the SDK is showing, puts up the placeholder and takes
 * over the input focus code until the showing ends. The placeholder passes its touches to the SDK
 * and destroys itself from the same showing state, so neither side calls the other.
 */
#include "src/core/ads.h"

#include <climits>
#include <string>

#include "engine/input/input.h"
#include "engine/object/world.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene.h"
#include "src/core/ads_sdk.h"
#include "engine/services/remote_settings.h"
#include "src/core/globals.h"
#include "src/core/input_codes.h"

namespace vellmira {

namespace {

using engine::RuntimePlatform;

RuntimePlatform running_platform() { return engine::platform().runtime_platform(); }

}  // namespace

// ---------------------------------------------------------------- SDK wrapper

bool ads_in_editor() {
  const RuntimePlatform p = running_platform();
  return p == RuntimePlatform::WindowsEditor || p == RuntimePlatform::OSXEditor;
}

void ads_initialize() {
  const int consent = globals::demo_gdpr_consent;
  if (consent != 1 && consent != 2) return;
  const std::string* key = nullptr;
  switch (running_platform()) {
    case RuntimePlatform::Android: key = &globals::appKey; break;
    case RuntimePlatform::IPhonePlayer: key = &globals::appKey_ios; break;
    default: return;
  }
  ads::sdk().initialise(*key, consent == 1, ads::AdType::Interstitial);
}

bool ads_readytoshow() { return ads::sdk().is_interstitial_loaded(); }

void ads_show() { ads::sdk().show_interstitial(); }

void ads_consent_changed() {
  if (globals::GL_DEMO == 1 && ads::sdk().initialised()) ads_initialize();
}

// ---------------------------------------------------------------- schedule

void demo::start() {
  if (globals::GL_DEMO != 1) return;
  update_handler_ = engine::remote::service().add_update_handler([this] { ReadAdFrequency(); }, owner_);
  ReadAdFrequency();
}

void demo::on_destroy() {
  // The id stays 0 when start() returned early, so there is nothing to remove then.
  if (update_handler_ != 0) engine::remote::service().remove_handler(update_handler_);
  update_handler_ = 0;
  owner_.reset();
}

void demo::ReadAdFrequency() {
  auto& remote = engine::remote::service();
  // On a platform matching neither branch the frequency keeps the value it had.
  if (running_platform() == RuntimePlatform::Android || ads_in_editor())
    globals::demo_adshown_every_thisno_tests = remote.get_int(kFrequencyKeyAndroid, 0);
  else if (running_platform() == RuntimePlatform::IPhonePlayer)
    globals::demo_adshown_every_thisno_tests = remote.get_int(kFrequencyKeyIos, 0);
}

bool demo::Show_Interstitial_Ads() {
  if (globals::GL_DEMO != 1) return false;
  if (ads_counter > INT_MIN) --ads_counter;  // a remote N of INT_MIN must not overflow
  if (ads_counter > 0) return false;
  // Reloaded before the checks below, so a due turn with no ad loaded is used up too. With N = 3
  // the counter goes 1 to 0 (due, back to 3), then 2, 1, 0: due on calls 1, 4 and 7. With N of 0
  // or less each call is due.
  ads_counter = globals::demo_adshown_every_thisno_tests;
  if (!ads_in_editor() && !ads::sdk().is_interstitial_loaded()) return false;
  engine::Object* box = engine::instantiate(Template_PrepareAds, Canvas.get());
  if (!box) return false;
  box->set_active(true);
  return true;
}

// ---------------------------------------------------------------- placeholder

void interstitial_placeholder::Touch_Close() { ads::sdk().close_interstitial(); }

void interstitial_placeholder::Touch_Body() { ads::sdk().click_interstitial(); }

void interstitial_placeholder::update() {
  if (ads::sdk().showing() && engine::input().key_down(engine::Key::Escape)) Touch_Close();
  // Asked again after the Escape check, so a close that takes effect at once removes the
  // placeholder in the same frame.
  if (!ads::sdk().showing()) engine::destroy(object());
}

namespace {

struct Overlay {
  bool showing = false;
  int saved_focus = 0;
  std::string scene;  // the scene the interstitial came up in
};

Overlay& overlay() {
  static Overlay o;
  return o;
}

void overlay_step() {
  Overlay& o = overlay();
  const bool showing = ads::sdk().showing();
  // The focus code is saved only on the frame the showing begins; a frame later it would already
  // read kOverlay, and the screen underneath would never get its own code back.
  if (showing && !o.showing) {
    o.saved_focus = globals::dialogue_open;
    o.scene = engine::active_scene();
  }
  if (!showing && o.showing)  // a scene changed meanwhile starts from no focus
    globals::dialogue_open = o.scene == engine::active_scene() ? o.saved_focus : focus::kNone;
  o.showing = showing;
  if (!showing) return;
  // The overlay code while the placeholder is up, so no screen underneath reads keys.
  globals::dialogue_open = focus::kOverlay;
  if (engine::active_scene().empty()) return;
  // Looked up by clone name each frame, so a placeholder lost with its scene is made again but
  // never doubled.
  if (engine::find(engine::clone_name(kTemplateInterstitial))) return;
  if (engine::Object* o2 = engine::instantiate(kTemplateInterstitial, &engine::scene_root()))
    o2->set_as_last_sibling();
}

}  // namespace

void install_interstitial_overlay() {
  overlay() = Overlay{};
  engine::world().add_late_system("ads.interstitial", overlay_step);
}

}  // namespace vellmira
