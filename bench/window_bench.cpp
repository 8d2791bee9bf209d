// The user's frame, in a real window: the program itself, started in temporary folders on an
// X display of the bench's own (an Xvfb of 2560 x 1440 x 24, room for the largest window
// measured; VM_WINDOW_BENCH_DISPLAY=NAME measures on that display instead), side by side with
// its floor, the bare window (bench/floor/bare_window.cpp: a window of the same size whose
// software renderer draws into the window's surface, as the program's does), in the same run.
// The program runs with the renderer it chooses itself (/0), with SDL_RENDER_DRIVER=software
// (/1) and with SDL_RENDER_DRIVER=opengl (/2: the accelerated renderer, as on a machine with a
// graphics device; on a virtual display it draws with Mesa's software rasteriser). Without a
// display it says so and measures nothing; a window of another program that shows on the
// display while a figure is measured is named on standard error and counted (other_windows).
//
//   BM_Start      start -> first frame presented with its art: first start (empty folders)
//                 and second start (the same folders); the bare window's start -> first
//                 present, at the same size
//   BM_Walk       a walk through the main screens (menu, profiles, settings, a group of five
//                 through a test to the group results, test list, a test, its reading, the
//                 e-mail screen): CPU of all the program's threads (% of one core) and
//                 presents a second untouched on the menu, the test list, a question card and
//                 a reading; peak resident memory and what held it then; the longest whole
//                 frame (logic, drawing and present, scene changes included). The bare window:
//                 CPU presenting nothing and presenting every frame, peak memory.
//   BM_Screens    the walk at 1280 x 720, 640 x 360, 2400 x 1350 and 2560 x 1440 (the
//                 renderer the program chooses), CPU and presents a second untouched on every
//                 screen it passes, peak memory over the bare window's of that size, the
//                 longest frame
//   BM_Cache      the raster cache folder after 20 starts at 5 window sizes, then after a
//                 window dragged through 30 sizes, and its bound
//
// The walk is played headless first (the harness at the same window size) to find where each
// button is; the window then gets the same clicks from xdotool at the same times.
//
//   ./window_bench                   (VM_WINDOW_BENCH_IDLE=SECONDS: each idle measure, 5 s)
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/ui/layout.h"
#include "src/core/card_table.h"
#include "src/core/globals.h"
#include "test/support/tests_scenario.h"
#include "test/support/virtual_display.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kW = 1920, kH = 1080;

// The renderer the program is started with.
enum class Drawn { chosen, software, opengl };
const char* renderer_name(Drawn d) {
  return d == Drawn::software ? "software" : d == Drawn::opengl ? "opengl" : "default";
}
const char* render_driver(Drawn d) { return d == Drawn::chosen ? "" : renderer_name(d); }

double idle_seconds() {
  const char* v = std::getenv("VM_WINDOW_BENCH_IDLE");
  const double s = v ? std::atof(v) : 5.0;
  return s > 0.5 ? s : 5.0;
}

// ---- processes ----------------------------------------------------------------------------

