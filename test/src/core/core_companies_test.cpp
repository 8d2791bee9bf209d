// The start-up scene: chain timings, the loading bar, the ad-supported edition's checks, and
// the scripted run of a first start.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/net/reachability.h"
#include "engine/runner/install.h"
#include "engine/scene/scene.h"
#include "engine/settings/settings.h"
#include "engine/transition/wipe.h"
#include "engine/ui/event_system.h"
#include "src/core/hooks.h"
#include "src/core/companies.h"
#include "src/core/globals.h"
#include "src/core/popup.h"
#include "src/app/app_entry.h"
#include "test/support/harness.h"

namespace {

using vellmira::companies;
using vellmira::globals;

long first_frame_of(vmtest::Harness& h, const std::string& clip) {
  for (auto& s : h.sounds())
    if (s.clip == clip) return s.frame;
  return -1;
}

TEST(CoreStartup, BarWidthFollowsProgress) {
  const std::pair<float, float> cases[] = {{0.f, 5.f},    {0.004f, 5.f}, {0.5f, 150.f},
                                           {0.8f, 240.f}, {0.9f, 300.f}, {1.f, 300.f}};
  for (auto [p, w] : cases) EXPECT_FLOAT_EQ(companies::BarWidth(p), w) << p;
}

TEST(CoreStartup, ChainTimingsInTheEditionWithoutAds) {
  vmtest::Harness h;
  engine::settings::set_override("demo", "0");
  ASSERT_TRUE(h.boot());
  EXPECT_EQ(h.scene(), "companies");
  auto* c = h.get<companies>("Logo");
  ASSERT_NE(c, nullptr);

  // Logo 1.5 s after the first frame (frame 90), its loading state 1.5 s later.
  h.run(1.4);
  EXPECT_EQ(c->logoanim->current_state(), "idle");
  h.run(0.2);
  EXPECT_NEAR(first_frame_of(h, "logo_jingle"), 90, 1);
  EXPECT_EQ(c->logoanim->current_state(), "morvessa");
  EXPECT_FALSE(h.active("bara"));
  h.run(1.5);
  EXPECT_EQ(c->logoanim->current_state(), "loading");

  // The loading event shows the bar; the load starts 0.333 s later.
  h.run(0.1);
  EXPECT_TRUE(h.active("bara"));
  EXPECT_EQ(c->baraworking, 0);
  EXPECT_EQ(globals::initapp, 0);
  ASSERT_TRUE(h.run_until([&] { return c->baraworking == 1; }, 0.5));
  // While the load runs, the bar follows its progress.
  for (int i = 0; i < 600 && c->baraworking == 1; ++i) {
    EXPECT_GE(c->bara_value, 5.f);
    EXPECT_LE(c->bara_value, 300.f);
    if (c->tsize.x > 0) EXPECT_EQ(h.find("baraloading")->rect().size_delta.x, c->tsize.x);
    EXPECT_EQ(globals::initapp, 1);
    h.frames(1);
  }
  // Then it is full, and the scene waits for its activation.
  ASSERT_EQ(c->baraworking, 0);
  ASSERT_NE(c->asyncs, nullptr);
  const long full_frame = engine::frame_count();
  EXPECT_EQ(h.find("baraloading")->rect().size_delta, (engine::Vec2{300, 20}));
  EXPECT_GE(c->asyncs->progress(), 0.9f);
  EXPECT_EQ(globals::just_started, 0);
  ASSERT_TRUE(h.run_until([&] { return h.scene() != "companies"; }, 1.0));
  EXPECT_EQ(h.scene(), "start");
  // Activated 0.2 s (12 frames) after the bar went full; the scene swaps at that frame's end.
  EXPECT_NEAR(engine::frame_count() - full_frame, 12, 1);
  EXPECT_TRUE(h.platform().requested_permissions().empty());
  EXPECT_EQ(vellmira::ads::sdk().initialise_count(), 0);
}

class AdsEdition : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::settings::set_override("demo", "1");
    saved_hook = vellmira::hooks::ads_initialize.exchange([this] { ++initialised; });
  }
  void TearDown() override { vellmira::hooks::ads_initialize.set(saved_hook); }
  bool boot() {
    bool ok = h.boot();
    engine::register_template("Template_gdpr",
                              [](engine::Object& root) { root.add_child("consent_probe"); });
    return ok;
  }
  vmtest::Harness h;
  int initialised = 0;
  std::function<void()> saved_hook;
};

