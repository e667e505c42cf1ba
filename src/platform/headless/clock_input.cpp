// The virtual clock and the scripted input.
#include <algorithm>
#include <utility>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/utf8.h"

namespace bf {

void VirtualClock::sleepMs(int ms) {
  // A negative sleep counts as zero, so it cannot turn the clock back.
  if (ms < 0) ms = 0;
  now_ += ms;
  slept_ += ms;
}

namespace {
// Buttons index the four-element arrays directly, leaving slot 0 unused.
bool validButton(int button) { return button >= 1 && button <= 3; }
}  // namespace

int ScriptedInput::mouseDown(int button) { return validButton(button) && down_[button] ? 1 : 0; }

int ScriptedInput::mouseHit(int button) {
  if (!validButton(button)) return 0;
  // Reading resets the count: after two clicks the first call returns 2, the next 0.
  return std::exchange(buttonHits_[button], 0);
}

int ScriptedInput::keyHit(int key) {
  auto it = keyHits_.find(key);
  if (it == keyHits_.end()) return 0;
  return std::exchange(it->second, 0);
}

int ScriptedInput::focusLost() { return std::exchange(focusLosses_, 0); }

void ScriptedInput::flushMouse() {
  // Key hits, typed text and the pointer position are left as they are.
  for (int b = 0; b < 4; ++b) {
    down_[b] = false;
    buttonHits_[b] = 0;
  }
}

void ScriptedInput::moveMouse(int x, int y) {
  ++moveCalls_;
  setPointer(x, y);
}

void ScriptedInput::setPointer(int x, int y) {
  x_ = std::clamp(x, 0, 639);
  y_ = std::clamp(y, 0, 479);
}

void ScriptedInput::setButton(int button, bool down) {
  if (!validButton(button)) return;
  // Only a change from up to down counts as a hit; repeating down adds none.
  if (down && !down_[button]) ++buttonHits_[button];
  down_[button] = down;
}

void ScriptedInput::click(int button) {
  if (validButton(button)) ++buttonHits_[button];
}

void ScriptedInput::pressKey(int key) {
  ++keyHits_[key];
  // Key 27 still counts for keyHit(), but not in the total that keysHit() returns.
  if (key != 27) ++otherKeyHits_;
  if (key != kKeyAny) ++keyHits_[kKeyAny];
}

void ScriptedInput::type(const std::string& utf8) {
  for (int code : utf8CodePoints(utf8)) typed_.push_back(code);
}

int ScriptedInput::typedCharacter() {
  if (typed_.empty()) return 0;
  const int code = typed_.front();
  typed_.pop_front();
  return code;
}

int ScriptedInput::outsideFact(int question, int value) {
  if (question != kFactFreshSeed || freshSeeds_.empty()) return value;
  // With seeds 7 and 9 the answers run 7, 9, 9, because the index stops at the last one.
  const size_t i = std::min(freshSeedsGiven_++, freshSeeds_.size() - 1);
  return freshSeeds_[i];
}

}  // namespace bf
