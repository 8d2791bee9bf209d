// Sound on SDL's dummy audio driver: clips load by name once (ahead, on the loader thread, or
// at their first play), voices play, loop, stop and report whether they are playing; a
// missing or unreadable clip plays nothing.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/backend/sdl/sound.h"
#include "engine/log/log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct WavFormat {
  uint16_t tag = 1;  // 1: integer PCM, 3: float
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
};

// A WAV file: its format chunk, then a data chunk holding `data` that says it holds `declared`
// bytes (data's own size when negative), and a RIFF size to match (at most 4 GB).
std::string wav_bytes(const WavFormat& f, const std::string& data, int64_t declared = -1) {
  const uint32_t size = declared < 0 ? static_cast<uint32_t>(data.size())
                                     : static_cast<uint32_t>(declared);
  std::string out;
  auto u32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  const uint16_t block = static_cast<uint16_t>(f.bits / 8 * f.channels);
  out += "RIFF", u32(std::min<uint64_t>(36ull + size, UINT32_MAX)), out += "WAVE";
  out += "fmt ", u32(16), u16(f.tag), u16(f.channels), u32(f.rate), u32(f.rate * block), u16(block),
      u16(f.bits);
  out += "data", u32(size);
  return out + data;
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Samples of `bits` bits as a WAV file holds them: 8-bit ones unsigned, about 128.
std::string samples(const std::vector<int>& values, uint16_t bits = 16) {
  std::string out;
  for (int v : values)
    if (bits == 8) out += static_cast<char>(v + 128);
    else {
      const int16_t s = static_cast<int16_t>(v);
      out.append(reinterpret_cast<const char*>(&s), 2);
    }
  return out;
}

// A 16-bit WAV of silence, `seconds` long.
void write_wav(const fs::path& p, float seconds, uint32_t rate = 22050, uint16_t channels = 1) {
  const auto bytes = static_cast<size_t>(seconds * static_cast<float>(rate)) * 2 * channels;
  write_file(p, wav_bytes({1, channels, rate, 16}, std::string(bytes, '\0')));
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
  EXPECT_EQ(ok, 64);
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

// A device that cannot be opened leaves sound off, said once, and SDL's audio as it was; a
// folder that is not there opens the device in its default format, and each clip asked for
// plays nothing, said once.
TEST_F(SdlSoundTest, NoDeviceOrNoFolderPlaysNothing) {
  sound.reset();
  const Uint32 audio_before = SDL_WasInit(SDL_INIT_AUDIO);
  const std::string driver = SDL_getenv("SDL_AUDIODRIVER") ? SDL_getenv("SDL_AUDIODRIVER") : "";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", (dir / "no_such_folder" / "out.raw").c_str(), 1);
  take_log_lines();
  EXPECT_FALSE(sdl::SdlSound::open(dir));
  ::setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  const auto lines = take_log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("sound is off"), std::string::npos) << lines[0];
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), audio_before);

  sound = sdl::SdlSound::open(dir / "no_such_folder");
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->device_spec().freq, 44100);
  EXPECT_EQ(sound->device_spec().channels, 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(sound->play("click", true, 1), 0);
  EXPECT_EQ(take_log_lines().size(), 1u);
}

