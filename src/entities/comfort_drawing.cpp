#include "entities/comfort_drawing.h"

#include <algorithm>
#include <cmath>

#include "entities/capsule_effects.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "state/game_state.h"

namespace bf {
namespace {

constexpr float kGlyphWidth = 8.0f;
constexpr float kCapsuleHalfWidth = 20.0f;  // the capsule pictures are 40 x 20
// The mark's plate: two pixels each side of the glyph, and rows 1..14 of its
// 16, where the capitals (rows 3..12) sit in the middle.
constexpr float kMarkPadX = 2.0f, kMarkTop = 1.0f, kMarkHeight = 14.0f;
constexpr float kMarkGap = 4.0f;  // between the capsule and the glyph

// The fade's floor and the pace of the drawn look with reduce flashing: the
// fade moves at most 1.5 a second (a fall from 1 to 0.4 takes 0.4 s), each
// tint channel 300 steps of 255 a second (the widest change of a level's
// tint, 150, takes half a second).
constexpr float kLowestSceneAlpha = 0.4f;
constexpr float kAlphaPace = 1.5f;
constexpr float kTintPace = 300.0f;
// A frame longer than this (a stall) eases no further than this one would.
constexpr float kLongestStep = 0.1f;

struct ShownScene {
  bool known = false;
  float alpha = 1.0f;
  float red = 0.0f, green = 0.0f, blue = 0.0f;
};
ShownScene shown;

float towards(float value, float target, float step) {
  return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

}  // namespace

void drawBackdropRect(float left, float top, float width, float height) {
  const int backdrop = game().backgroundImage;
  const int w = imageWidth(backdrop), h = imageHeight(backdrop);
  if (w <= 0 || h <= 0) return;
  setScale(width / float(w), height / float(h));
  drawImage(backdrop, left + width / 2.0f, top + height / 2.0f, 0);
}

void drawPlate(float left, float top, float width, float height, float alpha) {
  setBlend(kBlendAlpha);
  setRotation(0.0f);
  setAlpha(alpha);
  // The edge's colour under the whole plate, then the face one pixel in.
  setColor(104, 114, 140);
  drawBackdropRect(left, top, width, height);
  setColor(16, 18, 24);
  drawBackdropRect(left + 1.0f, top + 1.0f, width - 2.0f, height - 2.0f);
}

const char* capsuleMark(int kind) {
  switch (kind) {
    case kCapsuleGreenBall: return "T";               // through the bricks
    case kCapsuleExpBall: return "X";                 // explodes them
    case kCapsuleInvisible: return "H";               // hidden bricks shown
    case kCapsuleSlowBall: return "S";
    case kCapsuleFastBall: return "F";
    case kCapsuleExtraLife: return "+";
    case kCapsuleFallDown: return "\xe2\x86\x93";     // down arrow: a column falls
    case kCapsuleMagnet: return "M";
    case kCapsuleGrowPad: return "W";                 // wider paddle
    case kCapsuleShrinkPad: return "N";               // narrower paddle
    case kCapsuleRotating: return "R";
    case kCapsuleMultiBall: return "3";               // three balls
    case kCapsuleDeath: return "!";                   // danger
    case kCapsuleScoreUp: return "$";
    case kCapsuleRandom: return "?";
    case kCapsuleEightBall: return "8";
    case kCapsuleMblur: return "B";                   // blur
    case kCapsuleWarpLevel: return "\xe2\x86\x92";    // right arrow: the next level
    default: return "";
  }
}

void drawCapsuleMark(int kind, float x, float y) {
  const char* mark = capsuleMark(kind);
  if (*mark == '\0') return;
  const DrawState before = currentDrawState();
  float glyphX = std::floor(x + kCapsuleHalfWidth + kMarkGap);
  if (glyphX + kGlyphWidth + kMarkPadX > 640.0f)
    glyphX = std::floor(x - kCapsuleHalfWidth - kMarkGap - kGlyphWidth);
  const float glyphY = std::floor(y - 8.0f);
  drawPlate(glyphX - kMarkPadX, glyphY + kMarkTop, kGlyphWidth + 2.0f * kMarkPadX, kMarkHeight,
            before.alpha);
  setScale(1.0f, 1.0f);
  setColor(255, 255, 255);
  setAlpha(before.alpha);
  drawText(mark, glyphX, glyphY);
  restoreDrawState(before);
}

void easeShownScene(const GameState& g) {
  const float alpha = std::max(g.sceneAlpha, kLowestSceneAlpha);
  if (!shown.known || !comfortOptions().reduceFlashing) {
    shown = {true, alpha, float(g.bgRed), float(g.bgGreen), float(g.bgBlue)};
    return;
  }
  const float step = std::clamp(g.frameDelta, 0.0f, kLongestStep);
  shown.alpha = towards(shown.alpha, alpha, kAlphaPace * step);
  shown.red = towards(shown.red, float(g.bgRed), kTintPace * step);
  shown.green = towards(shown.green, float(g.bgGreen), kTintPace * step);
  shown.blue = towards(shown.blue, float(g.bgBlue), kTintPace * step);
}

float shownSceneAlpha(const GameState& g) {
  return comfortOptions().reduceFlashing && shown.known ? shown.alpha : g.sceneAlpha;
}

SceneTint shownSceneTint(const GameState& g) {
  if (!comfortOptions().reduceFlashing || !shown.known) return {g.bgRed, g.bgGreen, g.bgBlue};
  return {int(std::lround(shown.red)), int(std::lround(shown.green)), int(std::lround(shown.blue))};
}

void forgetShownScene() { shown.known = false; }

}  // namespace bf
