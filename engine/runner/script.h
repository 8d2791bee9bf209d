#pragma once
// Scripted headless runs: one command a line, '#' starts a comment.
//   wait SECONDS | frames N | key NAME | hold NAME SECONDS | axis horizontal|vertical VALUE
//   click NAME | touch NAME | hover NAME | move X Y (screen pixels) | type TEXT | where NAME
//   | drag X0 Y0 X1 Y1 SECONDS (screen pixels, see engine::drive::drag) | shot FILE | dump
//   | quit
// NAME of click/touch/hover/where and FILE of shot are the rest of the line (they may hold
// spaces); TEXT of type is the rest of the line after one space, '#' included. Keys: see
// engine::parse_key. `shot FILE` writes the current frame as a PNG through the shot writer.
// `dump` prints one line of JSON: frame, time, scene, the registered dump sections, the
// sounds played and the log lines since the last dump. `where NAME` prints one line of JSON,
// {"where": NAME, "x", "y", "w", "h"}: the screen rectangle (pixels, top-left origin) of the
// first active object of that name.
#include <functional>
#include <iosfwd>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// A named part of every dump; a later registration under the same name replaces it.
void add_dump_section(const std::string& name, std::function<nlohmann::json()> fn);
nlohmann::json make_dump();

// What `shot FILE` calls: draws the current frame into a PNG file, false when it cannot. A
// run without one fails at its first `shot`.
void set_shot_writer(std::function<bool(const std::string& png_path)> writer);

// Runs the script; returns the process exit code (0, or 2 for a bad command or a missing
// object, with a message on stderr).
int run_script(std::istream& in, std::ostream& out);

}  // namespace engine
