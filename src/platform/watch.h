// The services of watching a kept game: a display that shows only some of the
// game's frames (several game frames per shown frame at a higher speed) with
// the viewer's label at the top, and a clock that runs at the viewer's speed.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/services.h"

namespace bf {

// Shows the watched game's frames with the viewer's label, a speed or
// "paused", in a dark box at the top of the screen, between the HUD's score
// and level, where no screen of the game has text. The box is opaque, so the
// label can change on a still screen (the viewer's keys act at once, also
// while the watched game is paused or shows its help).
class WatchDisplay : public Display {
 public:
  // `open`: the window is open already (a game watched from another); the
  // watched game's start-up then leaves it as it is.
  WatchDisplay(std::shared_ptr<Display> inner, bool open) : inner_(std::move(inner)), open_(open) {}
  // The label drawn on every shown frame (and by showLabel).
  void setLabel(std::string label) { label_ = std::move(label); }
  // Skipped frames (several game frames per shown frame) reach the screen
  // only when the game goes still after one (paused, its help, its end):
  // their draws are kept until then, from the last draw that covers the
  // whole screen. Unseen frames (a run's earlier games) are not kept.
  void setSkipping(bool skipping, bool seen = true) {
    skipping_ = skipping;
    seen_ = seen;
  }
  // Shows the label at once when it changed since it was last shown (the
  // game may show no new frame for a while).
  void showLabel();
  // After each game frame: a frame that showed nothing (the game is still)
  // after skipped ones shows what they drew.
  void frameEnded();
  // Where the label's box lies, for a label of `characters` characters.
  static Viewport labelBox(size_t characters);

  bool open(int width, int height) override { return open_ || inner_->open(width, height); }
  void drawImage(const Image& image, int handle, float x, float y, int frame,
                 const DrawState& state) override;
  void drawText(const std::string& text, float x, float y, const DrawState& state) override;
  void setViewport(const Viewport& viewport) override;
  void flip() override;
  void idle() override { inner_->idle(); }
  void inputChanged() override {
    if (!skipping_) inner_->inputChanged();
  }
  void hideMouse() override { inner_->hideMouse(); }
  // The watched game's F11 does not change the viewer's screen.
  bool setFullScreen(bool) override { return false; }
  bool screenshot(const std::string& path) override { return inner_->screenshot(path); }
  bool readPixels(std::vector<uint8_t>& rgba) override { return inner_->readPixels(rgba); }

 private:
  // A draw of a skipped frame, kept.
  struct Kept {
    const Image* image = nullptr;  // null: text
    int handle = 0, frame = 0;
    float x = 0, y = 0;
    std::string text;
    DrawState state;
    Viewport viewport;
  };
  // True when the draw leaves nothing of what was under it.
  bool coversScreen(const Image& image, int frame, float x, float y, const DrawState& state);
  // Draws the kept draws (unless `covering`, that hides them) and forgets them.
  void drawKept(bool covering);
  void drawLabel();
  std::shared_ptr<Display> inner_;
  std::string label_, shownLabel_;
  size_t widest_ = 0;  // characters of the widest label shown
  bool open_;
  bool skipping_ = false, seen_ = true;
  bool flipped_ = false;     // the game flipped in the frame being run
  bool anyShown_ = false;    // a frame reached the screen
  std::vector<Kept> kept_;
  bool keptTooMany_ = false;
  Viewport viewport_;        // the game's, as last set
  std::map<const Image*, std::pair<uint32_t, bool>> opaque_;  // version, every pixel opaque
};

// The clock a watched game's replay keeps its pace by: it runs at the
// viewer's rate (a half, 1, 2, 4 or 8 times the real clock, 0 while paused),
// so the recorded game plays that much faster; while frames go by unseen (a
// run's earlier games) every sleep ends at once, the clock jumping to its end.
// It never runs backwards, and a change of rate keeps its reading.
class WatchPace : public Clock {
 public:
  explicit WatchPace(std::shared_ptr<Clock> inner) : inner_(std::move(inner)), real_(inner_->milliseconds()) {}
  void setRate(double rate) {
    catchUp();
    rate_ = rate;
  }
  void setUnseen(bool unseen) { unseen_ = unseen; }
  int milliseconds() override {
    catchUp();
    return int(std::floor(reading_));
  }
  void sleepMs(int ms) override {
    catchUp();
    sleepUntilPast(int(std::floor(reading_)) + ms - 1);
  }
  void sleepUntilPast(int targetMs) override;
  void frameShown() override { inner_->frameShown(); }

 private:
  // Moves the reading on by the real time passed since the last look, at the rate.
  void catchUp() {
    const int now = inner_->milliseconds();
    reading_ += double(now - real_) * rate_;
    real_ = now;
  }
  std::shared_ptr<Clock> inner_;
  int real_;               // the real clock's reading at the last look
  double reading_ = 0.0;   // this clock's reading then
  double rate_ = 1.0;
  bool unseen_ = false;
};

// A game's sounds through the program's audio, under handles numbered from 1
// as a program that starts with the game numbers them (a game's state holds
// its sample and song handles): a watched game, and the game a person takes
// over from the demo. `closes`: closing reaches the program's audio (else it
// is left to the program).
class FreshNumberingAudio : public Audio {
 public:
  FreshNumberingAudio(std::shared_ptr<Audio> inner, bool closes) : inner_(std::move(inner)), closes_(closes) {}
  int init(int mixRate, int channels) override { return inner_->init(mixRate, channels); }
  void close() override {
    if (closes_) inner_->close();
  }
  int loadSample(const std::string& path) override { return own(samples_, inner_->loadSample(path)); }
  void playSample(int sample) override { inner_->playSample(theirs(samples_, sample)); }
  void update() override { inner_->update(); }
  int loadSong(const std::string& path) override { return own(songs_, inner_->loadSong(path)); }
  void playSong(int song) override { inner_->playSong(theirs(songs_, song)); }
  void setLooping(int song, bool looping) override { inner_->setLooping(theirs(songs_, song), looping); }
  void setPaused(int song, bool paused) override { inner_->setPaused(theirs(songs_, song), paused); }
  void stopSong(int song) override { inner_->stopSong(theirs(songs_, song)); }
  void freeSong(int song) override {
    inner_->freeSong(theirs(songs_, song));
    songs_.handles.erase(song);
  }
  void setMix(const SoundMix& mix) override { inner_->setMix(mix); }
  void frameShown(int framesShown) override { inner_->frameShown(framesShown); }

 private:
  struct Numbering {
    std::map<int, int> handles;  // ours to the program's
    int last = 0;
  };
  static int own(Numbering& numbering, int handle) {
    if (handle == 0) return 0;
    numbering.handles[++numbering.last] = handle;
    return numbering.last;
  }
  static int theirs(const Numbering& numbering, int handle) {
    const auto found = numbering.handles.find(handle);
    return found == numbering.handles.end() ? 0 : found->second;
  }
  std::shared_ptr<Audio> inner_;
  bool closes_;
  Numbering samples_, songs_;
};

}  // namespace bf
