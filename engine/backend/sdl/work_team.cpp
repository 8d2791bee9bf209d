/*
 * Hands out the task indices of one job under a single mutex. run() publishes the job and wakes
 * the helpers; it and help() both draw indices through take_tasks(), which lets go of the mutex
 * only while a task runs. Each job gets a new number, by which a helper tells it from one it has
 * already joined.
 */
#include "engine/backend/sdl/work_team.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <system_error>

namespace engine::sdl {

int usable_cores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
#endif
  // hardware_concurrency() may give 0 when it cannot tell.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

WorkTeam::WorkTeam(int helpers) {
  for (int i = 0; i < helpers; ++i) {
    try {
      threads_.emplace_back([this] { help(); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those there and the caller share the tasks
    }
  }
}

WorkTeam::~WorkTeam() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkTeam::run(int n, const std::function<void(int)>& task) {
  if (n <= 0) return;
  if (threads_.empty() || n == 1) {
    for (int i = 0; i < n; ++i) task(i);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  task_ = &task, count_ = n, next_ = 0, running_ = 0, ++job_;
  wake_.notify_all();
  take_tasks(lock);
  // Every task was taken; wait for those still running on helpers.
  done_.wait(lock, [&] { return running_ == 0; });
  // Cleared under the mutex, so a helper that wakes late finds no task and sleeps on instead of
  // joining a finished job.
  task_ = nullptr;
}

bool WorkTeam::take_tasks(std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
    const int i = next_++;
    // Counted before the mutex is let go, so run() cannot see 0 running while this task has yet to
    // start.
    ++running_;
    lock.unlock();
    (*task_)(i);
    lock.lock();
    --running_;
  }
  return running_ == 0;
}

void WorkTeam::help() {
  unsigned long seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || (job_ != seen && task_); });
    if (stop_) return;
    seen = job_;
    if (take_tasks(lock)) done_.notify_all();
  }
}

}  // namespace engine::sdl
