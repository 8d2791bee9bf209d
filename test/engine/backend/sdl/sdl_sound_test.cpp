// Sound on SDL's dummy audio driver: clips load by name once (ahead, on the loader thread, or
// at their first play), voices play, loop, stop and report whether they are playing; a
// missing or unreadable clip plays nothing.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/backend/sdl/sound.h"
#include "engine/log/log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A 16-bit WAV of silence, `seconds` long.
void write_wav(const fs::path& p, float seconds, uint32_t rate = 22050, uint16_t channels = 1) {
  const uint32_t n = static_cast<uint32_t>(seconds * rate), bytes = n * 2 * channels;
  std::ofstream f(p, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4), u32(36 + bytes), f.write("WAVE", 4);
  f.write("fmt ", 4), u32(16), u16(1), u16(channels), u32(rate), u32(rate * 2 * channels),
      u16(static_cast<uint16_t>(2 * channels)), u16(16);
  f.write("data", 4), u32(bytes);
  std::string zeros(bytes, '\0');
  f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
}

class SdlSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_log_to_stderr(false);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);  // the driver CI uses, unless the caller chose one
    take_log_lines();
    dir = fs::temp_directory_path() / ("vm_sdl_sounds_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    write_wav(dir / "click.wav", 0.05f);
    write_wav(dir / "music_start.wav", 0.05f);
    sound = sdl::SdlSound::open(dir);
    if (!sound) GTEST_SKIP() << "no audio device here";
  }
  void TearDown() override {
    sound.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    set_log_to_stderr(true);
  }
  fs::path dir;
  std::unique_ptr<sdl::SdlSound> sound;
};

TEST_F(SdlSoundTest, VoicesPlayLoopAndStop) {
  int once = sound->play("click", false, 1);
  int loop = sound->play("music_start", true, 0.5f);
  ASSERT_GT(once, 0);
  ASSERT_GT(loop, 0);
  EXPECT_NE(once, loop);
  EXPECT_TRUE(sound->is_playing(loop));
  // The short clip ends by itself; the looping one plays on until stopped.
  for (int i = 0; i < 100 && sound->is_playing(once); ++i) SDL_Delay(10);
  EXPECT_FALSE(sound->is_playing(once));
  EXPECT_TRUE(sound->is_playing(loop));
  sound->set_volume(loop, 0.2f);
  sound->stop(loop);
  EXPECT_FALSE(sound->is_playing(loop));
  sound->stop(loop);  // twice is harmless
  EXPECT_FALSE(sound->is_playing(12345));
}

TEST_F(SdlSoundTest, AMissingClipPlaysNothingAndIsLoggedOnce) {
  EXPECT_EQ(sound->play("no_such_sound", false, 1), 0);
  EXPECT_EQ(sound->play("no_such_sound", false, 1), 0);
  EXPECT_FALSE(sound->is_playing(0));
  int lines = 0;
  for (auto& l : take_log_lines()) lines += l.find("no_such_sound") != std::string::npos;
  EXPECT_EQ(lines, 1);
}

// Plays race the loader: right after the open, while it reads the folder, and again once it
// is done. Each clip plays every time; a file that is not a sound plays nothing, once logged.
TEST_F(SdlSoundTest, ClipsPlayWhileTheLoaderReadsTheFolderAndAfter) {
  sound.reset();
  for (int i = 0; i < 12; ++i)
    write_wav(dir / ("clip" + std::to_string(i) + ".wav"), 0.02f * static_cast<float>(i + 1));
  std::ofstream(dir / "broken.wav") << "not a sound";
  for (int round = 0; round < 3; ++round) {
    take_log_lines();
    sound = sdl::SdlSound::open(dir);
    ASSERT_TRUE(sound);
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 11; i >= 0; --i)
        EXPECT_GT(sound->play("clip" + std::to_string(i), false, 1), 0)
            << "round " << round << " pass " << pass << " clip " << i << ": " << SDL_GetError();
      EXPECT_EQ(sound->play("broken", false, 1), 0);
      if (pass == 0) SDL_Delay(100);  // the loader has the rest by now
    }
    sound.reset();  // with the loader perhaps still at work
    int broken = 0;
    const auto lines = take_log_lines();
    for (auto& l : lines) broken += l.find("broken") != std::string::npos;
    if (HasFailure())
      for (auto& l : lines) ADD_FAILURE() << "logged: " << l;
    EXPECT_GE(broken, 1);
    EXPECT_LE(broken, 2);  // "cannot load" and, when the play read it, "no playable file"
  }
}