// A child process whose standard output is read into lines as they come.
class Child {
 public:
  Child(std::vector<std::string> args, const std::map<std::string, std::string>& env) {
    int fd[2];
    if (pipe(fd) != 0) return;
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
      const std::string kv = *e;
      if (!env.count(kv.substr(0, kv.find('=')))) envs.push_back(kv);
    }
    for (const auto& [k, v] : env)
      if (!v.empty()) envs.push_back(k + "=" + v);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : envs) envp.push_back(e.data());
    argv.push_back(nullptr), envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&fa, fd[0]);
    started_ = Clock::now();
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fd[1]);
    reader_ = std::thread([this, in = fd[0]] {
      std::string line;
      char buf[256];
      for (ssize_t n; (n = read(in, buf, sizeof buf)) > 0;)
        for (ssize_t i = 0; i < n; ++i) {
          if (buf[i] != '\n') {
            line += buf[i];
            continue;
          }
          std::lock_guard<std::mutex> lock(mu_);
          lines_.push_back({ms_since_start(), line});
          line.clear();
        }
      close(in);
    });
  }
  ~Child() {
    stop();
    if (reader_.joinable()) reader_.join();
  }
  bool ok() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  double ms_since_start() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
  }
  // Milliseconds from the start to the first line that begins with `text`; negative when the
  // program ended or `timeout_s` passed without it.
  double wait_for(const std::string& text, double timeout_s = 30) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        for (const auto& [ms, l] : lines_)
          if (l.rfind(text, 0) == 0) return ms;
      }
      if (exited() || ms_since_start() > timeout_s * 1000) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  std::vector<std::pair<double, std::string>> lines() const {
    std::lock_guard<std::mutex> lock(mu_);
    return lines_;
  }
  bool exited() {
    if (status_known_) return true;
    int st = 0;
    if (pid_ <= 0 || waitpid(pid_, &st, WNOHANG) == pid_) status_known_ = true;
    return status_known_;
  }
  void wait() {
    int st = 0;
    if (pid_ > 0 && !status_known_) waitpid(pid_, &st, 0);
    status_known_ = true;
  }
  void stop() {
    if (pid_ > 0 && !exited()) {
      kill(pid_, SIGTERM);
      wait();
    }
  }

 private:
  pid_t pid_ = -1;
  bool status_known_ = false;
  Clock::time_point started_;
  std::thread reader_;
  mutable std::mutex mu_;
  std::vector<std::pair<double, std::string>> lines_;
};

// User and system CPU time of all the process's threads, in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t close = s.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream in(s.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && in >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Peak resident memory of the process, in MB.
double peak_rss_mb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// Runs a program on the bench's display to its end; its lines of output.
std::vector<std::string> run_lines(std::vector<std::string> args);
std::string run(std::vector<std::string> args) {
  auto lines = run_lines(std::move(args));
  return lines.empty() ? std::string{} : lines.front();
}

// ---- the display ---------------------------------------------------------------------------

struct Display {
  std::string name;  // empty: none
  std::string why_not;
  std::unique_ptr<vmtest::VirtualDisplay> xvfb;
  std::string xdotool;

  static Display& get() {
    static Display d;
    return d;
  }
  Display() {
    xdotool = vmtest::find_on_path("xdotool");
    if (const char* d = std::getenv("VM_WINDOW_BENCH_DISPLAY"); d && *d) {
      name = d;
    } else {
      xvfb = std::make_unique<vmtest::VirtualDisplay>("2560x1440x24");
      name = xvfb->name();
      why_not = xvfb->why_not();
    }
    if (!name.empty() && xdotool.empty())
      why_not = "xdotool is not installed (scripts/bootstrap installs it)";
    if (!why_not.empty()) name.clear();
  }
};

std::vector<std::string> run_lines(std::vector<std::string> args) {
  Child c(std::move(args), {{"DISPLAY", Display::get().name}});
  c.wait();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::vector<std::string> out;
  for (auto& [ms, l] : c.lines()) out.push_back(l);
  return out;
}

// The names of the windows showing on the display that are not the process's (by the process
// each names as its own): over the program's window they make it draw again, and the figures
// are not the program's alone.
std::vector<std::string> other_windows(pid_t pid) {
  const std::string& x = Display::get().xdotool;
  static const std::string root = run({x, "search", "--maxdepth", "0", "--name", ""});
  std::vector<std::string> others;
  for (const std::string& id : run_lines({x, "search", "--onlyvisible", "--name", ""})) {
    if (id == root || run({x, "getwindowpid", id}) == std::to_string(pid)) continue;
    const std::string n = run({x, "getwindowname", id});
    others.push_back(n.empty() ? "window " + id : "'" + n + "'");
  }
  return others;
}

// Names on standard error each other window showing while `what` is measured, and counts them.
int g_other_windows = 0;
void note_other_windows(pid_t pid, const std::string& what) {
  for (const std::string& w : other_windows(pid)) {
    ++g_other_windows;
    std::fprintf(stderr, "window_bench: another window on the display while measuring %s: %s\n",
                 what.c_str(), w.c_str());
  }
}

// ---- memory ---------------------------------------------------------------------------------

