// The test forms of the platform services: a virtual clock, scripted input, a
// recorder of draw calls (with the drawing state of each call) and a silent
// audio service with a log of what was played. No SDL, no GL.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace bf {

// Moves only when the game sleeps, plus a fixed amount each time a frame is shown.
class VirtualClock : public Clock {
 public:
  explicit VirtualClock(int startMs = 1000, int msPerShownFrame = 0)
      : now_(startMs), msPerShownFrame_(msPerShownFrame) {}
  int milliseconds() override { return now_; }
  void sleepMs(int ms) override;
  void frameShown() override { now_ += msPerShownFrame_; }
  // Moves the clock on by hand (tests).
  void advance(int ms) { now_ += ms; }
  void set(int ms) { now_ = ms; }
  void setMsPerShownFrame(int ms) { msPerShownFrame_ = ms; }
  long long totalSleptMs() const { return slept_; }

 private:
  int now_;
  int msPerShownFrame_;
  long long slept_ = 0;
};

// Input that a test (or a script) sets directly. Presses queued with press()
// or pressKey() are reported by the next mouseHit/keyHit for that button or key.
class ScriptedInput : public Input {
 public:
  int mouseX() override { return x_; }
  int mouseY() override { return y_; }
  int mouseDown(int button) override;
  int mouseHit(int button) override;
  int keyHit(int key) override;
  void flushMouse() override;
  void moveMouse(int x, int y) override;
  bool quitRequested() override { return quit_; }
  void clearQuitRequest() override { quit_ = false; }
  int focusLost() override;
  int keysHit() override { return std::exchange(otherKeyHits_, 0); }

  // Test controls.
  void setPointer(int x, int y);   // clamped to the 640x480 screen
  void setButton(int button, bool down);
  void click(int button);          // one press (hit) without holding
  void pressKey(int key);  // also counts as a press of any key
  // Queues typed text (UTF-8), one character per typedCharacter().
  void type(const std::string& utf8);
  bool textInputOn() const { return textInput_; }
  void setTextInput(bool on) override { textInput_ = on; }
  int typedCharacter() override;
  void requestQuit() { quit_ = true; }
  void loseFocus() { ++focusLosses_; }
  int moveMouseCalls() const { return moveCalls_; }
  // From now on the fresh-seed question is answered with these, in turn (the
  // last one again when they run out), as a window's input would; without
  // them it gets the value offered.
  void answerFreshSeeds(std::vector<int> seeds) { freshSeeds_ = std::move(seeds); }
  int outsideFact(int question, int value) override;
  // Menu mode as the game last set it (a script has no controller to drive menus).
  void setMenuMode(bool on) override { menuMode_ = on; }
  bool menuModeOn() const { return menuMode_; }
  // The key name takePressedKeyName hands out next, once (a key to bind).
  void pressNamedKey(std::string name) { pressedKeyName_ = std::move(name); }
  std::string takePressedKeyName() override { return std::exchange(pressedKeyName_, std::string()); }

 private:
  bool menuMode_ = false;
  std::string pressedKeyName_;
  std::vector<int> freshSeeds_;
  size_t freshSeedsGiven_ = 0;
  int x_ = 320, y_ = 240;
  bool down_[4] = {};
  int buttonHits_[4] = {};
  std::map<int, int> keyHits_;
  int moveCalls_ = 0;
  bool quit_ = false;
  int focusLosses_ = 0;
  bool textInput_ = false;
  std::deque<int> typed_;
  int otherKeyHits_ = 0;
};

// One recorded drawing operation.
struct DrawCall {
  enum class Kind { Image, Text, Flip, Viewport };
  Kind kind = Kind::Image;
  int image = 0;  // handle (Image)
  float x = 0, y = 0;
  int frame = 0;
  std::string text;  // Text
  DrawState state;
  Viewport viewport;  // Viewport
};

