// Audio over the null backend: clip lengths from WAV files, sources, and the play record.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/audio/audio.h"
#include "engine/object/world.h"
#include "engine/scene/scene.h"
#include "engine/time/time.h"
#include "test/support/harness.h"

namespace {

namespace fs = std::filesystem;

void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A WAV file of `data_bytes` bytes at `byte_rate`, with optional chunks before "fmt " and
// "data", and a data size field that may claim more than the file holds.
std::string wav(uint32_t byte_rate, uint32_t data_bytes, bool extra_chunks, uint32_t claimed = 0) {
  std::string s = "RIFF";
  put32(s, 0);
  s += "WAVE";
  if (extra_chunks) {
    s += "LIST";
    put32(s, 5);
    s += std::string(5, 'x') + '\0';  // odd size, padded
  }
  s += "fmt ";
  put32(s, 16);
  s += std::string("\x01\x00\x01\x00", 4);
  put32(s, byte_rate / 2);  // sample rate
  put32(s, byte_rate);
  s += std::string("\x02\x00\x10\x00", 4);
  if (extra_chunks) {
    s += "fact";
    put32(s, 4);
    put32(s, 0);
  }
  s += "data";
  put32(s, claimed ? claimed : data_bytes);
  s += std::string(data_bytes, '\0');
  return s;
}

TEST(CoreAudio, WavLengthReadsTheChunksNotAFixedHeader) {
  fs::path dir = fs::temp_directory_path() / ("vm_audio_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    std::string name, bytes;
    float seconds;
  };
  const Case cases[] = {
      {"plain", wav(8000, 4000, false), 0.5f},
      {"chunks", wav(8000, 8000, true), 1.0f},
      {"truncated", wav(8000, 2000, false, 80000), 0.25f},  // counts what is there
      {"not_wav", "OggS and then some bytes that are not a wav file at all", 0},
      {"empty", "", 0},
      {"zero_rate", wav(0, 100, false), 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = dir / (c.name + ".wav");
    std::ofstream(p, std::ios::binary) << c.bytes;
    EXPECT_NEAR(engine::audio::wav_length(p.string()), c.seconds, 1e-4);
  }
  EXPECT_EQ(engine::audio::wav_length((dir / "missing.wav").string()), 0);
  fs::remove_all(dir);
  // A shipped clip has its real length; names that leave the folder have none.
  EXPECT_GT(engine::audio::clip_length("click"), 0.01f);
  EXPECT_EQ(engine::audio::clip_length("../sounds/click"), 0);
}

TEST(CoreAudio, SourcesPlayRestartStopLoopAndAreRecorded) {
  vmtest::Harness h;
  engine::register_scene("au", [](engine::Object& root) {
    root.add_child("Jingle")->add<engine::AudioSource>()->clip = {"click"};
    root.add_child("Music")->add<engine::AudioSource>()->clip = {"click"};
    root.add_child("Silent")->add<engine::AudioSource>();
  });
  h.boot({.scene = "au", .app = false});
  auto* jingle = engine::find("Jingle")->get<engine::AudioSource>();
  auto* music = engine::find("Music")->get<engine::AudioSource>();
  float len = engine::audio::clip_length("click");
  ASSERT_GT(len, 0);

  jingle->play();
  EXPECT_TRUE(jingle->is_playing());
  h.run(len / 2);
  jingle->play();  // restarts: plays a full length from here
  h.run(len * 0.75);
  EXPECT_TRUE(jingle->is_playing());
  h.run(len);
  EXPECT_FALSE(jingle->is_playing());

  music->loop = true;
  music->play();
  h.run(len * 5);
  EXPECT_TRUE(music->is_playing());
  music->stop();
  EXPECT_FALSE(music->is_playing());

  engine::find("Silent")->get<engine::AudioSource>()->play();  // no clip: nothing
  ASSERT_EQ(h.sounds().size(), 3u);
  EXPECT_EQ(h.play_count("click"), 3);
  EXPECT_EQ(h.sounds()[0].source, "Jingle");
  EXPECT_EQ(h.sounds()[0].frame, 0);
  EXPECT_EQ(h.sounds()[2].source, "Music");
  EXPECT_EQ(engine::audio::take_played().size(), 3u);
  EXPECT_TRUE(engine::audio::take_played().empty());
  EXPECT_EQ(h.sounds().size(), 3u);  // taking does not clear the full record
}

}  // namespace
