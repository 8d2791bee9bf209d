/*
 * Drives the start-up as a chain of delayed steps: consent, internet access, advertising, logo,
 * loading bar and the switch to scene "start". When GL_DEMO is not 1 the chain goes straight to
 * the logo. Two links lie outside this class's own calls: the consent screen calls
 * Check_Ads_Gdpr() again when it closes, and the logo's animation event calls StartBara(). From
 * there load() fills asyncs, and update() follows its progress until the bar is full.
 */
#include "src/core/companies.h"

#include <algorithm>
#include <string>

#include "engine/log/log.h"
#include "engine/net/reachability.h"
#include "engine/platform/platform.h"
#include "src/core/hooks.h"
#include "src/core/globals.h"
#include "src/core/popup.h"
#include "src/core/screen_util.h"

namespace vellmira {

void companies::start() {
  WaitAndDo(0.5f, [this] { Check_Ads_Gdpr(); });
}

void companies::Check_Ads_Gdpr() {
  if (globals::GL_DEMO != 1) {
    WaitAndDo(1.0f, [this] { MoveMorvessa(); });
    return;
  }
  auto& pf = engine::platform();
  // The chain does not wait for the user's reply to this request and goes on either way.
  if (!pf.has_permission(kLocationPermission)) pf.request_permission(kLocationPermission);

  // The chain stops here while consent is 0. The consent screen stores 1 or 2 before it starts the
  // check again, so the next pass gets beyond this point.
  if (globals::demo_gdpr_consent == 0) {
    if (engine::Object* o = engine::instantiate(Template_gdpr, Canvas.get())) o->set_active(true);
    return;
  }

  if (auto* r = engine::net::Reachability::instance()) {
    // The first check takes the answer of the probe started with the program; a check again
    // (yes on the message) asks a probing checker anew unless access is verified.
    if (internet_checked && !r->verified()) r->recheck();
    internet_checked = true;
  }
  CheckInternet();
}

void companies::CheckInternet() {
  using engine::net::ReachabilityStatus;
  auto* r = engine::net::Reachability::instance();
  if (r && r->status() == ReachabilityStatus::Pending) {
    // Not known yet is not "no access": the answer comes within the probe's time-out.
    start_routine(WaitForInternetAnswer());
    return;
  }
  if (r && !r->verified()) {
    play_unless_muted(sound_wrong);
    open_popup(Template_Popup, Canvas.get(), popup::enumPopupButtons::Yes_No, "204|28", "ads");
    return;
  }

  engine::log("ads_initialize:" + std::to_string(globals::demo_gdpr_consent));
  hooks::ads_initialize();
  WaitAndDo(1.0f, [this] { MoveMorvessa(); });
}

engine::Routine companies::WaitForInternetAnswer() {
  co_await engine::wait_until([] {
    // Fetched anew at each poll, so a checker that disappears ends the wait; CheckInternet() then
    // goes on as it does without a checker.
    auto* r = engine::net::Reachability::instance();
    return !r || r->status() != engine::net::ReachabilityStatus::Pending;
  });
  CheckInternet();
}

void companies::MoveMorvessa() {
  if (logosound) logosound->play();  // the jingle plays even with sounds off
  if (logoanim) logoanim->set_trigger("morvessa");
  WaitAndDo(1.5f, [this] { StartLoading(); });
}

void companies::StartLoading() { StartLoadingBara(); }

void companies::StartLoadingBara() {
  if (logoanim) logoanim->set_trigger("loading");
}

void companies::StartBara() {
  if (baraobj) baraobj->set_active(true);
  if (baraanim) baraanim->set_trigger("bara");
  WaitAndDo(0.333f, [this] { StartLoadingBara2(); });
}

void companies::StartLoadingBara2() {
  start_routine(load());
  // Lets update() move the bar. As long as asyncs is empty the progress counts as 0 and the bar
  // stays at its least width, 5.
  baraworking = 1;
}

engine::Routine companies::load() {
  globals::initapp = 1;
  asyncs = engine::load_scene_async("start");
  if (!asyncs) co_return;
  // Holds back the scene switch until ActivateScene(), so that the full bar is seen for a moment
  // first.
  asyncs->allow_scene_activation = false;
  co_await engine::wait_for(asyncs);
}

float companies::BarWidth(float progress) {
  // Progress 0.5 gives 150 and 0.01 gives 5 instead of 3. At 0.9 the width jumps to 300 instead of
  // 270, because update() takes 0.9 as the end of the load.
  if (progress >= 0.9f) return 300.f;
  return std::clamp(progress * 300.f, 5.f, 300.f);
}

void companies::update() {
  if (baraworking != 1) return;
  const float progress = asyncs ? asyncs->progress() : 0.f;
  float w = progress * 300.f;
  w = std::clamp(w, 5.f, 300.f);
  bara_value = w;
  tsize.x = w;
  if (baraloading) baraloading->rect().set_size(w, tsize.y);
  if (progress >= 0.9f) {
    tsize.x = 300;
    // Ends the following of the load; otherwise each further frame would schedule another
    // ActivateScene().
    baraworking = 0;
    if (baraloading) baraloading->rect().set_size(300, tsize.y);
    WaitAndDo(0.2f, [this] { ActivateScene(); });
  }
}

void companies::ActivateScene() {
  if (asyncs) asyncs->allow_scene_activation = true;
  globals::just_started = 1;
}

}  // namespace vellmira
