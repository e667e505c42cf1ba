// The platform services every game file calls, under the game's own names.
// Plain C++: no SDL, GL, libpng or audio headers. Each call forwards to the
// services installed at start-up (see services.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/draw_state.h"
#include "platform/player_options.h"

namespace bf {

// Screen ---------------------------------------------------------------------

// Opens the 640x480 game screen (the depth, rate and flags are accepted for
// the game's sake; the display service decides how the screen is shown).
// Returns false when no display could be opened. Puts the pointer at the centre.
bool openScreen(int width, int height, int depth, int rate, int flags);
// Shows the finished frame at once; sync 0 never waits for the vertical blank.
void flip(int sync);
void setViewport(int x, int y, int width, int height);
void hideMouse();
// Switches between desktop full screen and the window, keeping the picture and
// the pointer mapping. False when this display cannot.
bool setFullScreen(bool on);

// Images ---------------------------------------------------------------------

constexpr int kImageMasked = 1;
constexpr int kImageFiltered = 2;
constexpr int kImageMipmapped = 4;
constexpr int kImageDefaultFlags = kImageMasked | kImageFiltered;

// Loads a PNG; returns a handle > 0, or 0 when the file is missing or unreadable.
int loadImage(const std::string& path, int flags = kImageDefaultFlags);
// Loads a PNG cut into equal frames of frameWidth x frameHeight, left to right, top to bottom.
int loadAnimImage(const std::string& path, int frameWidth, int frameHeight, int firstFrame,
                  int frameCount, int flags = kImageDefaultFlags);
void setMaskColor(int red, int green, int blue);
void setAutoMidHandle(int on);
int imageWidth(int image);   // width of one frame, 0 for handle 0
int imageHeight(int image);  // height of one frame, 0 for handle 0
// The path of the last image that failed to load ("" when none has failed).
const std::string& lastImageError();

// Drawing state, kept until changed -------------------------------------------

constexpr int kBlendMask = 1;   // draw where alpha >= 0.5
constexpr int kBlendSolid = 2;  // replace
constexpr int kBlendAlpha = 3;  // alpha blending
constexpr int kBlendLight = 4;  // source x alpha added
constexpr int kBlendShade = 5;  // multiply

// Inline: the game's drawing loops set the state before nearly every draw.
// Each colour channel is clamped to 0..255.
inline void setColor(int red, int green, int blue) {
  auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  detail::drawState.red = clamp(red);
  detail::drawState.green = clamp(green);
  detail::drawState.blue = clamp(blue);
}
// Clamped to 0..1; NaN counts as 0, like any alpha below 0.
inline void setAlpha(float alpha) {
  detail::drawState.alpha = alpha > 0.0f ? (alpha < 1.0f ? alpha : 1.0f) : 0.0f;
}
// 1..5; other values are ignored.
inline void setBlend(int mode) {
  if (mode >= kBlendMask && mode <= kBlendShade) detail::drawState.blend = mode;
}
inline void setRotation(float degrees) { detail::drawState.rotation = degrees; }
inline void setScale(float scaleX, float scaleY) {
  detail::drawState.scaleX = scaleX;
  detail::drawState.scaleY = scaleY;
}

// Draws an image with its handle at (x, y): scale, then rotation, about the handle.
void drawImage(int image, float x, float y, int frame = 0);
// Draws text in the fixed 8x16 font, top-left corner at (x, y), advance 8.
void drawText(const std::string& text, float x, float y);

// True when some screen pixel is covered by a solid (alpha >= 128) pixel of
// both images, each placed as drawImage would place it. Drawing state untouched.
bool imagesOverlap(int imageA, int xA, int yA, int frameA, float rotationA, float scaleXA,
                   float scaleYA, int imageB, int xB, int yB, int frameB, float rotationB,
                   float scaleXB, float scaleYB);

// Input ----------------------------------------------------------------------

constexpr int kMouseLeft = 1;
constexpr int kMouseRight = 2;
constexpr int kMouseMiddle = 3;
constexpr int kKeyEscape = 27;
constexpr int kKeyPause = 19;
constexpr int kKeyG = 71;
// Keys of the player's comforts (sound, screen, help, name entry).
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyM = 77;
constexpr int kKeyP = 80;
constexpr int kKeyS = 83;
constexpr int kKeyF1 = 112;
constexpr int kKeyF11 = 122;  // Alt+Enter counts as F11
constexpr int kKeyPlus = 187;  // the + (=) key and the keypad's +
constexpr int kKeyMinus = 189; // the - key and the keypad's -
constexpr int kKeyLeft = 37;   // the arrow keys
constexpr int kKeyRight = 39;
constexpr int kKeyAny = 0;     // presses of any key at all
// Keys of the high-score table and of watching a game.
constexpr int kKeySpace = 32;
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;
constexpr int kKeyF = 70;
constexpr int kKeyW = 87;
// Keys of the player's menu.
constexpr int kKeyQ = 81;
constexpr int kKeyR = 82;  // races the picked row's game
constexpr int kKeyY = 89;  // yes and no to a question
constexpr int kKeyN = 78;
constexpr int kKeyTab = 9;

int mouseX();
int mouseY();
int mouseDown(int button);
int mouseHit(int button);  // presses since the last call for this button; resets to 0
int keyHit(int key);       // presses since the last call for this key; resets to 0
void flushMouse();
void moveMouse(int x, int y);
// True once the player closed the window, or SIGTERM, SIGINT or SIGHUP arrived
// (the game treats each like Escape).
bool appQuitRequested();
// The game took the window's close without leaving: appQuitRequested() is false
// again until the next close (a stop signal stays).
void takeQuitRequest();
// Times the game's window lost the input focus or was minimised since the last call; resets to 0.
int focusLost();
// Starts or stops text entry (the system's keyboard layout and input methods apply).
void setTextInput(bool on);
// The next character typed since text entry started (a Unicode code point), 0 when none is left.
int typedCharacter();
// A fact from outside the game (`question` names it), journaled like input:
// returns the input service's answer, `value` where it has none of its own, or
// in a replay the value recorded.
int outsideFact(int question, int value);
constexpr int kFactNameWanted = 1;  // the game's score makes the high-score table (from the player's file)
// A seed for a new game, different at every launch in a window; headless runs
// answer with `value` (the clock reading), so they stay the same run after run.
constexpr int kFactFreshSeed = 2;
// Escape pressed in play with a score that makes the high-score table (from the player's file).
constexpr int kFactEscapeToTable = 3;
// The game-over table takes Up, Down, W and clicks on its rows (games kept with the table can be watched).
constexpr int kFactTableKeys = 4;
// F11 or Alt+Enter: whether the switch between full screen and window worked
// (the value asked for is the switch's own result; a replay answers as recorded).
constexpr int kFactScreenSwitched = 6;
// The window closed (or a stop signal came) in play with a score that makes the
// high-score table (from the player's file).
constexpr int kFactCloseToTable = 5;
// Asked as a game starts: the game has the player's menu (1) or plays as
// games did before there was one (0): Escape leaves or shows the table, and
// the game-over table takes the keys itself. The menu is drawn and read
// outside the game's journaled input; only what was chosen in it is journaled.
constexpr int kFactMenuGame = 7;
// What the player chose in that menu, and on the game-over screen (kMenuChoice*).
constexpr int kFactMenuChoice = 8;
constexpr int kFactGameOverChoice = 9;
constexpr int kMenuChoiceCarryOn = 0;   // resume (in play)
constexpr int kMenuChoiceLeave = 1;     // leave the program (a table score is entered first)
constexpr int kMenuChoiceNextGame = 2;  // end this game and play another
// Asked as a game is seeded: the game is fair (1: a daily game, or one that
// races a fair game), each level the same for every player of its seed, or
// plain (0), all its draws from the one generator.
constexpr int kFactFairGame = 10;
// No menu was shown: the game-over table of before takes the keys.
constexpr int kMenuChoiceNone = -1;

// Time -----------------------------------------------------------------------

int milliseconds();
void sleepMs(int ms);
// Sleeps at least 1 ms and, on a real clock, in one go until milliseconds()
// reads more than targetMs (the caller checks and comes back if it does not).
void sleepUntilPast(int targetMs);
// Frames shown (flips) since the services were installed.
int framesShown();

// The player's sound settings over every sample and song: music and effects on
// or off, a master volume and the music's and the effects' own (0..100 %).
void setSoundMix(const SoundMix& mix);
// The player's mouse, paddle and key options, for the input service.
void setInputOptions(const InputOptions& options);
// Menus on screen or play: a controller drives the menus with the arrow keys,
// Enter and Escape while it is on (see Input::setMenuMode).
void setMenuMode(bool on);
// The desktop's name of the last key pressed since the last call, "" when none
// (for binding a key; never journaled).
std::string takePressedKeyName();
// The player's comfort options, for the drawing (all off until set). Reading
// them asks no service: a drawing that reads them changes nothing a journal holds.
void setComfortOptions(const ComfortOptions& options);
const ComfortOptions& comfortOptions();

// Random numbers and angles ---------------------------------------------------

void seedRandom(int64_t seed);
int randomInt(int a, int b);
float randomReal(float a, float b);
float sinDeg(float degrees);
float cosDeg(float degrees);

// Program end ----------------------------------------------------------------

// Handlers run once, last registered first, when the program ends.
void onExit(std::function<void()> handler);
// Runs the exit handlers (once) and ends the process with the given code.
[[noreturn]] void endProgram(int code = 0);
// Runs the exit handlers (once) without ending the process (for tests and main's return).
void runExitHandlers();

}  // namespace bf
