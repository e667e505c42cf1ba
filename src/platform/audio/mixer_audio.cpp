#include "platform/audio/mixer_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/ahead.h"
#include "platform/audio/sample_convert.h"
#include "platform/audio/sample_file.h"
#include "platform/audio_backend.h"

namespace bf {

namespace {

// Frames per mixing block; the device asks for 1024 at a time.
constexpr int kBlockFrames = 1024;
constexpr int kDeviceChunkFrames = 1024;
// The rate songs parsed ahead are made for, before the device is open.
constexpr int kAheadRate = 44100;

// SDL_mixer's channel volume (0..128) for the effects' own volume in percent.
int effectChannelVolume(int percent) { return (128 * percent + 50) / 100; }

// ALSA's library prints its own lines to stderr for every device it cannot
// open. SDL loads it at run time; loading it first (the same copy SDL gets)
// and giving it a handler that prints nothing leaves one line of ours.
extern "C" void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return true;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
      set(ignoreAlsaError);
    return true;  // kept loaded: SDL uses this copy, and the handler stays set
  }();
  (void)done;
}

// Said once a process: play again and each watched game open the device anew.
void reportNoSound() {
  static std::atomic<bool> said{false};
  if (!said.exchange(true)) std::fprintf(stderr, "brickfall: no sound device; playing without sound\n");
}

// The standard device rate nearest the one asked for (the game asks for 44000).
int standardRate(int asked) {
  static constexpr std::array<int, 5> rates{22050, 32000, 44100, 48000, 96000};
  int best = rates[0];
  for (int rate : rates)
    if (std::abs(rate - asked) < std::abs(best - asked)) best = rate;
  return best;
}

}  // namespace

std::shared_ptr<Audio> makeMixerAudio() { return std::make_shared<MixerAudio>(); }

namespace {

// Songs parsed ahead (the rate is set when one is taken).
Ahead<std::unique_ptr<ModuleSong>>& songsAhead() {
  static Ahead<std::unique_ptr<ModuleSong>> ahead;
  return ahead;
}

}  // namespace

void startSongPrefetch() {
  songsAhead().start(filesUnder("music", {".xm", ".it"}), [](const std::string& path) {
    return ModuleSong::fromFile(path, kAheadRate);
  });
}

MixerAudio::~MixerAudio() { close(); }

int MixerAudio::init(int mixRate, int channels) {
  if (open_) return 1;
  quietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    reportNoSound();
    silent_ = true;
    return 0;
  }
  // A WAV file whose data stops short is refused rather than played in part.
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "verystrict");
  sdlAudioStarted_ = true;
  int rate = standardRate(mixRate);
  // No changes allowed: SDL converts to the device, so the hook always sees
  // signed 16-bit stereo at our rate.
  if (Mix_OpenAudioDevice(rate, AUDIO_S16SYS, 2, kDeviceChunkFrames, nullptr, 0) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioStarted_ = false;
    reportNoSound();
    silent_ = true;
    return 0;
  }
  silent_ = false;
  rate_ = rate;
  channels_ = Mix_AllocateChannels(std::clamp(channels, 1, kMaxChannels));
  Mix_Volume(-1, effectChannelVolume_);
  startOrder_.assign(static_cast<size_t>(channels_), 0);
  mixBuffer_.assign(static_cast<size_t>(kBlockFrames) * 2, 0.0f);
  limiter_ = std::make_unique<SoftLimiter>(rate_);
  open_ = true;
  Mix_HookMusic(&MixerAudio::musicHook, this);
  Mix_SetPostMix(&MixerAudio::finishHook, this);
  return 1;
}

void MixerAudio::close() {
  if (open_) {
    Mix_HookMusic(nullptr, nullptr);
    Mix_SetPostMix(nullptr, nullptr);
    Mix_HaltChannel(-1);
    samples_.clear();
    loadedFiles_.clear();
    Mix_CloseAudio();
    open_ = false;
    rate_ = 0;
    channels_ = 0;
  }
  {
    // Songs are kept while silent too; the music hook is gone by now.
    std::lock_guard<std::mutex> guard(songLock_);
    songs_.clear();
  }
  silent_ = false;
  if (sdlAudioStarted_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioStarted_ = false;
  }
}