// Records every drawing call with its drawing state. Optionally forwards the
// calls to another display (the GL renderer on an offscreen surface) so a
// headless run can still take screenshots.
class RecordingDisplay : public Display {
 public:
  explicit RecordingDisplay(std::shared_ptr<Display> forward = nullptr)
      : forward_(std::move(forward)) {}
  bool open(int width, int height) override;
  void drawImage(const Image& image, int handle, float x, float y, int frame,
                 const DrawState& state) override;
  void drawText(const std::string& text, float x, float y, const DrawState& state) override;
  void setViewport(const Viewport& viewport) override;
  void flip() override;
  bool screenshot(const std::string& path) override;
  bool readPixels(std::vector<uint8_t>& rgba) override;
  // Whether switching to or from full screen works (it does not, unless a test says so).
  bool setFullScreen(bool) override { return screenSwitches; }
  bool screenSwitches = false;

  const std::vector<DrawCall>& calls() const { return calls_; }
  // The calls since the last flip (the frame being drawn).
  std::vector<DrawCall> callsSinceFlip() const;
  // The calls of the last finished frame (between the last two flips).
  std::vector<DrawCall> lastFrame() const;
  void clear() { calls_.clear(); }
  int flips() const { return flips_; }
  // Keeps at most this many calls (the oldest are dropped); 0 keeps none.
  // Keeping none and passing nothing on, it takes no draws at all.
  void setLimit(size_t limit) {
    limit_ = limit;
    takesDraws_ = limit_ != 0 || forward_ != nullptr;
  }

 private:
  void record(DrawCall call);
  std::shared_ptr<Display> forward_;
  std::vector<DrawCall> calls_;
  size_t limit_ = 200000;
  int flips_ = 0;
};

// Silent audio that logs every operation; samples and songs "load" when the file exists.
class SilentAudio : public Audio {
 public:
  struct Play {
    int sample;
    std::string path;
    int shownFrame;  // frames shown (flips) when it was played
  };
  int init(int mixRate, int channels) override;
  void close() override { open_ = false; }
  int loadSample(const std::string& path) override;
  void playSample(int sample) override;
  void update() override {}
  int loadSong(const std::string& path) override;
  void playSong(int song) override;
  void setLooping(int song, bool looping) override;
  void setPaused(int song, bool paused) override;
  void stopSong(int song) override;
  void freeSong(int song) override;

  // The most recent plays (at most kPlayLimit; older ones are let go so a long
  // run keeps its memory).
  const std::vector<Play>& plays() const { return plays_; }
  // The mix set last, and every mix set so far (a short list: the player sets it
  // by hand).
  void setMix(const SoundMix& mix) override {
    mix_ = mix;
    if (mixes_.size() < kPlayLimit) mixes_.push_back(mix);
  }
  const SoundMix& mix() const { return mix_; }
  const std::vector<SoundMix>& mixes() const { return mixes_; }
  static constexpr size_t kPlayLimit = 100000;
  void clearPlays() { plays_.clear(); }
  std::string samplePath(int sample) const;
  std::string songPath(int song) const;
  struct SongState {
    std::string path;
    bool playing = false, looping = false, paused = false, freed = false;
  };
  // A song by handle; null when unknown, or freed and more than kFreedSongsKept
  // frees ago (handles are never reused, so each level's song keeps its number).
  const SongState* song(int song) const;
  static constexpr size_t kFreedSongsKept = 16;
  // The frame number stamped on each play.
  void frameShown(int framesShown) override { shownFrame_ = framesShown; }

 private:
  SongState* liveSong(int song);
  bool open_ = false;
  std::vector<std::string> samples_;
  std::map<int, SongState> songs_;
  int songsLoaded_ = 0;
  std::deque<int> freedSongs_;
  std::vector<Play> plays_;
  int shownFrame_ = 0;
  SoundMix mix_;
  std::vector<SoundMix> mixes_;
};

struct HeadlessServices {
  std::shared_ptr<RecordingDisplay> display;
  std::shared_ptr<ScriptedInput> input;
  std::shared_ptr<VirtualClock> clock;
  std::shared_ptr<SilentAudio> audio;
  Services services() const { return Services{display, input, clock, audio}; }
};

// Fresh headless services; `forward` (may be null) receives the draw calls too.
HeadlessServices makeHeadlessServices(int msPerShownFrame = 0,
                                      std::shared_ptr<Display> forward = nullptr);
// Makes them and installs them (also resets the platform state).
HeadlessServices installHeadlessServices(int msPerShownFrame = 0,
                                         std::shared_ptr<Display> forward = nullptr);

}  // namespace bf
