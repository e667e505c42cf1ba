// MixerAudio on real SDL audio drivers: "dummy" (plays into nothing at the
// real pace), "disk" (writes what it plays to a file) and a driver name that
// does not exist (no device at all).
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "audio/audio_files.h"
#include "hostile_files.h"
#include "platform/audio/sample_file.h"
#include "platform/audio/mixer_audio.h"
#include "platform/audio_backend.h"

namespace bf {
namespace {

using test::dataFile;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls `done` until it holds or a generous deadline passes (a loaded machine
// may run the audio thread late, but not ten seconds late). True when it held.
bool waitUntil(const std::function<bool()>& done, int deadlineMs = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    sleepMs(5);
  }
  return true;
}

// Selects an SDL audio driver for one test and puts the old choice back.
class DriverScope {
 public:
  explicit DriverScope(const char* driver) {
    const char* old = std::getenv("SDL_AUDIODRIVER");
    if (old != nullptr) saved_ = old, hadOld_ = true;
    setenv("SDL_AUDIODRIVER", driver, 1);
  }
  ~DriverScope() {
    if (hadOld_) setenv("SDL_AUDIODRIVER", saved_.c_str(), 1);
    else unsetenv("SDL_AUDIODRIVER");
  }

 private:
  std::string saved_;
  bool hadOld_ = false;
};

class MixerAudioTest : public ::testing::Test {
 protected:
  DriverScope driver_{"dummy"};
  MixerAudio audio_;
};

// Every operation of the service, called with one handle.
const std::vector<std::pair<const char*, std::function<void(Audio&, int)>>> kOperations = {
    {"playSample", [](Audio& a, int h) { a.playSample(h); }},
    {"playSong", [](Audio& a, int h) { a.playSong(h); }},
    {"setLooping on", [](Audio& a, int h) { a.setLooping(h, true); }},
    {"setLooping off", [](Audio& a, int h) { a.setLooping(h, false); }},
    {"setPaused on", [](Audio& a, int h) { a.setPaused(h, true); }},
    {"setPaused off", [](Audio& a, int h) { a.setPaused(h, false); }},
    {"stopSong", [](Audio& a, int h) { a.stopSong(h); }},
    {"freeSong", [](Audio& a, int h) { a.freeSong(h); }},
    {"update", [](Audio& a, int) { a.update(); }},
};

TEST_F(MixerAudioTest, BeforeInitEverythingIsSilentAndLoadsFail) {
  EXPECT_EQ(audio_.loadSample(dataFile("sound/pop.ogg")), 0);
  EXPECT_EQ(audio_.loadSong(dataFile("music/QT_WIRE.XM")), 0);
  for (const auto& [name, operation] : kOperations)
    for (int handle : {0, 1, 2}) operation(audio_, handle);
  EXPECT_EQ(audio_.playingChannels(), 0);
  audio_.close();
}

// Without a device the game plays in silence, but its files get the handles a
// device would give them (the game keeps them in its state, which a journal's
// hashes cover), and a bad file still gets none.
TEST(MixerAudioNoDevice, InitFailsLoadsStillGiveTheirHandlesAndNothingSounds) {
  DriverScope driver("no-such-audio-driver");
  MixerAudio audio;
  EXPECT_EQ(audio.init(44000, 256), 0);
  EXPECT_TRUE(audio.isSilent());
  EXPECT_EQ(audio.loadSample(dataFile("sound/pop.ogg")), 1);
  EXPECT_EQ(audio.loadSample(dataFile("sound/no-such.ogg")), 0);
  EXPECT_EQ(audio.loadSample(test::scratchFile("noise.ogg", std::vector<char>(4000, 'x'))), 0);
  EXPECT_EQ(audio.loadSample(dataFile("sound/explosion.ogg")), 2);
  EXPECT_EQ(audio.loadSong(dataFile("music/zr_earth.xm")), 1);
  EXPECT_EQ(audio.loadSong(test::scratchFile("noise.xm", std::vector<char>(4000, 'x'))), 0);
  for (const auto& [name, operation] : kOperations)
    for (int handle : {0, 1, 7}) operation(audio, handle);
  EXPECT_EQ(audio.playingChannels(), 0);
  audio.close();
  EXPECT_FALSE(audio.isSilent());
  EXPECT_EQ(audio.loadSample(dataFile("sound/pop.ogg")), 0);
  audio.close();
}

// Play again and every watched game open the audio anew: without a device
// the game says so once a process, not at each of them.
TEST(MixerAudioNoDevice, NoDeviceIsSaidOnceAProcess) {
  DriverScope driver("no-such-audio-driver");
  ::testing::internal::CaptureStderr();
  for (int game = 0; game < 3; ++game) {
    MixerAudio audio;
    EXPECT_EQ(audio.init(44000, 256), 0);
    audio.close();
    EXPECT_EQ(audio.init(44000, 256), 0);
    audio.close();
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Another test of this process may have said it already.
  EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(MixerAudioTest, OpensAtAStandardRateWithABoundedChannelCount) {
  ASSERT_EQ(audio_.init(44000, 256), 1);
  EXPECT_TRUE(audio_.isOpen());
  EXPECT_EQ(audio_.mixRate(), 44100);
  EXPECT_EQ(audio_.channelCount(), MixerAudio::kMaxChannels);
  // A second init keeps the open device.
  EXPECT_EQ(audio_.init(22050, 8), 1);
  EXPECT_EQ(audio_.mixRate(), 44100);
  audio_.close();
  EXPECT_FALSE(audio_.isOpen());
  ASSERT_EQ(audio_.init(22050, 8), 1);
  EXPECT_EQ(audio_.mixRate(), 22050);
  EXPECT_EQ(audio_.channelCount(), 8);
}

TEST_F(MixerAudioTest, LoadsTheGeneratedSamplesAndRefusesBadFiles) {
  ASSERT_EQ(audio_.init(44000, 256), 1);
  std::vector<int> handles;
  for (const char* name : {"sound/pop.ogg", "sound/explosion.ogg", "sound/broken.ogg",
                           "sound/pw.ogg"}) {
    int handle = audio_.loadSample(dataFile(name));
    EXPECT_GT(handle, 0) << name;
    for (int earlier : handles) EXPECT_NE(handle, earlier);
    handles.push_back(handle);
  }
  EXPECT_GT(audio_.loadSample(test::scratchFile("tone.wav", test::waveFile(4000))), 0);
  std::vector<char> ogg = test::readBytes(dataFile("sound/broken.ogg"));
  ASSERT_GT(ogg.size(), 1000u);
  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"missing", dataFile("sound/no_such_sound.ogg")},
      {"empty", test::scratchFile("empty.ogg", {})},
      {"noise", test::scratchFile("noise.ogg", test::noise(5000, 3))},
      {"cut in half", test::scratchFile("half.ogg", test::truncated(ogg, 0.5))},
      {"last bytes missing", test::scratchFile("tail.ogg", test::truncated(ogg, 0.98))},
      {"a byte changed", test::scratchFile("flipped.ogg", test::flipped(ogg, ogg.size() / 2))},
      {"a module", dataFile("music/QT_WIRE.XM")},
      {"a WAV cut short", test::scratchFile("cut.wav", test::truncated(test::waveFile(4000), 0.5))},
  };
  for (const Case& c : cases) EXPECT_EQ(audio_.loadSample(c.path), 0) << c.what;
}

TEST_F(MixerAudioTest, LoadsTheModulesAndRefusesBadOnes) {
  ASSERT_EQ(audio_.init(44000, 256), 1);
  for (const char* name : {"music/QT_WIRE.XM", "music/QT_XEWAY.IT", "music/zr_earth.xm"})
    EXPECT_GT(audio_.loadSong(dataFile(name)), 0) << name;
  std::vector<char> it = test::readBytes(dataFile("music/QT_XEWAY.IT"));
  EXPECT_EQ(audio_.loadSong(dataFile("music/no_such_song.it")), 0);
  EXPECT_EQ(audio_.loadSong(test::scratchFile("cut.it", test::truncated(it, 0.9))), 0);
  EXPECT_EQ(audio_.loadSong(test::scratchFile("noise.xm", test::noise(3000, 9))), 0);
  EXPECT_EQ(audio_.loadSong(dataFile("sound/pop.ogg")), 0);
}

// Handle 0 and handles never given out change nothing, whatever the call.
TEST_F(MixerAudioTest, AFifoADeviceAFolderOrAnOversizedFileIsRefusedUnread) {
  ASSERT_EQ(audio_.init(44000, 256), 1);
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("brickfall-hostile-audio-" + std::to_string(getpid()));
  std::filesystem::remove_all(folder);
  for (const auto& file : testing::makeHostileFiles(folder, kMaxSongFileBytes + 1)) {
    SCOPED_TRACE(file.what);
    EXPECT_EQ(audio_.loadSample(file.path), 0);
    EXPECT_EQ(audio_.loadSong(file.path), 0);
  }
  std::filesystem::remove_all(folder);
  // Sound effects are decoded whole: their length is known before they are.
  for (const char* name : {"sound/pop.ogg", "sound/explosion.ogg"}) {
    const double seconds = oggVorbisSeconds(test::readBytes(dataFile(name)));
    EXPECT_GT(seconds, 0.01) << name;
    EXPECT_LT(seconds, 5.0) << name;
  }
}

TEST_F(MixerAudioTest, HandleZeroAndUnknownHandlesAreIgnored) {
  ASSERT_EQ(audio_.init(44000, 256), 1);
  int song = audio_.loadSong(dataFile("music/zr_earth.xm"));
  int sample = audio_.loadSample(dataFile("sound/explosion.ogg"));
  ASSERT_GT(song, 0);
  ASSERT_GT(sample, 0);
  audio_.playSong(song);
  audio_.setLooping(song, true);
  for (const auto& [name, operation] : kOperations) {
    for (int handle : {0, song + sample + 100, -1}) {
      SCOPED_TRACE(std::string(name) + " with " + std::to_string(handle));
      operation(audio_, handle);
      EXPECT_TRUE(audio_.songPlaying(song));
      EXPECT_EQ(audio_.playingChannels(), 0);
    }
  }
  EXPECT_EQ(audio_.songPosition(0), -1.0);
  double before = audio_.songPosition(song);
  sleepMs(150);
  EXPECT_GT(audio_.songPosition(song), before);
}

// With every channel busy, a new sound takes over the channel that has
// played longest instead of being dropped.
TEST_F(MixerAudioTest, AFullMixerStealsTheOldestChannel) {
  ASSERT_EQ(audio_.init(44100, 4), 1);
  int explosion = audio_.loadSample(dataFile("sound/explosion.ogg"));
  int pop = audio_.loadSample(dataFile("sound/pop.ogg"));
  ASSERT_GT(explosion, 0);
  ASSERT_GT(pop, 0);
  for (int i = 0; i < 4; ++i) audio_.playSample(explosion);
  EXPECT_EQ(audio_.playingChannels(), 4);
  Mix_Chunk* explosionChunk = Mix_GetChunk(1);
  ASSERT_NE(explosionChunk, nullptr);
  audio_.playSample(pop);
  EXPECT_EQ(audio_.playingChannels(), 4);
  EXPECT_NE(Mix_GetChunk(0), explosionChunk);
  EXPECT_EQ(Mix_GetChunk(1), explosionChunk);
}

// The device consumes audio at the real pace: a playing song moves on, a
// paused one holds, and a resumed one moves on from where it was held.
TEST_F(MixerAudioTest, PauseHoldsTheSongAndResumeContinues) {
  ASSERT_EQ(audio_.init(44000, 256), 1);
  int song = audio_.loadSong(dataFile("music/QT_WIRE.XM"));
  ASSERT_GT(song, 0);
  audio_.playSong(song);
  audio_.setLooping(song, true);
  EXPECT_TRUE(waitUntil([&] { return audio_.songPosition(song) > 0.05; }));

  audio_.setPaused(song, true);
  sleepMs(60);  // lets a block that was being mixed finish
  double held = audio_.songPosition(song);
  sleepMs(250);
  EXPECT_DOUBLE_EQ(audio_.songPosition(song), held);
  EXPECT_TRUE(audio_.songPlaying(song));

  audio_.setPaused(song, false);
  EXPECT_TRUE(waitUntil([&] { return audio_.songPosition(song) > held + 0.05; }));
  double resumed = audio_.songPosition(song);
  EXPECT_LT(resumed, held + 1.0);

  audio_.stopSong(song);
  EXPECT_FALSE(audio_.songPlaying(song));
  audio_.freeSong(song);
  EXPECT_EQ(audio_.songPosition(song), -1.0);
  audio_.playSong(song);
  EXPECT_FALSE(audio_.songPlaying(song));
}

// Each game a person watches loads the game's samples again: every load gets
// a handle of its own, but an unchanged file is decoded once.
TEST_F(MixerAudioTest, LoadingAFileAgainGivesANewHandleAndDecodesItOnlyIfItChanged) {
  ASSERT_EQ(audio_.init(44000, 256), 1);
  const int first = audio_.loadSample(dataFile("sound/pop.ogg"));
  const int again = audio_.loadSample(dataFile("sound/pop.ogg"));
  EXPECT_GT(first, 0);
  EXPECT_EQ(again, first + 1);
  EXPECT_EQ(audio_.decodedSamples(), 1u);
  audio_.playSample(first);
  audio_.playSample(again);
  EXPECT_EQ(audio_.playingChannels(), 2);

  const std::string tone = test::scratchFile("changing.wav", test::waveFile(4000));
  const int shortTone = audio_.loadSample(tone);
  test::scratchFile("changing.wav", test::waveFile(8000));
  const int longTone = audio_.loadSample(tone);
  EXPECT_GT(audio_.sampleFrames(shortTone), 0);
  EXPECT_EQ(audio_.sampleFrames(longTone), 2 * audio_.sampleFrames(shortTone));
  EXPECT_EQ(audio_.decodedSamples(), 2u);
  audio_.close();
}

TEST_F(MixerAudioTest, CloseForgetsEveryHandle) {
  ASSERT_EQ(audio_.init(44000, 256), 1);
  int sample = audio_.loadSample(dataFile("sound/pop.ogg"));
  int song = audio_.loadSong(dataFile("music/QT_XEWAY.IT"));
  audio_.playSong(song);
  audio_.playSample(sample);
  audio_.close();
  EXPECT_EQ(audio_.songPosition(song), -1.0);
  EXPECT_EQ(audio_.loadSample(dataFile("sound/pop.ogg")), 0);
  for (const auto& [name, operation] : kOperations) operation(audio_, song), operation(audio_, sample);
  ASSERT_EQ(audio_.init(44000, 256), 1);
  EXPECT_GT(audio_.loadSample(dataFile("sound/pop.ogg")), 0);
}

// What the "disk" driver wrote: signed 16-bit stereo frames.
std::vector<int16_t> captured(const std::string& path) {
  std::vector<char> bytes = test::readBytes(path);
  std::vector<int16_t> frames(bytes.size() / 2);
  std::memcpy(frames.data(), bytes.data(), frames.size() * 2);
  return frames;
}

double rms(const std::vector<int16_t>& samples) {
  double sum = 0.0;
  for (int16_t s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

// Runs `play` on a mixer writing to a file until the file holds `ms`
// milliseconds of output (the driver writes at the real pace, so this is a
// wait on the file, not on the clock); returns the output.
std::vector<int16_t> capture(const std::string& name, int ms,
                             const std::function<void(MixerAudio&)>& play) {
  std::string path = test::scratchFile(name, {});
  DriverScope driver("disk");
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  MixerAudio audio;
  EXPECT_EQ(audio.init(44000, 64), 1);
  play(audio);
  const std::uintmax_t wanted = std::uintmax_t(audio.mixRate()) * 4 * unsigned(ms) / 1000;
  EXPECT_TRUE(waitUntil([&] {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return !ec && size >= wanted;
  })) << name << ": the device wrote less than " << ms << " ms in 10 s";
  audio.close();
  unsetenv("SDL_DISKAUDIOFILE");
  return captured(path);
}

TEST(MixerAudioOutput, MusicAndEffectsReachTheDeviceAndPausedMusicIsSilent) {
  auto music = capture("music.raw", 500, [](MixerAudio& a) {
    int song = a.loadSong(dataFile("music/zr_earth.xm"));
    a.playSong(song);
    a.setLooping(song, true);
  });
  auto paused = capture("paused.raw", 300, [](MixerAudio& a) {
    int song = a.loadSong(dataFile("music/zr_earth.xm"));
    a.playSong(song);
    a.setPaused(song, true);
  });
  auto effect = capture("effect.raw", 300, [](MixerAudio& a) {
    a.playSample(a.loadSample(dataFile("sound/pw.ogg")));
  });
  ASSERT_GT(music.size(), 4000u);
  ASSERT_GT(paused.size(), 4000u);
  ASSERT_GT(effect.size(), 4000u);
  EXPECT_GT(rms(music), 300.0);
  EXPECT_EQ(rms(paused), 0.0);
  EXPECT_GT(rms(effect), 300.0);
}

int peak(const std::vector<int16_t>& samples) {
  int most = 0;
  for (int16_t s : samples) most = std::max(most, std::abs(int(s)));
  return most;
}

// Sixty-four loud effects at once over the music stay under full scale, and
// one effect alone comes out at the level it always had (its peak times the
// effect volume), the limiter leaving it untouched below its knee.
TEST(MixerAudioOutput, ManyEffectsAtOnceNeverReachFullScaleAndOneKeepsItsLevel) {
  const char* const loudest = "sound/explosion.ogg";
  auto crowd = capture("crowd.raw", 400, [&](MixerAudio& a) {
    int song = a.loadSong(dataFile("music/zr_earth.xm"));
    a.playSong(song);
    const int sample = a.loadSample(dataFile(loudest));
    for (int i = 0; i < MixerAudio::kMaxChannels; ++i) a.playSample(sample);
  });
  auto alone = capture("alone.raw", 400, [&](MixerAudio& a) { a.playSample(a.loadSample(dataFile(loudest))); });
  ASSERT_GT(crowd.size(), 4000u);
  EXPECT_LT(peak(crowd), 32767);
  EXPECT_LE(peak(crowd), int(SoftLimiter::kCeiling * 32767.0f) + 1);
  EXPECT_GT(rms(crowd), 3000.0);

  // The sample's own peak, decoded as the mixer decodes it.
  DriverScope driver("dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  ASSERT_EQ(Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0), 0) << Mix_GetError();
  Mix_Chunk* chunk = Mix_LoadWAV(dataFile(loudest).c_str());
  std::vector<int16_t> raw(chunk ? chunk->alen / 2 : 0);
  if (chunk) std::memcpy(raw.data(), chunk->abuf, raw.size() * 2);
  Mix_FreeChunk(chunk);
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  ASSERT_FALSE(raw.empty());
  const float expected = SoftLimiter::limitedLevel(float(peak(raw)) / 32768.0f * MixerAudio::kEffectVolume / 128.0f);
  EXPECT_NEAR(float(peak(alone)) / 32768.0f, expected, 0.01f);
}

}  // namespace
}  // namespace bf
