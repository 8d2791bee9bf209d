#include "engine/app/app.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <deque>

#include "engine/log/log.h"
#include "engine/platform/app_name.h"
#include "engine/scene/frame.h"
#include "engine/platform/platform.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {
std::deque<std::function<void(Input&)>>& queue() {
  static std::deque<std::function<void(Input&)>> q;
  return q;
}

bool parse_float(const std::string& s, double& out) {
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == 0 && !s.empty();
}

bool parse_wxh(const std::string& s, int& w, int& h) {
  auto x = s.find('x');
  if (x == std::string::npos) return false;
  char* e1 = nullptr;
  char* e2 = nullptr;
  std::string a = s.substr(0, x), b = s.substr(x + 1);
  long lw = std::strtol(a.c_str(), &e1, 10), lh = std::strtol(b.c_str(), &e2, 10);
  if (a.empty() || b.empty() || *e1 || *e2 || lw < 1 || lh < 1 || lw > 16384 || lh > 16384)
    return false;
  w = static_cast<int>(lw), h = static_cast<int>(lh);
  return true;
}
}  // namespace

void queue_input(std::function<void(Input&)> e) { queue().push_back(std::move(e)); }

void feed_queued_input(Input& in) {
  auto& q = queue();
  while (!q.empty()) {
    auto e = std::move(q.front());
    q.pop_front();
    e(in);
  }
}

void clear_queued_input() { queue().clear(); }

namespace {
volatile std::sig_atomic_t g_stop_signal = 0;

pthread_t g_main_thread;

extern "C" void on_stop_signal(int sig) {
  // A later signal changes nothing: the way out the first one started runs to its end (a
  // terminal closed sends its hang-up twice), and the exit code stays the first one's.
  if (g_stop_signal == 0) {
    g_stop_signal = sig;
    // No further input: a script read from standard input ends at once, even when the signal
    // came just before the run waited for its next line.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) {
      ::dup2(null, STDIN_FILENO);
      ::close(null);
    }
  }
  // Taken by another thread (the system picks one when the main thread has a signal pending
  // already): the main thread gets it too, so that a read it waits in returns.
  if (!pthread_equal(pthread_self(), g_main_thread)) pthread_kill(g_main_thread, sig);
}
}  // namespace

void install_stop_signals() {
  g_main_thread = pthread_self();
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking read of a script returns, and the run ends
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) ::sigaction(sig, &sa, nullptr);
  // A write beyond the file-size limit fails with EFBIG (the save logs it and keeps the old
  // file) instead of ending the process.
  ::signal(SIGXFSZ, SIG_IGN);
  // A write to a closed pipe (standard output read by a program that has gone) fails with
  // EPIPE instead of ending the process before it saves.
  ::signal(SIGPIPE, SIG_IGN);
}

int stop_signal() { return g_stop_signal; }

bool quit_pending() {
  Platform& pf = platform();
  if (g_stop_signal != 0 && !pf.quit_requested()) {
    log("stopping on signal " + std::to_string(static_cast<int>(g_stop_signal)));
    pf.quit();
  }
  return pf.quit_requested();
}

void lay_out_as_window(const AppOptions& opts) {
  const Platform& pf = platform();
  bool window = false;
  switch (pf.runtime_platform()) {
    case RuntimePlatform::Android:
    case RuntimePlatform::IPhonePlayer:
    case RuntimePlatform::tvOS:
    case RuntimePlatform::PS4: break;
    default: window = !opts.fullscreen; break;
  }
  const int w = window ? opts.window_w : pf.screen_width();
  const int h = window ? opts.window_h : pf.screen_height();
  ui::set_screen_size(static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h)));
}

namespace {
std::function<void()>& way_out() {
  static std::function<void()> f;
  return f;
}
}  // namespace

void set_way_out(std::function<void()> leave) { way_out() = std::move(leave); }

void take_way_out() {
  // Taken from its place first: a way out that fails part way is never run twice.
  auto leave = std::move(way_out());
  way_out() = nullptr;
  if (leave) leave();
}

