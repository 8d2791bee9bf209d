// Scripted runs: every command of the script language in process, and the built program
// run with a small script.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/net/http.h"
#include "engine/object/world.h"
#include "engine/runner/script.h"
#include "engine/scene/scene.h"
#include "engine/ui/text.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "test/support/harness.h"

namespace {

using engine::Object;

// Records what input each frame brought.
struct InputLog : engine::Behaviour {
  static inline std::vector<std::string> seen;
  void update() override {
    auto& in = engine::input();
    long f = engine::frame_count();
    auto note = [&](const std::string& s) { seen.push_back(std::to_string(f) + " " + s); };
    if (in.key_down(engine::Key::Return)) note("return");
    if (in.key(engine::Key::Right)) note("right-held");
    if (in.axis("Vertical") != 0) note("vertical " + std::to_string(in.axis("Vertical")));
    if (in.pointer_pressed()) note("press");
    if (in.pointer_released()) note("release");
    if (!in.touches().empty() && in.touches()[0].phase == engine::Touch::Phase::Began)
      note("touch");
    if (!in.text_typed().empty()) note("typed " + in.text_typed());
    if (in.key_down(engine::Key::Escape)) {
      engine::AudioSource* s = object()->get<engine::AudioSource>();
      s->play();
      engine::net::post_form("https://example.invalid/form", {{"a", "1"}, {"b", "x y"}}, {});
    }
  }
};

class Runner : public ::testing::Test {
 protected:
  void SetUp() override {
    InputLog::seen.clear();
    engine::register_scene("script", [](Object& root) {
      auto* o = root.add_child("Panel");
      o->add<InputLog>();
      o->add<engine::AudioSource>()->clip = {"click"};
      auto* b = o->add_child("Big Button");
      b->rect().set_size(200, 100);
      b->add<engine::Text>("Go <b>now</b>");
    });
    h.boot({.scene = "script", .app = false});
  }
  int run(const std::string& script) {
    std::istringstream in(script);
    out.str("");
    return engine::run_script(in, out);
  }
  std::vector<nlohmann::json> dumps() const {
    std::vector<nlohmann::json> v;
    std::istringstream s(out.str());
    for (std::string line; std::getline(s, line);) v.push_back(nlohmann::json::parse(line));
    return v;
  }
  vmtest::Harness h;
  std::ostringstream out;
};

TEST_F(Runner, EveryCommandDrivesTheFrames) {
  ASSERT_EQ(run("# a comment line\n"
                "wait 0.5   # trailing comment\n"
                "frames 2\n"
                "key return\n"
                "hold right 0.05\n"
                "axis vertical -0.5\n"
                "frames 1\n"
                "axis Vertical 0\n"
                "click Big Button\n"
                "touch Big Button\n"
                "hover Big Button\n"
                "move 10 20\n"
                "type abc # not a comment\n"
                "\n"
                "   \t\n"),
            0);
  EXPECT_EQ(InputLog::seen,
            (std::vector<std::string>{"33 return", "34 right-held", "35 right-held",
                                      "36 right-held", "37 vertical -0.500000", "39 press",
                                      "40 release", "41 touch", "45 typed abc # not a comment"}));
  EXPECT_EQ(engine::frame_count(), 45);
  EXPECT_EQ(engine::input().pointer_position(), engine::Vec2(10, 20));
}

TEST_F(Runner, DumpPrintsSceneTextsSoundsAndRequestsSinceTheLastDump) {
  ASSERT_EQ(run("key escape\nframes 1\ndump\nframes 1\ndump\nquit\nframes 100\n"), 0);
  auto d = dumps();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0]["scene"], "script");
  EXPECT_EQ(d[0]["frame"], 2);
  EXPECT_EQ(d[0]["sounds"], nlohmann::json::array({"click"}));
  ASSERT_EQ(d[0]["requests"].size(), 1u);
  EXPECT_EQ(d[0]["requests"][0]["url"], "https://example.invalid/form");
  EXPECT_EQ(d[0]["requests"][0]["fields"][1], nlohmann::json::array({"b", "x y"}));
  ASSERT_EQ(d[0]["texts"].size(), 1u);
  EXPECT_EQ(d[0]["texts"][0]["name"], "Big Button");
  EXPECT_EQ(d[0]["texts"][0]["text"], "Go now");
  EXPECT_TRUE(d[1]["sounds"].empty());
  EXPECT_TRUE(d[1]["requests"].empty());
  EXPECT_EQ(engine::frame_count(), 3);  // quit stopped the script
}

TEST_F(Runner, BadLinesStopTheRunWithExitCodeTwo) {
  const char* bad[] = {
      "jump 3\n",       "wait\n",     "wait -1\n",      "wait soon\n",       "frames 1.5\n",
      "key\n",          "key warp\n", "hold return\n",  "axis sideways 1\n", "axis vertical\n",
      "click Nobody\n", "click\n",    "touch Nobody\n", "hover Nobody\n",    "move 1\n",
      "wait 1 2\n",     "dump now\n", "where Nobody\n", "where\n",
  };
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(std::string("frames 1\n") + line + "frames 5\n"), 2);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("script line 2"), std::string::npos) << err;
  }
}

TEST_F(Runner, WherePrintsTheScreenRectangleOfAnObject) {
  ASSERT_EQ(run("where Big Button\n"), 0);
  auto d = dumps();
  ASSERT_EQ(d.size(), 1u);
  const engine::Vec2 c = engine::ui::screen_center(*h.find("Big Button"));
  const float s = engine::ui::canvas().scale;
  EXPECT_EQ(d[0]["where"], "Big Button");
  EXPECT_NEAR(d[0]["w"].get<double>(), 200 * s, 0.01);
  EXPECT_NEAR(d[0]["h"].get<double>(), 100 * s, 0.01);
  EXPECT_NEAR(d[0]["x"].get<double>(), c.x - 100 * s, 0.01);
  EXPECT_NEAR(d[0]["y"].get<double>(), c.y - 50 * s, 0.01);
}

#ifdef VELLMIRA_BIN
TEST(RunnerProgram, RunsAScriptHeadlessAndReportsBadScripts) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("vm_runner_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto run_program = [&](const std::string& script, std::string& out, std::string& err) {
    std::ofstream(dir / "s.txt") << script;
    std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + VELLMIRA_BIN +
                      "' --headless --data-dir '" + dir.string() + "' --script '" +
                      (dir / "s.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    out.clear();
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = pclose(p);
    std::ifstream e(dir / "err.txt");
    err.assign(std::istreambuf_iterator<char>(e), {});
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out, err;
  ASSERT_EQ(run_program("# start-up\nwait 1\ndump\nframes 30\ndump\n", out, err), 0) << err;
  std::istringstream lines(out);
  std::vector<nlohmann::json> dumps;
  for (std::string line; std::getline(lines, line);) dumps.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0]["frame"], 60);
  EXPECT_EQ(dumps[1]["frame"], 90);
  EXPECT_FALSE(dumps[0]["scene"].get<std::string>().empty());
  EXPECT_TRUE(dumps[0].contains("texts"));
  EXPECT_TRUE(dumps[0].contains("requests"));
  EXPECT_TRUE(dumps[0].contains("sounds"));

  EXPECT_EQ(run_program("wait 0.1\nclick No Such Object\ndump\n", out, err), 2);
  EXPECT_NE(err.find("No Such Object"), std::string::npos) << err;
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(run_program("teleport\n", out, err), 2);
  EXPECT_NE(err.find("unknown command"), std::string::npos) << err;
  fs::remove_all(dir);
}
#endif

}  // namespace
