#pragma once
// Late binding: the one way a folder of src/ calls code of a folder above it (an include goes
// down only; tools/include_order.py holds the folders' order and ctest checks it).
//
// A `hook` is a named call. The layer that owns the implementation sets it when it installs
// itself (a scene builder, an install function, its screen's awake()); the layer below calls
// it. While unset a call runs the hook's fallback, or does nothing and returns a
// value-initialised result, so a build or a test without the owner skips the call quietly.
// Calls into a screen take the screen as their first argument: the caller holds the
// screen's Handle (forward-declared below) and passes it when the Handle is set.
//
// Every hook of the app is declared in this file, grouped by the owner that sets it.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/types.h"
#include "engine/object/object.h"

namespace engine {
class InputField;
}

namespace vellmira {

class app_0_main;
class app_1_tests;
void ads_initialize();  // src/core/ads.h

template <class Signature>
class hook;

template <class R, class... Args>
class hook<R(Args...)> {
 public:
  using Fn = std::function<R(Args...)>;

  hook() = default;
  explicit hook(Fn fallback) : fallback_(std::move(fallback)) {}

  // The owner installs its implementation; set(nullptr) goes back to the fallback.
  void set(Fn fn) { fn_ = std::move(fn); }
  bool is_set() const { return static_cast<bool>(fn_); }
  // Replaces the implementation and returns the one it held (tests put it back after).
  Fn exchange(Fn fn) { return std::exchange(fn_, std::move(fn)); }

  R operator()(Args... args) const {
    if (fn_) return fn_(std::forward<Args>(args)...);
    if (fallback_) return fallback_(std::forward<Args>(args)...);
    if constexpr (!std::is_void_v<R>) return R{};
  }

 private:
  Fn fn_;
  Fn fallback_;
};

namespace hooks {

// ---- Set by the e-mail export (textentry) ----

// Opens the e-mail export with a subject and an HTML message (already followed by the
// footer); `driver` is the export driver's object (may be null).
inline hook<void(engine::Object* driver, const std::string& subject, const std::string& maintext)> open_input_email;

// Opens the on-screen keyboard of TV builds for a text field: created from `tmpl` under
// `canvas`, placed on the left, with a label and the title `title`; the keyboard reports the
// kept text back to the owner found by the field's object name. A `placeholder` stands
// greyed in the label while nothing is typed, and Return then leaves the field as it was.
inline hook<void(engine::Object* canvas, const engine::Template& tmpl, engine::InputField* field,
                 const std::string& title, const std::string& placeholder)>
    open_keyboard;

// ---- Set by the advertising templates (scenes); the SDK start defaults to src/core/ads ----

// The interstitial schedule step of the ad-supported edition (`Show_Interstitial_Ads` of
// `demo`): counts one finished single-player reading and may open the pre-ad box; the
// reading card ignores the result. `demo` is the card's Cdemo (may be null).
inline hook<bool(engine::Behaviour* demo)> show_interstitial_ads;

// Initialises the advertising SDK with the stored consent; the start-up chain calls it. It
// runs ads_initialize() of src/core/ads.h unless a test puts its own in.
inline hook<void()> ads_initialize{[] { vellmira::ads_initialize(); }};

// ---- Set by the main menu `app_0_main` (start) ----

// The main menu's controller on `game` (the object "Game" of scene "start"), or null.
inline hook<engine::Handle<app_0_main>(engine::Object& game)> main_menu_of;

// What the results panel asks of the main menu.
namespace main_menu {
inline hook<void(app_0_main&, engine::Vec3)> SetCursorPosition;
inline hook<void(app_0_main&)> MousePositionOut;
inline hook<void(app_0_main&, int)> ChooseButton;
inline hook<void(app_0_main&)> Event_LoseJoystickTrails;
inline hook<void(app_0_main&)> ReturnFromResults;
inline hook<std::string(const app_0_main&)> GetKartelaName;
}  // namespace main_menu

// ---- Set by the test list `app_1_tests` (tests) ----

// What the reading card, the hand-over card and the group results ask of the test list.
namespace test_list {
inline hook<void(app_1_tests&)> MousePositionOut;
inline hook<void(app_1_tests&)> StartMultiplayerQuestions;
inline hook<std::string(app_1_tests&)> ReturnBaraText;
inline hook<void(app_1_tests&)> ClickExitMultiplayer;
inline hook<void(app_1_tests&)> ComeBackToHandAndMenu;
}  // namespace test_list

}  // namespace hooks
}  // namespace vellmira
