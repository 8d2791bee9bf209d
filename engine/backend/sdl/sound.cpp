#include "engine/backend/sdl/sound.h"

#include <algorithm>
#include <cmath>
#include <climits>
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
constexpr size_t kStartChannels = 16, kMaxChannels = 64;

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

// The device's format when the folder's clips do not tell theirs.
constexpr int kDefaultRate = 44100, kDefaultChannels = 2;
constexpr int kMinRate = 8000, kMaxRate = 48000;
// The rates a clip is converted from: past these a damaged header's rate would make the
// converted samples many times the file's size.
constexpr int kMinClipRate = 1000, kMaxClipRate = 384000;
constexpr int kBufferFrames = 1024;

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

// The format the device runs in: the highest rate and the most channels of the folder's clips
// (a clip is held converted to the device's format, so a faster device only doubles what each
// one holds, and stereo doubles a mono clip; nothing is panned), the default when any clip
// does not say.
ClipFormat device_format(const std::filesystem::path& dir) {
  ClipFormat out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& p = it->path();
    if (p.extension() != ".wav") continue;
    const ClipFormat f = wav_format(p);
    if (f.rate < kMinRate || f.rate > kMaxRate || f.channels < 1 || f.channels > 2)
      return {kDefaultRate, kDefaultChannels};
    out.rate = std::max(out.rate, f.rate), out.channels = std::max(out.channels, f.channels);
  }
  return out.rate > 0 ? out : ClipFormat{kDefaultRate, kDefaultChannels};
}

// A WAV file's samples converted to the device's format, whole frames; false, with the
// reason in SDL's error, when SDL cannot read or convert them. The conversion is done whole,
// in a buffer that every step of it fits in (16 times the file's samples from mono to stereo
// at twice the rate), and the clip keeps only its own samples.
bool read_clip(const std::filesystem::path& p, const SDL_AudioSpec& to, std::vector<Uint8>& out) {
  SDL_RWops* file = SDL_RWFromFile(p.string().c_str(), "rb");
  SDL_AudioSpec from;
  Uint8* wav = nullptr;
  Uint32 len = 0;
  if (!file || !SDL_LoadWAV_RW(file, 1, &from, &wav, &len)) return false;
  const Uint32 frame = SDL_AUDIO_BITSIZE(from.format) / 8 * from.channels;
  SDL_AudioCVT cvt;
  int steps = -1;
  if (from.freq < kMinClipRate || from.freq > kMaxClipRate)
    SDL_SetError("a rate of %d Hz", from.freq);
  else if (frame == 0) SDL_SetError("frames of no bytes");
  else
    steps = SDL_BuildAudioCVT(&cvt, from.format, from.channels, from.freq, to.format, to.channels, to.freq);
  len -= frame ? len % frame : 0;
  bool ok = false;
  if (steps == 0) {
    out.assign(wav, wav + len);
    ok = true;
  } else if (steps > 0 && len > static_cast<Uint32>(INT_MAX / cvt.len_mult)) {
    SDL_SetError("%u bytes of samples", len);
  } else if (steps > 0) {
    std::vector<Uint8> work(static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult));
    std::copy(wav, wav + len, work.begin());
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (SDL_ConvertAudio(&cvt) == 0) {
      const size_t to_frame = SDL_AUDIO_BITSIZE(to.format) / 8 * to.channels;
      const size_t n = std::min(work.size(), static_cast<size_t>(std::max(cvt.len_cvt, 0)));
      out.assign(work.begin(), work.begin() + static_cast<std::ptrdiff_t>(n - n % to_frame));
      ok = true;
    }
  }
  SDL_FreeWAV(wav);
  return ok;
}

int mix_volume(float v) {
  if (!std::isfinite(v)) v = 1;
  return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * SDL_MIX_MAXVOLUME));
}
}  // namespace

