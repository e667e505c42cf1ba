// ModuleSong without an audio device: loading, rejecting damaged modules,
// pausing and looping, checked on the rendered frames themselves.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <vector>

#include "audio/audio_files.h"
#include "platform/audio/module_song.h"

namespace bf {
namespace {

using test::dataFile;
using test::readBytes;

// Frames per second for every song here, so a count of kRate is one second of sound and kRate / 2
// is half a second.
constexpr int kRate = 44100;
const char* const kModules[] = {"music/QT_WIRE.XM", "music/QT_XEWAY.IT", "music/zr_earth.xm"};

// A frame is two floats, left and right, hence frames * 2 values. The buffer starts at zero, so
// whatever mixInto leaves untouched reads as silence; `rendered` receives the frame count mixInto
// returns.
std::vector<float> render(ModuleSong& song, int frames, int* rendered = nullptr) {
  std::vector<float> out(static_cast<size_t>(frames) * 2, 0.0f);
  int done = song.mixInto(out.data(), frames, 1.0f);
  if (rendered != nullptr) *rendered = done;
  return out;
}

// A buffer of zeros gives exactly 0.0, so the tests can check silence with equality.
float peak(const std::vector<float>& samples) {
  float largest = 0.0f;
  for (float s : samples) largest = std::max(largest, std::fabs(s));
  return largest;
}

// Drops the text and counts the call; `user` must point to an int that outlives the load.
void countLog(const char*, void* user) { ++*static_cast<int*>(user); }

TEST(GeneratedModules, LoadCleanlyWithAMinuteOfMusicOnEnoughChannels) {
  for (const char* name : kModules) {
    SCOPED_TRACE(name);
    std::vector<char> bytes = readBytes(dataFile(name));
    ASSERT_FALSE(bytes.empty());
    // Asked of libopenmpt directly, independent of our wrapper.
    int messages = 0;
    openmpt_module* module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), countLog, &messages, nullptr, nullptr, nullptr, nullptr,
        nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(messages, 0) << "libopenmpt had something to say while loading";
    EXPECT_GE(openmpt_module_get_duration_seconds(module), 60.0);
    EXPECT_GE(openmpt_module_get_num_channels(module), 4);
    openmpt_module_destroy(module);

    // The counter is not reset, so a message from the direct load would fail the check below as
    // well.
    auto song = ModuleSong::fromMemory(bytes, kRate, &messages);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(messages, 0);
    song->play();
    // Two seconds in, every song is making sound.
    render(*song, 2 * kRate);
    // Rendering goes on where the discarded block stopped, so this is the stretch from 2.0 to 2.5
    // seconds.
    EXPECT_GT(peak(render(*song, kRate / 2)), 0.05f);
  }
}

TEST(ModuleSong, RejectsDamagedAndForeignData) {
  std::vector<char> wire = readBytes(dataFile("music/QT_WIRE.XM"));
  std::vector<char> xeway = readBytes(dataFile("music/QT_XEWAY.IT"));
  // Without these checks an unreadable file would turn its cut cases into empty input, and they
  // would pass without testing anything.
  ASSERT_FALSE(wire.empty());
  ASSERT_FALSE(xeway.empty());
  struct Case {
    const char* what;
    std::vector<char> bytes;
  };
  // The fractions decide where each file ends, so loading meets missing data at different stages:
  // 0.002 leaves the header, 0.6 stops among the samples.
  const Case cases[] = {
      {"empty", {}},
      {"noise", test::noise(4096, 7)},
      {"XM cut inside its patterns", test::truncated(wire, 0.05)},
      {"XM cut inside its samples", test::truncated(wire, 0.6)},
      {"IT cut inside its samples", test::truncated(xeway, 0.6)},
      {"IT header only", test::truncated(xeway, 0.002)},
      {"XM header only", test::truncated(wire, 0.002)},
      {"an Ogg sample", readBytes(dataFile("sound/pop.ogg"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ModuleSong::fromMemory(c.bytes, kRate), nullptr);
  }
  EXPECT_EQ(ModuleSong::fromFile(dataFile("music/no_such_song.xm"), kRate), nullptr);
}

TEST(ModuleSong, RendersNothingUntilPlayedAndAfterStop) {
  auto song = ModuleSong::fromFile(dataFile("music/zr_earth.xm"), kRate);
  ASSERT_NE(song, nullptr);
  // Starts at -1 so that a count nobody wrote cannot pass for 0.
  int rendered = -1;
  EXPECT_EQ(peak(render(*song, 4096, &rendered)), 0.0f);
  EXPECT_EQ(rendered, 0);
  song->play();
  // Moves the song a second away from its start; otherwise the position check after the restart
  // would prove nothing.
  render(*song, kRate);
  song->stop();
  EXPECT_FALSE(song->playing());
  render(*song, 4096, &rendered);
  EXPECT_EQ(rendered, 0);
  // Playing again starts from the top.
  song->play();
  EXPECT_NEAR(song->position(), 0.0, 0.01);
}

// A paused song holds its place, and resuming gives exactly the frames an
// uninterrupted song gives at that point.
TEST(ModuleSong, PauseHoldsThePositionAndResumesWhereItStopped) {
  // Both songs load the same file and render the same block sizes. Only `paused` gets the extra
  // calls made during the pause, so any frame those consumed would shift it against `steady`.
  auto paused = ModuleSong::fromFile(dataFile("music/QT_WIRE.XM"), kRate);
  auto steady = ModuleSong::fromFile(dataFile("music/QT_WIRE.XM"), kRate);
  ASSERT_NE(paused, nullptr);
  ASSERT_NE(steady, nullptr);
  paused->play();
  steady->play();
  render(*paused, kRate);
  render(*steady, kRate);

  paused->setPaused(true);
  double held = paused->position();
  int rendered = -1;
  // Ten blocks of 4096 are 40960 frames, about 0.93 seconds, enough for a song that kept moving to
  // show it.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(peak(render(*paused, 4096, &rendered)), 0.0f);
    EXPECT_EQ(rendered, 0);
  }
  EXPECT_DOUBLE_EQ(paused->position(), held);
  // Paused still counts as playing; only a stop or the end clears that.
  EXPECT_TRUE(paused->playing());

  paused->setPaused(false);
  std::vector<float> resumed = render(*paused, kRate / 2);
  std::vector<float> uninterrupted = render(*steady, kRate / 2);
  // Exact equality of floats is meant: the pause may not disturb even the decoder's inner state.
  EXPECT_EQ(resumed, uninterrupted);
  EXPECT_GT(paused->position(), held + 0.4);
}

TEST(ModuleSong, LoopsPastTheEndOnlyWhenLooping) {
  for (bool looping : {true, false}) {
    SCOPED_TRACE(looping ? "looping" : "once");
    auto song = ModuleSong::fromFile(dataFile("music/QT_XEWAY.IT"), kRate);
    ASSERT_NE(song, nullptr);
    song->play();
    song->setLooping(looping);
    // Half a second is left and a whole second is asked for, so the render has to cross the end.
    song->seek(song->duration() - 0.5);
    int rendered = 0;
    render(*song, kRate, &rendered);
    if (looping) {
      EXPECT_EQ(rendered, kRate);
      EXPECT_TRUE(song->playing());
      // Well into the second pass, and still sounding.
      render(*song, kRate);
      EXPECT_GT(peak(render(*song, kRate)), 0.05f);
    } else {
      // The seek lands on a row start, up to one row (0.15 s) before the mark.
      EXPECT_GT(rendered, kRate / 4);
      // The bound is 30870 frames. Half a second plus a row of 0.15 s is 0.65 s, or 28665 frames,
      // which fits under it.
      EXPECT_LT(rendered, kRate * 7 / 10);
      EXPECT_FALSE(song->playing());
      render(*song, kRate, &rendered);
      EXPECT_EQ(rendered, 0);
    }
  }
}

// The game calls play, then turns looping on: the order must not matter.
TEST(ModuleSong, LoopingSetAfterPlayStillLoops) {
  auto song = ModuleSong::fromFile(dataFile("music/zr_earth.xm"), kRate);
  ASSERT_NE(song, nullptr);
  // Turned off explicitly, so the test does not rest on the default.
  song->setLooping(false);
  song->play();
  song->setLooping(true);
  song->seek(song->duration() - 0.25);
  int rendered = 0;
  render(*song, kRate, &rendered);
  // Only about a quarter of a second was left, so a full second of frames means the song wrapped
  // round.
  EXPECT_EQ(rendered, kRate);
  EXPECT_TRUE(song->playing());
}

}  // namespace
}  // namespace bf
