// Levels of the generated sounds and music: effects peak with headroom near
// -3 dBFS and last as long as meant; every module plays through without
// clipping and without a silent stretch.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/audio_files.h"
#include "platform/audio/mixer_audio.h"
#include "platform/audio/module_song.h"

namespace bf {
namespace {

using test::dataFile;

// The floor turns pure silence into -180 dB instead of minus infinity; a level of 0.5 gives about
// -6 dB.
double toDb(double level) { return 20.0 * std::log10(std::max(level, 1e-9)); }

TEST(GeneratedSounds, PeakNearMinusThreeDbAndLastAsLongAsMeant) {
  // The dummy driver needs no sound hardware; the final 0 keeps a driver already chosen in the
  // environment.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  MixerAudio device;  // opened so SDL_mixer decodes to a known format
  ASSERT_EQ(device.init(44100, 8), 1);
  struct Case {
    const char* file;
    double minSeconds, maxSeconds;
  };
  const Case cases[] = {{"sound/pop.ogg", 0.05, 0.1},
                        {"sound/broken.ogg", 0.2, 0.3},
                        {"sound/explosion.ogg", 0.6, 0.8},
                        {"sound/pw.ogg", 0.3, 0.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Mix_Chunk* chunk = Mix_LoadWAV(dataFile(c.file).c_str());
    ASSERT_NE(chunk, nullptr);
    // The device format: signed 16-bit stereo at 44.1 kHz.
    const auto* samples = reinterpret_cast<const int16_t*>(chunk->abuf);
    // `alen` is in bytes, so this counts 16-bit samples of both channels together.
    size_t count = chunk->alen / 2;
    double peak = 0.0, sum = 0.0;
    for (size_t i = 0; i < count; ++i) {
      double v = samples[i] / 32768.0;
      peak = std::max(peak, std::fabs(v));
      sum += v * v;
    }
    // Two samples make one stereo frame: 17640 bytes are 8820 samples, 4410 frames, 0.1 seconds.
    double seconds = count / 2 / 44100.0;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    EXPECT_LT(toDb(peak), -2.5);
    EXPECT_GT(toDb(peak), -6.0);
    // The average level is checked too, since a single click could satisfy the peak limits in an
    // otherwise near-silent file.
    EXPECT_GT(toDb(std::sqrt(sum / count)), -24.0);
    Mix_FreeChunk(chunk);
  }
}

TEST(GeneratedModules, PlayThroughWithoutClippingOrSilentStretches) {
  constexpr int kRate = 22050;
  constexpr int kWindow = kRate * 4;  // four-second windows
  for (const char* name : {"music/QT_WIRE.XM", "music/QT_XEWAY.IT", "music/zr_earth.xm"}) {
    SCOPED_TRACE(name);
    auto song = ModuleSong::fromFile(dataFile(name), kRate);
    ASSERT_NE(song, nullptr);
    song->play();
    std::vector<float> window(static_cast<size_t>(kWindow) * 2);
    double peak = 0.0;
    int windows = 0;
    int rendered = 0;
    do {
      // Cleared each round so that no sample of the previous window can reach the sums below.
      std::fill(window.begin(), window.end(), 0.0f);
      rendered = song->mixInto(window.data(), kWindow, 1.0f);
      // A tail under two seconds is left out, as a fading end could fail the silence check; this
      // also keeps a result of 0 frames away from the division below. A longer tail is still
      // measured, then ends the loop.
      if (rendered < kWindow / 2) break;
      double sum = 0.0;
      for (int i = 0; i < rendered * 2; ++i) {
        peak = std::max(peak, static_cast<double>(std::fabs(window[i])));
        sum += window[i] * window[i];
      }
      ++windows;
      EXPECT_GT(toDb(std::sqrt(sum / (rendered * 2))), -40.0) << "window " << windows;
    } while (rendered == kWindow);
    // Fifteen windows mean at least 58 seconds, fourteen full ones and a last one of two seconds
    // or more, so a module that stops early fails here.
    EXPECT_GE(windows, 15);
    EXPECT_LT(toDb(peak), -1.0);
  }
}

}  // namespace
}  // namespace bf
