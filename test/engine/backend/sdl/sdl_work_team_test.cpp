// The helper threads that share a job's tasks with the thread that hands it out.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "engine/backend/sdl/work_team.h"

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
