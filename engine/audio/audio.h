#pragma once
// Sound: clips by name, sources that play them, over a backend (null or SDL's audio).
#include <memory>
#include <string>
#include <vector>

#include "engine/object/object.h"

namespace engine {

struct AudioClip {
  std::string name;  // file stem under data/sounds/
  bool valid() const { return !name.empty(); }
};

namespace audio {

// What a backend must do. Voices are numbered by the backend; 0 means "none".
class Backend {
 public:
  virtual ~Backend() = default;
  virtual int play(const std::string& clip, bool loop, float volume) = 0;
  virtual void stop(int voice) = 0;
  virtual bool is_playing(int voice) const = 0;
  virtual void set_volume(int voice, float volume) = 0;
};

struct PlayRecord {
  std::string clip;
  std::string source;  // name of the object of the source
  long frame = 0;
};

void set_backend(std::unique_ptr<Backend> b);
Backend& backend();
// Every play since the last take (for scripted-run dumps and tests).
std::vector<PlayRecord> take_played();
// Every play since start-up or the last clear.
const std::vector<PlayRecord>& played();
void clear_played();
// Duration of a clip's WAV file in seconds (0 when unknown); the null backend uses it.
float clip_length(const std::string& clip);
// Duration in seconds of a WAV file (0 when it cannot be read or is not a WAV file).
float wav_length(const std::string& path);

// Plays nothing, but keeps each voice "playing" for the clip's length (looping voices until
// stopped), so code that waits for a sound to end behaves as with real sound.
class NullBackend : public Backend {
 public:
  int play(const std::string& clip, bool loop, float volume) override;
  void stop(int voice) override;
  bool is_playing(int voice) const override;
  void set_volume(int, float) override {}

 private:
  struct Voice {
    int id;
    bool loop;
    double end;
  };
  std::vector<Voice> voices_;
  int next_ = 1;
};

}  // namespace audio

class AudioSource : public Component {
 public:
  AudioClip clip;
  bool loop = false;
  float volume = 1;
  bool mute = false;

  void play();
  void stop();
  bool is_playing() const;
  void set_volume(float v);

  ~AudioSource() override;

 private:
  int voice_ = 0;
};

}  // namespace engine
