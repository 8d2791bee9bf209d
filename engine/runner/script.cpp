/*
 * Reads commands line by line, checks their arguments, drives the engine through engine::drive and
 * writes JSON answers to the output stream. The first bad line ends the run with status 2, and the
 * commands before it have already taken effect. Dump sections and the shot writer live in
 * function-local statics, so they can be registered from elsewhere before the script runs. Making
 * a dump also takes the collected sounds and log lines, so calling make_dump() for any other
 * purpose removes them from the next one.
 */
#include "engine/runner/script.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/json_text.h"
#include "engine/log/log.h"
#include "engine/scene/scene.h"
#include "engine/platform/platform.h"
#include "engine/runner/drive.h"
#include "engine/time/time.h"
#include "engine/ui/layout.h"

namespace engine {

namespace {
std::vector<std::pair<std::string, std::function<nlohmann::json()>>>& sections() {
  static std::vector<std::pair<std::string, std::function<nlohmann::json()>>> s;
  return s;
}

// True only if the whole string is one finite number: "1.5" passes, "1.5s" fails because strtod
// stops at the s, and "nan" or "1e999" fail the finite test. `out` may be overwritten even on
// failure.
bool number(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* e = nullptr;
  out = std::strtod(s.c_str(), &e);
  return *e == 0 && std::isfinite(out);
}

// The screen rectangle of an object (pixels, origin top-left, bounds of its turned corners).
nlohmann::json screen_rect(const std::string& name, const Object& o) {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool first = true;
  for (Vec2 c : ui::canvas_corners(o)) {
    const Vec2 p = ui::canvas_to_screen(c);
    // The first corner sets both ends of the box; otherwise the initial zeros would stretch it to
    // the screen's origin.
    if (first) x0 = x1 = p.x, y0 = y1 = p.y, first = false;
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  // JSON has no way to write infinity or NaN, so such values become 0.
  auto px = [](float v) { return std::isfinite(v) ? std::round(v * 100) / 100 : 0.0; };
  return {{"where", name}, {"x", px(x0)}, {"y", px(y0)}, {"w", px(x1 - x0)}, {"h", px(y1 - y0)}};
}

std::function<bool(const std::string&)>& shot_writer() {
  static std::function<bool(const std::string&)> w;
  return w;
}

// A screen coordinate of a command (any finite number; far off the screen is as good as a
// million pixels off it).
float pixel(double v) { return static_cast<float>(std::clamp(v, -1e6, 1e6)); }

// The rest of the line, without the blanks around it.
std::string rest_of_line(std::istringstream& ls) {
  // With nothing left on the line, `a` stays empty, which the callers report as a missing
  // argument.
  std::string a;
  std::getline(ls >> std::ws, a);
  while (!a.empty() && (a.back() == ' ' || a.back() == '\t')) a.pop_back();
  return a;
}

// JSON strings must be valid UTF-8; invalid bytes become U+FFFD.
nlohmann::json safe_json(const nlohmann::json& j) {
  return parse_json(dump_json(j, -1, /*replace_invalid_utf8=*/true));
}
}  // namespace

void set_shot_writer(std::function<bool(const std::string&)> writer) {
  shot_writer() = std::move(writer);
}

void add_dump_section(const std::string& name, std::function<nlohmann::json()> fn) {
  for (auto& [n, f] : sections())
    if (n == name) {
      // Replaced where it stands, so the section keeps its turn in make_dump().
      f = std::move(fn);
      return;
    }
  sections().emplace_back(name, std::move(fn));
}

nlohmann::json make_dump() {
  nlohmann::json j;
  j["frame"] = clock().frame;
  // Rounded to milliseconds: 100 steps of 1/60 s print as 1.667.
  j["time"] = std::round(clock().time * 1000) / 1000;
  j["scene"] = active_scene();
  // A section named "scene" would overwrite the value set above, while "sounds" and "log" are
  // written afterwards and win over sections of those names.
  for (auto& [n, f] : sections()) j[n] = f();
  auto sounds = nlohmann::json::array();
  for (auto& p : audio::take_played()) sounds.push_back(p.clip);
  j["sounds"] = sounds;
  j["log"] = take_log_lines();
  return j;
}

int run_script(std::istream& in, std::ostream& out) {
  std::string line;
  int lineno = 0;
  // Returns the exit code, so a command can report and leave in one statement.
  auto fail = [&](const std::string& msg) {
    std::cerr << "script line " << lineno << ": " << msg << "\n";
    return 2;
  };
  while (std::getline(in, line)) {
    ++lineno;
    // getline() keeps the '\r' of a CRLF line end, which would otherwise become part of the text
    // of `type`.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // '#' starts a comment, except inside the text of a `type` command.
    size_t first = line.find_first_not_of(" \t");
    // The word must end after its four letters: `type a#b` keeps the "#b", while in `types a#b` it
    // is cut off as a comment.
    bool is_type = first != std::string::npos && line.compare(first, 4, "type") == 0 &&
                   (line.size() == first + 4 || line[first + 4] == ' ' || line[first + 4] == '\t');
    if (auto h = line.find('#'); h != std::string::npos && !is_type) line.erase(h);
    std::istringstream ls(line);
    std::string cmd;
    // Blank and comment-only lines do nothing, but they have been counted, so reported line
    // numbers match the script.
    if (!(ls >> cmd)) continue;
    std::string a, b;
    double v = 0;
    // Numeric commands take exactly their arguments; anything after them is a mistake.
    auto rest_empty = [&] {
      std::string extra;
      return !(ls >> extra);
    };
    if (cmd == "wait") {
      // The order matters: number() fills v before its sign is tested, and rest_empty() comes last
      // because it reads on from the same stream.
      if (!(ls >> a) || !number(a, v) || v < 0 || !rest_empty()) return fail("wait needs SECONDS");
      drive::seconds(v);
    } else if (cmd == "frames") {
      // The upper bound keeps the cast to int in range; the floor test turns down 2.5 but lets 3.0
      // or 3e2 through.
      if (!(ls >> a) || !number(a, v) || v < 0 || v > 1e7 || v != std::floor(v) || !rest_empty())
        return fail("frames needs a whole number N");
      drive::frames(static_cast<int>(v));
    } else if (cmd == "key" || cmd == "hold") {
      Key k;
      if (!(ls >> a)) return fail(cmd + " needs a key NAME");
      if (!parse_key(a, k)) return fail("unknown key: " + a);
      if (cmd == "key") {
        if (!rest_empty()) return fail("key takes one NAME");
        drive::key(k);
      } else {
        if (!(ls >> b) || !number(b, v) || v < 0 || !rest_empty())
          return fail("hold needs NAME SECONDS");
        drive::hold(k, v);
      }
    } else if (cmd == "axis") {
      if (!(ls >> a >> b) || !number(b, v) || !rest_empty())
        return fail("axis needs horizontal|vertical VALUE");
      // tolower() is undefined for negative values other than EOF, hence the cast to unsigned
      // char.
      for (auto& ch : a) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      if (a == "horizontal") drive::axis("Horizontal", static_cast<float>(v));
      else if (a == "vertical") drive::axis("Vertical", static_cast<float>(v));
      else return fail("unknown axis: " + a);
    } else if (cmd == "where") {
      a = rest_of_line(ls);
      if (a.empty()) return fail("where needs an object NAME");
      Object* o = drive::object_named(a);
      if (!o) return fail("no active object named '" + a + "'");
      out << dump_json(safe_json(screen_rect(a, *o))) << "\n" << std::flush;
    } else if (cmd == "click" || cmd == "touch" || cmd == "hover") {
      a = rest_of_line(ls);
      if (a.empty()) return fail(cmd + " needs an object NAME");
      // Looked up afresh for each command, since frames run by earlier commands may have destroyed
      // or deactivated the object.
      Object* o = drive::object_named(a);
      if (!o) return fail("no active object named '" + a + "'");
      if (cmd == "click") drive::click(*o);
      else if (cmd == "touch") drive::touch(*o);
      else drive::hover(*o);
    } else if (cmd == "move") {
      double x = 0, y = 0;
      if (!(ls >> a >> b) || !number(a, x) || !number(b, y) || !rest_empty())
        return fail("move needs X Y");
      drive::move({pixel(x), pixel(y)});
    } else if (cmd == "drag") {
      double c[5];
      bool ok = true;
      // Once a token is missing or malformed, `ok` stops further reads and parts of c stay unset;
      // the check below therefore tests `ok` before it looks at c[4].
      for (double& x : c) ok = ok && (ls >> a) && number(a, x);
      if (!ok || c[4] < 0 || !rest_empty()) return fail("drag needs X0 Y0 X1 Y1 SECONDS");
      drive::drag({pixel(c[0]), pixel(c[1])}, {pixel(c[2]), pixel(c[3])}, c[4]);
    } else if (cmd == "shot") {
      a = rest_of_line(ls);
      if (a.empty()) return fail("shot needs a FILE");
      if (!shot_writer()) return fail("shot: this run draws no frames");
      if (!shot_writer()(a)) return fail("shot: cannot write " + a);
    } else if (cmd == "type") {
      std::getline(ls, a);
      // Drops just the one separator, so further blanks are typed as they stand; a bare `type`
      // sends an empty text.
      if (!a.empty() && (a.front() == ' ' || a.front() == '\t')) a.erase(0, 1);
      drive::type(a);
    } else if (cmd == "dump") {
      if (!rest_empty()) return fail("dump takes no arguments");
      out << dump_json(safe_json(make_dump())) << "\n" << std::flush;
    } else if (cmd == "quit") {
      if (!rest_empty()) return fail("quit takes no arguments");
      return 0;
    } else {
      return fail("unknown command: " + cmd);
    }
    // Commands may run frames in which the app asks to quit; the rest of the script is then
    // skipped and the run counts as a success.
    if (platform().quit_requested()) return 0;
  }
  return 0;
}

}  // namespace engine