std::unique_ptr<SdlSound> SdlSound::open(std::filesystem::path sounds_dir) {
  quiet_alsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log(std::string("sound: no audio: ") + SDL_GetError());
    return nullptr;
  }
  // From here the destructor quits the subsystem again, the device's open failing too.
  auto s = std::unique_ptr<SdlSound>(
      new SdlSound(sounds_dir.empty() ? data_root() / "data" / "sounds" : sounds_dir));
  const ClipFormat f = device_format(s->dir_);
  SDL_AudioSpec want{};
  want.freq = f.rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(f.channels);
  want.samples = kBufferFrames;
  want.callback = fill;
  want.userdata = s.get();
  // No change allowed: SDL converts to what the hardware takes, so clips are held in the
  // folder's format.
  s->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &s->spec_, 0);
  if (!s->device_) {
    log(std::string("sound: no audio device, sound is off: ") + SDL_GetError());
    return nullptr;
  }
  s->channels_.resize(kStartChannels);
  // SDL picks its sample converters when the first conversion is built, with no lock: two
  // threads building their first at once could find none there ("No conversion from source
  // format to float available") and refuse a good clip. One is built here, before the loader
  // starts.
  SDL_AudioCVT first;
  SDL_BuildAudioCVT(&first, AUDIO_U8, 1, 11025, AUDIO_F32SYS, 2, 48000);
  s->loader_ = std::thread([p = s.get()] { p->load_all(); });
  SDL_PauseAudioDevice(s->device_, 0);
  return s;
}

SdlSound::~SdlSound() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  if (loader_.joinable()) loader_.join();
  if (device_) SDL_CloseAudioDevice(device_);  // the callback has ended when this returns
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL SdlSound::fill(void* self, Uint8* out, int len) {
  static_cast<SdlSound*>(self)->mix(out, len);
}

void SdlSound::mix(Uint8* out, int len) {
  SDL_memset(out, spec_.silence, static_cast<size_t>(len));
  const size_t n = static_cast<size_t>(len);
  for (Channel& ch : channels_) {
    for (size_t done = 0; ch.clip && done < n;) {
      const std::vector<Uint8>& samples = ch.clip->samples;
      const size_t take = std::min(n - done, samples.size() - ch.at);
      SDL_MixAudioFormat(out + done, samples.data() + ch.at, spec_.format,
                         static_cast<Uint32>(take), ch.volume);
      done += take, ch.at += take;
      if (ch.at < samples.size()) continue;
      ch.at = 0;
      if (!ch.loop || samples.empty()) ch = Channel{};  // played out
    }
  }
}

std::unique_ptr<SdlSound::Clip> SdlSound::load(const std::string& name) const {
  std::error_code ec;
  const auto p = dir_ / (name + ".wav");
  if (!std::filesystem::is_regular_file(p, ec)) return nullptr;
  auto c = std::make_unique<Clip>();
  if (read_clip(p, spec_, c->samples)) return c;
  log("sound: cannot load " + p.string() + ": " + SDL_GetError());
  return nullptr;
}

void SdlSound::load_all() {
  // SDL keeps per-thread data (its error text) for a thread it did not start; it is freed
  // here, as the thread ends.
  struct ThreadData {
    ~ThreadData() { SDL_TLSCleanup(); }
  } thread_data;
  std::vector<std::pair<std::uintmax_t, std::string>> clips;  // (file size, clip)
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
    const auto& p = it->path();
    if (p.extension() == ".wav" && it->is_regular_file(ec))
      clips.push_back({it->file_size(ec), p.stem().string()});
  }
  std::sort(clips.begin(), clips.end());
  for (const auto& [size, name] : clips) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (stopping_) return;
      if (clips_.count(name) || released_.count(name)) continue;  // played already
      loading_ = name;
    }
    std::unique_ptr<Clip> c = load(name);
    std::lock_guard<std::mutex> lock(mu_);
    clips_.try_emplace(name, std::move(c));
    loading_.clear();
    loaded_.notify_all();
  }
}

