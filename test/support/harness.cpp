/*
 * Puts the engine and the app back to a fresh state, boots a scene and steers it frame by frame.
 * reset_all() runs in both the constructor and the destructor, so what a test sets in between
 * lasts for one Harness. Time and input calls go through engine::drive, while the queries read the
 * live scene and the engine's records, so they tell the state after the last frame stepped. Sent
 * requests are taken out of the engine and gathered in requests_, which requests() and dump() both
 * fill.
 */
#include "test/support/harness.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/log/log.h"
#include "engine/net/reachability.h"
#include "engine/scene/frame.h"
#include "engine/runner/drive.h"
#include "engine/runner/install.h"
#include "engine/runner/script.h"
#include "engine/scene/scene.h"
#include "src/core/ads_sdk.h"
#include "engine/services/remote_settings.h"
#include "engine/settings/settings.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "src/app/app_entry.h"

namespace vmtest {

void reset_all(uint64_t seed) {
  vellmira::name_app();
  vellmira::ads::install_sdk_pump();  // the stand-in is pumped in every run, app or not
  engine::reset_world();
  engine::ui::reset_posted();  // hover, press, selection, queued interface callbacks
  engine::reset_clock();
  engine::Random::seed(seed);
  engine::input().clear();
  engine::clear_queued_input();
  engine::audio::set_backend(nullptr);  // a fresh null backend
  engine::audio::clear_played();
  engine::net::reset();
  engine::net::Reachability::reset();
  vellmira::ads::sdk().reset();
  engine::remote::service().reset();
  engine::settings::clear_overrides();
  engine::settings::set_settings_file({});
  // Reloading comes after the overrides and the settings file are cleared, so that the values of
  // the previous test are not read back in.
  engine::settings::reload();
  engine::reset_platform();
  // This installs a new store object, so a pointer to the former one must not be kept. The
  // constructor looks up store_ only after this call.
  engine::set_prefs(std::make_unique<engine::MemoryStore>());
  vellmira::reset_app_state();
  engine::set_log_to_stderr(false);
  // The returned lines are dropped on purpose: taking them empties the log, so the first
  // log_lines() of a test does not start with lines from the reset.
  engine::take_log_lines();
}

Harness::Harness(uint64_t seed) {
  reset_all(seed);
  store_ = dynamic_cast<engine::MemoryStore*>(&engine::prefs());
}

Harness::~Harness() { reset_all(); }

bool Harness::boot(const Boot& b) {
  engine::install_engine_systems();
  engine::install_engine_dump_sections();
  if (b.app) vellmira::register_app();
  // A named scene wins. With no name, the app's first scene is used, or an empty name when the app
  // is not registered.
  std::string first = b.scene.empty() ? (b.app ? vellmira::first_scene() : std::string()) : b.scene;
  // Checked after register_app(), so the app's own scenes are known by now. On false the engine
  // systems stay installed, but no start of a run has happened and no scene is loaded.
  if (!engine::has_scene(first)) return false;
  if (b.app && (b.start_of_run || first == vellmira::first_scene())) vellmira::start_of_run();
  engine::load_scene_now(first);
  return true;
}

engine::MemoryStore& Harness::prefs() {
  // The app may not replace the store; if a test did, hand back a fresh one to stay defined.
  if (store_ != &engine::prefs()) {
    // Another MemoryStore is adopted with its contents. A store of a different type is replaced by
    // an empty one, so values written to that store are not found here.
    auto* same = dynamic_cast<engine::MemoryStore*>(&engine::prefs());
    if (!same) {
      engine::set_prefs(std::make_unique<engine::MemoryStore>());
      same = dynamic_cast<engine::MemoryStore*>(&engine::prefs());
    }
    store_ = same;
  }
  return *store_;
}

engine::Platform& Harness::platform() { return engine::platform(); }

void Harness::run(double seconds) { engine::drive::seconds(seconds); }
void Harness::frames(int n) { engine::drive::frames(n); }

bool Harness::run_until(const std::function<bool()>& cond, double max_seconds) {
  // Rounded because the step is no exact binary fraction: 0.5 s at 1/60 s must give 30 frames,
  // even if the quotient comes out just below 30.
  long limit = std::lround(max_seconds / engine::kFixedStep);
  for (long i = 0; i < limit; ++i) {
    if (cond()) return true;
    engine::drive::frames(1);
  }
  // A last check covers the frame just stepped. With max_seconds 0 the condition is asked once and
  // no frame runs.
  return cond();
}

void Harness::key(engine::Key k) { engine::drive::key(k); }
void Harness::key(std::string_view name) {
  engine::Key k;
  if (engine::parse_key(name, k)) engine::drive::key(k);
  else ADD_FAILURE() << "unknown key name: " << name;
}
void Harness::hold(engine::Key k, double seconds) { engine::drive::hold(k, seconds); }
void Harness::axis(std::string_view name, float value) { engine::drive::axis(name, value); }
void Harness::release_axes() {
  engine::drive::axis("Horizontal", 0);
  engine::drive::axis("Vertical", 0);
}

bool Harness::click(std::string_view name) {
  engine::Object* o = find(name);
  if (o) engine::drive::click(*o);
  return o != nullptr;
}
bool Harness::touch(std::string_view name) {
  engine::Object* o = find(name);
  if (o) engine::drive::touch(*o);
  return o != nullptr;
}
bool Harness::hover(std::string_view name) {
  engine::Object* o = find(name);
  if (o) engine::drive::hover(*o);
  return o != nullptr;
}
void Harness::move(engine::Vec2 p) { engine::drive::move(p); }
void Harness::type(std::string_view utf8) { engine::drive::type(utf8); }

engine::Object* Harness::find(std::string_view name) const { return engine::find(name); }

engine::Object* Harness::find_any(std::string_view name) const {
  for (auto& top : engine::scene_root().children())
    if (auto* o = top->find_in_subtree(name, true)) return o;
  return nullptr;
}

bool Harness::active(std::string_view name, const char* file, int line) const {
  if (find(name)) return true;
  // The failure is non-fatal, so the caller still gets false and the test goes on.
  if (!find_any(name))
    ADD_FAILURE_AT(file, line) << "no object named \"" << name << "\" in the scene";
  return false;
}

std::string Harness::scene() const { return engine::active_scene(); }

std::string Harness::text(std::string_view object_name) const {
  engine::Object* o = find_any(object_name);
  // A missing object, an object without a label and a label showing nothing all give the same
  // empty string.
  if (!o) return {};
  auto* t = o->get_in_children<engine::Text>(false);
  return t ? t->shown_text() : std::string();
}

std::vector<std::pair<std::string, std::string>> Harness::texts() const {
  std::vector<engine::Text*> labels;
  for (auto& top : engine::scene_root().children())
    if (top->active_self()) top->get_all_in_children<engine::Text>(labels, false);
  std::vector<std::pair<std::string, std::string>> out;
  for (auto* t : labels)
    if (t->enabled) out.emplace_back(t->object()->name(), t->shown_text());
  return out;
}

bool Harness::shows(std::string_view fragment) const {
  // The fragment has to lie within one label; text spread over two labels is not found. An empty
  // fragment matches as soon as there is one label.
  for (auto& [name, shown] : texts())
    if (shown.find(fragment) != std::string::npos) return true;
  return false;
}

const std::vector<engine::audio::PlayRecord>& Harness::sounds() const {
  return engine::audio::played();
}

int Harness::play_count(std::string_view clip) const {
  int n = 0;
  for (auto& p : engine::audio::played()) n += p.clip == clip;
  return n;
}

const std::vector<engine::net::SentRequest>& Harness::requests() {
  // Each request is moved over once and then kept. The returned reference is to this growing
  // vector, so a later requests() or dump() can invalidate iterators and element pointers taken
  // from it.
  for (auto& r : engine::net::take_sent_requests()) requests_.push_back(std::move(r));
  return requests_;
}

void Harness::http_reply(long status, std::string text) {
  // The reply travels as settings overrides, which reset_all() clears, so it does not outlast this
  // Harness.
  engine::settings::set_override("http_stub_status", std::to_string(status));
  engine::settings::set_override("http_stub_reply", text);
}

nlohmann::json Harness::dump() {
  // Marks where the new requests begin: with 2 already held and 1 sent since, from is 2 and only
  // the third is listed.
  size_t from = requests_.size();
  requests();  // keep every request in requests_ and show the new ones in this dump
  nlohmann::json j = engine::make_dump();
  auto list = nlohmann::json::array();
  for (size_t i = from; i < requests_.size(); ++i) {
    auto fields = nlohmann::json::array();
    // As fields is a JSON array, the pair becomes a two-element array, which keeps the order of
    // the fields and any repeated names.
    for (auto& [k, v] : requests_[i].fields) fields.push_back({k, v});
    list.push_back({{"url", requests_[i].url}, {"fields", fields}});
  }
  j["requests"] = list;
  return j;
}

std::vector<std::string> Harness::log_lines() { return engine::take_log_lines(); }

}  // namespace vmtest
