/*
 * Pending input is gathered into one MenuInput, which MenuList::step turns into a new highlight
 * and one event for the caller to act on. The list and the caller share the public items and
 * selected, so both are checked for range before use as an index. Drawing goes through shared
 * platform state: each helper sets what it needs first, and the public ones leave the colour
 * white. Panels and bars must be drawn before the text that stands on them.
 */
#include "player/menu.h"

#include <algorithm>

#include "entities/comfort_drawing.h"
#include "platform/platform.h"
#include "player/name_text.h"
#include "state/game_state.h"

namespace bf {
namespace {

constexpr float kGlyphWidth = 8.0f;

// The level's backdrop, squeezed to the rectangle: the menus take the level's look.
void drawBackdrop(float left, float top, float width, float height) {
  drawBackdropRect(left, top, width, height);
  // The title is drawn after a panel with no plainState between, so the scale has to be back at 1
  // here.
  setScale(1.0f, 1.0f);
}

void plainState() {
  setBlend(kBlendAlpha);
  setRotation(0.0f);
  setScale(1.0f, 1.0f);
  setAlpha(1.0f);
}

}  // namespace

MenuInput readMenuInput(int& lastX, int& lastY, bool typing) {
  MenuInput in;
  in.up = keyHit(kKeyUp);
  in.down = keyHit(kKeyDown);
  in.left = keyHit(kKeyLeft);
  in.right = keyHit(kKeyRight);
  in.enter = keyHit(kKeyEnter) != 0;
  in.escape = keyHit(kKeyEscape) != 0;
  in.click = mouseHit(kMouseLeft) != 0;
  in.back = mouseHit(kMouseRight) != 0;
  in.tab = keyHit(kKeyTab) != 0;
  in.pointerX = mouseX();
  in.pointerY = mouseY();
  // A negative lastX means no earlier look, so a pointer merely resting on a row at the first look
  // doesn't count as moved.
  in.pointerMoved = lastX >= 0 && (in.pointerX != lastX || in.pointerY != lastY);
  lastX = in.pointerX;
  lastY = in.pointerY;
  // While text is typed, W, R, Q, Y and N must reach it as characters and not act as shortcuts
  // too.
  if (typing) {
    in.typed = typedCharacter();
  } else {
    in.watch = keyHit(kKeyW) != 0;
    in.race = keyHit(kKeyR) != 0;
    if (keyHit(kKeyQ) != 0) in.typed = 'q';
    if (keyHit(kKeyY) != 0) in.typed = 'y';
    if (keyHit(kKeyN) != 0) in.typed = 'n';
  }
  return in;
}

void drainMenuInput() {
  for (int key : {kKeyEscape, kKeyEnter, kKeySpace, kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyF,
                  kKeyS, kKeyW, kKeyM, kKeyP, kKeyG, kKeyQ, kKeyR, kKeyY, kKeyN, kKeyTab, kKeyPause, kKeyF1, kKeyF11,
                  kKeyPlus, kKeyMinus, kKeyBackspace, kKeyAny})
    keyHit(key);
  for (int button : {kMouseLeft, kMouseRight, kMouseMiddle}) mouseHit(button);
  // Typed characters queue up, so they are read until 0 says none is left.
  while (typedCharacter() != 0) {
  }
}

int MenuList::rowAt(int x, int y) const {
  // The test against y_ must come before the division: int() cuts toward zero, so a point 5 pixels
  // above a 22-pixel row would otherwise land in row 0.
  if (float(x) < x_ || float(x) >= x_ + width_ || float(y) < y_) return -1;
  const int row = int((float(y) - y_) / rowHeight_);
  return row < int(items.size()) ? row : -1;
}

void MenuList::select(int id) {
  // An unknown id leaves the highlight alone; of items sharing an id, the last wins.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].id == id) selected = int(i);
}

int MenuList::selectedId() const {
  return selected >= 0 && selected < int(items.size()) ? items[size_t(selected)].id : -1;
}

MenuList::Result MenuList::step(const MenuInput& in) {
  Result result;
  // An empty list must return here, as the clamp and the modulo below need at least one item.
  if (items.empty()) {
    if (in.escape) result.event = Event::Back;
    return result;
  }
  const int count = int(items.size());
  // The caller may have shortened items since the last step.
  selected = std::clamp(selected, 0, count - 1);
  const int under = rowAt(in.pointerX, in.pointerY);
  // Only a moving pointer takes the highlight, so one lying still doesn't undo the arrow keys.
  if (in.pointerMoved && under >= 0 && under != selected) {
    selected = under;
    result.event = Event::Moved;
  }
  const int moves = in.down - in.up;
  if (moves != 0) {
    // The second modulo keeps the row positive: from row 0 of 5, one Up gives -1, then 4.
    selected = ((selected + moves) % count + count) % count;
    result.event = Event::Moved;
  }
  // The range is checked before narrowing to char, since a code point such as 0x171 could
  // otherwise pass for 'q'.
  if (in.typed > 0 && in.typed < 128) {
    const char letter = char(in.typed >= 'A' && in.typed <= 'Z' ? in.typed - 'A' + 'a' : in.typed);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].key != 0 && items[i].key == letter) {
        selected = int(i);
        return {Event::Chosen, items[i].id, 0};
      }
    }
  }
  // From here the first match wins: going back beats a click, a click on a row beats Enter, and
  // Enter beats Left and Right.
  if (in.escape || in.back) return {Event::Back, -1, 0};
  if (in.click && under >= 0) {
    selected = under;
    return {Event::Chosen, items[size_t(under)].id, 0};
  }
  if (in.enter) return {Event::Chosen, items[size_t(selected)].id, 0};
  // Equal presses of Left and Right cancel out, and several of one still change the value by a
  // single step.
  if (in.left != in.right) return {Event::Changed, items[size_t(selected)].id, in.right > in.left ? 1 : -1};
  return result;
}

