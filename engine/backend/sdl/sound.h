#pragma once
// Sound on SDL's own audio: one clip per file (data/sounds/<name>.wav) held in the device's
// format, and a mixer in the device's callback that sums the playing channels, a voice per
// channel. Music is a looping clip. Every clip of the folder is loaded on a thread of its own
// from the open on, shortest file first, so that a play (a scene's music in the frame it
// starts) seldom waits for a file to be read and converted; a clip not loaded yet when it is
// played is loaded then, or waited for when that thread is at it. The device runs at the
// highest rate and with the most channels of the folder's clips, in 16-bit samples, and each
// clip holds its samples converted to that.
#include <SDL2/SDL.h>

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

class SdlSound : public audio::Backend {
 public:
  // Opens the default audio device; null when there is none (the caller keeps the null
  // backend). sounds_dir empty: <data_root>/data/sounds.
  static std::unique_ptr<SdlSound> open(std::filesystem::path sounds_dir = {});
  ~SdlSound() override;

  int play(const std::string& clip, bool loop, float volume) override;
  void stop(int voice) override;
  bool is_playing(int voice) const override;
  void set_volume(int voice, float volume) override;
  // The memory the clips loaded so far hold.
  size_t held_bytes();
  // The format the device was opened in, which every clip is held in.
  const SDL_AudioSpec& device_spec() const { return spec_; }

 private:
  // A clip's samples in the device's format, whole frames.
  struct Clip {
    std::vector<Uint8> samples;
  };
  // What the callback mixes: a clip from a position on, at a volume of 0..SDL_MIX_MAXVOLUME.
  struct Channel {
    const Clip* clip = nullptr;  // null: free
    size_t at = 0;               // bytes of the clip mixed so far
    bool loop = false;
    int volume = SDL_MIX_MAXVOLUME;
    int voice = 0;
  };

  explicit SdlSound(std::filesystem::path dir) : dir_(std::move(dir)) {}
  const Clip* clip(const std::string& name);
  // Reads the clip's file and converts it (either thread); null when there is none or it
  // cannot be read.
  std::unique_ptr<Clip> load(const std::string& name) const;
  void load_all();                                            // the loader thread
  static void SDLCALL fill(void* self, Uint8* out, int len);  // the device's thread
  void mix(Uint8* out, int len);
  // The channel playing `voice`, or null; under the device's lock.
  Channel* channel_of(int voice);
  const Channel* channel_of(int voice) const;
  // Frees the clips played as loops, other than `clip` (which counts as one from now on),
  // that no channel plays.
  void release_idle_loops(const std::string& clip);

  std::filesystem::path dir_;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  std::mutex mu_;
  std::condition_variable loaded_;
  std::unordered_map<std::string, std::unique_ptr<Clip>> clips_;  // null: could not be loaded
  std::string loading_;                                           // the clip the loader is reading
  std::unordered_set<std::string> loops_;                         // clips played as loops
  std::unordered_set<std::string> released_;  // loops freed: the loader leaves them
  bool stopping_ = false;
  std::thread loader_;
  // Under the device's lock, which the callback runs in: the channels and what they play.
  std::vector<Channel> channels_;
  int next_ = 1;
};

// Opens the sound device and makes it the engine's audio backend; false (null backend kept)
// when no device can be opened.
bool install_sdl_sound();

}  // namespace engine::sdl
