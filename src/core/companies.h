#pragma once
// The start-up scene's controller on the object "Logo": the consent-and-ads check of the
// ad-supported edition, the maker's logo animation and the loading bar that follows the
// asynchronous load of scene "start".
#include <memory>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/types.h"
#include "engine/object/object.h"
#include "engine/routine/routine.h"
#include "engine/scene/scene.h"

namespace vellmira {

class companies : public engine::Behaviour {
 public:
  // Set in the scene.
  engine::Handle<engine::Animator> logoanim;      // triggers "morvessa", "loading"
  engine::Handle<engine::AudioSource> logosound;  // the logo jingle
  engine::Handle<engine::Object> baraobj;
  engine::Handle<engine::Animator> baraanim;   // trigger "bara"
  engine::Handle<engine::Object> baraloading;  // the bar whose width follows the load
  engine::Handle<engine::Object> Canvas;
  engine::Handle<engine::AudioSource> sound_wrong;
  engine::Template Template_Popup;
  engine::Template Template_gdpr;
  // Internal.
  std::shared_ptr<engine::AsyncOperation> asyncs;
  float bara_value = 5;
  engine::Vec2 tsize{0, 20};
  int baraworking = 0;
  bool internet_checked = false;  // the internet step has run once

  static constexpr const char* kLocationPermission = "android.permission.ACCESS_COARSE_LOCATION";

  void Check_Ads_Gdpr();
  // Steps 4 and 5 of the check: internet access, then the advertising SDK. A checker whose
  // answer is still pending is waited for; only a failed or timed-out probe shows "204|28".
  void CheckInternet();
  engine::Routine WaitForInternetAnswer();
  void MoveMorvessa();
  void StartLoading();
  void StartLoadingBara();
  void StartBara();  // animation event of the logo's loading state
  void StartLoadingBara2();
  void ActivateScene();
  engine::Routine load();

  // The bar width for a load progress: progress x 300 kept within 5..300, full from 0.9 on.
  static float BarWidth(float progress);

  void start() override;
  void update() override;
};

}  // namespace vellmira
