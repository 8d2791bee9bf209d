#pragma once
// Stand-in for the advertising SDK: behaves as the app expects of the real one, shows no
// real advertisement. The full-screen placeholder is drawn by the UI layer while showing()
// is true; its close button calls close_interstitial().
//
// Life of an interstitial: initialise() starts a load that ends load_delay seconds of real
// time later (onInterstitialLoaded(false), or onInterstitialFailedToLoad and a retry after
// the delay when set_fill(false)); show_interstitial() takes the loaded one and reports
// onInterstitialShown; close_interstitial() reports onInterstitialClosed and loads the next.
// Callbacks go to the one registered receiver and are delivered on the main thread inside
// engine::services::pump_main_thread() (install_sdk_pump()), never inside the call that
// caused them; while the
// receiver's owner token has expired they are dropped.
#include <deque>
#include <string>
#include <string_view>

#include "engine/platform/owner_token.h"

namespace vellmira::ads {

using engine::OwnerToken;

enum class AdType { Interstitial };

// The receiver of interstitial callbacks; each does nothing unless overridden.
class InterstitialCallbacks {
 public:
  virtual ~InterstitialCallbacks() = default;
  virtual void onInterstitialLoaded(bool isPrecache) {}
  virtual void onInterstitialFailedToLoad() {}
  virtual void onInterstitialShown() {}
  virtual void onInterstitialClosed() {}
  virtual void onInterstitialClicked() {}
  virtual void onInterstitialExpired() {}
};

class Sdk {
 public:
  void initialise(std::string_view app_key, bool consent, AdType types = AdType::Interstitial);
  bool initialised() const { return initialised_; }
  const std::string& app_key() const { return app_key_; }
  bool consent() const { return consent_; }
  int initialise_count() const { return initialise_count_; }

  bool is_interstitial_loaded() const { return loaded_; }
  // Shows the loaded interstitial; false (and nothing happens) when none is loaded or one is
  // already showing.
  bool show_interstitial();
  bool showing() const { return showing_; }
  int shown_count() const { return shown_count_; }
  void close_interstitial();  // the placeholder's close button
  void click_interstitial();  // a click on the placeholder's body

  // receiver nullptr: no receiver. The receiver must outlive its token (see owner_token.h).
  void set_interstitial_callbacks(InterstitialCallbacks* receiver, OwnerToken owner);

  // Stand-in controls (tests, scripted runs).
  void set_load_delay(float seconds) { load_delay_ = seconds; }
  void set_fill(bool fill) { fill_ = fill; }
  void expire_interstitial();  // the loaded one expires: onInterstitialExpired, a new load starts

  // real_time: seconds of real (unscaled) time since start-up, not a frame delta.
  void update(float real_time);
  void reset();  // back to uninitialised with the default controls, no receiver

 private:
  enum class Event { Loaded, FailedToLoad, Shown, Closed, Clicked, Expired };
  void start_load();
  void deliver();

  bool initialised_ = false;
  std::string app_key_;
  bool consent_ = false;
  int initialise_count_ = 0;
  bool loaded_ = false;
  bool showing_ = false;
  int shown_count_ = 0;
  bool loading_ = false;
  float load_due_ = 0;
  float now_ = 0;
  float load_delay_ = 1.0f;
  bool fill_ = true;
  InterstitialCallbacks* receiver_ = nullptr;
  OwnerToken owner_;
  std::deque<Event> events_;
};

Sdk& sdk();
// Hangs the stand-in into the engine's service pump (once per run; again replaces it).
void install_sdk_pump();

}  // namespace vellmira::ads