// Files that are not sounds SDL can read, or whose header lies, play nothing and are logged;
// clips of other formats than the device's play converted. What they hold is the samples
// their files have, not what a header says.
TEST_F(SdlSoundTest, DamagedOrOddFilesNeverFail) {
  sound.reset();
  const std::string second(44100, '\x10');  // a second of 16-bit mono at 22050 Hz
  const struct {
    const char* name;
    std::string bytes;
    bool plays;
  } cases[] = {
      {"text", "not a sound", false},
      {"header_only", wav_bytes({}, "").substr(0, 30), false},
      {"truncated", wav_bytes({}, second).substr(0, 1000), true},
      {"says_4_gb", wav_bytes({}, second.substr(0, 500), 0xfffffff0u), true},
      {"odd_length", wav_bytes({}, second.substr(0, 501)), true},
      {"no_channels", wav_bytes({1, 0, 22050, 16}, second), false},
      {"nine_channels", wav_bytes({1, 9, 22050, 16}, second.substr(0, 9 * 2 * 100)), false},
      {"rate_1_hz", wav_bytes({1, 1, 1, 16}, second), false},
      {"mp3_inside", wav_bytes({0x55, 1, 22050, 16}, second), false},
      {"eight_bit_stereo", wav_bytes({1, 2, 11025, 8}, second), true},
      {"float_48k", wav_bytes({3, 2, 48000, 32}, std::string(48000 * 8 / 10, '\0')), true},
      {"twenty_four_bit", wav_bytes({1, 1, 22050, 24}, second.substr(0, 3000)), true},
  };
  for (const auto& c : cases) write_file(dir / (std::string(c.name) + ".wav"), c.bytes);
  take_log_lines();
  sound = sdl::SdlSound::open(dir);
  ASSERT_TRUE(sound);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int voice = sound->play(c.name, false, 1);
    EXPECT_EQ(voice > 0, c.plays);
    EXPECT_EQ(sound->play(c.name, false, 1) > 0, c.plays) << "a second play";
  }
  EXPECT_LT(sound->held_bytes(), size_t{4} << 20);
  const auto lines = take_log_lines();
  for (const auto& c : cases) {
    int logged = 0;
    for (const auto& l : lines)
      logged += l.find(std::string("/") + c.name + ".wav") != std::string::npos;
    EXPECT_EQ(logged, c.plays ? 0 : 1) << c.name;
  }
}

// SDL's disk driver writes what the device is given to a file, as fast as it takes it: `run`
// plays on a device opened on `dir`, calling `wait` to let a few buffers pass, and what the
// device was given comes back as 16-bit mono samples (the folder's clips are all mono).
std::vector<int16_t> record(const fs::path& dir,
                            const std::function<void(sdl::SdlSound&, const std::function<void()>&)>& run) {
  const fs::path out = dir / "out.raw";
  const std::string driver = SDL_getenv("SDL_AUDIODRIVER") ? SDL_getenv("SDL_AUDIODRIVER") : "";
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "2", 1);  // milliseconds a buffer
  // The driver warns on stderr that it writes to a file, at each open.
  const SDL_LogPriority said = SDL_LogGetPriority(SDL_LOG_CATEGORY_AUDIO);
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
  auto sound = sdl::SdlSound::open(dir);
  ::setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, said);
  if (!sound) {
    ADD_FAILURE() << "the disk driver did not open";
    return {};
  }
  EXPECT_STREQ(SDL_GetCurrentAudioDriver(), "disk");
  EXPECT_EQ(sound->device_spec().channels, 1);
  auto wait = [&] {  // eight buffers of 1024 mono frames, or at most 5 s
    std::error_code ec;
    const auto from = fs::file_size(out, ec);
    for (int i = 0; i < 2500 && fs::file_size(out, ec) < from + 8 * 2048; ++i) SDL_Delay(2);
  };
  run(*sound, wait);
  sound.reset();
  std::ifstream f(out, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::vector<int16_t> got(bytes.size() / 2);
  std::memcpy(got.data(), bytes.data(), got.size() * 2);
  return got;
}

