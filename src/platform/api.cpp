// The free functions of platform.h and sound.h: the drawing state, and the
// forwarding of every call to the installed services.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "platform/sound.h"
#include "platform/stop_signals.h"
#include "platform/timings.h"

namespace bf {

namespace {

struct PlatformState {
  Services services;
  int framesShown = 0;
  // The pointer as the game last read it (-1: not read since the input came).
  int readX = -1, readY = -1;
  std::vector<std::function<void()>> exitHandlers;
  bool exitHandlersRan = false;
};

// Inlined everywhere: drawImage reaches the live services through it for
// every picture of a frame.
[[gnu::always_inline]] inline PlatformState& platform() {
  static PlatformState state;
  return state;
}

void fillMissingServices(Services& s) {
  if (!s.display) s.display = std::make_shared<RecordingDisplay>();
  if (!s.input) s.input = std::make_shared<ScriptedInput>();
  if (!s.clock) s.clock = std::make_shared<VirtualClock>();
  if (!s.audio) s.audio = std::make_shared<SilentAudio>();
}

[[gnu::always_inline]] inline Services& live() {
  Services& s = platform().services;
  if (!s.display || !s.input || !s.clock || !s.audio) fillMissingServices(s);
  return s;
}

// Sine of a whole or fractional number of degrees, exact at multiples of 90.
double sinDegExact(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  if (r == 0.0 || r == 180.0) return 0.0;
  if (r == 90.0) return 1.0;
  if (r == 270.0) return -1.0;
  return std::sin(r * (M_PI / 180.0));
}

}  // namespace

void installServices(Services s) {
  fillMissingServices(s);
  resetPlatformState();
  platform().services = std::move(s);
  platform().framesShown = 0;
  platform().readX = platform().readY = -1;
}

Services& services() { return live(); }

const DrawState& currentDrawState() { return detail::drawState; }

void restoreDrawState(const DrawState& state) {
  setColor(state.red, state.green, state.blue);
  setAlpha(state.alpha);
  setBlend(state.blend);
  setRotation(state.rotation);
  setScale(state.scaleX, state.scaleY);
}

void resetPlatformState() {
  detail::drawState = DrawState{};
  clearImages();
  setImageMaskColor(0, 0, 0);
  setImageAutoMidHandle(false);
}

// Screen ---------------------------------------------------------------------

bool openScreen(int width, int height, int, int, int) {
  return live().display->open(width, height);
}

void flip(int) {
  Services& s = live();
  s.display->flip();
  if (platform().framesShown == 0) {
    timingFirstFrameShown();
    // Start-up is over: pictures decoded ahead that it did not take are freed.
    stopPicturePrefetch();
  }
  ++platform().framesShown;
  s.audio->frameShown(platform().framesShown);
  s.clock->frameShown();
  s.input->pump();
}

void setViewport(int x, int y, int width, int height) {
  // The level start's last step: what follows is the first frame.
  timingPhase("first frame");
  live().display->setViewport(Viewport{x, y, width, height});
}

void hideMouse() { live().display->hideMouse(); }

// Drawing state ----------------------------------------------------------------

// The setters are inline in platform.h.

void drawImage(int image, float x, float y, int frame) {
  const Image* picture = findImage(image);
  if (!picture || frame < 0 || frame >= picture->frameCount) return;
  Display& display = *live().display;
  if (display.takesDraws()) display.drawImage(*picture, image, x, y, frame, detail::drawState);
}

void drawText(const std::string& text, float x, float y) {
  Display& display = *live().display;
  if (display.takesDraws()) display.drawText(text, x, y, detail::drawState);
}

// Input ----------------------------------------------------------------------

namespace {

// A pointer reading unlike the one before, or a press, tells the display that
// the frame being drawn answers the hand.
int noted(int answer) {
  if (answer != 0) live().display->inputChanged();
  return answer;
}

int pointerRead(int now, int& before) {
  if (now != before) {
    before = now;
    live().display->inputChanged();
  }
  return now;
}

}  // namespace

int mouseX() { return pointerRead(live().input->mouseX(), platform().readX); }
int mouseY() { return pointerRead(live().input->mouseY(), platform().readY); }
int mouseDown(int button) { return live().input->mouseDown(button); }
int mouseHit(int button) { return noted(live().input->mouseHit(button)); }
int keyHit(int key) { return noted(live().input->keyHit(key)); }
void flushMouse() { live().input->flushMouse(); }
void moveMouse(int x, int y) { live().input->moveMouse(x, y); }
// A stop signal (SIGTERM, SIGINT, SIGHUP) counts as a closed window. The
// signal is looked at before the input is asked: a recorder asks again after
// this, so it logs the same answer the game acts on (the flag never goes back).
bool appQuitRequested() {
  const bool stopped = stopSignalled();
  return live().input->quitRequested() || stopped;
}
void takeQuitRequest() { live().input->clearQuitRequest(); }
int focusLost() { return live().input->focusLost(); }
void setTextInput(bool on) { live().input->setTextInput(on); }
int typedCharacter() { return live().input->typedCharacter(); }
int outsideFact(int question, int value) { return live().input->outsideFact(question, value); }
bool setFullScreen(bool on) { return live().display->setFullScreen(on); }
void setSoundMix(const SoundMix& mix) { live().audio->setMix(mix); }
void setInputOptions(const InputOptions& options) { live().input->setInputOptions(options); }
void setMenuMode(bool on) { live().input->setMenuMode(on); }
std::string takePressedKeyName() { return live().input->takePressedKeyName(); }

namespace {
// Outside the services: installing others (a watch, a test) keeps the player's choice.
ComfortOptions comfort;
}  // namespace

void setComfortOptions(const ComfortOptions& options) { comfort = options; }
const ComfortOptions& comfortOptions() { return comfort; }

// Time -----------------------------------------------------------------------

int milliseconds() { return live().clock->milliseconds(); }

void sleepMs(int ms) {
  Services& s = live();
  s.clock->sleepMs(ms);
  s.display->idle();
  s.input->pump();
}

void sleepUntilPast(int targetMs) {
  Services& s = live();
  s.clock->sleepUntilPast(targetMs);
  s.display->idle();
  s.input->pump();
}

int framesShown() { return platform().framesShown; }

// Angles -----------------------------------------------------------------------

float sinDeg(float degrees) { return static_cast<float>(sinDegExact(degrees)); }
float cosDeg(float degrees) { return static_cast<float>(sinDegExact(static_cast<double>(degrees) + 90.0)); }

// Program end ----------------------------------------------------------------

void onExit(std::function<void()> handler) { platform().exitHandlers.push_back(std::move(handler)); }

void runExitHandlers() {
  PlatformState& p = platform();
  if (p.exitHandlersRan) return;
  p.exitHandlersRan = true;
  auto handlers = std::move(p.exitHandlers);
  p.exitHandlers.clear();
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) (*it)();
  p.exitHandlersRan = false;
}

