/*
 * Plays named clips through one process-wide backend and logs each play that a source starts.
 * AudioSource holds a voice number from the backend and passes it back to stop, query or change
 * the sound. The silent backend has no device to ask, so it takes a clip's length from its WAV
 * header and compares the end time with the engine clock. The backend, the log and the count of
 * log entries already taken live in function-local statics, so they exist from their first use.
 */
#include "engine/audio/audio.h"

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>

#include "engine/platform/paths.h"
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
// How many entries of all() take_played() has handed out; clearing the log has to reset it as
// well.
size_t& taken() {
  static size_t n = 0;
  return n;
}
}  // namespace

// Null brings the silent backend back, so backend() has an object to return.
void set_backend(std::unique_ptr<Backend> b) {
  slot() = b ? std::move(b) : std::make_unique<NullBackend>();
}
Backend& backend() { return *slot(); }

std::vector<PlayRecord> take_played() {
  auto& v = all();
  // With 5 records and 3 taken, the last 2 are copied and the count becomes 5. The log itself
  // keeps them for played().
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

// Seconds are data bytes over byte rate: 88200 bytes at 176400 bytes per second give 0.5.
float wav_length(const std::string& path) {
  // RIFF chunks: "fmt " gives the byte rate, "data" the sample bytes; other chunks (LIST,
  // fact, ...) may come before either. A data size past the end of the file counts what is
  // there.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  auto u32 = [](const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24);
  };
  float len = 0;
  unsigned char head[12];
  std::fseek(f, 0, SEEK_END);
  long file_size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (std::fread(head, 1, 12, f) == 12 && std::memcmp(head, "RIFF", 4) == 0 &&
      std::memcmp(head + 8, "WAVE", 4) == 0) {
    unsigned byte_rate = 0;
    long pos = 12;
    // The walk needs room for a whole 8-byte chunk header and gives up after 64 chunks, which
    // bounds the work on a malformed file.
    for (int guard = 0; guard < 64 && pos + 8 <= file_size; ++guard) {
      unsigned char ch[8];
      if (std::fseek(f, pos, SEEK_SET) != 0 || std::fread(ch, 1, 8, f) != 8) break;
      unsigned long size = u32(ch + 4);
      if (std::memcmp(ch, "fmt ", 4) == 0 && size >= 16) {
        unsigned char fmt[16];
        if (std::fread(fmt, 1, 16, f) != 16) break;
        byte_rate = u32(fmt + 8);
      } else if (std::memcmp(ch, "data", 4) == 0) {
        long avail = file_size - (pos + 8);
        long bytes = std::min<long>(static_cast<long>(size), avail);
        if (byte_rate > 0 && bytes > 0)
          len = static_cast<float>(bytes) / static_cast<float>(byte_rate);
        // The walk ends at the first "data" chunk, so a "fmt " chunk has to come before it for the
        // length to be known.
        break;
      }
      pos += 8 + static_cast<long>(size) + (size & 1);  // chunks are padded to even sizes
    }
  }
  std::fclose(f);
  return len;
}

// Zero lengths are cached too, so a file added after the first request is not noticed.
float clip_length(const std::string& clip) {
  static std::map<std::string, float> cache;
  if (auto it = cache.find(clip); it != cache.end()) return it->second;
  // Clip names are file stems; anything that could leave the sounds folder has no length.
  float len = 0;
  if (!clip.empty() && clip.find('/') == std::string::npos &&
      clip.find('\\') == std::string::npos && clip.find("..") == std::string::npos)
    len = wav_length((data_root() / "data" / "sounds" / (clip + ".wav")).string());
  cache[clip] = len;
  return len;
}

// A clip of unknown length counts as half a second, so code waiting for its end still sees it play
// and finish.
int NullBackend::play(const std::string& clip, bool loop, float) {
  float len = clip_length(clip);
  if (len <= 0) len = 0.5f;
  voices_.push_back({next_, loop, clock().real_time + len});
  // At most 256 voices are kept; is_playing() answers false for one that was dropped.
  if (voices_.size() > 256) voices_.erase(voices_.begin());
  return next_++;
}

// Both fields change because is_playing() looks at loop before the end time.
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

// A source has one voice: playing again stops the previous one. A muted source still plays, at
// volume 0, so its timing and its log entry are the same. Without a valid clip nothing changes,
// and a voice already sounding goes on.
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

// The volume is stored even while muted, for the next play.
void AudioSource::set_volume(float v) {
  volume = v;
  if (voice_) audio::backend().set_volume(voice_, mute ? 0.f : v);
}

// Keeps a looping voice from sounding on after its source is gone.
AudioSource::~AudioSource() {
  if (voice_) audio::backend().stop(voice_);
}

}  // namespace engine