TEST_F(AdsEdition, FirstRunAsksPermissionAndConsentTogether) {
  ASSERT_TRUE(boot());
  h.run(0.6);
  ASSERT_EQ(h.platform().requested_permissions().size(), 1u);
  EXPECT_EQ(h.platform().requested_permissions()[0], "android.permission.ACCESS_COARSE_LOCATION");
  EXPECT_TRUE(h.active("Template_gdpr(Clone)"));
  EXPECT_EQ(initialised, 0);
  h.run(3);
  EXPECT_EQ(first_frame_of(h, "logo_jingle"), -1);  // waits for the consent screen

  // The consent screen stores an answer and runs the check again.
  globals::demo_gdpr_consent = 1;
  h.platform().grant_permission(companies::kLocationPermission);
  h.log_lines();
  h.get<companies>("Logo")->Check_Ads_Gdpr();
  EXPECT_EQ(h.platform().requested_permissions().size(), 1u);  // granted now: not asked again
  EXPECT_EQ(initialised, 1);
  auto lines = h.log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "ads_initialize:1");
  h.run(1.1);
  EXPECT_GE(first_frame_of(h, "logo_jingle"), 0);
}

TEST_F(AdsEdition, NoVerifiedInternetShowsTheMessageUntilAccessIsBack) {
  h.prefs().set_int("GL_FIRST_SAVE", 1);
  h.prefs().set_int("demo_gdpr_consent", 2);
  engine::settings::set_override("reachability", "none");
  ASSERT_TRUE(boot());
  h.run(0.6);
  auto* box = h.get<vellmira::popup>("Template_Popup(Clone)");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->popupname, "ads");
  EXPECT_EQ(box->code, "204|28");
  EXPECT_TRUE(h.played("wrong"));
  EXPECT_EQ(initialised, 0);

  // Yes without internet: the message again.
  h.run(0.3);
  box->Touch_ClickOk();
  h.run(0.5);
  box = h.get<vellmira::popup>("Template_Popup(Clone)");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(h.play_count("wrong"), 2);

  // Yes with internet: on to the SDK and the logo.
  engine::net::Reachability::instance()->set_status(engine::net::ReachabilityStatus::Verified);
  h.run(0.3);
  box->Touch_ClickOk();
  h.run(0.5);
  EXPECT_EQ(h.find("Template_Popup(Clone)"), nullptr);
  EXPECT_EQ(initialised, 1);
  h.run(1.0);
  EXPECT_GE(first_frame_of(h, "logo_jingle"), 0);
}

TEST_F(AdsEdition, MissingCheckerDoesNotBlockAndMuteSilencesTheWrongSound) {
  h.prefs().set_int("GL_FIRST_SAVE", 1);
  h.prefs().set_int("demo_gdpr_consent", 1);
  h.prefs().set_int("sound_mute", 1);
  engine::settings::set_override("reachability", "absent");
  ASSERT_TRUE(boot());
  h.run(0.6);
  EXPECT_EQ(initialised, 1);
  EXPECT_EQ(h.find("Template_Popup(Clone)"), nullptr);
  h.run(1.0);
  EXPECT_GE(first_frame_of(h, "logo_jingle"), 0);  // the jingle plays even with sounds off
}

TEST(CoreStartup, FirstStartInProcessDump) {
  vmtest::Harness h;
  engine::settings::set_override("demo", "0");
  ASSERT_TRUE(h.boot());
  h.run(6);
  auto d = h.dump();
  EXPECT_EQ(d["scene"], "start");
  const auto& s = d["state"];
  EXPECT_EQ(s["GL_FIRST_SAVE"], 1);
  EXPECT_EQ(s["user_name"][0], "no name");
  EXPECT_EQ(s["user_birthYear"][4], 1980);
  EXPECT_EQ(s["user0_answers"].size(), 156u);
  EXPECT_EQ(h.prefs().saved().size(), 53u);
}