void run_frame(const std::function<void(Input&)>& feed, double real_dt) {
  if (quit_pending()) return;
  Input& in = input();
  in.begin_frame();
  feed_queued_input(in);
  if (feed) feed(in);
  step_frame(real_dt);
}

std::string app_usage() {
  // Continuation lines start under the first option.
  const std::string indent(std::string("usage: ").size() + app_name().size() + 1, ' ');
  return "usage: " + app_name() + " [--headless] [--script FILE|-] [--seed N] [--start-scene NAME]\n" +
         indent + "[--screenshot FILE --after SECONDS] [--window WxH] [--fullscreen]\n" + indent +
         "[--font-dir DIR] [--data-dir DIR] [--settings FILE]\n" + indent +
         "[--platform NAME] [--screen WxH] [--dpi N] [--language NAME]\n" + indent +
         "[--build-target NAME] [--grant-permission NAME] [--seconds N]\n";
}

bool parse_app_options(int argc, char** argv, AppOptions& o, std::string& error) {
  std::vector<std::string> args(argv, argv + argc);
  auto errs = apply_platform_overrides(args);
  if (!errs.empty()) {
    error = errs.front();
    return false;
  }
  for (size_t i = 1; i < args.size(); ++i) {
    std::string a = args[i];
    std::string val;
    bool has_inline = false;
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      val = a.substr(eq + 1);
      a = a.substr(0, eq);
      has_inline = true;
    }
    auto need = [&](std::string& out) {
      if (has_inline) {
        out = val;
        return true;
      }
      if (i + 1 >= args.size()) {
        error = "missing value for " + a;
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    double d = 0;
    if (a == "--headless") o.headless = true;
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--script") {
      if (!need(o.script)) return false;
      o.headless = true;
    } else if (a == "--start-scene") {
      if (!need(o.start_scene)) return false;
    } else if (a == "--screenshot") {
      if (!need(o.screenshot)) return false;
    } else if (a == "--font-dir") {
      if (!need(o.font_dir)) return false;
    } else if (a == "--seed") {
      if (!need(v)) return false;
      char* e = nullptr;
      o.seed = std::strtoull(v.c_str(), &e, 10);
      if (v.empty() || *e) {
        error = "bad --seed: " + v;
        return false;
      }
      o.has_seed = true;
    } else if (a == "--after" || a == "--seconds") {
      if (!need(v)) return false;
      if (!parse_float(v, d) || d < 0 || d > 1e6) {
        error = "bad " + a + ": " + v;
        return false;
      }
      if (a == "--after") o.after = static_cast<float>(d);
      else o.max_seconds = d;
    } else if (a == "--window") {
      if (!need(v)) return false;
      if (!parse_wxh(v, o.window_w, o.window_h)) {
        error = "bad --window: " + v;
        return false;
      }
    } else if (a == "--help" || a == "-h") {
      error = app_usage();
      return false;
    } else {
      error = "unknown option: " + a;
      return false;
    }
  }
  return true;
}

int run_windowed(VideoBackend& video, const AppOptions& opts) {
  double last = video.seconds();
  double acc = 0;
  bool shot_done = false;
  while (!quit_pending()) {
    double now = video.seconds();
    double dt = std::clamp(now - last, 0.0, 0.25);
    // A screenshot run steps game time as fast as frames render.
    if (!opts.screenshot.empty()) dt = kFixedStep;
    last = now;
    acc += dt;
    int steps = 0;
    bool open = true;
    // Catch up with at most four steps; a slower frame drops the rest of the backlog.
    while (acc >= kFixedStep && steps < 4) {
      Input& in = input();
      in.begin_frame();
      open = video.poll(in);
      step_frame(kFixedStep);
      acc -= kFixedStep;
      ++steps;
      if (!open || platform().quit_requested()) break;
    }
    if (steps == 4) acc = std::min(acc, kFixedStep);
    if (!open) break;
    video.render();
    if (!opts.screenshot.empty() && clock().time >= opts.after && !shot_done) {
      shot_done = true;
      bool ok = video.save_screenshot(opts.screenshot);
      if (!ok) log("screenshot failed: " + opts.screenshot);
      return ok ? 0 : 1;
    }
  }
  return 0;
}

}  // namespace engine
