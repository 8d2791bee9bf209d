/*
 * Echoes and stores lines under one mutex, so lines from different threads do not mix.
 */
#include "engine/log/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {
std::mutex g_mutex;
std::vector<std::string> g_lines;
std::atomic<bool> g_to_stderr{true};
constexpr std::size_t kMaxKept = 100000;  // bound memory if nobody takes the lines
}  // namespace

void log(std::string_view line) {
  std::lock_guard lock(g_mutex);
  if (g_to_stderr.load()) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  // Drops the oldest half at once, so the costly shift happens once per 50000 further lines rather
  // than on each one.
  if (g_lines.size() >= kMaxKept) g_lines.erase(g_lines.begin(), g_lines.begin() + kMaxKept / 2);
  g_lines.emplace_back(line);
}

std::vector<std::string> take_log_lines() {
  std::lock_guard lock(g_mutex);
  std::vector<std::string> out;
  out.swap(g_lines);
  return out;
}

void set_log_to_stderr(bool on) { g_to_stderr.store(on); }

}  // namespace engine
