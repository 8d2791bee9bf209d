#pragma once
// Test harness: boots the app (or a scene a test registered) headless, with an in-memory
// preference store and a chosen platform, and drives it frame by frame.
//
//   vmtest::Harness h;                       // everything reset; nothing booted yet
//   h.prefs().set_int("GL_FIRST_SAVE", 1);   // optional: stored state, platform, settings
//   h.platform().set_runtime_platform(engine::RuntimePlatform::Android);
//   h.boot();                                // the app's first scene ({.scene = "start"} etc.)
//   h.run(2.0);                              // game seconds (whole 1/60 s frames)
//   h.click("Button_Play");                  // pointer at the centre of that active object
//   EXPECT_TRUE(h.played("click"));
//   EXPECT_EQ(h.text("Title"), "Tests");
//
// Every Harness resets all engine and app statics when built and again when it goes away,
// so tests in one process do not see each other. Only one Harness may live at a time.
// Input helpers run frames themselves (key: 1 frame, click: 3, touch: 2, hover/move/type: 1);
// axis() only sets the value for the frames that follow.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/net/http.h"
#include "engine/object/object.h"
#include "engine/platform/platform.h"
#include "engine/store/store.h"
#include "engine/time/time.h"

namespace vmtest {

struct Boot {
  // Scene to start in; "" is the app's first scene.
  std::string scene;
  // Register the app's scenes and templates. false: only what the test registered itself
  // (engine::register_scene / register_template) is there.
  bool app = true;
  // Run the program's start of a run (the state record's loader and device set-up) before
  // the scene, as the program does for every start scene. It always runs for the app's
  // first scene; other scenes skip it unless this is set, so a test can fill the state
  // record by hand and open a screen on it.
  bool start_of_run = false;
};

// Puts every engine and app static back to a fresh process state: world, clock, random seed,
// input and its queue, sounds played, HTTP stub and records, platform, settings overrides,
// service stand-ins, preference store (a new empty MemoryStore), log lines, app state.
void reset_all(uint64_t seed = engine::Random::kDefaultSeed);

class Harness {
 public:
  explicit Harness(uint64_t seed = engine::Random::kDefaultSeed);
  ~Harness();
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // Registers the app (unless boot.app is false) and the engine's systems, then loads the
  // scene at once, as the program does before its first frame. False when there is no such
  // scene.
  bool boot(const Boot& boot = {});

  // The store the app reads and writes (set before boot() to seed stored state).
  engine::MemoryStore& prefs();
  engine::Platform& platform();

  // Time.
  void run(double seconds);  // game seconds, rounded to whole frames
  void frames(int n = 1);
  // Steps frames until cond() holds (checked before each frame) or max_seconds of game time
  // have passed; true when it held.
  bool run_until(const std::function<bool()>& cond, double max_seconds = 10);

  // Input (see the header comment for how many frames each takes).
  void key(engine::Key k);
  void key(std::string_view name);  // "return", "escape", "up", ... (engine::parse_key);
                                    // an unknown name fails the test
  void hold(engine::Key k, double seconds);
  void axis(std::string_view name, float value);  // "Horizontal" or "Vertical"
  void release_axes();
  // At the centre of the first active object of that name; false (and no frame) when there
  // is none.
  bool click(std::string_view name);
  bool touch(std::string_view name);
  bool hover(std::string_view name);
  void move(engine::Vec2 screen_pixels);  // origin top-left
  void type(std::string_view utf8);

  // Objects of the loaded scene.
  engine::Object* find(std::string_view name) const;      // active only (engine::find)
  engine::Object* find_any(std::string_view name) const;  // inactive ones too
  template <class T>
  T* get(std::string_view name) const {
    engine::Object* o = find_any(name);
    return o ? o->get<T>() : nullptr;
  }
  // Whether the named object is active. A name that no object of the scene has, active or
  // not, fails the test, so a check that something is hidden cannot pass on a misspelt or
  // renamed object: ask exists() about an object that comes and goes (a clone, a destroyed
  // one) and find() while waiting for one to appear.
  // (file and line: the caller's, for the failure's report)
  bool active(std::string_view name, const char* file = __builtin_FILE(), int line = __builtin_LINE()) const;
  bool exists(std::string_view name) const { return find_any(name) != nullptr; }
  std::string scene() const;

  // Texts: shown text (tags removed) of the label on the named object or its first active
  // label below it; "" when there is none.
  std::string text(std::string_view object_name) const;
  // Every active, enabled label of the scene: (object name, shown text), in tree order.
  std::vector<std::pair<std::string, std::string>> texts() const;
  // Whether any active label shows a text containing this fragment.
  bool shows(std::string_view fragment) const;

  // Sounds played since boot (clip name, source object, frame).
  const std::vector<engine::audio::PlayRecord>& sounds() const;
  bool played(std::string_view clip) const { return play_count(clip) > 0; }
  int play_count(std::string_view clip) const;
  // HTTP requests sent since boot, in order (collected from engine::net).
  const std::vector<engine::net::SentRequest>& requests();
  // Requests are answered by the stub transport; this sets its reply for the next ones.
  void http_reply(long status, std::string text);

  // The scripted run's dump (texts, requests since the last dump, sounds, app sections).
  nlohmann::json dump();

  // Log lines written since the last call.
  std::vector<std::string> log_lines();

 private:
  engine::MemoryStore* store_ = nullptr;
  std::vector<engine::net::SentRequest> requests_;
};

}  // namespace vmtest
