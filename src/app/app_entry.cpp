#include "src/app/app_entry.h"

#include <fstream>
#include <iostream>

#include "engine/log/log.h"
#include "engine/net/reachability.h"
#include "engine/platform/app_name.h"
#include "engine/runner/drive.h"
#include "engine/runner/script.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "src/core/ads_sdk.h"
#include "src/core/globals.h"
#include "src/core/gdpr_consent.h"
#include "src/core/globals_dump.h"
#include "src/core/input_codes.h"
#include "src/core/popup.h"
#include "src/core/prepare_ads.h"
#include "src/readings/multiplayer.h"
#include "src/readings/multiplayer_controller.h"
#include "src/readings/outcome.h"
#include "src/readings/results.h"
#include "src/scenes/scenes.h"
#include "src/start/app_0_main.h"
#include "src/start/date_picker.h"
#include "src/start/karteles.h"
#include "src/start/settings_panel.h"
#include "src/start/trophies.h"
#include "src/tests/app_1_tests.h"
#include "src/tests/app_2_testing.h"
#include "src/tests/info_box.h"
#include "src/textentry/input_emails.h"
#include "src/textentry/keyboard.h"

namespace vellmira {

void name_app() { engine::set_app_name("vellmira", "Vellmira"); }

namespace {

// The owner methods the message box and the on-screen keyboard call by name
// (src/core/named_methods.h), bound for every owner before any scene exists, each name made
// from its class and method. The start of a run then logs any name their tables use that is
// not bound here.
void bind_named_methods() {
  VM_BIND_NAMED(popup_actions, app_0_main, PressEscapeKeyGo);
  VM_BIND_NAMED(popup_actions, app_0_main, PressEscapeKeyCancel);
  VM_BIND_NAMED(popup_actions, settings, Return_ClickGdbr);
  VM_BIND_NAMED(popup_actions, app_1_tests, AlreadyDoneGontinue);
  VM_BIND_NAMED(popup_actions, app_1_tests, AlreadyDoneCancel);
  VM_BIND_NAMED(popup_actions, app_1_tests, PressEscapeKeyGo);
  VM_BIND_NAMED(popup_actions, app_1_tests, PressEscapeKeyCancel);
  VM_BIND_NAMED(popup_actions, app_2_testing, ClickExitChooseLeave);
  VM_BIND_NAMED(popup_actions, app_2_testing, ClickExitChooseCancel);
  VM_BIND_NAMED(popup_actions, app_2_testing, ClickNextCancel);
  VM_BIND_NAMED(popup_actions, app_2_testing, PressEscapeKeyGo);
  VM_BIND_NAMED(popup_actions, app_2_testing, PressEscapeKeyCancel);
  VM_BIND_NAMED(popup_actions, multiplayer_controller, ClickExitFinishOk);
  VM_BIND_NAMED(popup_actions, multiplayer_controller, ClickExitFinishCancel);
  VM_BIND_NAMED(popup_actions, karteles, ShortNameAnswered);
  VM_BIND_NAMED(popup_actions, karteles, ShortSurnameAnswered);

  VM_BIND_NAMED(keyboard_owners, karteles, UpdateWroteName);
  VM_BIND_NAMED(keyboard_owners, karteles, UpdateWroteSurName);
  VM_BIND_NAMED(keyboard_owners, input_emails, ExportEmailWroteNewEmail);
  VM_BIND_NAMED(keyboard_owners, multiplayer, InputNewName);

  for (const std::string& n : popup_actions::unbound())
    engine::log("message box: nothing bound to " + n);
  for (const std::string& n : keyboard_owners::unbound())
    engine::log("keyboard: nothing bound to " + n);
}

}  // namespace

void register_app() {
  scenes::register_all();
  bind_named_methods();
  ads::install_sdk_pump();
  engine::add_dump_section("state", [] { return globals_to_json(); });
  engine::drive::set_touch_input([] { return globals::GL_INPUT == input_mode::kTouch; });
  engine::add_dump_section("screens", [] {
    auto out = nlohmann::json::array();
    // Each screen with the input focus codes (`dialogue_open`) at which it takes input. The
    // message box comes over any screen and reads input at whatever code is current but 0;
    // the consent screen is answered at any code (by pointer, and by keys in a TV build).
    using namespace focus;
    const std::vector<int> over_any = {kPanel,    kDatePicker,   kEmailMessage, kProfileCards,
                                       kHandOver, kGroupResults, kResults,      kOverlay};
    std::vector<int> any = over_any;
    any.push_back(kNone);
#define VM_SCREEN(type, ...) busy_flags_of<type>(#type, __VA_ARGS__, out)
    VM_SCREEN(app_0_main, {kNone});
    VM_SCREEN(settings, {kPanel});
    VM_SCREEN(trophies, {kPanel});
    VM_SCREEN(karteles, {kProfileCards});
    VM_SCREEN(finddate, {kDatePicker});
    VM_SCREEN(hand_outcome, {kResults});
    VM_SCREEN(app_1_tests, {kNone});
    VM_SCREEN(app_2_testing, {kNone});
    VM_SCREEN(info_box, {kResults});
    VM_SCREEN(outcome, {kNone});
    VM_SCREEN(multiplayer, {kHandOver});
    VM_SCREEN(multiplayer_controller, {kGroupResults});
    VM_SCREEN(input_emails, {kPanel});
    VM_SCREEN(keyboard, {kOverlay});
    VM_SCREEN(popup, over_any);
    VM_SCREEN(gdpr_consent, any);
    VM_SCREEN(prepare_ads, {kOverlay});
#undef VM_SCREEN
    return out;
  });
}

std::string first_scene() { return "companies"; }

void reset_app_state() { globals::restore_class_defaults(); }

void start_of_run() {
  globals::start_of_run();
  // Created now so that a probing checker has its answer by the start-up check.
  engine::net::Reachability::instance();
}

// A text field still being edited ends as leaving the field would end it, so the last save
// holds what was typed (the profile cards write an accepted name into the state record).
void end_open_edit() {
  if (engine::InputField* f = engine::ui::focused_field()) f->deactivate();
  engine::ui::flush_posted();
}

void end_of_run() {
  end_open_edit();
  globals::save_at_exit();
}

int run(const engine::AppOptions& opts, engine::VideoBackend* video) {
  start_of_run();
  engine::set_way_out(end_of_run);
  engine::load_scene_now(opts.start_scene.empty() ? first_scene() : opts.start_scene);
  int rc = 0;
  if (video) {
    rc = engine::run_windowed(*video, opts);
  } else if (opts.script == "-") {
    rc = engine::run_script(std::cin, std::cout);
  } else if (!opts.script.empty()) {
    std::ifstream f(opts.script);
    if (f) {
      rc = engine::run_script(f, std::cout);
    } else {
      std::cerr << "cannot read script " << opts.script << "\n";
      rc = 2;
    }
  } else {
    engine::drive::seconds(opts.max_seconds > 0 ? opts.max_seconds : 10);
  }
  engine::take_way_out();
  if (const int sig = engine::stop_signal(); sig != 0) return 128 + sig;
  return rc;
}

}  // namespace vellmira