const SdlSound::Clip* SdlSound::clip(const std::string& name) {
  std::unique_lock<std::mutex> lock(mu_);
  loaded_.wait(lock, [&] { return loading_ != name; });
  if (auto it = clips_.find(name); it != clips_.end()) return it->second.get();
  // Not loaded yet: read here, the loader skips it from now on.
  clips_.emplace(name, nullptr);
  lock.unlock();
  std::unique_ptr<Clip> c = load(name);
  if (!c) log("sound: no playable file for clip '" + name + "'");
  lock.lock();
  auto& held = clips_[name];  // a miss is remembered, so it is looked for and logged once
  held = std::move(c);
  return held.get();
}

size_t SdlSound::held_bytes() {
  std::lock_guard<std::mutex> lock(mu_);
  size_t n = 0;
  for (const auto& [name, c] : clips_)
    if (c) n += c->samples.capacity();
  return n;
}

void SdlSound::release_idle_loops(const std::string& clip) {
  std::vector<std::unique_ptr<Clip>> freed;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!clip.empty()) loops_.insert(clip);
    SDL_LockAudioDevice(device_);
    for (const std::string& other : loops_) {
      auto it = clips_.find(other);
      if (other == clip || it == clips_.end() || !it->second) continue;
      const Clip* held = it->second.get();
      if (std::any_of(channels_.begin(), channels_.end(),
                      [&](const Channel& ch) { return ch.clip == held; }))
        continue;
      freed.push_back(std::move(it->second));
      clips_.erase(it);  // read again at its next play
      released_.insert(other);
    }
    SDL_UnlockAudioDevice(device_);
  }
  if (freed.empty()) return;
  freed.clear();
#ifdef __GLIBC__
  // A clip's samples lie among smaller blocks; the heap gives their pages back only when asked.
  malloc_trim(0);
#endif
}

int SdlSound::play(const std::string& name, bool loop, float volume) {
  const Clip* c = clip(name);
  if (!c) return 0;
  if (loop) release_idle_loops(name);
  int voice = 0;
  SDL_LockAudioDevice(device_);
  auto slot = std::find_if(channels_.begin(), channels_.end(),
                           [](const Channel& ch) { return !ch.clip; });
  if (slot == channels_.end() && channels_.size() < kMaxChannels) {
    const size_t n = channels_.size();
    channels_.resize(std::min(kMaxChannels, 2 * n));
    slot = channels_.begin() + static_cast<std::ptrdiff_t>(n);
  }
  if (slot != channels_.end()) {  // else every channel is busy
    voice = next_++;
    if (next_ <= 0) next_ = 1;
    *slot = Channel{c, 0, loop, mix_volume(volume), voice};
  }
  SDL_UnlockAudioDevice(device_);
  return voice;
}

SdlSound::Channel* SdlSound::channel_of(int voice) {
  if (voice <= 0) return nullptr;
  auto it = std::find_if(channels_.begin(), channels_.end(),
                         [&](const Channel& ch) { return ch.voice == voice; });
  return it == channels_.end() ? nullptr : &*it;
}

const SdlSound::Channel* SdlSound::channel_of(int voice) const {
  return const_cast<SdlSound*>(this)->channel_of(voice);
}

void SdlSound::stop(int voice) {
  SDL_LockAudioDevice(device_);
  Channel* ch = channel_of(voice);
  if (ch) *ch = Channel{};
  SDL_UnlockAudioDevice(device_);
  if (ch) release_idle_loops({});
}

bool SdlSound::is_playing(int voice) const {
  SDL_LockAudioDevice(device_);
  const bool playing = channel_of(voice) != nullptr;
  SDL_UnlockAudioDevice(device_);
  return playing;
}

void SdlSound::set_volume(int voice, float volume) {
  SDL_LockAudioDevice(device_);
  if (Channel* ch = channel_of(voice)) ch->volume = mix_volume(volume);
  SDL_UnlockAudioDevice(device_);
}

bool install_sdl_sound() {
  auto s = SdlSound::open();
  if (!s) return false;
  audio::set_backend(std::move(s));
  return true;
}

}  // namespace engine::sdl
