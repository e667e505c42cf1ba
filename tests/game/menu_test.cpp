// The player's menus: how the arrow keys, the pointer, a letter, Enter,
// clicks, Left/Right and Escape move through a list and choose from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/menu.h"

namespace bf::test {
namespace {

// The ids 10 to 13 differ from the row indices 0 to 3, so a test that mixes up the two fails. The
// rows cover y from 50 up to, but not including, 130.
MenuList fourItems() {
  // Rows of 20 pixels from (100, 50), 200 wide.
  MenuList list(100.0f, 50.0f, 200.0f, 20.0f);
  list.items = {{10, "Resume", "", 0}, {11, "Options", "", 0}, {12, "Volume", "70 %", 0}, {13, "Leave", "", 'q'}};
  return list;
}

// Up and down are numbers of presses since the last look, not flags, so one step can move several
// rows.
MenuInput keys(int up, int down, bool enter = false) {
  MenuInput in;
  in.up = up;
  in.down = down;
  in.enter = enter;
  return in;
}

// Movement and click are separate because a resting pointer must not take the highlight back from
// the keys, while a click counts even without movement.
MenuInput pointer(int x, int y, bool moved, bool click) {
  MenuInput in;
  in.pointerX = x;
  in.pointerY = y;
  in.pointerMoved = moved;
  in.click = click;
  return in;
}

TEST(MenuListTest, InputMovesTheHighlightAndChooses) {
  using Event = MenuList::Event;
  struct Step {
    const char* name;
    int startAt;  // the row highlighted before
    MenuInput input;
    Event event;
    int id;        // the item chosen or changed, -1 for none
    int delta;     // Changed: the direction
    int selected;  // the row highlighted after
  };
  MenuInput left;
  left.left = 1;
  MenuInput right;
  right.right = 1;
  MenuInput escape;
  escape.escape = true;
  MenuInput q;
  q.typed = 'Q';
  MenuInput otherLetter;
  otherLetter.typed = 'x';
  MenuInput escapeAndEnter = keys(0, 0, true);
  escapeAndEnter.escape = true;
  // Rows follow from the geometry: y 95 gives (95 - 50) / 20 = 2.25, so row 2, and y 75 gives row
  // 1, whose id is 11. Where inputs compete, the expected values fix the order: Down with Enter
  // yields 11 and not 10, so the move comes first, and Escape beats Enter.
  const Step steps[] = {
      {"Down moves one row", 0, keys(0, 1), Event::Moved, -1, 0, 1},
      {"Up from the top wraps to the bottom", 0, keys(1, 0), Event::Moved, -1, 0, 3},
      {"Down from the bottom wraps to the top", 3, keys(0, 1), Event::Moved, -1, 0, 0},
      {"two presses in one look move two rows", 0, keys(0, 2), Event::Moved, -1, 0, 2},
      {"Up and Down together cancel", 1, keys(1, 1), Event::None, -1, 0, 1},
      {"Enter chooses the highlighted row", 1, keys(0, 0, true), Event::Chosen, 11, 0, 1},
      {"a move and Enter choose the row moved to", 0, keys(0, 1, true), Event::Chosen, 11, 0, 1},
      {"the pointer moving onto a row highlights it", 0, pointer(150, 95, true, false), Event::Moved, -1, 0, 2},
      {"a pointer that did not move highlights nothing", 0, pointer(150, 95, false, false), Event::None, -1, 0, 0},
      {"a click on a row chooses it", 0, pointer(150, 75, false, true), Event::Chosen, 11, 0, 1},
      {"a click beside the rows chooses nothing", 1, pointer(20, 75, true, true), Event::None, -1, 0, 1},
      {"a click below the last row chooses nothing", 1, pointer(150, 131, true, true), Event::None, -1, 0, 1},
      {"Right changes the highlighted row upwards", 2, right, Event::Changed, 12, 1, 2},
      {"Left changes it downwards", 2, left, Event::Changed, 12, -1, 2},
      {"Escape goes back", 2, escape, Event::Back, -1, 0, 2},
      {"Escape wins over Enter", 0, escapeAndEnter, Event::Back, -1, 0, 0},
      {"an item's letter chooses it, in either case", 0, q, Event::Chosen, 13, 0, 3},
      {"a letter of no item does nothing", 0, otherLetter, Event::None, -1, 0, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    // A new list for each step keeps one case's highlight from leaking into the next.
    MenuList list = fourItems();
    list.selected = s.startAt;
    const MenuList::Result r = list.step(s.input);
    EXPECT_EQ(r.event, s.event);
    EXPECT_EQ(r.id, s.id);
    EXPECT_EQ(r.delta, s.delta);
    EXPECT_EQ(list.selected, s.selected);
  }
}

// Pins the edges of the hit area: the left and top edges belong to it, the right and bottom ones
// do not. With x from 100 and a width of 200, 299 is inside and 300 outside; y 129 is still row 3
// and 130 is below it.
TEST(MenuListTest, RowsUnderThePointerAndAnEmptyList) {
  MenuList list = fourItems();
  EXPECT_EQ(list.rowAt(100, 50), 0);
  EXPECT_EQ(list.rowAt(299, 129), 3);
  EXPECT_EQ(list.rowAt(300, 60), -1);
  EXPECT_EQ(list.rowAt(150, 49), -1);
  EXPECT_EQ(list.rowAt(150, 130), -1);
  // Takes an item's id, not its row: 13 is the fourth item.
  list.select(13);
  EXPECT_EQ(list.selectedId(), 13);
  list.select(99);  // no such item: the highlight stays
  EXPECT_EQ(list.selectedId(), 13);

  MenuList empty(0.0f, 0.0f, 100.0f);
  // With no rows there is nothing to wrap around to or choose, so Down with Enter must give None
  // instead of reaching for an item. Escape still has to work, or an empty menu could not be left
  // by key.
  EXPECT_EQ(empty.step(keys(0, 1, true)).event, MenuList::Event::None);
  MenuInput escape;
  escape.escape = true;
  EXPECT_EQ(empty.step(escape).event, MenuList::Event::Back);
  EXPECT_EQ(empty.selectedId(), -1);
}

}  // namespace
}  // namespace bf::test
