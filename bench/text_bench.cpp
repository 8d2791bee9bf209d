// Laying out a reading: about 2,000 characters with tags, font size 42, a 600-unit-wide label.
// Target: under 0.3 ms per layout (parse included).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/text/layout.h"

namespace {

// Builds the same text on every call, exactly 2,000 bytes long, so runs can be compared.
std::string reading() {
  const char* sentences[] = {
      "The heart line is long and deep, curving gently up towards the index finger. ",
      "<b>Warmth</b> comes easily to you and you give it freely to the people around you. ",
      "Your head line runs straight across the palm, a sign of clear and practical thinking. ",
      "<color=#803060>Friends</color> rely on your judgement when decisions are hard. ",
      "A fork at the end of the life line tells of a journey, or of a change of home. ",
      "<u>Patience</u> is one of your strengths, though you rarely speak about it. ",
  };
  std::string s = "<size=50><sprite=4> <b>Heart Line</b></size><br><br>";
  // Runs until the text has at least 2,000 bytes, so the resize below can only cut, never pad with
  // null bytes. Six sentences against a break after every fifth make the paragraphs end
  // differently: i = 4 ends on sentences[4], i = 9 on sentences[3], i = 14 on sentences[2].
  for (int i = 0; s.size() < 2000; ++i) {
    s += sentences[i % 6];
    if (i % 5 == 4) s += "<br><br>";
  }
  s.resize(2000);  // may cut a tag: the layout must cope with that too
  return s;
}

void BM_LayoutReading(benchmark::State& state) {
  const std::string text = reading();
  engine::TextStyle style;
  style.font_size = 42;
  benchmark::DoNotOptimize(engine::layout_text(style, text, 600, 4000));  // warm the glyph cache
  int lines = 0;
  for (auto _ : state) {
    engine::TextLayout l = engine::layout_text(style, text, 600, 4000);
    // Kept outside the loop so the counter can report the last pass's line count.
    lines = l.line_count;
    benchmark::DoNotOptimize(l);
  }
  state.counters["lines"] = lines;
}
BENCHMARK(BM_LayoutReading)->Unit(benchmark::kMicrosecond);

// Uses the text and width of BM_LayoutReading, with 42 as the upper limit instead of the fixed
// size, and 1500 in place of 4000 as the last argument.
void BM_LayoutReadingAutoSize(benchmark::State& state) {
  const std::string text = reading();
  engine::TextStyle style;
  style.auto_size = true;
  style.max_font_size = 42;
  // The same call once untimed, so first-use costs stay out of the loop.
  benchmark::DoNotOptimize(engine::layout_text(style, text, 600, 1500));
  for (auto _ : state) benchmark::DoNotOptimize(engine::layout_text(style, text, 600, 1500));
}
BENCHMARK(BM_LayoutReadingAutoSize)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
