// CPU cost of one second of game audio at 44.1 kHz: a music module rendered by
// libopenmpt through the same path as the mixer's music hook (float mix at the
// music gain, then 16-bit), with four overlapping effects mixed on top the way
// SDL_mixer mixes its channels (SDL_MixAudioFormat at the effect volume).
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/mixer_audio.h"
#include "platform/audio/module_song.h"
#include "platform/audio/sample_convert.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBlock = 1024;  // frames per device callback
const char* const kModules[] = {"music/QT_WIRE.XM", "music/QT_XEWAY.IT", "music/zr_earth.xm"};
const char* const kEffects[] = {"sound/explosion.ogg", "sound/broken.ogg", "sound/pop.ogg",
                                "sound/pw.ogg"};

std::string data(const char* relative) { return std::string(BRICKFALL_DATA_DIR) + "/" + relative; }

void mixOneSecond(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // The device is only opened so SDL_mixer decodes the effects to its format.
  bf::MixerAudio device;
  if (device.init(kRate, 8) != 1) {
    state.SkipWithError("no audio device");
    return;
  }
  std::vector<Mix_Chunk*> effects;
  for (const char* name : kEffects) effects.push_back(Mix_LoadWAV(data(name).c_str()));
  auto song = bf::ModuleSong::fromFile(data(kModules[state.range(0)]), kRate);
  if (!song || effects[0] == nullptr) {
    state.SkipWithError("missing data files");
    return;
  }
  song->setLooping(true);
  song->play();
  std::vector<float> music(kBlock * 2);
  std::vector<short> out(kBlock * 2);
  // Each effect starts 50 ms after the one before, so all four overlap.
  const int offsets[] = {0, kRate / 20, kRate / 10, 3 * kRate / 20};
  int peak = 0;
  long clipped = 0;
  for (auto _ : state) {
    // A second from the full arrangement, 20 s in, rather than a quiet intro.
    song->play();
    song->seek(20.0);
    peak = 0;
    clipped = 0;
    for (int frame = 0; frame < kRate; frame += kBlock) {
      std::fill(music.begin(), music.end(), 0.0f);
      song->mixInto(music.data(), kBlock, bf::MixerAudio::kMusicGain);
      bf::floatToS16(music.data(), out.data(), kBlock * 2);
      for (size_t e = 0; e < effects.size(); ++e) {
        long start = (frame - offsets[e]) * 4L;
        if (start + kBlock * 4L <= 0 || start >= static_cast<long>(effects[e]->alen)) continue;
        long from = std::max(0L, start);
        long skip = from - start;
        long bytes = std::min<long>(kBlock * 4L - skip, effects[e]->alen - from);
        SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()) + skip, effects[e]->abuf + from,
                           AUDIO_S16SYS, static_cast<Uint32>(bytes), bf::MixerAudio::kEffectVolume);
      }
      benchmark::DoNotOptimize(out.data());
      // Level of the finished mix, reported beside the timing.
      for (short v : out) {
        peak = std::max(peak, std::abs(static_cast<int>(v)));
        if (v >= 32767 || v <= -32767) ++clipped;
      }
    }
  }
  state.counters["peak_dBFS"] = 20.0 * std::log10(std::max(peak, 1) / 32768.0);
  state.counters["clipped"] = static_cast<double>(clipped);
  state.SetLabel(kModules[state.range(0)]);
  for (Mix_Chunk* chunk : effects) Mix_FreeChunk(chunk);
}

}  // namespace

BENCHMARK(mixOneSecond)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
