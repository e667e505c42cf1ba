// The real Audio service: SDL2_mixer plays the samples on its channels and
// libopenmpt renders the music modules into the mixer's music hook.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/limiter.h"
#include "platform/audio/module_song.h"
#include "platform/services.h"

struct Mix_Chunk;

namespace bf {

class MixerAudio final : public Audio {
 public:
  // Effects play at this share of full scale, the music under them.
  static constexpr int kEffectVolume = 80;  // of SDL_mixer's 128
  static constexpr float kMusicGain = 0.5f;
  // Music and effects are mixed at a quarter of their level, so that their sum
  // has room up to four times full scale before SDL_mixer's 16-bit mix would
  // saturate; the finished mix is brought back up (times the master volume)
  // and its peaks are held under full scale by a soft limiter.
  static constexpr int kHeadroom = 4;
  // Most mixer channels opened, whatever the game asks for.
  static constexpr int kMaxChannels = 64;

  MixerAudio() = default;
  ~MixerAudio() override;

  // Opens the device at the standard rate nearest mixRate. 1 on success, 0 when
  // no device could be opened: the game then plays in silence, and the files
  // still load to the handles they would get with a device (checked the same
  // way, never decoded), so the game's state does not depend on the machine's
  // sound and a game recorded without it replays and verifies.
  int init(int mixRate, int channels) override;
  // Stops everything, frees every sample and song, closes the device.
  void close() override;
  // Ogg Vorbis or WAV. Handle > 0, or 0 when closed, missing, of another
  // format, corrupt or truncated. Every load gets a handle of its own.
  int loadSample(const std::string& path) override;
  // On a free channel, else on the channel whose sound started longest ago.
  void playSample(int sample) override;
  void update() override;
  // After the first frame, frees the songs parsed ahead that no load took.
  void frameShown(int framesShown) override;
  int loadSong(const std::string& path) override;
  void playSong(int song) override;
  void setLooping(int song, bool looping) override;
  void setPaused(int song, bool paused) override;
  void stopSong(int song) override;
  void freeSong(int song) override;
  // Music and effects on or off, the master volume and the music's and the
  // effects' own volumes; kept over a close and applied when the device opens.
  void setMix(const SoundMix& mix) override;

  // For tests and tools -------------------------------------------------------
  bool isOpen() const { return open_; }
  // Init found no device: loads give handles, nothing sounds.
  bool isSilent() const { return silent_; }
  int mixRate() const { return rate_; }
  int channelCount() const { return channels_; }
  // Sounds held decoded (loads of one unchanged file share one), and the
  // length of a handle's sound in frames (0 for none).
  size_t decodedSamples() const { return loadedFiles_.size(); }
  int sampleFrames(int sample) const;
  // Channels sounding now.
  int playingChannels() const;
  // Seconds into the song, or -1 for an unknown handle.
  double songPosition(int song);
  // True while the song is started and has not ended or been stopped.
  bool songPlaying(int song);

 private:
  static void musicHook(void* self, unsigned char* stream, int length);
  static void finishHook(void* self, unsigned char* stream, int length);
  void mixMusic(short* out, int frames);

  bool open_ = false;
  bool silent_ = false;
  bool sdlAudioStarted_ = false;
  int rate_ = 0;
  int channels_ = 0;
  int nextSample_ = 1;
  int nextSong_ = 1;
  // Every handle's sound; a file loaded again with the same bytes (each game
  // a person watches loads the game's samples again) shares the first load's.
  std::map<int, std::shared_ptr<Mix_Chunk>> samples_;
  struct LoadedFile {
    std::vector<char> bytes;
    std::shared_ptr<Mix_Chunk> chunk;
  };
  std::map<std::string, LoadedFile> loadedFiles_;
  // Per channel, when its sound was started (a running count of starts).
  std::vector<uint64_t> startOrder_;
  uint64_t starts_ = 0;
  // Guards songs_: the music hook runs on the audio thread.
  std::mutex songLock_;
  std::map<int, std::unique_ptr<ModuleSong>> songs_;
  std::vector<float> mixBuffer_;
  // The player's mix: the effects' channel volume (128 or 0: on or off), the
  // music's gain inside the quietened mix, and the gain of the finished mix.
  int effectChannelVolume_ = 128;
  std::atomic<float> musicGain_{kMusicGain / kHeadroom};
  std::atomic<float> masterGain_{float(kHeadroom)};
  // Touched only on the audio thread while the device is open.
  std::unique_ptr<SoftLimiter> limiter_;
};

}  // namespace bf
