// The services of watching a kept game: a display that shows only some of the
// game's frames (several game frames per shown frame at a higher speed) with
// a label in a corner, and a pace that sleeps the recorded time of the shown
// frames only (twice as long at half speed).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/services.h"

namespace bf {

class WatchDisplay : public Display {
 public:
  // `open`: the window is open already (a game watched from another); the
  // watched game's start-up then leaves it as it is.
  WatchDisplay(std::shared_ptr<Display> inner, bool open) : inner_(std::move(inner)), open_(open) {}
  // The label in the bottom-left corner of every shown frame.
  void setLabel(std::string label) { label_ = std::move(label); }
  // While skipping, the game's draws and flips go nowhere.
  void setSkipping(bool skipping) { skipping_ = skipping; }
  bool open(int width, int height) override { return open_ || inner_->open(width, height); }
  void drawImage(const Image& image, int handle, float x, float y, int frame,
                 const DrawState& state) override {
    if (!skipping_) inner_->drawImage(image, handle, x, y, frame, state);
  }
  void drawText(const std::string& text, float x, float y, const DrawState& state) override {
    if (!skipping_) inner_->drawText(text, x, y, state);
  }
  void setViewport(const Viewport& viewport) override { inner_->setViewport(viewport); }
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
  std::shared_ptr<Display> inner_;
  std::string label_;
  bool open_;
  bool skipping_ = false;
};

class WatchPace : public Clock {
 public:
  explicit WatchPace(std::shared_ptr<Clock> inner) : inner_(std::move(inner)) {}
  void setSkipping(bool skipping) { skipping_ = skipping; }
  void setSlowness(int factor) { slowness_ = factor; }
  int milliseconds() override { return inner_->milliseconds(); }
  void sleepMs(int ms) override {
    if (!skipping_) inner_->sleepMs(ms * slowness_);
  }
  void sleepUntilPast(int targetMs) override { inner_->sleepUntilPast(targetMs); }
  void frameShown() override { inner_->frameShown(); }

 private:
  std::shared_ptr<Clock> inner_;
  bool skipping_ = false;
  int slowness_ = 1;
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
  void setMix(bool musicOn, bool effectsOn, int volumePercent) override {
    inner_->setMix(musicOn, effectsOn, volumePercent);
  }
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