// The real program: an empty data folder, 6 s, one dump.
TEST(CoreStartup, ScriptedRunOfTheProgram) {
  auto self = std::filesystem::read_symlink("/proc/self/exe");
  auto program = self.parent_path() / "vellmira";
  if (!std::filesystem::exists(program)) GTEST_SKIP() << "build the vellmira target first";
  auto dir = std::filesystem::temp_directory_path() / ("vm_core_run_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "script.txt") << "wait 6\ndump\n";
  std::string cmd = "VELLMIRA_DEMO=0 " + program.string() +
                    " --headless --language English --script " + (dir / "script.txt").string() +
                    " --data-dir " + (dir / "user").string() + " 2>/dev/null";
  std::string out;
  {
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    ASSERT_TRUE(p);
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
  }
  auto j = nlohmann::json::parse(out.substr(0, out.find('\n')), nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << out;
  EXPECT_EQ(j["scene"], "start");
  EXPECT_EQ(j["state"]["GL_FIRST_SAVE"], 1);
  EXPECT_EQ(j["state"]["language"], 1);
  EXPECT_EQ(j["state"]["string_user2_answers"].get<std::string>().size(), 312u);
  EXPECT_EQ(j["state"]["SV_ACHIEVEMENTS"], "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|");
  EXPECT_TRUE(std::filesystem::exists(dir / "user" / "preferences.json"));
  std::filesystem::remove_all(dir);
}

// The real program on a data folder of its own.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    program = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vellmira";
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "build the vellmira target first";
    std::string tmpl = (std::filesystem::temp_directory_path() / "vm_program_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  void store(const nlohmann::json& j) { std::ofstream(dir / "preferences.json") << j.dump(); }
  nlohmann::json stored() const {
    std::ifstream in(dir / "preferences.json");
    return nlohmann::json::parse(in, nullptr, false);
  }
  // Starts the program headless with its script on standard input; returns its pid and the
  // ends of its standard input and output.
  pid_t start(const std::vector<std::string>& args, int& in_fd, FILE*& out) {
    int to[2], from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
      dup2(to[0], 0);
      dup2(from[1], 1);
      int null = ::open("/dev/null", O_WRONLY);
      dup2(null, 2);
      close(to[1]);
      close(from[0]);
      std::vector<std::string> all = {program.string(), "--headless", "--data-dir",
                                      dir.string(),     "--script",   "-"};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      setenv("VELLMIRA_DEMO", "0", 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(to[0]);
    close(from[1]);
    in_fd = to[1];
    out = fdopen(from[0], "r");
    return pid;
  }
  // Runs the program headless for a second with `args`; its exit code and what it printed.
  std::pair<int, std::string> run_alone(const std::string& args) const {
    const std::string cmd = program.string() + " --headless --seconds 1 " + args + " 2>&1";
    std::string said;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, said};
    std::array<char, 512> buf;
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) said.append(buf.data(), n);
    const int rc = pclose(p);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, said};
  }
  static std::string line_of(FILE* out) {
    std::string line;
    for (int c; (c = fgetc(out)) != EOF && c != '\n';) line += static_cast<char>(c);
    return line;
  }
  // The exit code, or -signal; a program that has not ended within 20 s is killed (-9).
  static int wait_exit(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 2000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid)
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -SIGKILL;
  }
  std::filesystem::path program, dir;
};

nlohmann::json kept_profiles() {
  nlohmann::json j = {{"GL_FIRST_SAVE", 1}, {"language", 1}, {"user_selected", 0}};
  // Profile 0 has answered the Life Line test (slots 25..32); the Heart Line is still open.
  std::string answers;
  for (int i = 0; i < globals::MAX_ANSWERS; ++i) answers += (i >= 25 && i <= 26 ? "1|" : "0|");
  j["string_user0_answers"] = answers;
  j["user_name0"] = "Keepme";
  return j;
}