void endProgram(int code) {
  runExitHandlers();
  std::fflush(stdout);
  std::exit(code);
}

// Audio ----------------------------------------------------------------------

int FSOUND_Init(int mixRate, int channels, int) {
  timingPhase("audio start");
  return live().audio->init(mixRate, channels);
}
void FSOUND_Close() { live().audio->close(); }

int FSOUND_Sample_Load(int, const char* path, int, int, int) {
  timingPhase("samples");
  return path ? live().audio->loadSample(path) : 0;
}

int FSOUND_PlaySound(int, int sample) {
  if (sample == 0) return 0;
  live().audio->playSample(sample);
  return 1;
}

void FSOUND_Update() { live().audio->update(); }

int FMUSIC_LoadSong(const char* path) {
  timingPhase("music");
  return path ? live().audio->loadSong(path) : 0;
}

int FMUSIC_PlaySong(int song) {
  if (song == 0) return 0;
  live().audio->playSong(song);
  return 1;
}

int FMUSIC_SetLooping(int song, int looping) {
  if (song == 0) return 0;
  live().audio->setLooping(song, looping != 0);
  return 1;
}

int FMUSIC_SetPaused(int song, int paused) {
  if (song == 0) return 0;
  live().audio->setPaused(song, paused != 0);
  return 1;
}

int FMUSIC_StopSong(int song) {
  if (song == 0) return 0;
  live().audio->stopSong(song);
  return 1;
}

int FMUSIC_FreeSong(int song) {
  if (song == 0) return 0;
  live().audio->freeSong(song);
  return 1;
}

}  // namespace bf
