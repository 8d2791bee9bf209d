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
#include "engine/runner/drive.h"
#include "engine/runner/script.h"
#include "engine/ui/ui.h"
#include "engine/scene/scene.h"
#include "engine/ui/text.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"
#include "test/support/harness.h"

namespace {

using engine::Object;

// Records what input each frame brought.
struct InputLog : engine::Behaviour {
  // Static, so tests can read it without holding the object. It outlives the scene, which is why
  // SetUp and each pass of the drag test clear it.
  static inline std::vector<std::string> seen;
  void update() override {
    auto& in = engine::input();
    long f = engine::frame_count();
    // Each entry starts with the frame count, so a test checks the exact frame an input arrived on
    // as well as the order, as in "33 return".
    auto note = [&](const std::string& s) { seen.push_back(std::to_string(f) + " " + s); };
    if (in.key_down(engine::Key::Return)) note("return");
    if (in.key(engine::Key::Right)) note("right-held");
    if (in.axis("Vertical") != 0) note("vertical " + std::to_string(in.axis("Vertical")));
    if (in.pointer_pressed()) note("press");
    if (in.pointer_released()) note("release");
    // Noting only the frame a finger comes down gives one entry for a touch, however many frames
    // it lasts.
    if (!in.touches().empty() && in.touches()[0].phase == engine::Touch::Phase::Began)
      note("touch");
    if (!in.text_typed().empty()) note("typed " + in.text_typed());
    // Escape is the trigger that gives the dump test one sound and one form request to find. The
    // host ends in .invalid, a reserved domain that does not resolve.
    if (in.key_down(engine::Key::Escape)) {
      engine::AudioSource* s = object()->get<engine::AudioSource>();
      s->play();
      engine::net::post_form("https://example.invalid/form", {{"a", "1"}, {"b", "x y"}}, {});
    }
  }
};

// Boots a scene with one panel and one button and runs scripts against it in process. After run(),
// a test looks at the return code, at the printed lines through dumps(), at InputLog::seen or at
// the engine's own state.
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
      // The markup is deliberate: the dump test expects this text back as "Go now", without its
      // tags.
      b->add<engine::Text>("Go <b>now</b>");
    });
    h.boot({.scene = "script", .app = false});
  }
  // Returns 0 for a script that ran through or quit, and 2 for one stopped by a bad line. `out` is
  // emptied first, so dumps() sees only the latest run.
  int run(const std::string& script) {
    std::istringstream in(script);
    out.str("");
    return engine::run_script(in, out);
  }
  // Expects one JSON document per line. The parser throws on anything else, so a stray line in the
  // output fails the test.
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
  // At 60 frames a second, "wait 0.5" is 30 frames and "hold right 0.05" is 3. The axis is set in
  // one letter case and cleared in another, and both must reach "Vertical". A # starts a comment
  // except after "type", which takes the rest of the line as text.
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
  // The wait and "frames 2" use up frames 1 to 32, so the key lands on 33. Setting an axis takes
  // no frame itself: the value shows on 37, in the "frames 1" after it, and must be gone by 38.
  // The click moves on 38, presses on 39 and releases on 40. Frames 42 to 44 belong to the rest of
  // the touch, the hover and the move, none of which is logged.
  EXPECT_EQ(InputLog::seen,
            (std::vector<std::string>{"33 return", "34 right-held", "35 right-held",
                                      "36 right-held", "37 vertical -0.500000", "39 press",
                                      "40 release", "41 touch", "45 typed abc # not a comment"}));
  EXPECT_EQ(engine::frame_count(), 45);
  EXPECT_EQ(engine::input().pointer_position(), engine::Vec2(10, 20));
}

