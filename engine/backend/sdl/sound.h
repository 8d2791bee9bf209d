#pragma once
// Sound through SDL_mixer: one Mix_Chunk per clip (data/sounds/<name>.wav or .ogg, loaded on
// first play and kept), one mixer channel per playing voice. Music is a looping clip.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/audio.h"

namespace engine::sdl {

class MixerSound : public audio::Backend {
 public:
  // Opens the default audio device; null when there is none (the caller keeps the null
  // backend). sounds_dir empty: <data_root>/data/sounds.
  static std::unique_ptr<MixerSound> open(std::filesystem::path sounds_dir = {});
  ~MixerSound() override;

  int play(const std::string& clip, bool loop, float volume) override;
  void stop(int voice) override;
  bool is_playing(int voice) const override;
  void set_volume(int voice, float volume) override;

 private:
  explicit MixerSound(std::filesystem::path dir) : dir_(std::move(dir)) {}
  Mix_Chunk* chunk(const std::string& clip);
  int channel_of(int voice) const;

  std::filesystem::path dir_;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;  // null: could not be loaded
  std::vector<int> channel_voice_;                      // voice on each channel, 0 = none
  int next_ = 1;
};

// Opens the mixer and makes it the engine's audio backend; false (null backend kept) when
// no device can be opened.
bool install_mixer_sound();

}  // namespace engine::sdl