// What a process's resident memory is made of, in MB, from /proc/PID/smaps: its libraries (the
// program's and the system's, OpenGL drivers included), its threads' stacks, font files mapped,
// other mapped files (shared memory with the display), and its own anonymous memory (the heap,
// where rasters, tiles and label ink live, and what the libraries allocate).
struct Memory {
  double rss = 0, libraries = 0, stacks = 0, fonts = 0, files = 0, anonymous = 0;
  int threads = 0;
};

Memory memory_of(pid_t pid) {
  Memory m;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream f(proc + "/smaps");
  double* into = nullptr;
  double size_kb = 0;
  bool anonymous = false;
  for (std::string line; std::getline(f, line);) {
    const size_t dash = line.find('-');
    if (dash != std::string::npos && dash < 17 && std::isxdigit(static_cast<unsigned char>(line[0]))) {
      // A mapping: "start-end perms offset dev inode   path"
      std::istringstream in(line);
      std::string range, perms, offset, dev, inode, path;
      in >> range >> perms >> offset >> dev >> inode;
      std::getline(in >> std::ws, path);
      anonymous = path.empty();
      const auto ends = [&](const std::string& e) {
        return path.size() >= e.size() && path.compare(path.size() - e.size(), e.size(), e) == 0;
      };
      if (path == "[stack]") into = &m.stacks;
      else if (path.find(".so") != std::string::npos) into = &m.libraries;
      else if (ends(".ttf") || ends(".otf") || ends(".ttc")) into = &m.fonts;
      else if (!path.empty() && path[0] != '[') into = &m.files;
      else into = &m.anonymous;
      continue;
    }
    double kb = 0;
    if (std::sscanf(line.c_str(), "Size: %lf kB", &kb) == 1) size_kb = kb;
    // A thread's stack is an anonymous mapping of the default stack size (8 MB) of its own.
    if (into && std::sscanf(line.c_str(), "Rss: %lf kB", &kb) == 1) {
      (anonymous && size_kb == 8192 ? m.stacks : *into) += kb / 1024.0;
      m.rss += kb / 1024.0;
    }
  }
  std::ifstream st(proc + "/status");
  for (std::string line; std::getline(st, line);)
    if (line.rfind("Threads:", 0) == 0) m.threads = std::atoi(line.c_str() + 8);
  return m;
}

double rss_mb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

// Watches a process's resident memory (every 50 ms) and notes what it is made of near its
// peak: read again each time it grew by over a megabyte, at most twice a second.
class PeakWatch {
 public:
  explicit PeakWatch(const Child& c) : child_(c), thread_([this] { watch(); }) {}
  ~PeakWatch() { stop(); }
  PeakWatch(const PeakWatch&) = delete;
  PeakWatch& operator=(const PeakWatch&) = delete;
  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  const Memory& at_peak() const { return at_peak_; }
  double at_ms() const { return at_ms_; }  // when it was read, in the child's time