TEST_F(Runner, DumpPrintsSceneTextsSoundsAndRequestsSinceTheLastDump) {
  // The key takes frame 1 and "frames 1" makes it 2, where the first dump is printed. The second
  // dump, one frame later, must have empty lists because the first has already reported the sound
  // and the request.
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

// Each entry breaks one rule: an unknown command, key, axis or object, a missing, surplus,
// negative or malformed argument, or a shot while no writer is set.
TEST_F(Runner, BadLinesStopTheRunWithExitCodeTwo) {
  const char* bad[] = {
      "jump 3\n",
      "wait\n",
      "wait -1\n",
      "wait soon\n",
      "frames 1.5\n",
      "key\n",
      "key warp\n",
      "hold return\n",
      "axis sideways 1\n",
      "axis vertical\n",
      "click Nobody\n",
      "click\n",
      "touch Nobody\n",
      "hover Nobody\n",
      "move 1\n",
      "wait 1 2\n",
      "dump now\n",
      "where Nobody\n",
      "where\n",
      "drag 1 2 3 4\n",
      "drag 1 2 3 4 -1\n",
      "drag 1 2 x 4 1\n",
      "drag 1 2 3 4 1 5\n",
      "shot\n",
      "shot /tmp/no-writer.png\n",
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
  // The rectangle is printed in screen pixels, while the button's 200 by 100 is in canvas units,
  // hence the factor s. x and y are the corner with the smaller coordinates: the centre less half
  // the size.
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

// A drag goes from its first point to its last in a straight line over its time, with the
// mouse (its button held) or with one finger, as the app's input mode says; a scroll view
// under it follows it.
TEST_F(Runner, DragPressesMovesAndLetsGoByMouseOrTouch) {
  auto* view_obj = engine::find("Panel")->add_child("View");
  view_obj->rect().set_size(400, 400);
  view_obj->add<engine::Image>();
  auto* view = view_obj->add<engine::ScrollView>();
  auto* content = view_obj->add_child("Content");
  // 2000 units of content in a 400 unit view leave 1600 to scroll, enough for both passes without
  // reaching the end.
  content->rect().set_size(400, 2000);
  view->content = engine::Handle<engine::Object>(content);
  view->horizontal = false;
  h.frames(1);
  const engine::Vec2 c = engine::ui::screen_center(*view_obj);
  // The drag covers 120 pixels towards smaller y in 0.5 s, which is 30 steps of 4 pixels.
  const std::string line = "drag " + std::to_string(c.x) + " " + std::to_string(c.y + 60) + " " +
                           std::to_string(c.x) + " " + std::to_string(c.y - 60) + " 0.5\n";
  for (bool touch : {false, true}) {
    SCOPED_TRACE(touch ? "touch" : "mouse");
    engine::drive::set_touch_input([touch] { return touch; });
    InputLog::seen.clear();
    const float before = content->rect().anchored_position.y;
    const long f0 = engine::frame_count();
    ASSERT_EQ(run(line), 0);
    // Mouse: a frame to get there, the press, 30 steps, the release; touch: the finger comes
    // down, 30 steps, and it lifts where the drag ends.
    EXPECT_EQ(engine::frame_count() - f0, touch ? 32 : 33);
    ASSERT_FALSE(InputLog::seen.empty());
    // With f0 = 1, the mouse arrives on frame 2 and presses on 3, while the finger is down on 2
    // already. InputLog notes a press before a touch within a frame, so "touch" in front also
    // shows that the finger made no mouse press.
    EXPECT_EQ(InputLog::seen.front(), std::to_string(f0 + (touch ? 1 : 2)) + (touch ? " touch" : " press"));
    if (!touch) EXPECT_EQ(InputLog::seen.back(), std::to_string(f0 + 33) + " release");
    // The pointer moves in pixels and the content in canvas units, so the 120 pixels are divided
    // by the scale. Moving to smaller screen y raises anchored_position.y.
    EXPECT_NEAR(content->rect().anchored_position.y - before, 120 / engine::ui::canvas().scale, 0.5);
    // It ends where it was told to.
    const auto& in = engine::input();
    // The run stops on the frame the finger lifts, so the ended touch is still listed and its
    // position can be read. In the mouse pass there must be no such touch.
    const bool lifted = !in.touches().empty() && in.touches()[0].phase == engine::Touch::Phase::Ended;
    EXPECT_EQ(lifted, touch);
    const engine::Vec2 end = touch && lifted ? in.touches()[0].position : in.pointer_position();
    EXPECT_NEAR(end.y, c.y - 60, 0.01);
  }
  // The input mode is engine-wide and would carry over into later tests.
  engine::drive::set_touch_input({});
}

TEST_F(Runner, ShotHandsTheWholeFileNameToTheWriter) {
  std::vector<std::string> asked;
  bool ok = true;
  // The writer holds references to this test's locals, so it has to be taken out again before the
  // test returns.
  engine::set_shot_writer([&](const std::string& path) {
    asked.push_back(path);
    return ok;
  });
  // The space inside the name is kept, and the blanks after it are dropped.
  EXPECT_EQ(run("shot /tmp/a shot.png  \n"), 0);
  EXPECT_EQ(asked, std::vector<std::string>{"/tmp/a shot.png"});
  // A writer that returns false counts as a bad line: the run ends with 2 and the message names
  // the path.
  ok = false;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run("shot /nowhere/b.png\nframes 3\n"), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write /nowhere/b.png"), std::string::npos);
  engine::set_shot_writer({});
}

#ifdef VELLMIRA_BIN
// Starts the built program through the shell, once per script, and checks its exit code, its
// standard output and its error text. Everything it writes goes into one temporary folder, removed
// at the end.
TEST(RunnerProgram, RunsAScriptHeadlessAndReportsBadScripts) {
  namespace fs = std::filesystem;
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("vm_runner_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto run_program = [&](const std::string& script, std::string& out, std::string& err,
                         const std::string& options = "") {
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before the program opens it.
    std::ofstream(dir / "s.txt") << script;
    // SDL's dummy drivers let it run without a display or sound device. Errors go to a file
    // because popen reads standard output only, and the quotes keep paths with spaces in one
    // piece.
    std::string cmd = std::string("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '") + VELLMIRA_BIN +
                      "' --headless --data-dir '" + dir.string() + "' " + options + " --script '" +
                      (dir / "s.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    out.clear();
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose waits for the program to end, so the error file is complete when it is read next.
    int status = pclose(p);
    std::ifstream e(dir / "err.txt");
    err.assign(std::istreambuf_iterator<char>(e), {});
    // A program ended by a signal has no exit code; -1 keeps that apart from both 0 and 2.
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
  // The dump stands after the failing click, so empty output shows that the script stopped there.
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(run_program("teleport\n", out, err), 2);
  EXPECT_NE(err.find("unknown command"), std::string::npos) << err;

  // The layout is the window's, or the device's screen: `where` and `shot` see its pixels.
  struct Size {
    const char* options;
    int w, h;
  };
  const Size sizes[] = {
      {"", 1280, 720},
      {"--window 1024x768", 1024, 768},
      {"--fullscreen --screen 2560x1440", 2560, 1440},
      {"--platform android --screen 2400x1080 --dpi 480", 2400, 1080},
      {"--platform iphone --screen 1170x2532 --dpi 460 --window 800x600", 1170, 2532},
  };
  const fs::path png = dir / "frame one.png";
  for (const Size& size : sizes) {
    SCOPED_TRACE(size.options);
    // Without this, a picture left by the previous size could be read in place of a missing one.
    fs::remove(png);
    ASSERT_EQ(run_program("wait 0.5\nwhere Canvas\nshot " + png.string() + "\n", out, err, size.options), 0)
        << err;
    auto where = nlohmann::json::parse(out.substr(0, out.find('\n')));
    EXPECT_EQ(where["x"], 0);
    EXPECT_EQ(where["y"], 0);
    EXPECT_EQ(where["w"], size.w);
    EXPECT_EQ(where["h"], size.h);
    // The PNG's own header: width and height, big-endian, at bytes 16 and 20.
    std::ifstream f(png, std::ios::binary);
    std::string head(24, '\0');
    ASSERT_TRUE(f.read(head.data(), 24));
    auto be32 = [&](int at) {
      int v = 0;
      // The cast matters for bytes above 127: 720 is stored as 0, 0, 2, 208 and gives 2 * 256 +
      // 208, but a signed char would read 208 as -48.
      for (int i = 0; i < 4; ++i) v = v * 256 + static_cast<unsigned char>(head[at + i]);
      return v;
    };
    EXPECT_EQ(head.substr(1, 3), "PNG");
    EXPECT_EQ(be32(16), size.w);
    EXPECT_EQ(be32(20), size.h);
  }
  fs::remove_all(dir);
}
#endif

}  // namespace
