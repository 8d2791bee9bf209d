#pragma once
// A few helper threads that share the tasks of one job with the thread that hands it to them
// (the bands of a large redraw or of a large raster). Helpers sleep between jobs.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine::sdl {

// The cores this process's threads may run on: its CPU affinity where the system keeps one (a
// process confined to some cores, as in a container or under taskset), else every core
// online; at least 1. Threads are counted against it, not against the machine's cores.
int usable_cores();

class WorkTeam {
 public:
  explicit WorkTeam(int helpers);
  ~WorkTeam();
  WorkTeam(const WorkTeam&) = delete;
  WorkTeam& operator=(const WorkTeam&) = delete;

  int helpers() const { return static_cast<int>(threads_.size()); }
  // Runs task(0) .. task(n - 1), each once, on the helpers and the calling thread, and returns
  // when every one has ended. One job at a time; a task must not throw or start another job.
  void run(int n, const std::function<void(int)>& task);

 private:
  void help();
  // Takes tasks of the current job until none is left; true when it ran the job's last one.
  bool take_tasks(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* task_ = nullptr;
  int count_ = 0, next_ = 0, running_ = 0;
  unsigned long job_ = 0;  // which job helpers last saw, so each joins a job once
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace engine::sdl