void MenuList::draw(bool focused) const {
  plainState();
  for (size_t i = 0; i < items.size(); ++i) {
    const float y = y_ + rowHeight_ * float(i);
    const bool lit = int(i) == selected;
    if (lit) drawMenuBar(x_, y, width_, rowHeight_ - 2.0f, focused);
    // Centres the 16-pixel text in the bar, which is 2 pixels shorter than its row: 2 pixels down
    // for a row of 22.
    const float textY = y + (rowHeight_ - 2.0f - 16.0f) / 2.0f;
    if (lit && focused)
      setColor(255, 230, 120);
    else
      setColor(220, 224, 235);
    drawText((lit ? "\xe2\x96\xb6 " : "  ") + items[i].label, x_ + 6.0f, textY);
    if (!items[i].value.empty()) {
      const bool marks = lit && arrows;
      // Arrows and blanks both take two characters a side, so the value stays put when the
      // highlight comes or goes. The width counts characters because an arrow is three bytes.
      const std::string shown = (marks ? "\xe2\x86\x90 " : "  ") + items[i].value + (marks ? " \xe2\x86\x92" : "  ");
      drawText(shown, x_ + width_ - 6.0f - kGlyphWidth * float(characterCount(shown)), textY);
    }
  }
  setColor(255, 255, 255);
}

void drawMenuPanel(float x, float y, float width, float height) {
  plainState();
  setColor(104, 114, 140);
  drawBackdrop(x, y, width, height);
  setColor(20, 22, 32);
  // The inset leaves 2 pixels of the lighter rectangle showing as the edge.
  drawBackdrop(x + 2.0f, y + 2.0f, width - 4.0f, height - 4.0f);
  setColor(255, 255, 255);
}

void drawMenuScreen(const std::string& title, float x, float y, float width, float height) {
  plainState();
  // The level's own backdrop, darkened, under everything.
  setColor(60, 64, 84);
  drawBackdrop(0.0f, 0.0f, 640.0f, 480.0f);
  // An empty size asks for the darkened backdrop alone, without panel or title.
  if (width <= 0.0f || height <= 0.0f) return;
  drawMenuPanel(x, y, width, height);
  if (!title.empty()) {
    setColor(255, 220, 80);
    drawText(title, 320.0f - 4.0f * float(characterCount(title)), y + 10.0f);
    setColor(104, 114, 140);
    drawBackdrop(x + 16.0f, y + 30.0f, width - 32.0f, 1.0f);
  }
  setColor(255, 255, 255);
}

void drawMenuBar(float x, float y, float width, float height, bool bright) {
  plainState();
  if (bright)
    setColor(70, 96, 170);
  else
    setColor(44, 50, 74);
  drawBackdrop(x, y, width, height);
  setColor(255, 255, 255);
}

void drawMenuText(const std::string& text, float y, int red, int green, int blue) {
  plainState();
  setColor(red, green, blue);
  drawText(text, 320.0f - 4.0f * float(characterCount(text)), y);
  setColor(255, 255, 255);
}

void drawMenuHint(const std::string& text) { drawMenuText(text, 456.0f, 170, 178, 200); }

}  // namespace bf