int MixerAudio::loadSample(const std::string& path) {
  if (!open_ && !silent_) return 0;
  std::vector<char> bytes;
  if (!readWholeFile(path, kMaxSampleFileBytes, bytes) || bytes.empty()) return 0;
  // Only Ogg Vorbis and WAV: SDL_mixer would also decode a whole music file
  // into memory as one sample. The Vorbis decoder plays whatever part of a
  // damaged Ogg file it can read, so a damaged one is refused here, and so is
  // one that would decode to more than a sound effect's length.
  const auto playable = [](double seconds) { return seconds >= 0 && seconds <= kMaxSampleSeconds; };
  if (isOggStream(bytes) ? !oggStreamIntact(bytes) || !playable(oggVorbisSeconds(bytes))
                         : !isWaveFile(bytes))
    return 0;
  // Without a device the sample is not decoded: its handle plays nothing.
  if (silent_) return nextSample_++;
  auto loaded = loadedFiles_.find(path);
  if (loaded != loadedFiles_.end() && loaded->second.bytes == bytes) {
    const int handle = nextSample_++;
    samples_[handle] = loaded->second.chunk;
    return handle;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (rw == nullptr) return 0;
  std::shared_ptr<Mix_Chunk> chunk(Mix_LoadWAV_RW(rw, 1), [](Mix_Chunk* c) {
    if (c != nullptr) Mix_FreeChunk(c);
  });
  if (chunk == nullptr || chunk->alen == 0) return 0;
  Mix_VolumeChunk(chunk.get(), kEffectVolume / kHeadroom);
  const int handle = nextSample_++;
  samples_[handle] = chunk;
  loadedFiles_[path] = LoadedFile{std::move(bytes), std::move(chunk)};
  return handle;
}

void MixerAudio::playSample(int sample) {
  if (!open_) return;
  auto found = samples_.find(sample);
  if (found == samples_.end()) return;
  int channel = Mix_PlayChannel(-1, found->second.get(), 0);
  if (channel < 0) {
    // Every channel is busy: the sound started longest ago gives way. (SDL_mixer's
    // own oldest-channel query counts in milliseconds and cannot split ties.)
    channel = 0;
    for (int i = 1; i < channels_; ++i)
      if (startOrder_[i] < startOrder_[channel]) channel = i;
    Mix_HaltChannel(channel);
    channel = Mix_PlayChannel(channel, found->second.get(), 0);
  }
  if (channel >= 0 && channel < channels_) startOrder_[channel] = ++starts_;
}

// Mixing runs on the device's own thread; there is nothing to do per frame.
void MixerAudio::update() {}

void MixerAudio::frameShown(int framesShown) {
  if (framesShown == 1) songsAhead().stop();
}

int MixerAudio::loadSong(const std::string& path) {
  if (!open_ && !silent_) return 0;
  // Without a device the song is still parsed (a damaged module gets no handle
  // either way) and kept, but never mixed.
  const int rate = open_ ? rate_ : kAheadRate;
  std::unique_ptr<ModuleSong> song;
  if (std::optional<std::unique_ptr<ModuleSong>> ahead = songsAhead().take(path)) {
    song = std::move(*ahead);
    if (song) song->setSampleRate(rate);
  } else {
    song = ModuleSong::fromFile(path, rate);
  }
  if (!song) return 0;
  std::lock_guard<std::mutex> guard(songLock_);
  int handle = nextSong_++;
  songs_[handle] = std::move(song);
  return handle;
}

void MixerAudio::playSong(int song) {
  std::lock_guard<std::mutex> guard(songLock_);
  auto found = songs_.find(song);
  if (found != songs_.end()) found->second->play();
}

void MixerAudio::setLooping(int song, bool looping) {
  std::lock_guard<std::mutex> guard(songLock_);
  auto found = songs_.find(song);
  if (found != songs_.end()) found->second->setLooping(looping);
}

void MixerAudio::setPaused(int song, bool paused) {
  std::lock_guard<std::mutex> guard(songLock_);
  auto found = songs_.find(song);
  if (found != songs_.end()) found->second->setPaused(paused);
}

void MixerAudio::stopSong(int song) {
  std::lock_guard<std::mutex> guard(songLock_);
  auto found = songs_.find(song);
  if (found != songs_.end()) found->second->stop();
}

void MixerAudio::freeSong(int song) {
  std::unique_ptr<ModuleSong> freed;
  {
    std::lock_guard<std::mutex> guard(songLock_);
    auto found = songs_.find(song);
    if (found == songs_.end()) return;
    freed = std::move(found->second);
    songs_.erase(found);
  }
  // Destroyed here, outside the lock, so the audio thread is not held up.
}

int MixerAudio::sampleFrames(int sample) const {
  const auto found = samples_.find(sample);
  return found == samples_.end() ? 0 : static_cast<int>(found->second->alen / 4);
}

int MixerAudio::playingChannels() const { return open_ ? Mix_Playing(-1) : 0; }

double MixerAudio::songPosition(int song) {
  std::lock_guard<std::mutex> guard(songLock_);
  auto found = songs_.find(song);
  return found == songs_.end() ? -1.0 : found->second->position();
}

bool MixerAudio::songPlaying(int song) {
  std::lock_guard<std::mutex> guard(songLock_);
  auto found = songs_.find(song);
  return found != songs_.end() && found->second->playing();
}

void MixerAudio::setMix(const SoundMix& mix) {
  const int volume = std::clamp(mix.volume, 0, 100);
  const int music = std::clamp(mix.musicVolume, 0, 100);
  const int effects = std::clamp(mix.effectsVolume, 0, 100);
  // The master volume scales the finished mix, in fine steps; SDL_mixer's
  // channel volume (whole 128ths of a quarter level) would be too coarse for
  // it. The music's own volume scales the songs' gain; the effects' own volume
  // is the channels' volume (its steps of 10 % are well above a 128th).
  effectChannelVolume_ = mix.effectsOn ? effectChannelVolume(effects) : 0;
  musicGain_.store(mix.musicOn ? kMusicGain / kHeadroom * float(music) / 100.0f : 0.0f,
                   std::memory_order_relaxed);
  masterGain_.store(float(kHeadroom) * float(volume) / 100.0f, std::memory_order_relaxed);
  if (open_) Mix_Volume(-1, effectChannelVolume_);
}

void MixerAudio::musicHook(void* self, unsigned char* stream, int length) {
  auto* audio = static_cast<MixerAudio*>(self);
  audio->mixMusic(reinterpret_cast<short*>(stream), length / 4);
}

void MixerAudio::finishHook(void* self, unsigned char* stream, int length) {
  auto* audio = static_cast<MixerAudio*>(self);
  if (!audio->limiter_) return;
  audio->limiter_->process(reinterpret_cast<short*>(stream), length / 4,
                           audio->masterGain_.load(std::memory_order_relaxed));
}

void MixerAudio::mixMusic(short* out, int frames) {
  std::lock_guard<std::mutex> guard(songLock_);
  while (frames > 0) {
    int block = std::min(frames, kBlockFrames);
    std::fill(mixBuffer_.begin(), mixBuffer_.begin() + block * 2, 0.0f);
    const float gain = musicGain_.load(std::memory_order_relaxed);
    for (auto& [handle, song] : songs_) song->mixInto(mixBuffer_.data(), block, gain);
    floatToS16(mixBuffer_.data(), out, block * 2);
    out += block * 2;
    frames -= block;
  }
}

}  // namespace bf
