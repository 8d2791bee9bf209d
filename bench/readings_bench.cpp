// The longest reading: test 13 with every option ticked, composed, resolved in English and
// laid out on the single reading card's text label. Target: under 1 ms for all three.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/ui/text.h"
#include "src/core/globals.h"
#include "src/core/language.h"
#include "src/readings/functions_testing.h"
#include "src/readings/outcome.h"
#include "test/support/harness.h"

namespace {

using vellmira::globals;

globals::Answers every_mark() {
  globals::Answers a{};
  a[106] = 3;
  for (int head : {107, 114, 119, 124, 130}) a[head] = 2;
  for (int first : {108, 115, 120, 125, 131})
    for (int s = first; s < 138 && s != 114 && s != 119 && s != 124 && s != 130; ++s) a[s] = 1;
  return a;
}

void BM_LongestReadingOnTheCard(benchmark::State& state) {
  vmtest::Harness h;
  if (!h.boot({.scene = "tests"})) {
    state.SkipWithError("scene tests did not boot");
    return;
  }
  globals::language = 1;
  auto* card = h.get<vellmira::outcome>("outcome");
  engine::Text* label = card ? card->txt_big_text.get() : nullptr;
  if (!label) {
    state.SkipWithError("no reading card");
    return;
  }
  const globals::Answers answers = every_mark();
  size_t chars = 0;
  int lines = 0;
  bool flip = false;
  for (auto _ : state) {
    // A different name each time, so the label lays the text out afresh.
    flip = !flip;
    std::string code = vellmira::functions_testing::compose(&answers, 13, 1, flip ? "Anna" : "Anne");
    std::string text = vellmira::languageSet::Resolve(code);
    label->set_text(text);
    lines = label->line_count();
    chars = text.size();
    benchmark::DoNotOptimize(lines);
  }
  state.counters["chars"] = static_cast<double>(chars);
  state.counters["lines"] = lines;
}
BENCHMARK(BM_LongestReadingOnTheCard)->Unit(benchmark::kMicrosecond);

void BM_ComposeOnly(benchmark::State& state) {
  const globals::Answers answers = every_mark();
  for (auto _ : state)
    benchmark::DoNotOptimize(vellmira::functions_testing::compose(&answers, 13, 1, "Anna"));
}
BENCHMARK(BM_ComposeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
