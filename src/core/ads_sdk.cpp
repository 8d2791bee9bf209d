/*
 * Simulates an advertising SDK as a small state machine that runs on the clock value passed to
 * update(). Calls change the flags at once but only queue their events, so showing() can already
 * be true before the receiver hears of it. Each update() first finishes a load that is due, then
 * hands out the queue. Loading, loaded and showing follow one another, and closing or expiry
 * starts the next load.
 */
#include "src/core/ads_sdk.h"

#include "engine/services/services.h"

namespace vellmira::ads {

void Sdk::initialise(std::string_view app_key, bool consent, AdType) {
  app_key_ = std::string(app_key);
  consent_ = consent;
  ++initialise_count_;
  initialised_ = true;
  // A repeated call takes over the new key and consent, but does not disturb an interstitial that
  // is loading, loaded or showing.
  if (!loaded_ && !showing_ && !loading_) start_load();
}

void Sdk::start_load() {
  loading_ = true;
  // Counts from the last update(), not from the moment of the call: with now_ 4.0 and a delay of
  // 1.0 the load is due at 5.0. A delay changed later applies from the next load.
  load_due_ = now_ + load_delay_;
}

bool Sdk::show_interstitial() {
  if (!initialised_ || !loaded_ || showing_) return false;
  loaded_ = false;
  showing_ = true;
  ++shown_count_;
  events_.push_back(Event::Shown);
  return true;
}

void Sdk::close_interstitial() {
  if (!showing_) return;
  showing_ = false;
  events_.push_back(Event::Closed);
  start_load();
}

void Sdk::click_interstitial() {
  if (showing_) events_.push_back(Event::Clicked);
}

void Sdk::expire_interstitial() {
  if (!loaded_) return;
  loaded_ = false;
  events_.push_back(Event::Expired);
  start_load();
}

void Sdk::set_interstitial_callbacks(InterstitialCallbacks* receiver, OwnerToken owner) {
  receiver_ = receiver;
  owner_ = std::move(owner);
}

void Sdk::update(float real_time) {
  now_ = real_time;
  if (loading_ && now_ >= load_due_) {
    loading_ = false;
    if (fill_) {
      loaded_ = true;
      events_.push_back(Event::Loaded);
    } else {
      events_.push_back(Event::FailedToLoad);
      start_load();  // retry after the delay
    }
  }
  deliver();
}

void Sdk::deliver() {
  // A callback may call back into the SDK (show, close): take the events queued so far and
  // leave new ones for the next update.
  std::deque<Event> now;
  now.swap(events_);
  for (Event e : now) {
    // Tested for each event, because an earlier callback in this loop may replace the receiver or
    // end its owner.
    if (receiver_ == nullptr || !engine::owner_alive(owner_)) continue;  // dropped
    switch (e) {
      case Event::Loaded: receiver_->onInterstitialLoaded(false); break;
      case Event::FailedToLoad: receiver_->onInterstitialFailedToLoad(); break;
      case Event::Shown: receiver_->onInterstitialShown(); break;
      case Event::Closed: receiver_->onInterstitialClosed(); break;
      case Event::Clicked: receiver_->onInterstitialClicked(); break;
      case Event::Expired: receiver_->onInterstitialExpired(); break;
    }
  }
}

void Sdk::reset() {
  const float now = now_;  // real time goes on
  *this = Sdk();
  // With now_ back at 0 the next load would be due at 1.0, long past in a running program, and
  // would finish without its delay.
  now_ = now;
}

Sdk& sdk() {
  static Sdk s;
  return s;
}

void install_sdk_pump() {
  engine::services::add_pump("ads", [](float real_time) { sdk().update(real_time); });
}

}  // namespace vellmira::ads
