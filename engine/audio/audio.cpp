#include "engine/audio/audio.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "engine/time/time.h"

namespace engine::audio {

namespace {
std::unique_ptr<Backend>& slot() {
  // Leaked on purpose: sources destroyed during static tear-down still reach it.
  static auto* b = new std::unique_ptr<Backend>(std::make_unique<NullBackend>());
  return *b;
}
std::vector<PlayRecord>& all() {
  static std::vector<PlayRecord> v;
  return v;
}
size_t& taken() {
  static size_t n = 0;
  return n;
}
}  // namespace

void set_backend(std::unique_ptr<Backend> b) { slot() = b ? std::move(b) : std::make_unique<NullBackend>(); }
Backend& backend() { return *slot(); }

std::vector<PlayRecord> take_played() {
  auto& v = all();
  std::vector<PlayRecord> out(v.begin() + static_cast<long>(std::min(taken(), v.size())), v.end());
  taken() = v.size();
  return out;
}
const std::vector<PlayRecord>& played() { return all(); }
void clear_played() {
  all().clear();
  taken() = 0;
}

void record_play(const std::string& clip, const std::string& source) {
  all().push_back({clip, source, clock().frame});
}

float clip_length(const std::string& clip) {
  static std::map<std::string, float> cache;
  if (auto it = cache.find(clip); it != cache.end()) return it->second;
  float len = 0;
  std::string path = std::string(VM_SOURCE_DIR) + "/data/sounds/" + clip + ".wav";
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    unsigned char h[44];
    if (std::fread(h, 1, 44, f) == 44 && std::memcmp(h, "RIFF", 4) == 0) {
      auto u32 = [&](int o) { return h[o] | (h[o + 1] << 8) | (h[o + 2] << 16) | (unsigned(h[o + 3]) << 24); };
      unsigned byte_rate = u32(28);
      std::fseek(f, 0, SEEK_END);
      long size = std::ftell(f);
      if (byte_rate > 0 && size > 44) len = static_cast<float>(size - 44) / static_cast<float>(byte_rate);
    }
    std::fclose(f);
  }
  cache[clip] = len;
  return len;
}

int NullBackend::play(const std::string& clip, bool loop, float) {
  float len = clip_length(clip);
  if (len <= 0) len = 0.5f;
  voices_.push_back({next_, loop, clock().real_time + len});
  if (voices_.size() > 256) voices_.erase(voices_.begin());
  return next_++;
}

void NullBackend::stop(int voice) {
  for (auto& v : voices_)
    if (v.id == voice) v.end = -1, v.loop = false;
}

bool NullBackend::is_playing(int voice) const {
  for (auto& v : voices_)
    if (v.id == voice) return v.loop || clock().real_time < v.end;
  return false;
}

}  // namespace engine::audio

namespace engine {

namespace audio {
void record_play(const std::string& clip, const std::string& source);
}

void AudioSource::play() {
  if (!clip.valid()) return;
  auto& b = audio::backend();
  if (voice_) b.stop(voice_);
  voice_ = b.play(clip.name, loop, mute ? 0.f : volume);
  audio::record_play(clip.name, object() ? object()->name() : std::string());
}

void AudioSource::stop() {
  if (voice_) audio::backend().stop(voice_);
  voice_ = 0;
}

bool AudioSource::is_playing() const { return voice_ && audio::backend().is_playing(voice_); }

void AudioSource::set_volume(float v) {
  volume = v;
  if (voice_) audio::backend().set_volume(voice_, mute ? 0.f : v);
}

AudioSource::~AudioSource() {
  if (voice_) audio::backend().stop(voice_);
}

}  // namespace engine
