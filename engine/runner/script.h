#pragma once
// Scripted headless runs: one command a line, '#' starts a comment.
//   wait SECONDS | frames N | key NAME | hold NAME SECONDS | axis horizontal|vertical VALUE
//   click NAME | touch NAME | hover NAME | move X Y (screen pixels) | type TEXT | where NAME
//   | dump | quit
// NAME of click/touch/hover is the rest of the line (names may hold spaces); TEXT of type is
// the rest of the line after one space, '#' included. Keys: see engine::parse_key.
// `dump` prints one line of JSON: frame, time, scene, the registered dump sections, the
// sounds played and the log lines since the last dump. `where NAME` prints one line of JSON,
// {"where": NAME, "x", "y", "w", "h"}: the screen rectangle (pixels, top-left origin) of the
// first active object of that name.
#include <functional>
#include <iosfwd>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// A named part of every dump; a later registration under the same name replaces it.
void add_dump_section(const std::string& name, std::function<nlohmann::json()> fn);
nlohmann::json make_dump();

// Runs the script; returns the process exit code (0, or 2 for a bad command or a missing
// object, with a message on stderr).
int run_script(std::istream& in, std::ostream& out);

}  // namespace engine