 private:
  void watch() {
    auto last_read = Clock::now() - std::chrono::seconds(1);
    while (!stop_) {
      const pid_t pid = child_.pid();
      if (rss_mb(pid) > at_peak_.rss + 1.0 && Clock::now() - last_read > std::chrono::milliseconds(500)) {
        const Memory m = memory_of(pid);
        if (m.rss > at_peak_.rss) at_peak_ = m, at_ms_ = child_.ms_since_start();
        last_read = Clock::now();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  const Child& child_;
  std::atomic<bool> stop_{false};
  Memory at_peak_;
  double at_ms_ = 0;
  std::thread thread_;  // last: it starts once the rest is made
};

// ---- the program in a window ----------------------------------------------------------------

// Temporary folders for one user: preferences, settings, raster cache.
struct Folders {
  fs::path root;
  Folders() {
    root = fs::temp_directory_path() /
           ("vm_window_bench_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    fs::create_directories(root / "data");
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
  uint64_t cache_bytes() const {
    uint64_t n = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root / "cache", ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) n += it->file_size(ec);
    return n;
  }
};

std::map<std::string, std::string> window_env(const Folders& f, Drawn drawn,
                                              const std::string& extra = {}) {
  std::map<std::string, std::string> env{{"DISPLAY", Display::get().name},
                                         {"XDG_CACHE_HOME", (f.root / "cache").string()},
                                         {"XDG_CONFIG_HOME", (f.root / "config").string()},
                                         {"SDL_AUDIODRIVER", "dummy"},
                                         {"SDL_VIDEODRIVER", ""},
                                         {"SDL_RENDER_DRIVER", render_driver(drawn)},
                                         {"VELLMIRA_FRAME_REPORT", "1"}};
  if (!extra.empty()) env[extra] = "1";
  return env;
}

std::unique_ptr<Child> start_app(const Folders& f, Drawn drawn, const std::string& extra = {},
                                 std::vector<std::string> more = {},
                                 const std::string& size = "1920x1080") {
  std::vector<std::string> args{VELLMIRA_BIN, "--window", size, "--data-dir", (f.root / "data").string()};
  args.insert(args.end(), more.begin(), more.end());
  return std::make_unique<Child>(args, window_env(f, drawn, extra));
}

// The floor: the bare window (bench/floor/bare_window.cpp), "idle" or "present", at a size.
std::unique_ptr<Child> start_floor(const std::string& mode, int w, int h) {
  return std::make_unique<Child>(
      std::vector<std::string>{BARE_WINDOW_BIN, mode, std::to_string(w), std::to_string(h)},
      std::map<std::string, std::string>{{"DISPLAY", Display::get().name}, {"SDL_VIDEODRIVER", ""}});
}

// CPU (% of a core) and presents a second of a running process over `s` seconds.
struct Idle {
  double cpu_pct = 0, presents_per_s = 0;
};
Idle measure_idle(Child& c, double s, const std::string& what) {
  note_other_windows(c.pid(), what);
  const double c0 = cpu_seconds(c.pid()), t0 = c.ms_since_start();
  std::this_thread::sleep_for(std::chrono::duration<double>(s));
  const double c1 = cpu_seconds(c.pid()), t1 = c.ms_since_start();
  Idle out;
  out.cpu_pct = 100.0 * (c1 - c0) / ((t1 - t0) / 1000.0);
  // Whole report lines inside the window.
  int presented = 0;
  double first = -1, last = -1;
  for (const auto& [ms, l] : c.lines()) {
    int frames = 0, p = 0;
    if (ms <= t0 || ms > t1 || std::sscanf(l.c_str(), "frames %d presented %d", &frames, &p) != 2)
      continue;
    if (first < 0) first = ms;
    else presented += p;
    last = ms;
  }
  out.presents_per_s = last > first && first >= 0 ? presented / ((last - first) / 1000.0) : 0;
  return out;
}

// The longest whole frame the program reported; `long_frames` gets its "long frame" lines
// (each frame over a display frame, 16.7 ms: where the time went, what it drew), with the run's time before each.
double longest_frame_ms(const Child& c, std::string* long_frames = nullptr) {
  double worst = 0;
  for (const auto& [ms, l] : c.lines()) {
    int f = 0, p = 0;
    double longest = 0;
    if (std::sscanf(l.c_str(), "frames %d presented %d longest %lf", &f, &p, &longest) == 3)
      worst = std::max(worst, longest);
    if (long_frames && l.rfind("long frame ", 0) == 0) {
      char at[32];
      std::snprintf(at, sizeof at, "%8.2f s  ", ms / 1000.0);
      *long_frames += at + l + "\n";
    }
  }
  return worst;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The bare window at a size: CPU presenting nothing and presenting every frame, and its peak
// memory (presenting, the more of the two) and what held it; measured once a run for each size.
struct Floor {
  double idle_cpu_pct = 0, present_cpu_pct = 0, peak_mb = 0;
  Memory memory;
};
const Floor& floor_at(int w, int h) {
  static std::map<std::pair<int, int>, Floor> measured;
  auto it = measured.find({w, h});
  if (it != measured.end()) return it->second;
  Floor f;
  for (const char* mode : {"idle", "present"}) {
    auto bw = start_floor(mode, w, h);
    bw->wait_for("first present");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpu = measure_idle(*bw, idle_seconds(), std::string("the bare window, ") + mode).cpu_pct;
    if (std::string(mode) == "idle") {
      f.idle_cpu_pct = cpu;
    } else {
      f.present_cpu_pct = cpu;
      f.peak_mb = peak_rss_mb(bw->pid());
      f.memory = memory_of(bw->pid());
    }
  }
  return measured.emplace(std::make_pair(w, h), f).first->second;
}

// ---- the walk -------------------------------------------------------------------------------

struct Step {
  enum Kind { click, pause, idle } kind;
  engine::Vec2 at{};   // click: window pixels
  double seconds = 0;  // how long after the step the next one comes
  std::string name;    // the object clicked, or the screen measured
};

// Where a walk is played and which screens it measures: the main four (menu, test list,
// question card, reading), or every screen it passes (also the profile card, settings, the
// privacy notice and the e-mail screen).
struct WalkPlan {
  int w = kW, h = kH;
  bool every_screen = false;
  bool operator<(const WalkPlan& o) const {
    return std::tie(w, h, every_screen) < std::tie(o.w, o.h, o.every_screen);
  }
  std::string size() const { return std::to_string(w) + "x" + std::to_string(h); }
};

// Plays the walk headless at the window's size and notes each click's place; empty (and
// `error` set) when a button it needs is not there.
std::vector<Step> record_walk(const WalkPlan& plan, std::string& error) {
  using tests_scenario::Scene;
  std::vector<Step> steps;
  Scene s;
  vmtest::Harness& h = s.h;
  engine::ui::install_event_system();
  engine::ui::set_screen_size(plan.w, plan.h);
  h.boot();
  auto pause = [&](double sec) {
    h.run(sec);
    steps.push_back({Step::pause, {}, sec, ""});
  };
  auto click = [&](const std::string& name, double sec) {
    engine::Object* o = h.find(name);
    if (!o) {
      if (!error.empty()) return;
      error = "the walk found no '" + name + "' at step " + std::to_string(steps.size()) + " (" +
              h.scene() + ":";
      for (const auto& [object, text] : h.texts()) error += " " + object + "=" + text.substr(0, 20);
      error += ")";
      return;
    }
    steps.push_back({Step::click, engine::ui::screen_center(*o), sec, name});
    h.click(name);
    h.run(sec - 3.0 / 60);
  };
  // Every question of the test on screen, the first answer each, `next` seconds for the card
  // that follows.
  auto answer_all = [&](double next) {
    const int test = vellmira::globals::test_selected;
    for (int q = 1; q <= vellmira::cards::questions_of(test) && error.empty(); ++q) {
      click(s.picture(1), 0.6);
      click("next_btn", next);
    }
  };
  auto idle = [&](const std::string& screen) {
    if (!error.empty()) return;
    h.run(idle_seconds());
    steps.push_back({Step::idle, {}, idle_seconds(), screen});
  };
  // A screen measured only when the plan asks for every screen.
  auto idle_also = [&](const std::string& screen) {
    if (plan.every_screen) idle(screen);
  };
  pause(9.0);  // the makers' logos, then the menu's entrance
  idle("menu");
  click("Carta", 2.5);  // the profile cards
  idle_also("profile card");
  click("KartelesOK", 2.5);
  click("SideMenu", 2.0);  // settings
  idle_also("settings");
  click("Settings_OK", 2.0);
  // A group of five through a short test (three questions) to the group results, then back
  // to the menu by their leave question.
  click("MainButton1", 2.0);  // the player count
  click("PlayerCount5", 4.0);
  click("rowA5", 2.5);
  for (int p = 0; p < 5 && error.empty(); ++p) {
    click("multi_leave", 2.5);  // the hand-over card's go
    answer_all(1.6);
  }
  pause(3.0);
  click("multi_arrow", 1.0);  // the group results' button panel
  click("multi_exit", 1.5);
  click("button_yes", 4.0);
  click("MainButton2", 4.0);  // palm lines: the test list
  idle("test list");
  click("rowA1", 2.5);  // the first test
  idle("question card");
  answer_all(1.8);
  pause(2.0);
  idle("reading");
  click("outcome_email", 3.0);  // the e-mail screen (the privacy notice first)
  if (h.find("button_ok")) {
    idle_also("privacy notice");
    click("button_ok", 3.0);
  }
  idle_also("e-mail screen");
  click("exit", 2.5);
  if (error.empty() && h.scene() != "tests") error = "the walk ended in scene '" + h.scene() + "'";
  return steps;
}

// Each plan's walk, recorded once per run.
const std::vector<Step>& walk(const WalkPlan& plan, std::string& error) {
  static std::map<WalkPlan, std::pair<std::vector<Step>, std::string>> recorded;
  auto it = recorded.find(plan);
  if (it == recorded.end()) {
    std::string err;
    std::vector<Step> steps = record_walk(plan, err);
    it = recorded.emplace(plan, std::make_pair(std::move(steps), err)).first;
  }
  error = it->second.second;
  return it->second.first;
}

struct WalkResult {
  std::map<std::string, Idle> idle;
  double peak_mb = 0, longest_ms = 0;
  Memory at_peak;           // what held the memory near its peak
  double at_peak_ms = 0;    // when it was read, since the program started
  std::string held;         // the program's own "memory" line before that moment
  int other_windows = 0;    // other windows seen on the display meanwhile
  std::string long_frames;  // the program's lines for frames over 16.7 ms
  std::string error;
};

// The walk in a window: clicks by xdotool into the program's window.
WalkResult play_walk(Drawn drawn, const WalkPlan& plan = {}) {
  WalkResult out;
  const auto& steps = walk(plan, out.error);
  if (!out.error.empty()) return out;
  Folders f;
  const int others_before = g_other_windows;
  auto app = start_app(f, drawn, {}, {}, plan.size());
  PeakWatch watch(*app);
  if (app->wait_for("first present") < 0) {
    out.error = "the program showed no window";
    return out;
  }
  const std::string win = run({Display::get().xdotool, "search", "--sync", "--onlyvisible", "--pid",
                               std::to_string(app->pid())});
  auto at = Clock::now();
  for (const Step& st : steps) {
    if (st.kind == Step::click) {
      char x[16], y[16];
      std::snprintf(x, sizeof x, "%d", static_cast<int>(st.at.x));
      std::snprintf(y, sizeof y, "%d", static_cast<int>(st.at.y));
      std::vector<std::string> cmd{Display::get().xdotool, "mousemove"};
      if (!win.empty()) cmd.insert(cmd.end(), {"--window", win});
      cmd.insert(cmd.end(), {x, y, "click", "1"});
      run(cmd);
    }
    if (st.kind == Step::idle) out.idle[st.name] = measure_idle(*app, st.seconds, st.name);
    at += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(st.seconds));
    std::this_thread::sleep_until(at);
  }
  note_other_windows(app->pid(), "the walk's end");
  out.peak_mb = peak_rss_mb(app->pid());
  watch.stop();
  out.at_peak = watch.at_peak();
  out.at_peak_ms = watch.at_ms();
  for (const auto& [ms, l] : app->lines())
    if (ms <= watch.at_ms() && l.rfind("memory ", 0) == 0) out.held = l;
  out.longest_ms = longest_frame_ms(*app, &out.long_frames);
  out.other_windows = g_other_windows - others_before;
  app->stop();
  return out;
}

// ---- benchmarks -----------------------------------------------------------------------------

bool have_display(benchmark::State& state) {
  if (!Display::get().name.empty()) return true;
  state.SkipWithError(("no window can be opened: " + Display::get().why_not).c_str());
  return false;
}

// Each screen's idle CPU and presents a second as counters named for the screen.
void put_idle(benchmark::State& state, const std::map<std::string, Idle>& idle) {
  for (const auto& [screen, i] : idle) {
    std::string key = screen;
    std::replace(key.begin(), key.end(), ' ', '_');
    std::replace(key.begin(), key.end(), '-', '_');
    state.counters[key + "_cpu_pct"] = i.cpu_pct;
    state.counters[key + "_presents_per_s"] = i.presents_per_s;
  }
}

// The walk's peak memory beside the floor's, and what held each: counters, and a line on
// standard error that names the parts.
void put_memory(benchmark::State& state, const WalkResult& w, const Floor& floor, const std::string& what) {
  state.counters["peak_rss_MB"] = w.peak_mb;
  state.counters["bare_peak_rss_MB"] = floor.peak_mb;
  state.counters["over_floor_MB"] = w.peak_mb - floor.peak_mb;
  const Memory &m = w.at_peak, &b = floor.memory;
  state.counters["libraries_MB"] = m.libraries;
  state.counters["bare_libraries_MB"] = b.libraries;
  state.counters["anonymous_MB"] = m.anonymous;
  state.counters["bare_anonymous_MB"] = b.anonymous;
  state.counters["stacks_MB"] = m.stacks;
  state.counters["threads"] = m.threads;
  double rasters = 0, labels = 0, kept = 0, fonts = 0, heap_used = 0, heap_free = 0, heap_mapped = 0;
  int faces = 0;
  const bool held = std::sscanf(w.held.c_str(),
                                "memory rasters %lf labels %lf kept %lf fonts %lf MB in %d faces; heap %lf used %lf "
                                "free %lf mapped",
                                &rasters, &labels, &kept, &fonts, &faces, &heap_used, &heap_free,
                                &heap_mapped) == 8;
  if (held) {
    state.counters["rasters_MB"] = rasters;
    state.counters["labels_MB"] = labels;
    state.counters["kept_MB"] = kept;
    state.counters["fonts_MB"] = fonts;
    state.counters["heap_free_MB"] = heap_free;
  }
  std::fprintf(stderr,
               "%s: peak %.1f MB, %.1f over the bare window's %.1f. Near the peak (%.1f s in): %.1f "
               "resident, of "
               "which libraries %.1f (bare %.1f), %d threads' stacks %.1f (bare %.1f), font files "
               "%.1f, other mapped files %.1f (bare %.1f), anonymous %.1f (bare %.1f)",
               what.c_str(), w.peak_mb, w.peak_mb - floor.peak_mb, floor.peak_mb,
               w.at_peak_ms / 1000.0, m.rss, m.libraries, b.libraries, m.threads, m.stacks,
               b.stacks, m.fonts, m.files, b.files, m.anonymous, b.anonymous);
  if (held)
    std::fprintf(stderr,
                 "; the program's own: rasters %.1f, label ink %.1f, kept layers and copies %.1f, "
                 "fonts %.1f in %d faces; its heap: %.1f in use, %.1f free but kept, %.1f mapped "
                 "in large blocks",
                 rasters, labels, kept, fonts, faces, heap_used, heap_free, heap_mapped);
  std::fprintf(stderr, "\n");
}

void BM_Start(benchmark::State& state) {
  if (!have_display(state)) return;
  const Drawn drawn = static_cast<Drawn>(state.range(0));
  const int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  std::vector<double> first, second, bare;
  for (auto _ : state) {
    Folders f;
    double a = start_app(f, drawn, "VELLMIRA_QUIT_AT_FIRST_ART", {}, size)->wait_for("first art");
    double b = start_app(f, drawn, "VELLMIRA_QUIT_AT_FIRST_ART", {}, size)->wait_for("first art");
    double c = start_floor("idle", w, h)->wait_for("first present");
    if (a < 0 || b < 0 || c < 0) {
      state.SkipWithError("a program showed no first frame");
      return;
    }
    first.push_back(a), second.push_back(b), bare.push_back(c);
    state.SetIterationTime(a / 1000.0);
  }
  state.counters["first_start_ms"] = median(first);
  state.counters["second_start_ms"] = median(second);
  state.counters["bare_ms"] = median(bare);
  state.counters["first_ratio"] = median(first) / median(bare);
  state.counters["second_ratio"] = median(second) / median(bare);
  state.SetLabel(std::string(renderer_name(drawn)) + " " + size);
}

void BM_Walk(benchmark::State& state) {
  if (!have_display(state)) return;
  const Drawn drawn = static_cast<Drawn>(state.range(0));
  for (auto _ : state) {
    WalkResult w = play_walk(drawn);
    if (!w.error.empty()) {
      state.SkipWithError(w.error.c_str());
      return;
    }
    put_idle(state, w.idle);
    state.counters["longest_frame_ms"] = w.longest_ms;
    const Floor& floor = floor_at(kW, kH);
    state.counters["bare_idle_cpu_pct"] = floor.idle_cpu_pct;
    state.counters["bare_present_cpu_pct"] = floor.present_cpu_pct;
    put_memory(state, w, floor, std::string("walk, ") + renderer_name(drawn));
    state.counters["other_windows"] = w.other_windows;
    state.SetIterationTime(w.longest_ms / 1000.0);
    std::fprintf(stderr, "%s", w.long_frames.c_str());
  }
  state.SetLabel(renderer_name(drawn));
}

// The same walk at another window size with the renderer the program chooses, measuring every
// screen it passes untouched: how the cost of a still screen, the memory and the longest frame
// follow the window's size.
void BM_Screens(benchmark::State& state) {
  if (!have_display(state)) return;
  const WalkPlan plan{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true};
  for (auto _ : state) {
    WalkResult w = play_walk(Drawn::chosen, plan);
    if (!w.error.empty()) {
      state.SkipWithError(w.error.c_str());
      return;
    }
    put_idle(state, w.idle);
    state.counters["longest_frame_ms"] = w.longest_ms;
    put_memory(state, w, floor_at(plan.w, plan.h), "screens at " + plan.size());
    state.counters["other_windows"] = w.other_windows;
    state.SetIterationTime(w.longest_ms / 1000.0);
    std::fprintf(stderr, "%s", w.long_frames.c_str());
  }
  state.SetLabel(plan.size());
}

void BM_Cache(benchmark::State& state) {
  if (!have_display(state)) return;
  const std::pair<int, int> sizes[] = {{1280, 720}, {1600, 900}, {1920, 1080}, {1024, 768}, {1366, 768}};
  for (auto _ : state) {
    Folders f;
    for (int i = 0; i < 20; ++i) {
      const auto [w, h] = sizes[i % 5];
      // Straight into the menu, whose first frame asks for all its art at this size; the
      // workers have a moment to make it.
      auto app = start_app(f, Drawn::chosen, {}, {"--start-scene", "start"},
                           std::to_string(w) + "x" + std::to_string(h));
      app->wait_for("first art");
      std::this_thread::sleep_for(std::chrono::seconds(2));
      app->stop();
    }
    state.counters["cache_MB"] = static_cast<double>(f.cache_bytes()) / (1 << 20);
    // Then a window dragged through 30 sizes in 3 s, as a user resizing it by its corner.
    {
      auto app = start_app(f, Drawn::chosen, {}, {"--start-scene", "start"}, "1280x720");
      app->wait_for("first art");
      const std::string win = run({Display::get().xdotool, "search", "--sync", "--onlyvisible",
                                   "--pid", std::to_string(app->pid())});
      for (int i = 1; i <= 30 && !win.empty(); ++i) {
        run({Display::get().xdotool, "windowsize", win, std::to_string(1280 + i * 16),
             std::to_string(720 + i * 9)});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      std::this_thread::sleep_for(std::chrono::seconds(2));
      app->stop();
    }
    state.counters["after_resize_MB"] = static_cast<double>(f.cache_bytes()) / (1 << 20);
    state.counters["bound_MB"] = 64;
    state.SetIterationTime(1);
  }
}

BENCHMARK(BM_Start)
    ->Args({0, 1280, 720})
    ->Args({0, 1920, 1080})
    ->Args({0, 2560, 1440})
    ->Args({2, 1280, 720})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screens)
    ->Args({1280, 720})
    ->Args({640, 360})
    ->Args({2400, 1350})
    ->Args({2560, 1440})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cache)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (Display::get().name.empty()) {
    std::printf("window_bench: skipped: %s\n", Display::get().why_not.c_str());
  } else {
    std::printf("window_bench: display %s%s\n", Display::get().name.c_str(),
                Display::get().xvfb ? " (an Xvfb of its own)" : "");
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
