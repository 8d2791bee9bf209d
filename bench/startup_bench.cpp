// Start-up: process start to the first presented frame, of the app's window and of a bare
// SDL2 program (one window, one cleared frame) in the same run, with the software renderer at
// 1920 x 1080. Each iteration starts both once; the benchmark's time is the app's, and the
// counters give the medians and their ratio.
//
//   ./startup_bench                (under an X display, or with SDL_VIDEODRIVER=dummy)
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {


// The bare program: a window, a software renderer, one cleared frame, then the same report
// line as the app gives.
int bare_window() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1920, 1080, 0);
  SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE) : nullptr;
  if (!r) return 1;
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  std::printf("first present\n");
  std::fflush(stdout);
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}

// Milliseconds from spawning argv to its first line on stdout; negative when it gave none.
double time_to_first_line(std::vector<std::string> args) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fd[1], 1);
  posix_spawn_file_actions_addclose(&fa, fd[0]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fd[1]);
  double ms = -1;
  if (rc == 0) {
    char c = 0;
    while (read(fd[0], &c, 1) == 1)
      if (c == '\n') {
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        break;
      }
    while (read(fd[0], &c, 1) == 1) {
    }
    int st = 0;
    waitpid(pid, &st, 0);
  }
  close(fd[0]);
  return ms;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_StartToFirstPresent(benchmark::State& state) {
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("VELLMIRA_QUIT_AT_FIRST_PRESENT", "1", 1);
  std::vector<double> app, bare;
  for (auto _ : state) {
    double b = time_to_first_line({"/proc/self/exe", "--bare-window"});
    double a = time_to_first_line({VELLMIRA_BIN, "--window", "1920x1080"});
    if (a < 0 || b < 0) {
      state.SkipWithError("a program gave no first-present line");
      return;
    }
    bare.push_back(b);
    app.push_back(a);
    state.SetIterationTime(a / 1000.0);
  }
  state.counters["app_ms"] = median(app);
  state.counters["bare_ms"] = median(bare);
  state.counters["ratio"] = median(bare) > 0 ? median(app) / median(bare) : 0;
  std::printf(
      "start to first present: app %.1f ms, bare SDL window %.1f ms, ratio %.2f (medians of %zu)\n",
      median(app), median(bare), median(bare) > 0 ? median(app) / median(bare) : 0.0, app.size());
}

BENCHMARK(BM_StartToFirstPresent)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--bare-window") == 0) return bare_window();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
