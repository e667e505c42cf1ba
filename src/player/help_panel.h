// F1's help: a page of controls and a page of capsules, over a dimmed background.
#pragma once

#include "platform/player_options.h"

namespace bf {

// Each draws its page with the drawing state it needs (the caller shows the
// frame). The controls, with the keys as `keys` binds them, dim the game
// behind them, or (`opaque`, when turned back to) cover the page before; the
// capsules always cover what was there.
// `inMenu`: shown from the player's menu, which says itself how to turn the
// pages and go back (the pages' own last line is left out).
void drawHelp(const KeyBindings& keys, bool opaque = false, bool inMenu = false);
void drawCapsuleHelp(bool inMenu = false);

}  // namespace bf
