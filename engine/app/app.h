#pragma once
// Running the engine: options, the frame loop and the backends it drives.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/input.h"

namespace engine {

struct AppOptions {
  bool headless = false;
  std::string script;  // scripted run: file, or "-" for standard input
  uint64_t seed = 0;
  bool has_seed = false;
  std::string start_scene;  // open this scene instead of the app's first one
  std::string screenshot;   // write a PNG after `after` seconds and exit
  float after = 3;
  int window_w = 1280, window_h = 720;
  bool fullscreen = false;
  std::string font_dir;
  double max_seconds = 0;  // headless without a script: stop after this much game time
};

// Applies and removes the engine's own command-line options from args (args[0], the program
// name, is left alone). Each takes a value, as "--opt value" or "--opt=value":
//   --platform NAME        running platform (names in engine/platform/platform.h)
//   --screen WxH           screen size in pixels
//   --dpi N                dots per inch (0 = unknown)
//   --language NAME        system language (name or locale code)
//   --build-target NAME    the build setting build_target ("gplay", "gplay_tv", "amazon_tv")
//   --grant-permission P   adds P to the granted permissions (may repeat)
//   --data-dir DIR         the user's folder (preferences, user settings)
//   --settings FILE        an extra settings layer
// Returns one message per bad or missing value; other arguments are kept in order.
std::vector<std::string> apply_platform_overrides(std::vector<std::string>& args);

// Parses the engine's options (platform overrides included). Unknown options are errors.
bool parse_app_options(int argc, char** argv, AppOptions& out, std::string& error);
std::string app_usage();

// A window and its devices. The headless run has none.
class VideoBackend {
 public:
  virtual ~VideoBackend() = default;
  // Before open(), which may take a good part of a second: starts what the first frames need
  // that does not need the window (art asked for from here on is made meanwhile). open() does
  // it when it was not done. True when the canvas is laid out at the size the window will
  // draw at, so art asked for now is made at the size the first frame shows it.
  virtual bool prepare(const AppOptions& opts) { return false; }
  virtual bool open(const AppOptions& opts) = 0;
  // Feeds this frame's device events into the input; returns false when the window closed.
  virtual bool poll(Input& in) = 0;
  virtual void render() = 0;
  virtual bool save_screenshot(const std::string& png_path) = 0;
  virtual double seconds() = 0;  // monotonic real time
};

// Lays the canvas out at the size the window would have: a device's screen (phones,
// tablets, TVs and consoles fill theirs: platform().screen_width() x screen_height(), which
// --screen sets), a desktop's window (opts.window_w x window_h), or its screen when the window
// is full-screen. For headless runs, which have no window to say it.
void lay_out_as_window(const AppOptions& opts);

// One frame: begins input, lets `feed` add events, steps the world once. Once the app has
// asked to quit, a frame does nothing: the run is on its way out.
void run_frame(const std::function<void(Input&)>& feed = {}, double real_dt = 1.0 / 60.0);

// The windowed loop: fixed 60 Hz steps, at most a few catch-up steps per rendered frame,
// until the app quits or the window closes. With opts.screenshot set it writes the PNG after
// opts.after seconds of game time and returns.
int run_windowed(VideoBackend& video, const AppOptions& opts);

// SIGTERM, SIGINT, SIGHUP (the terminal closed, the session ended) and SIGQUIT: the first one
// asks the app to quit, taken up at the next frame, so the run leaves through its ordinary way
// out (which saves); later ones are ignored, so the save runs to its end and the exit code is
// the first one's. SIGXFSZ and SIGPIPE are ignored.
void install_stop_signals();
// The signal that asked the run to stop, 0 when none did.
int stop_signal();
// Whether the run should end: the app asked to quit or a stop signal came (which this turns
// into the platform's quit request). Main thread.
bool quit_pending();

// The one way out every end of a run takes before the process ends: the app sets what it
// does there (end the edit under way, save its state). The end of the loop takes it, and so
// does a display connection lost under the window, where the process must end inside the
// display library. It runs once per setting; later calls do nothing.
void set_way_out(std::function<void()> leave);
void take_way_out();

// Queue of input events for headless runs: each entry runs at the start of the next frame.
void queue_input(std::function<void(Input&)> event);
void feed_queued_input(Input& in);
// Drops queued input events (tests start from a clean queue).
void clear_queued_input();

}  // namespace engine
