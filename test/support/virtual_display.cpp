/*
 * Runs an Xvfb as a child process for as long as the object lives and learns its display number
 * through a pipe. The constructor finds the program on PATH, spawns it and reads up to the
 * newline; a step that fails leaves the name empty and a reason set. The destructor ends the child
 * and reaps it.
 */
#include "test/support/virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

extern char** environ;

namespace vmtest {

std::string find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream in(path ? path : "");
  for (std::string dir; std::getline(in, dir, ':');)
    if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0)
      return std::filesystem::path(dir) / program;
  return {};
}

VirtualDisplay::VirtualDisplay(const std::string& screen) {
  const std::string xvfb = find_on_path("Xvfb");
  if (xvfb.empty()) {
    why_not_ = "Xvfb is not installed (scripts/bootstrap installs it)";
    return;
  }
  int fd[2];
  if (pipe2(fd, O_CLOEXEC) != 0) {
    why_not_ = "no pipe for Xvfb";
    return;
  }
  // -displayfd: Xvfb takes a free display number and writes it to that descriptor once it
  // accepts connections.
  std::vector<std::string> args{xvfb, "-displayfd", "3",         "-screen",
                                "0",  screen,       "-nolisten", "tcp"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd[1], 3);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&fa);
  // With the parent's copy of the write end closed, an Xvfb that exits early gives end of file,
  // and the loop below stops without waiting out its poll.
  close(fd[1]);
  std::string number;
  pollfd p{fd[0], POLLIN, 0};
  // Waits at most ten seconds for each byte; "99" and a newline end as the name ":99".
  for (char c; pid_ > 0 && poll(&p, 1, 10000) == 1 && read(fd[0], &c, 1) == 1 && c != '\n';)
    number += c;
  close(fd[0]);
  if (number.empty()) {
    why_not_ = "Xvfb did not start";
    return;
  }
  name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace vmtest
