// The services behind the free functions of platform.h and sound.h. Each has a
// real form (SDL window + GL renderer, SDL clock and events, SDL2_mixer +
// libopenmpt) and a test form (headless/). main() or a test installs one of each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw_state.h"
#include "platform/player_options.h"

namespace bf {

struct Image;

struct Viewport {
  int x = 0, y = 0, width = 640, height = 480;
};

// Shows pictures. The 640x480 screen keeps its content from frame to frame:
// the game never clears it, it draws a full-screen background instead.
class Display {
 public:
  virtual ~Display() = default;
  virtual bool open(int width, int height) = 0;
  virtual void drawImage(const Image& image, int handle, float x, float y, int frame,
                         const DrawState& state) = 0;
  virtual void drawText(const std::string& text, float x, float y, const DrawState& state) = 0;
  virtual void setViewport(const Viewport& viewport) = 0;
  virtual void flip() = 0;
  // Called while the game sleeps: a display that holds frames back for the
  // display refresh shows the newest one here once it is due.
  virtual void idle() {}
  // The game read input unlike what it read before (the pointer moved, a
  // button or key went down): the frame being drawn answers the hand, and a
  // display that holds frames back for the refresh shows it at its flip.
  virtual void inputChanged() {}
  virtual void hideMouse() {}
  // Desktop full screen (true) or the window; false when this display cannot switch.
  virtual bool setFullScreen(bool on) { (void)on; return false; }
  // Writes the last shown frame as a 640x480 PNG. False when this display has no pixels.
  virtual bool screenshot(const std::string& path) = 0;
  // Reads the last shown frame as 640x480 RGBA rows, top row first. False when none.
  virtual bool readPixels(std::vector<uint8_t>& rgba) { (void)rgba; return false; }

  // False while drawImage and drawText would do nothing at all (a recorder that
  // keeps nothing and passes nothing on): the game's draws then skip the call.
  bool takesDraws() const { return takesDraws_; }

 protected:
  bool takesDraws_ = true;
};

// Mouse and keys, in 640x480 screen coordinates.
class Input {
 public:
  virtual ~Input() = default;
  // Reads pending events from the system (called at flip and after sleeping).
  virtual void pump() {}
  virtual int mouseX() = 0;
  virtual int mouseY() = 0;
  virtual int mouseDown(int button) = 0;
  virtual int mouseHit(int button) = 0;
  virtual int keyHit(int key) = 0;
  virtual void flushMouse() = 0;
  virtual void moveMouse(int x, int y) = 0;
  // True once the window was closed by the user.
  virtual bool quitRequested() { return false; }
  // The game took the close without leaving (a score for the table asks for
  // its name first): quitRequested() is false again until the next close.
  virtual void clearQuitRequest() {}
  // Presses of any key but Escape since the last call; resets to 0 (a demo's
  // "press any key"; the game itself asks for its three keys by name).
  virtual int keysHit() { return 0; }
  // Times the window lost the input focus or was minimised since the last call; resets to 0.
  virtual int focusLost() { return 0; }
  // Keeps the system pointer inside the window (true) or lets it go (false).
  // Only the real input has a system pointer; the others ignore it.
  virtual void setPointerConfined(bool confined) { (void)confined; }
  // Text entry on or off, and the characters typed meanwhile, one per call (0: none).
  virtual void setTextInput(bool on) { (void)on; }
  virtual int typedCharacter() { return 0; }
  // Something the game learnt outside its input (from a file the player keeps,
  // such as whether a score makes the high-score table): passed through as it
  // is, and journaled like an answer, so that a replay takes the same path.
  virtual int outsideFact(int question, int value) { (void)question; return value; }
  // The player's mouse and paddle options (only the real input has a mouse and
  // keys to apply them to; the game sees the pointer they give, so journals
  // and replays are the same whatever they are). Wrappers pass them on.
  virtual void setInputOptions(const InputOptions& options) { (void)options; }
  // Menus on screen (true) or play (false). In menu mode a controller's d-pad
  // and stick give Up/Down/Left/Right presses, A Enter and B Escape, and move
  // and click nothing; leaving it drops what a controller still holds or
  // pressed meanwhile. Its presses reach the game as key hits, so journals
  // keep them like keys. Wrappers pass it on.
  virtual void setMenuMode(bool on) { (void)on; }
  // The desktop's name of the last key pressed since the last call ("" when
  // none), for a screen that asks for a key to bind. Never journaled: only the
  // person's own input answers it. Wrappers pass it on.
  virtual std::string takePressedKeyName() { return ""; }
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int milliseconds() = 0;
  virtual void sleepMs(int ms) = 0;
  // Sleeps until the clock is about to read more than `targetMs`: at least
  // until then, and at least 1 ms. A clock that cannot tell sleeps 1 ms (the
  // caller reads the clock again and comes back while it is not past).
  virtual void sleepUntilPast(int targetMs) {
    (void)targetMs;
    sleepMs(1);
  }
  // Told each time a frame is shown (the virtual clock may advance here).
  virtual void frameShown() {}
};

class Audio {
 public:
  virtual ~Audio() = default;
  virtual int init(int mixRate, int channels) = 0;
  virtual void close() = 0;
  virtual int loadSample(const std::string& path) = 0;
  virtual void playSample(int sample) = 0;
  virtual void update() = 0;
  virtual int loadSong(const std::string& path) = 0;
  virtual void playSong(int song) = 0;
  virtual void setLooping(int song, bool looping) = 0;
  virtual void setPaused(int song, bool paused) = 0;
  virtual void stopSong(int song) = 0;
  virtual void freeSong(int song) = 0;
  // The player's settings over every sample and song: songs play at the
  // master volume times the music volume, samples at the master volume times
  // the effects volume.
  virtual void setMix(const SoundMix& mix) { (void)mix; }
  // Told the number of frames shown so far, each time a frame is shown.
  virtual void frameShown(int framesShown) { (void)framesShown; }
};

struct Services {
  std::shared_ptr<Display> display;
  std::shared_ptr<Input> input;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<Audio> audio;
};

// Installs the services the free functions forward to. Missing ones get the
// headless forms. Also resets the drawing state, mask colour and handles.
void installServices(Services services);
Services& services();

// The drawing state the free functions keep (for recorders and tests).
const DrawState& currentDrawState();
// Sets the whole drawing state back to `state` (one taken with currentDrawState()).
void restoreDrawState(const DrawState& state);
// Forgets every loaded image and resets the drawing state, mask colour and auto-mid-handle.
void resetPlatformState();

}  // namespace bf
