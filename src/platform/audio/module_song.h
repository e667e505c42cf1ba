// One tracker module (XM, IT, ...) decoded by libopenmpt, with the play state
// the mixer needs: playing or stopped, paused, looping. Not thread-safe: the
// owner locks around every call while the audio thread may be mixing.
#pragma once

#include <memory>
#include <string>
#include <vector>

struct openmpt_module;

namespace bf {

class ModuleSong {
 public:
  // Parses module bytes for output at sampleRate. nullptr when an XM or IT
  // file is cut short or libopenmpt rejects the bytes. Loader messages are
  // counted into *messages (never printed).
  static std::unique_ptr<ModuleSong> fromMemory(const std::vector<char>& bytes, int sampleRate,
                                                int* messages = nullptr);
  // Reads and parses a file; nullptr when it is missing or unreadable.
  static std::unique_ptr<ModuleSong> fromFile(const std::string& path, int sampleRate,
                                              int* messages = nullptr);
  ~ModuleSong();
  ModuleSong(const ModuleSong&) = delete;
  ModuleSong& operator=(const ModuleSong&) = delete;

  // Starts from the beginning and unpauses.
  void play();
  // Stops; the next play starts from the beginning.
  void stop();
  // True: repeat forever; false: play once and stop at the end.
  void setLooping(bool looping);
  // A paused song keeps its position and renders nothing.
  void setPaused(bool paused);
  bool playing() const { return playing_; }
  bool paused() const { return paused_; }
  bool looping() const { return looping_; }
  // Seconds into the song.
  double position() const;
  // Moves to a point in the song (for tools and tests).
  void seek(double seconds);
  // Length of one pass through the order list, in seconds.
  double duration() const;
  int channels() const;
  int sampleRate() const { return sampleRate_; }
  // For a song parsed before the device's rate was known.
  void setSampleRate(int sampleRate) { sampleRate_ = sampleRate; }

  // Adds gain times the next frames of the song to out (interleaved stereo).
  // Returns the frames rendered: 0 when stopped or paused; fewer than asked
  // when a non-looping song reached its end (it is then stopped).
  int mixInto(float* out, int frames, float gain);

 private:
  ModuleSong(openmpt_module* module, int sampleRate);
  openmpt_module* module_;
  int sampleRate_;
  bool playing_ = false;
  bool paused_ = false;
  bool looping_ = false;
  std::vector<float> scratch_;
};

}  // namespace bf
