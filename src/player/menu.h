// The player's menus: a list of items moved through with the arrow keys (or
// a controller's d-pad in menu mode), the pointer or a letter, chosen with
// Enter or a click; Left and Right change an item's value. The lists take
// what the player did as a MenuInput, so their navigation is plain code a
// test can drive, and draw themselves in the game's own look: a panel cut
// from the level's backdrop, a title, a highlighted row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace bf {

// What the player did since the menu last looked.
struct MenuInput {
  int up = 0, down = 0, left = 0, right = 0;  // presses of the arrow keys
  bool enter = false, escape = false, click = false;
  bool tab = false, watch = false;  // Tab (the screen's other part), W (watch the picked row)
  bool race = false;                // R (race the picked row's game)
  bool back = false;                // the right button: back, for a player with the mouse alone
  int pointerX = -1, pointerY = -1;  // on the 640x480 screen
  bool pointerMoved = false;         // the pointer moved since the last look
  int typed = 0;                     // a character typed (a code point), 0 when none
  bool any() const {
    return up || down || left || right || enter || escape || click || tab || watch || race || back || pointerMoved ||
           typed;
  }
};

// Reads the input service's keys, buttons and pointer (whatever input is
// installed) as one MenuInput; `lastX`/`lastY` keep the pointer's place
// between looks. `typing`: typed characters are read (text entry is on).
MenuInput readMenuInput(int& lastX, int& lastY, bool typing = false);
// Reads and forgets every key, button and typed character pending.
void drainMenuInput();

struct MenuItem {
  int id = 0;
  std::string label;
  std::string value;  // shown right-aligned after the label ("" for none)
  char key = 0;       // a letter that picks the item at once (lower case), 0 for none
};

class MenuList {
 public:
  // What a look at the input did.
  enum class Event { None, Moved, Chosen, Back, Changed };
  struct Result {
    Event event = Event::None;
    int id = -1;     // the item chosen or changed
    int delta = 0;   // Changed: -1 (Left) or +1 (Right)
  };

  MenuList() = default;
  // Rows of `rowHeight` pixels from (x, y), each `width` pixels wide.
  MenuList(float x, float y, float width, float rowHeight = 22.0f)
      : x_(x), y_(y), width_(width), rowHeight_(rowHeight) {}

  std::vector<MenuItem> items;
  int selected = 0;
  bool arrows = true;  // the highlighted value shows Left/Right arrows (it changes with them)

  // Up and Down move the highlight (wrapping round), the pointer highlights
  // the row it moves onto, a letter picks its item, Enter or a click on a
  // row chooses it, Left and Right change it, Escape or the right button goes back.
  Result step(const MenuInput& input);
  // The row under (x, y), or -1.
  int rowAt(int x, int y) const;
  // Highlights the item with this id (when there is one).
  void select(int id);
  int selectedId() const;
  // The rows, the highlighted one on a bright bar; `focused` false draws the
  // highlight dimmed (another part of the screen has the keys).
  void draw(bool focused = true) const;
  float bottom() const { return y_ + rowHeight_ * float(items.size()); }

 private:
  float x_ = 0, y_ = 0, width_ = 0, rowHeight_ = 22.0f;
};

// The look every menu screen shares ------------------------------------------

// The whole screen: the backdrop, dark, under a panel at (x, y, w, h) with a
// light edge and the title centred at its top.
void drawMenuScreen(const std::string& title, float x, float y, float width, float height);
// A panel of its own on the screen (an edge and a dark face).
void drawMenuPanel(float x, float y, float width, float height);
// A bar behind a row: bright for the highlighted row with the keys, dim without.
void drawMenuBar(float x, float y, float width, float height, bool bright);
// Text centred on the screen at height y, in the given colour.
void drawMenuText(const std::string& text, float y, int red = 255, int green = 255, int blue = 255);
// The keys' line at the bottom of the screen.
void drawMenuHint(const std::string& text);

}  // namespace bf
