#pragma once
// Sound through SDL_mixer: one Mix_Chunk per clip (data/sounds/<name>.wav or .ogg), one mixer
// channel per playing voice. Music is a looping clip. Every clip of the folder is loaded on a
// thread of its own from the open on, shortest file first, so that a play (a scene's music in
// the frame it starts) seldom waits for a file to be read and converted; a clip not loaded yet
// when it is played is loaded then, or waited for when that thread is at it. The mixer runs at
// the highest rate and with the most channels of the folder's clips, and each clip holds its
// samples converted to that.
#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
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
  // The memory the clips loaded so far hold.
  size_t held_bytes();

 private:
  explicit MixerSound(std::filesystem::path dir) : dir_(std::move(dir)) {}
  Mix_Chunk* chunk(const std::string& clip);
  // Reads the clip's file (either thread); null when there is none or it cannot be read.
  Mix_Chunk* load(const std::string& clip) const;
  void load_all();  // the loader thread
  int channel_of(int voice) const;
  // Frees the clips played as loops, other than `clip` (which counts as one from now on),
  // that no channel plays.
  void release_idle_loops(const std::string& clip);

  std::filesystem::path dir_;
  std::mutex mu_;
  std::condition_variable loaded_;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;  // null: could not be loaded
  std::string loading_;                                 // the clip the loader is reading
  std::unordered_set<std::string> loops_;               // clips played as loops
  std::unordered_set<std::string> released_;            // loops freed: the loader leaves them
  bool stopping_ = false;
  std::thread loader_;
  std::vector<int> channel_voice_;  // voice on each channel, 0 = none
  int next_ = 1;
};

// Opens the mixer and makes it the engine's audio backend; false (null backend kept) when
// no device can be opened.
bool install_mixer_sound();

}  // namespace engine::sdl
