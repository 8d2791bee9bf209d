#include "engine/backend/sdl/sound.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#if defined(__linux__)
#include <dlfcn.h>
#endif

#include "engine/log/log.h"
#include "engine/platform/paths.h"

namespace engine::sdl {

namespace {
constexpr int kStartChannels = 16;

#if defined(__linux__)
// ALSA writes its own error lines to stderr while SDL looks for a device; without one they
// would fill the log ahead of the one line that says sound is off. Its handler is set in the
// library SDL loads, when that library is there.
void quiet(const char*, int, const char*, int, const char*, ...) {}
void quiet_alsa() {
  static const bool once = [] {
    void* lib = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!lib) return false;  // kept open: SDL uses the same library
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler"));
    return set && set(quiet) == 0;
  }();
  (void)once;
}
#else
void quiet_alsa() {}
#endif
constexpr int kMaxChannels = 64;

int mix_volume(float v) {
  if (!std::isfinite(v)) v = 1;
  return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}
}  // namespace

std::unique_ptr<MixerSound> MixerSound::open(std::filesystem::path sounds_dir) {
  quiet_alsa();
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log(std::string("sound: no audio: ") + SDL_GetError());
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    log(std::string("sound: no audio device, sound is off: ") + Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  auto m = std::unique_ptr<MixerSound>(
      new MixerSound(sounds_dir.empty() ? data_root() / "data" / "sounds" : sounds_dir));
  m->channel_voice_.assign(static_cast<size_t>(Mix_AllocateChannels(kStartChannels)), 0);
  return m;
}

MixerSound::~MixerSound() {
  Mix_HaltChannel(-1);
  for (auto& [name, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerSound::chunk(const std::string& clip) {
  if (auto it = chunks_.find(clip); it != chunks_.end()) return it->second;
  Mix_Chunk* c = nullptr;
  std::error_code ec;
  for (const char* ext : {".wav", ".ogg"}) {
    auto p = dir_ / (clip + ext);
    if (!std::filesystem::is_regular_file(p, ec)) continue;
    c = Mix_LoadWAV(p.string().c_str());
    if (!c) log("sound: cannot load " + p.string() + ": " + Mix_GetError());
    break;
  }
  if (!c) log("sound: no playable file for clip '" + clip + "'");
  chunks_[clip] = c;  // a miss is remembered, so it is looked for and logged once
  return c;
}

int MixerSound::play(const std::string& clip, bool loop, float volume) {
  Mix_Chunk* c = chunk(clip);
  if (!c) return 0;
  int ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  if (ch < 0 && static_cast<int>(channel_voice_.size()) < kMaxChannels) {
    int n = Mix_AllocateChannels(std::min(kMaxChannels, static_cast<int>(channel_voice_.size()) * 2));
    channel_voice_.resize(static_cast<size_t>(n), 0);
    ch = Mix_PlayChannel(-1, c, loop ? -1 : 0);
  }
  if (ch < 0 || ch >= static_cast<int>(channel_voice_.size())) return 0;  // every channel busy
  Mix_Volume(ch, mix_volume(volume));
  int voice = next_++;
  if (next_ <= 0) next_ = 1;
  channel_voice_[static_cast<size_t>(ch)] = voice;
  return voice;
}

int MixerSound::channel_of(int voice) const {
  if (voice <= 0) return -1;
  for (size_t i = 0; i < channel_voice_.size(); ++i)
    if (channel_voice_[i] == voice) return static_cast<int>(i);
  return -1;
}

void MixerSound::stop(int voice) {
  int ch = channel_of(voice);
  if (ch < 0) return;
  Mix_HaltChannel(ch);
  channel_voice_[static_cast<size_t>(ch)] = 0;
}

bool MixerSound::is_playing(int voice) const {
  int ch = channel_of(voice);
  return ch >= 0 && Mix_Playing(ch) != 0;
}

void MixerSound::set_volume(int voice, float volume) {
  int ch = channel_of(voice);
  if (ch >= 0) Mix_Volume(ch, mix_volume(volume));
}

bool install_mixer_sound() {
  auto m = MixerSound::open();
  if (!m) return false;
  audio::set_backend(std::move(m));
  return true;
}

}  // namespace engine::sdl