TEST_F(SdlSoundTest, ManyVoicesAtOnceNeverFail) {
  // More voices than the channels it starts with: channels are added, up to a limit past which
  // plays return "none" rather than failing.
  int ok = 0;
  for (int i = 0; i < 100; ++i) ok += sound->play("music_start", true, 1) > 0;
  EXPECT_GE(ok, 32);
  EXPECT_LE(ok, 64);
}

// Music is held decoded only while it plays: a loop that no channel plays any more (stopped,
// or left while another starts) gives its samples back, and plays again at once when asked,
// read again then; a loop still playing beside another is kept, and so is a short clip.
TEST_F(SdlSoundTest, MusicIsHeldOnlyWhileItPlays) {
  sound.reset();
  for (const char* clip : {"tune_a", "tune_b", "tune_c"})
    write_wav(dir / (std::string(clip) + ".wav"), 1.0f);
  sound = sdl::SdlSound::open(dir);
  ASSERT_TRUE(sound);
  for (const char* clip : {"click", "music_start", "tune_a", "tune_b", "tune_c"})
    sound->stop(sound->play(clip, false, 0));  // each read once, none as music yet
  const size_t tune = 22050 * 2, all = sound->held_bytes();
  ASSERT_GE(all, 3 * tune);
  auto held_tunes = [&] { return (sound->held_bytes() + tune / 2 - (all - 3 * tune)) / tune; };

  int a = sound->play("tune_a", true, 1);
  EXPECT_EQ(held_tunes(), 3u) << "music not played before is kept for its first play";
  int b = sound->play("tune_b", true, 1);
  EXPECT_EQ(held_tunes(), 3u) << "a loop still playing is kept";
  sound->stop(a);
  EXPECT_EQ(held_tunes(), 2u) << "a stopped loop is released";
  int c = sound->play("tune_c", true, 1);
  EXPECT_EQ(held_tunes(), 2u);
  sound->stop(b);
  EXPECT_EQ(held_tunes(), 1u);
  a = sound->play("tune_a", true, 1);
  ASSERT_GT(a, 0);
  EXPECT_TRUE(sound->is_playing(a)) << "released music plays again at once";
  EXPECT_TRUE(sound->is_playing(c));
  EXPECT_EQ(held_tunes(), 2u);
  sound->stop(c);
  sound->stop(a);
  EXPECT_EQ(held_tunes(), 0u);
  EXPECT_GT(sound->play("click", false, 1), 0) << "short clips are never released";
  EXPECT_EQ(held_tunes(), 0u);
  int lines = 0;
  for (auto& l : take_log_lines()) lines += l.find("tune_") != std::string::npos;
  EXPECT_EQ(lines, 0);
}

// Clips are held in the device's format, the highest rate and the most channels of the
// folder's clips: a second of mono 16-bit at 22050 Hz holds 44100 bytes, not twice that in
// stereo or at a faster rate, nor a conversion buffer of many times that; a folder
// with a faster or a stereo clip runs at its rate and in stereo.
TEST_F(SdlSoundTest, ClipsHoldTheirSamplesInTheFoldersFormat) {
  const struct {
    uint32_t slow, fast;     // the rates of the folder's two clips
    uint16_t channels;       // of the faster one
    int rate, channels_out;  // of the device
  } cases[] = {{22050, 22050, 1, 22050, 1}, {22050, 44100, 1, 44100, 1}, {8000, 16000, 2, 16000, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fast);
    sound.reset();
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_wav(dir / "slow.wav", 1.0f, c.slow);
    write_wav(dir / "fast.wav", 1.0f, c.fast, c.channels);
    sound = sdl::SdlSound::open(dir);
    ASSERT_TRUE(sound);
    const int rate = sound->device_spec().freq, channels = sound->device_spec().channels;
    const SDL_AudioFormat format = sound->device_spec().format;
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(channels, c.channels_out);
    ASSERT_GT(sound->play("slow", false, 1), 0);
    ASSERT_GT(sound->play("fast", false, 1), 0);
    const size_t second = static_cast<size_t>(rate) * static_cast<size_t>(channels) *
                          SDL_AUDIO_BITSIZE(format) / 8;
    EXPECT_GE(sound->held_bytes(), 2 * second);
    EXPECT_LE(sound->held_bytes(), 2 * second + 2 * 4096);
  }
}

}  // namespace
