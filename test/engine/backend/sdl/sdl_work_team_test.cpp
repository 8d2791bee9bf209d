// The helper threads that share a job's tasks with the thread that hands it out.
#include <gtest/gtest.h>
#if defined(__linux__)
#include <sched.h>
#endif

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "engine/backend/sdl/work_team.h"

using engine::sdl::usable_cores;
using engine::sdl::WorkTeam;

// Every task of every job runs once, on the caller or a helper, and a job ends only when all
// of its tasks have; jobs of any size follow each other.
TEST(WorkTeamTest, EachTaskOfEachJobRunsOnceBeforeTheJobEnds) {
  for (int helpers : {0, 1, 3}) {
    WorkTeam team(helpers);
    EXPECT_EQ(team.helpers(), helpers);
    std::set<std::thread::id> threads;
    std::mutex mutex;
    for (int job = 0; job < 200; ++job) {
      const int n = job % 13;
      std::vector<std::atomic<int>> runs(static_cast<size_t>(n));
      team.run(n, [&](int i) {
        if (i % 4 == 0) std::this_thread::yield();
        runs[static_cast<size_t>(i)].fetch_add(1);
        std::lock_guard<std::mutex> lock(mutex);
        threads.insert(std::this_thread::get_id());
      });
      for (int i = 0; i < n; ++i)
        ASSERT_EQ(runs[static_cast<size_t>(i)].load(), 1)
            << helpers << " helpers, job " << job << ", task " << i;
    }
    EXPECT_LE(threads.size(), static_cast<size_t>(helpers) + 1);
    EXPECT_TRUE(threads.count(std::this_thread::get_id()));
  }
}

// The cores counted are those the thread may run on: confined to one (or to two), it counts
// one (or two), not the machine's.
TEST(WorkTeamTest, TheCoresCountedAreThoseTheProcessMayRunOn) {
  EXPECT_GE(usable_cores(), 1);
#if defined(__linux__)
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  std::vector<int> allowed;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) allowed.push_back(c);
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(usable_cores(), static_cast<int>(allowed.size()));
  for (size_t n = 1; n <= std::min<size_t>(2, allowed.size()); ++n) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (size_t i = 0; i < n; ++i) CPU_SET(allowed[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(usable_cores(), static_cast<int>(n));
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
#endif
}
