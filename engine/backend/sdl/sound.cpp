#include "engine/backend/sdl/sound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>

#if defined(__linux__)
#include <dlfcn.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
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

// The mixer's format when the folder's clips do not tell theirs.
constexpr int kDefaultRate = 44100, kDefaultChannels = 2;
constexpr int kMinRate = 8000, kMaxRate = 48000;

struct ClipFormat {
  int rate = 0, channels = 0;  // 0: not known
};

// What a WAV file's format chunk gives, or nothing when it is not a WAV file that says.
ClipFormat wav_format(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  char head[12];
  if (!f.read(head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return {};
  // Chunks follow one another, each an id and a little-endian size; "fmt " holds the format.
  for (int i = 0; i < 16; ++i) {
    unsigned char c[8];
    if (!f.read(reinterpret_cast<char*>(c), sizeof c)) return {};
    const uint32_t size = c[4] | c[5] << 8 | c[6] << 16 | static_cast<uint32_t>(c[7]) << 24;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      unsigned char fmt[8];
      if (size < sizeof fmt || !f.read(reinterpret_cast<char*>(fmt), sizeof fmt)) return {};
      return {static_cast<int>(fmt[4] | fmt[5] << 8 | fmt[6] << 16 | static_cast<uint32_t>(fmt[7]) << 24),
              fmt[2] | fmt[3] << 8};
    }
    if (!f.seekg(size + (size & 1), std::ios::cur)) return {};
  }
  return {};
}

// The format the mixer runs in: the highest rate and the most channels of the folder's clips
// (a clip is held converted to the mixer's format, so a faster mixer only doubles what each
// one holds, and stereo doubles a mono clip; nothing is panned), the default when any clip
// does not say.
ClipFormat mixer_format(const std::filesystem::path& dir) {
  ClipFormat out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& p = it->path();
    if (p.extension() != ".wav" && p.extension() != ".ogg") continue;
    const ClipFormat f = p.extension() == ".wav" ? wav_format(p) : ClipFormat{};
    if (f.rate < kMinRate || f.rate > kMaxRate || f.channels < 1 || f.channels > 2)
      return {kDefaultRate, kDefaultChannels};
    out.rate = std::max(out.rate, f.rate), out.channels = std::max(out.channels, f.channels);
  }
  return out.rate > 0 ? out : ClipFormat{kDefaultRate, kDefaultChannels};
}

// The memory a clip's samples take.
size_t chunk_bytes(const Mix_Chunk* c) {
#ifdef __GLIBC__
  return malloc_usable_size(c->abuf);
#else
  return c->alen;
#endif
}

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
  const std::filesystem::path dir = sounds_dir.empty() ? data_root() / "data" / "sounds" : sounds_dir;
  const ClipFormat mix = mixer_format(dir);
  if (Mix_OpenAudio(mix.rate, MIX_DEFAULT_FORMAT, mix.channels, 1024) != 0) {
    log(std::string("sound: no audio device, sound is off: ") + Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  auto m = std::unique_ptr<MixerSound>(new MixerSound(dir));
  m->channel_voice_.assign(static_cast<size_t>(Mix_AllocateChannels(kStartChannels)), 0);
  m->loader_ = std::thread([p = m.get()] { p->load_all(); });
  return m;
}

MixerSound::~MixerSound() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  if (loader_.joinable()) loader_.join();
  Mix_HaltChannel(-1);
  for (auto& [name, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerSound::load(const std::string& clip) const {
  std::error_code ec;
  for (const char* ext : {".wav", ".ogg"}) {
    auto p = dir_ / (clip + ext);
    if (!std::filesystem::is_regular_file(p, ec)) continue;
    // The file is opened and closed here: the mixer does not always close a file it was
    // handed when it cannot read it.
    SDL_RWops* file = SDL_RWFromFile(p.string().c_str(), "rb");
    Mix_Chunk* c = file ? Mix_LoadWAV_RW(file, 0) : nullptr;
    if (file) SDL_RWclose(file);
    if (!c) log("sound: cannot load " + p.string() + ": " + Mix_GetError());
    // The mixer keeps the buffer it converted the clip in, sized for every step of the
    // conversion (16 times the file's samples from mono 16-bit to stereo at twice the rate);
    // the clip keeps only its own samples.
    if (c && c->allocated && c->alen > 0)
      if (auto* tight = static_cast<Uint8*>(SDL_realloc(c->abuf, c->alen))) c->abuf = tight;
    return c;
  }
  return nullptr;
}

void MixerSound::load_all() {
  // SDL keeps per-thread data (its error text) for a thread it did not start; it is freed
  // here, as the thread ends.
  struct ThreadData {
    ~ThreadData() { SDL_TLSCleanup(); }
  } thread_data;
  std::vector<std::pair<std::uintmax_t, std::string>> clips;  // (file size, clip)
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& p = it->path();
    if ((p.extension() == ".wav" || p.extension() == ".ogg") && it->is_regular_file(ec))
      clips.push_back({it->file_size(ec), p.stem().string()});
  }
  std::sort(clips.begin(), clips.end());
  for (const auto& [size, clip] : clips) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) return;
      if (chunks_.count(clip) || released_.count(clip)) continue;  // played already
      loading_ = clip;
    }
    Mix_Chunk* c = load(clip);
    std::lock_guard<std::mutex> lock(mu_);
    chunks_.emplace(clip, c);
    loading_.clear();
    loaded_.notify_all();
  }
}

Mix_Chunk* MixerSound::chunk(const std::string& clip) {
  std::unique_lock<std::mutex> lock(mu_);
  loaded_.wait(lock, [&] { return loading_ != clip; });
  if (auto it = chunks_.find(clip); it != chunks_.end()) return it->second;
  // Not loaded yet: read here, the loader skips it from now on.
  chunks_.emplace(clip, nullptr);
  lock.unlock();
  Mix_Chunk* c = load(clip);
  if (!c) log("sound: no playable file for clip '" + clip + "'");
  lock.lock();
  chunks_[clip] = c;  // a miss is remembered, so it is looked for and logged once
  return c;
}

size_t MixerSound::held_bytes() {
  std::lock_guard<std::mutex> lock(mu_);
  size_t n = 0;
  for (const auto& [name, c] : chunks_)
    if (c) n += chunk_bytes(c);
  return n;
}

void MixerSound::release_idle_loops(const std::string& clip) {
  std::vector<Mix_Chunk*> freed;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!clip.empty()) loops_.insert(clip);
    for (const std::string& other : loops_) {
      auto it = chunks_.find(other);
      if (other == clip || it == chunks_.end() || !it->second) continue;
      bool playing = false;
      for (size_t ch = 0; ch < channel_voice_.size() && !playing; ++ch)
        playing = Mix_Playing(static_cast<int>(ch)) && Mix_GetChunk(static_cast<int>(ch)) == it->second;
      if (playing) continue;
      freed.push_back(it->second);
      chunks_.erase(it);  // read again at its next play
      released_.insert(other);
    }
  }
  for (Mix_Chunk* c : freed) Mix_FreeChunk(c);
#ifdef __GLIBC__
  // A clip's samples lie among smaller blocks; the heap gives their pages back only when asked.
  if (!freed.empty()) malloc_trim(0);
#endif
}

int MixerSound::play(const std::string& clip, bool loop, float volume) {
  Mix_Chunk* c = chunk(clip);
  if (!c) return 0;
  if (loop) release_idle_loops(clip);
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
  release_idle_loops({});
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
