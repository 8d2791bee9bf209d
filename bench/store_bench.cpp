// Cost of one save point and of the start-up read, with a store shaped like the app's
// (53 keys, five 156-value answers texts), so fsync's share of a save is visible.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "engine/store/store.h"

namespace fs = std::filesystem;

namespace {

// Makes a new folder on every call, so runs don't share files; the caller removes it. mkdtemp
// overwrites the six X's in place, which is why it gets tmpl's own buffer and why tmpl then holds
// the real path.
fs::path temp_folder() {
  std::string tmpl = (fs::temp_directory_path() / "vm_store_bench_XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  return tmpl;
}

// Gives 7 single keys, 9 for each of 5 users and 1 for achievements: 7 + 45 + 1 = 53. Each answers
// text is 156 digits with a "|" after each, 312 characters.
void fill(engine::PreferenceStore& s) {
  std::string answers;
  for (int i = 0; i < 156; ++i) answers += std::to_string(i % 7) + "|";
  for (const char* k : {"GL_FIRST_SAVE", "language", "demo_gdpr_consent", "sound_mute",
                        "music_mute", "user_selected", "agreed_policy"})
    s.set_int(k, 1);
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    s.set_string("user_name" + n, "no name");
    s.set_string("user_surname" + n, "no name");
    s.set_int("user_gender" + n, 0);
    s.set_int("user_birthDay" + n, 1);
    s.set_int("user_birthMonth" + n, 1);
    s.set_int("user_birthYear" + n, 1980);
    s.set_string("string_user" + n + "_answers", answers);
    s.set_string("string_email" + n, "someone" + n + "@example.invalid");
    s.set_int("agreed_subscribe" + n, 0);
  }
  s.set_string("SV_ACHIEVEMENTS", "0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|0|");
}

void BM_FileStoreSave(benchmark::State& state) {
  const fs::path dir = temp_folder();
  engine::FileStore store(dir);
  fill(store);
  for (auto _ : state) benchmark::DoNotOptimize(store.save());
  fs::remove_all(dir);
}
BENCHMARK(BM_FileStoreSave)->Unit(benchmark::kMillisecond);

void BM_FileStoreLoad(benchmark::State& state) {
  const fs::path dir = temp_folder();
  {
    // This store goes out of scope before the timed loop, so the loop works from what save() left
    // in the folder.
    engine::FileStore store(dir);
    fill(store);
    store.save();
  }
  for (auto _ : state) {
    // Constructed anew on each pass, so its construction and destruction are both in the measured
    // time.
    engine::FileStore store(dir);
    benchmark::DoNotOptimize(store.values().size());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_FileStoreLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
