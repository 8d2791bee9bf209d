#pragma once
// Advertising of the ad-supported edition (GL_DEMO 1): the thin wrapper of SDK calls, the
// interstitial schedule `demo` with its frequency from the remote settings, and the
// full-screen interstitial placeholder shown while the SDK reports an interstitial on screen.
//
// The wrapper keeps the state record's operation names; the state record stays the receiver
// of the SDK's (empty) interstitial callbacks.
#include <memory>
#include <string_view>

#include "engine/object/object.h"

namespace vellmira {

// ---- SDK wrapper ----

// Initialises the SDK with the stored consent: 1 personalised, 2 not personalised, on
// Android with `appKey`, on iPhone with `appKey_ios`; any other platform or consent value
// (0, bad stored values) does nothing.
void ads_initialize();
// Whether an interstitial is loaded.
bool ads_readytoshow();
// Shows the loaded interstitial (the result of the SDK call is not used).
void ads_show();

// A consent stored from the consent screen: when the SDK has already been initialised in this
// run it is initialised again with the new consent at once; before that (first start) the
// start-up check initialises it. Nothing else is stored or changed.
void ads_consent_changed();

// The engine's editor (Windows or macOS): the schedule opens the pre-ad box without asking
// the SDK, and the Android frequency key is read.
bool ads_in_editor();

// Remote-settings keys of the interstitial frequency.
inline constexpr std::string_view kFrequencyKeyAndroid = "android_adshown_every_thisno_tests";
inline constexpr std::string_view kFrequencyKeyIos = "ios_adshown_every_thisno_tests";

// ---- Interstitial schedule ----

// Placed in the scenes "start" and "tests"; created anew with each load, so the counter starts
// at 1 whenever "tests" is entered.
class demo : public engine::Behaviour {
 public:
  int ads_counter = 1;
  engine::Handle<engine::Object> Canvas;  // parent of the pre-ad box
  engine::Template Template_PrepareAds;   // the pre-ad box

  // One step of the schedule, called when a single-player reading card has come in: true
  // when it opened the pre-ad box.
  bool Show_Interstitial_Ads();
  // The next step offers an interstitial.
  void Show_Ad_Now() { ads_counter = 1; }
  // The frequency handler: N from the remote settings for this platform.
  void ReadAdFrequency();

  void start() override;
  void on_destroy() override;

 private:
  int update_handler_ = 0;
  std::shared_ptr<int> owner_ = std::make_shared<int>(0);
};

// ---- Interstitial placeholder ----

// The template of the full-screen placeholder ("Template_Interstitial").
inline constexpr const char* kTemplateInterstitial = "Template_Interstitial";

// The placeholder's controller: its close button (and the back key) closes the interstitial,
// a click on its body reports a click; it removes itself once the SDK no longer shows one.
class interstitial_placeholder : public engine::Behaviour {
 public:
  void Touch_Close();
  void Touch_Body();
  void update() override;
};

// Keeps the placeholder on screen while the SDK shows an interstitial: every frame (late
// phase) it creates the placeholder on top of the loaded scene when one is showing and none
// is there (also after a scene change), holds the input focus code while showing, and gives
// the code back when the interstitial closes. Installed by the template registration.
void install_interstitial_overlay();

}  // namespace vellmira