TEST_F(Program, AnotherStartSceneKeepsTheStoredState) {
  store(kept_profiles());
  std::ifstream script(std::string(VM_SOURCE_DIR) + "/test/support/tests_heart_line.script");
  std::string text((std::istreambuf_iterator<char>(script)), {});
  int in = -1;
  FILE* out = nullptr;
  pid_t pid = start({"--start-scene", "tests", "--platform", "android"}, in, out);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(write(in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(in);
  auto dump = nlohmann::json::parse(line_of(out), nullptr, false);
  fclose(out);
  EXPECT_EQ(wait_exit(pid), 0);
  ASSERT_FALSE(dump.is_discarded());
  EXPECT_EQ(dump["state"]["user_name"][0], "Keepme");
  auto j = stored();
  ASSERT_FALSE(j.is_discarded());
  EXPECT_EQ(j["GL_FIRST_SAVE"], 1);
  EXPECT_EQ(j["user_name0"], "Keepme");
  const std::string answers = j["string_user0_answers"];
  globals::Answers a{};
  globals::parse_answers_text(answers, a);
  EXPECT_EQ(a[25], 1);  // the Life Line answers stayed
  EXPECT_EQ(a[26], 1);
  EXPECT_GT(a[0], 0);  // and the Heart Line's were added
}

// Every stop signal leaves through the one way out: the settings panel's changes are saved
// although the panel is still open. A second signal while that way out runs (a terminal closed
// sends its hang-up twice) cuts nothing short, and the exit code stays the one taken first.
TEST_F(Program, StopSignalsSaveTheStateOnTheWayOut) {
  const std::pair<int, int> cases[] = {{SIGTERM, 0},     {SIGINT, 0},       {SIGHUP, 0},
                                       {SIGQUIT, 0},     {SIGTERM, SIGHUP}, {SIGHUP, SIGHUP},
                                       {SIGINT, SIGTERM}};
  for (const auto& [sig, then] : cases) {
    SCOPED_TRACE(std::to_string(sig) + " then " + std::to_string(then));
    store(kept_profiles());
    int in = -1;
    FILE* out = nullptr;
    pid_t pid = start({"--start-scene", "start"}, in, out);
    ASSERT_GT(pid, 0);
    const std::string script = "wait 3\nclick SideMenu\nwait 0.6\nclick Settings_Music\nwait 0.3\ndump\n";
    ASSERT_EQ(write(in, script.data(), script.size()), static_cast<ssize_t>(script.size()));
    auto dump = nlohmann::json::parse(line_of(out), nullptr, false);
    ASSERT_FALSE(dump.is_discarded());
    EXPECT_EQ(dump["state"]["music_mute"], 1);
    EXPECT_EQ(stored()["music_mute"], nullptr);  // not saved yet: the panel is open
    kill(pid, sig);                              // the program waits on its script meanwhile
    if (then) kill(pid, then);
    // Two signals pending at once are taken lowest number first.
    const int rc = wait_exit(pid);
    EXPECT_TRUE(rc == 128 + sig || (then && rc == 128 + then)) << rc;
    close(in);
    fclose(out);
    auto j = stored();
    EXPECT_EQ(j["music_mute"], 1);
    EXPECT_EQ(j["user_name0"], "Keepme");
  }
}

// Standard output read by a program that has gone: the writes fail, the run goes on and saves.
TEST_F(Program, AClosedOutputPipeEndsNothing) {
  store(kept_profiles());
  int in = -1;
  FILE* out = nullptr;
  pid_t pid = start({"--start-scene", "start"}, in, out);
  ASSERT_GT(pid, 0);
  fclose(out);
  const std::string script = "dump\nwait 3\nclick SideMenu\nwait 0.6\nclick Settings_Music\nwait 0.3\ndump\nquit\n";
  ASSERT_EQ(write(in, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(in);
  EXPECT_GE(wait_exit(pid), 0);  // ended by itself, not by a signal
  EXPECT_EQ(stored()["music_mute"], 1);
  EXPECT_EQ(stored()["user_name0"], "Keepme");
}

// A second instance on the same folder refuses with its message and exit code 3.
TEST_F(Program, SecondInstanceOnTheSameFolderRefuses) {
  store(kept_profiles());
  int in = -1;
  FILE* out = nullptr;
  pid_t first = start({}, in, out);
  ASSERT_GT(first, 0);
  const std::string script = "dump\n";
  ASSERT_EQ(write(in, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  ASSERT_FALSE(line_of(out).empty());  // up and holding the folder
  const auto [rc, said] = run_alone("--data-dir " + dir.string());
  EXPECT_EQ(rc, 3);
  EXPECT_NE(said.find("another instance is using"), std::string::npos) << said;
  close(in);  // end of script: the first one ends normally
  fclose(out);
  EXPECT_EQ(wait_exit(first), 0);
  EXPECT_EQ(stored()["user_name0"], "Keepme");
}

// A folder that cannot hold the preferences is no other instance: the message says what is
// wrong with which folder, with exit code 4.
TEST_F(Program, UnusableFolderSaysWhatIsWrong) {
  std::ofstream(dir / "plainfile") << "x";
  struct Case {
    std::string args, says;
  };
  const std::vector<Case> cases = {
      {"--data-dir " + (dir / "plainfile").string(),
       "cannot use " + (dir / "plainfile").string() + ": it is a file"},
      {"--data-dir " + (dir / "plainfile" / "below").string(),
       "cannot create " + (dir / "plainfile" / "below").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto [rc, said] = run_alone(c.args);
    EXPECT_EQ(rc, 4);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(said.find("another instance"), std::string::npos) << said;
  }
}

// A save beyond the file-size limit fails and keeps the old file; the limit's signal does not
// end the program.
TEST_F(Program, FileSizeLimitFailsTheSaveNotTheProgram) {
  store(kept_profiles());
  const nlohmann::json before = stored();
  int in = -1;
  FILE* out = nullptr;
  pid_t pid = start({"--start-scene", "start"}, in, out);
  ASSERT_GT(pid, 0);
  const rlimit small{1024, 1024};  // less than a whole saved state
  ASSERT_EQ(prlimit(pid, RLIMIT_FSIZE, &small, nullptr), 0);
  const std::string script = "wait 3\nclick SideMenu\nwait 0.6\nclick Settings_Music\nwait 0.3\nquit\n";
  ASSERT_EQ(write(in, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(in);
  EXPECT_EQ(wait_exit(pid), 0);
  fclose(out);
  EXPECT_EQ(stored(), before);
  for (auto& e : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

int saved_int(vmtest::Harness& h, const char* key) {
  auto it = h.prefs().saved().find(key);
  return it == h.prefs().saved().end() ? -1 : std::get<int>(it->second);
}

// A window whose close button is pressed at its first frame; the SDL backend reports a close
// (or a quit event) the same way (sdl_window_test).
class ClosedWindow : public engine::VideoBackend {
 public:
  bool open(const engine::AppOptions&) override { return true; }
  bool poll(engine::Input&) override { return false; }
  void render() override {}
  bool save_screenshot(const std::string&) override { return false; }
  double seconds() override { return now += 1.0 / 60; }
  double now = 0;
};

// The window's close button ends the loop through the one way out, which saves.
TEST(CoreShutdown, WindowCloseSaves) {
  vmtest::Harness h;
  engine::settings::set_override("demo", "0");
  h.platform().set_system_language("French");
  h.prefs().set_int("GL_FIRST_SAVE", 1);
  h.prefs().set_int("language", 9);  // repaired at load: only a save stores the repair
  h.prefs().set_string("user_name0", "Keepme");
  h.prefs().save();
  const int saves = h.prefs().save_count();
  engine::install_engine_systems();
  vellmira::register_app();
  ClosedWindow window;
  engine::AppOptions opts;
  EXPECT_EQ(vellmira::run(opts, &window), 0);
  EXPECT_EQ(h.prefs().save_count(), saves + 1);
  EXPECT_EQ(saved_int(h, "language"), 4);
  EXPECT_EQ(std::get<std::string>(h.prefs().saved().at("user_name0")), "Keepme");
}

// The display connection lost under the window: the display library ends the process inside
// its handler, which takes the run's way out first (a name being typed is kept); the end of
// the run then has nothing left to do.
class LostDisplay : public ClosedWindow {
 public:
  bool poll(engine::Input&) override {
    if (++frames < 3) return true;
    globals::user_name[0] = "Typed";
    engine::take_way_out();
    return false;
  }
  int frames = 0;
};

TEST(CoreShutdown, ALostDisplayTakesTheSameWayOutOnce) {
  vmtest::Harness h;
  engine::settings::set_override("demo", "0");
  h.prefs().set_int("GL_FIRST_SAVE", 1);
  h.prefs().set_int("language", 1);
  h.prefs().save();
  const int saves = h.prefs().save_count();
  engine::install_engine_systems();
  vellmira::register_app();
  LostDisplay window;
  EXPECT_EQ(vellmira::run(engine::AppOptions{}, &window), 0);
  EXPECT_EQ(window.frames, 3);
  EXPECT_EQ(h.prefs().save_count(), saves + 1);
  EXPECT_EQ(std::get<std::string>(h.prefs().saved().at("user_name0")), "Typed");
}

// A way out whose own save point has just saved does not save the same state again.
TEST(CoreShutdown, QuitQuestionYesSavesOnce) {
  vmtest::Harness h;
  engine::settings::set_override("demo", "0");
  h.prefs().set_int("GL_FIRST_SAVE", 1);
  h.prefs().set_int("language", 1);
  h.prefs().save();
  ASSERT_TRUE(h.boot({.scene = "start", .start_of_run = true}));
  engine::ui::install_event_system();
  h.run(3);
  globals::sound_mute = 1;
  const int saves = h.prefs().save_count();
  ASSERT_TRUE(h.click("QuitButton"));
  h.run(0.6);
  ASSERT_TRUE(h.click("button_yes"));
  h.run(0.6);
  ASSERT_TRUE(h.platform().quit_requested());
  EXPECT_EQ(h.prefs().save_count(), saves + 1);
  EXPECT_EQ(saved_int(h, "sound_mute"), 1);
  vellmira::end_of_run();
  EXPECT_EQ(h.prefs().save_count(), saves + 1);
}

}  // namespace
