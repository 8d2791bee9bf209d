#pragma once
// Debug log: every line goes to stderr and is kept for the scripted-run dump.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Writes one line to stderr and keeps it until take_log_lines().
void log(std::string_view line);

// Returns the lines collected since the last call and clears the list.
std::vector<std::string> take_log_lines();

// When false, lines are collected but not echoed to stderr (tests, quiet runs). Default true.
void set_log_to_stderr(bool on);

}  // namespace engine