// A voice gives the device its clip's samples (converted to 16 bits, an 8-bit sample k as
// about 256 k) at its volume, from the
// start of a buffer on: once, or again and again with no gap where a loop wraps, and nothing
// once it ends or is stopped.
TEST_F(SdlSoundTest, AVoiceGivesItsClipsSamplesAtItsVolume) {
  sound.reset();
  std::vector<int> ramp;  // 300 frames, which no buffer is a multiple of, none silent
  for (int i = 0; i < 300; ++i) ramp.push_back((i % 2 ? -100 : 100) * (i + 1) / (i < 200 ? 1 : 2));
  std::vector<int> ramp8;
  for (int i = 0; i < 300; ++i) ramp8.push_back(i % 2 ? -(i % 120 + 1) : i % 120 + 1);
  const struct {
    const char* what;
    uint16_t bits;
    bool loop;
    float volume;
    bool stop;
  } cases[] = {
      {"once at full volume", 16, false, 1, false}, {"once at half volume", 16, false, 0.5f, false},
      {"an 8-bit clip", 8, false, 1, false},        {"a loop", 16, true, 1, false},
      {"a loop stopped", 16, true, 0.5f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int>& values = c.bits == 8 ? ramp8 : ramp;
    write_file(dir / "clip.wav", wav_bytes({1, 1, 22050, c.bits}, samples(values, c.bits)));
    const std::vector<int16_t> got = record(dir, [&](sdl::SdlSound& s, const std::function<void()>& wait) {
      wait();
      const int voice = s.play("clip", c.loop, c.volume);
      EXPECT_GT(voice, 0);
      wait();
      if (c.stop) {
        s.stop(voice);
        wait();
      }
    });
    const int volume = static_cast<int>(c.volume * SDL_MIX_MAXVOLUME);
    std::vector<int16_t> want;
    for (int v : values)
      want.push_back(static_cast<int16_t>(v * (c.bits == 8 ? 256 : 1) * volume / SDL_MIX_MAXVOLUME));
    size_t at = 0;
    while (at < got.size() && got[at] == 0) ++at;
    ASSERT_LT(at, got.size()) << "nothing was played";
    EXPECT_EQ(at % 1024, 0u) << "a voice starts with a buffer";
    size_t played = 0;
    while (at + played < got.size() && (c.loop || played < want.size()) &&
           std::abs(got[at + played] - want[played % want.size()]) <= (c.bits == 8 ? 2 : 0))
      ++played;
    if (!c.loop) EXPECT_EQ(played, want.size());
    // The wait after the play lets eight buffers pass; the first one or two may have been
    // mixed before the play came.
    if (c.loop)
      EXPECT_GE(played, 6 * 1024u) << "the loop played on, wrapping " << played / want.size() << " times";
    if (c.loop && !c.stop) EXPECT_EQ(at + played, got.size()) << "the loop played to the end";
    const auto rest = got.begin() + static_cast<std::ptrdiff_t>(at + played);
    EXPECT_EQ(std::count(rest, got.end(), 0), got.end() - rest) << "silence after the sound";
    if (c.stop) EXPECT_GE(got.end() - rest, 1024) << "the stop silenced the voice";
  }
}

// Voices are summed, each at its volume, and the sum clipped to 16 bits. Each clip is a pair of
// frames, a value and its opposite, so two voices keep in step however the buffers fall.
TEST_F(SdlSoundTest, VoicesAreSummedAndClipped) {
  sound.reset();
  const struct {
    int a;
    float volume_a;
    int b;
    float volume_b;
    int sum;  // before clipping
  } cases[] = {{1000, 1, 3000, 0.5f, 2500}, {20000, 1, 20000, 1, 40000}, {-30000, 1, 10000, 0.25f, -27500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sum);
    write_file(dir / "a.wav", wav_bytes({}, samples({c.a, -c.a})));
    write_file(dir / "b.wav", wav_bytes({}, samples({c.b, -c.b})));
    const std::vector<int16_t> got = record(dir, [&](sdl::SdlSound& s, const std::function<void()>& wait) {
      EXPECT_GT(s.play("a", true, c.volume_a), 0);
      EXPECT_GT(s.play("b", true, c.volume_b), 0);
      wait();
    });
    ASSERT_GE(got.size(), 1024u);
    const int low = std::max(-c.sum, -32768), high = std::min(c.sum, 32767);
    for (size_t i = got.size() - 1024; i < got.size(); i += 2) {
      ASSERT_EQ(std::abs(got[i]), std::abs(high)) << "frame " << i;
      ASSERT_EQ(got[i] + got[i + 1], high + low) << "frame " << i;
    }
  }
}

}  // namespace
